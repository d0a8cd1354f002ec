// The side menu's view, the list's delegate, and the sheet as a person sees it over the map.
#include "HomeSheetFixture.h"
#include "PlatformSim.h"
#include "SimDayGenerator.h"

#include "home/DayTasksReply.h"
#include "net/NetworkingHelper.h"
#include "profile/Scenes.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "widgets/JobListTable.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>

namespace drovel::test {

using HomeSheetScreen = HomeSheetFixture;

namespace {
// Qt holds back objects passed to deleteLater until control returns to the event loop, which
// doesn't happen inside a test body. Sending those events by hand destroys the removed views now,
// for all receivers.
void releaseRemoved()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST_F(HomeSheetScreen, TheMenuViewIsMadeOnceAndTakesTheDutyStripAway)
{
    // Without the menu's nib (the menu's folder not linked in) the step stops.
    kit::Nib::unregisterNib(QStringLiteral("MenuList"));
    // A QPointer turns null when its widget is destroyed, so the check below proves deletion and
    // not just hiding.
    QPointer<QWidget> strip = new QWidget(home->view());
    home->switchButtonView = strip;
    home->showMenuView();
    settle();
    releaseRemoved();
    EXPECT_FALSE(home->menuView) << "no menu nib: the step stops";
    EXPECT_FALSE(home->switchButtonView);
    EXPECT_FALSE(strip);

    // A plain widget will do as the menu, since only its frame, alpha and visibility are checked.
    kit::Nib::registerNib<QWidget>(QStringLiteral("MenuList"));
    home->showMenuView();
    settle();
    ASSERT_TRUE(home->menuView);
    const QPointer<QWidget> menu = home->menuView;
    // The menu is as wide as the screen and stops maxHideLimit short of its 812 points, with any
    // fraction cut off.
    EXPECT_EQ(kit::View::frame(menu), QRect(0, 0, 375, int(812 - home->maxHideLimit)));
    EXPECT_EQ(kit::View::alpha(menu), 0) << "the caller fades it in";
    EXPECT_FALSE(menu->isHidden());

    // A second strip shows that a repeated call still removes the strip while keeping the menu it
    // already has.
    strip = new QWidget(home->view());
    home->switchButtonView = strip;
    home->showMenuView();
    settle();
    releaseRemoved();
    EXPECT_EQ(home->menuView, menu);
    EXPECT_FALSE(strip);
    // The side menu's own nib again, for the tests after this one.
    profile::registerScenes();
}

TEST_F(HomeSheetScreen, TheListsRowsOpenTheirTaskOrRide)
{
    home->filteredTasksListArray = {{task(1), task(2)}};
    // Called through the delegate interface, as the list does. The 1 picks the second task of the
    // only group, hence job 2; it was made with status 7, so the status of 1 is set by opening it.
    static_cast<JobListDelegate *>(home)->openTaskFromList(1, true, 0);
    ASSERT_TRUE(Singleton::shared().selectedTaskDetails);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobId, 2);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 1) << "marked started";
    settle();
    EXPECT_TRUE(dynamic_cast<DetailRecorder *>(nav->presentedViewController()));
    // The detail is presented over the navigation controller while the ride is pushed onto it, so
    // the first is cleared away and the two are looked up differently.
    nav->dismiss(false);
    settle();

    static_cast<JobListDelegate *>(home)->openTaxiTask(0, 0);
    settle();
    EXPECT_EQ(HomeBaseController::screenName(nav->topViewController()), QStringLiteral("TaxiController"));
}

TEST_F(HomeSheetScreen, SheetExpandedOverTheMapWithTheGeneratedDay)
{
    // The stand-in's tiles under the sheet.
    sim::PlatformSim sim;
    ASSERT_TRUE(sim.start());
    // The address template needs the simulator's base URL, so the server has to be running by now.
    ASSERT_TRUE(kit::MapTileStore::shared().setAddressTemplate(sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png")));
    kit::CameraPosition melbourne;
    melbourne.target = QGeoCoordinate(-37.8136, 144.9631);
    melbourne.zoom = 13;
    home->googleMapView->moveCamera(melbourne);

    // The day is made for the current date, so the checks below don't count on particular tasks.
    const sim::GeneratedDay day = sim::generateDay(QDate::currentDate());
    const DayTasksReply reply = DayTasksReply::read(sim::dayPageReply(day, 0, 50), true);
    Groups groups = reply.groups;
    // Routed tasks come apart from the other groups and go in front as a group of their own, but
    // only when there are some, to avoid an empty first group.
    if (!reply.routed.isEmpty())
        groups.prepend(reply.routed);
    // Qt draws later siblings above earlier ones, so a lower index means lying underneath.
    const QObjectList stacked = home->view()->children();
    EXPECT_LT(stacked.indexOf(home->runningJobsView), stacked.indexOf(home->menuButtonView)) << "the menu button floats over it";
    home->prepareListForLoading(false, false);
    showList(groups);
    EXPECT_FALSE(home->runningJobsView->filteredTasksListArray.isEmpty());
    home->resetListPosition(home->runningJobsView, 0);
    settle();
    kit::MapView *map = home->googleMapView;
    // Tiles arrive from a running server, so this waits for them instead of moving the manual
    // clock; the drain after it runs what their arrival queued before the picture is taken.
    EXPECT_TRUE(waitUntil([map] { return map->pendingTileCount() == 0; }, 20000)) << "tiles from the stand-in";
    kit::Dispatch::drainMain();

    const QImage shot = kit::Screenshot::grab(&window);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS") : testHome();
    EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/home-sheet.png")));
    sim.stop();
}

} // namespace drovel::test
