/*
 * Builds a home screen in its own window for each test, drives it with simulated touches and
 * queued work, and takes it down again. The window, the controllers and the agent are set up in a
 * fixed order, because the first appearance must be over before the agent is stored. Tests hand
 * tasks to the home directly or through the shared networking helper, then read the sheet's offset
 * once the queue and the manual clock have been run. The recorder screens append to one
 * process-wide call list, which is emptied before each test.
 */
#include "HomeSheetFixture.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListTable.h"
#include "widgets/MessageBanner.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/map/MapView.h"
#include "kit/ui/Nib.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

namespace drovel::test {

QStringList &screenCalls()
{
    static QStringList calls;
    return calls;
}

void HomeSheetFixture::SetUp()
{
    screenCalls().clear();
    // The home finds these screens by storyboard identifier, so they must be registered before a
    // test makes it open one.
    kit::Storyboard::registerScene<DetailRecorder>(QStringLiteral("Home"), QStringLiteral("DetailController"));
    kit::Storyboard::registerScene<RideRecorder>(QStringLiteral("Home"), QStringLiteral("TaxiController"));
    kit::Storyboard::registerScene<OffersRecorder>(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
    kit::UserDefaults::standard().setString(keys::appVersion, QStringLiteral("1.0"));
    // Offline, each appearance's reload leaves the lists the tests set alone (no cached day).
    kit::Reachability::shared().force(false);
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);

    // The scene loads and appears before anyone signs in, so its first load asks for nothing.
    home = new HomeBaseController;
    nav = new kit::NavigationController(home);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    QWidget *v = home->view();
    // Work queued by the first appearance has to run out here, while this test's agent isn't
    // stored yet.
    settle();
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;

    // The map's own button comes with the map's part.
    if (!home->directionButton) {
        home->directionButton = new QPushButton(v);
        home->directionButton->setGeometry(300, 600, 50, 50);
    }
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(home->navigation);
    ASSERT_TRUE(home->newButton);
    home->minimizeOrigin = collapsed;
    home->maxTranslatingPointToMinimize = 0.4 * 375;
    home->setUpJobListTable();
    // Tests start from a visible, expanded sheet, whatever the set-up above left.
    kit::View::setAlpha(home->runningJobsView, 1);
    kit::View::setTranslation(home->runningJobsView, {0, 0});
}

void HomeSheetFixture::TearDown()
{
    // The window lets go of the controller before it is deleted. Only nav is deleted, since the
    // home was handed to it, and settling then runs what is still queued while the recorders are
    // registered.
    window.setRootViewController(nullptr);
    delete nav;
    settle();
    for (const char *id : {"DetailController", "TaxiController"})
        kit::Storyboard::unregisterScene(QStringLiteral("Home"), QString::fromLatin1(id));
    // The real pop-up again, as the lists register it.
    kit::Storyboard::registerScene<NewTasksController>(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
    // These settings are process-wide, so a value changed by one test would otherwise reach the
    // next.
    kit::Application::setApplicationState(kit::Application::State::active);
    Singleton::setMessagePresenter(&MessageBanner::show);
    kit::Reachability::shared().force(true);
}

TaskPtr HomeSheetFixture::task(qint64 jobId, int jobType, int status, const QJsonObject &extra)
{
    QJsonObject o{{"job_id", jobId}, {"job_type", jobType}, {"job_status", status},
                  {"job_pickup_datetime", "2026-03-02 09:00:00"}, {"job_latitude", "-37.8136"}, {"job_longitude", "144.9631"}};
    // The extra fields go in last and replace a default of the same key: an extra job_status of 1
    // would win over the status argument.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return TasksAssignedToDate::initWithJSON(o);
}

void HomeSheetFixture::settle(double seconds)
{
    // The first drain runs work that may start timers, the clock then makes them due, and the
    // second drain runs what they queued.
    kit::Dispatch::drainMain();
    kit::Clock::advance(seconds);
    kit::Dispatch::drainMain();
}

void HomeSheetFixture::drag(double dy)
{
    QWidget *sheet = home->runningJobsView;
    // The finger moves in the home's view; the sheet may move under it.
    const QPoint start(150, 200);
    // Each point is converted just before it is sent, because the sheet may have moved since the
    // last event.
    const auto inSheet = [sheet](QPointF inParent) { return sheet->mapFromParent(inParent.toPoint()); };
    kit::Touch::press(sheet, inSheet(start));
    const int steps = 5;
    // A dy of 160 gives moves at 32, 64, 96, 128 and 160; the release repeats the last point.
    for (int i = 1; i <= steps; ++i)
        kit::Touch::move(sheet, inSheet(start + QPointF(0, dy * i / steps)));
    kit::Touch::release(sheet, inSheet(start + QPointF(0, dy)));
    settle();
}

double HomeSheetFixture::sheetOffset() const
{
    return kit::View::translation(home->runningJobsView).y();
}

void HomeSheetFixture::showList(const Groups &groups)
{
    // Takes the way through the shared list and the home's own checks, which may refuse it.
    // Assigning filteredTasksListArray directly skips those checks.
    NetworkingHelper::shared().dayTasksListArray = groups;
    home->getFilterData();
    settle();
}

} // namespace drovel::test
