#pragma once
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "SimDuty.h"

#include "home/HomeBaseController.h"
#include "location/LocationTracker.h"
#include "net/RequestRegistry.h"
#include "profile/MenuList.h"
#include "profile/MenuListCell.h"
#include "profile/Scenes.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/DutySwitch.h"
#include "widgets/JobListTable.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/location/LocationManager.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <QStringList>

namespace drovel::test {

// Stands for a screen the menu's rows open through the home: it only records that it was made.
class MenuRecordingScreen : public kit::ViewController {
public:
    using kit::ViewController::ViewController;
};

// A signed-in agent (off duty, no face check, a fix south of the equator) on the home screen at the
// root of the key window's stack, the stand-in on loopback, and the side menu opened through the
// home as the agent opens it. Tests change the agent with `agent` and reopen the menu.
class MenuListFixture : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        agent = signInAgent();
        agent->isAvailable = 0;
        agent->faceAuthentication = 0;
        auto &defaults = kit::UserDefaults::standard();
        for (const QString &seen : {keys::allClearTutorial, keys::onlyAssignedTutorial, keys::newTaskTutorial,
                                    keys::onlyNewTaskTutorial, keys::afterAcceptTutorial, keys::fullTutorial})
            defaults.setBool(seen, true);
        defaults.setString(keys::appVersion, QStringLiteral("1.0"));
        defaults.setInteger(keys::userAvailableStatus, 0);
        kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
        kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
        fixAt(-41.2865, 174.7762);
        Singleton::shared().appWindow = &window;
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        home = new HomeBaseController;
        home->isItFirstTimeForNewTaskButton = false;
        stack = new kit::NavigationController(home);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        waitUntil([this] { return !sim.requests("view_tasks_for_date").isEmpty(); }, 3000);
        settle(2);
        if (!home->runningJobsView)
            home->runningJobsView = new JobListTable(home->view());
        reopenMenu();
    }
    void TearDown() override
    {
        for (const QString &id : std::as_const(recorded))
            kit::Storyboard::unregisterScene(HomeBaseController::storyboardName, id);
        // A recorder may have stood in for one of the folder's own screens.
        if (!recorded.isEmpty())
            drovel::profile::registerScenes();
        Singleton::setMessagePresenter(&MessageBanner::show);
        ServiceSimTest::TearDown();
    }

    static void fixAt(double latitude, double longitude)
    {
        kit::Location fix;
        fix.coordinate = QGeoCoordinate(latitude, longitude);
        fix.horizontalAccuracy = 5;
        fix.timestamp = QDateTime::currentDateTimeUtc();
        LocationTracker::shared().didUpdateLocations({fix});
        LocationTracker::shared().myLocation = fix;
    }

    // The session's agent, changed: the profile is replaced by a changed copy, as the system does.
    static void changeAgent(const std::function<void(FleetInfoDetails &)> &change)
    {
        auto changed = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        change(*changed);
        Singleton::shared().fleetDetails = changed;
    }
    static std::optional<qint64> sessionDuty() { return Singleton::shared().fleetDetails.load()->isAvailable; }
    static qint64 storedDuty() { return kit::UserDefaults::standard().integer(keys::userAvailableStatus); }

    // A fresh menu, as each opening loads one, over the agent as it is now; unless kept, the
    // analytics of the opening and the messages before it are cleared.
    void reopenMenu(bool keepRecords = false)
    {
        if (home->menuView) {
            delete home->menuView.data();
            home->menuView = nullptr;
        }
        home->bottomMenuAction();
        menu = qobject_cast<MenuList *>(home->menuView.data());
        ASSERT_NE(menu, nullptr) << "the home loads the menu from the nib \"MenuList\"";
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
        if (keepRecords)
            return;
        messages.clear();
        kit::Analytics::clear();
    }

    // Lets replies land and the clock run on.
    void settle(double seconds = 0)
    {
        EXPECT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }

    template <class Recorder = MenuRecordingScreen>
    void record(const QString &identifier)
    {
        kit::Storyboard::registerScene<Recorder>(HomeBaseController::storyboardName, identifier);
        recorded << identifier;
    }

    // The row's cell, scrolled into view first.
    MenuListCell *cell(int row) const
    {
        menu->menuTable()->scrollToRow(kit::IndexPath{0, row}, kit::ItemListView::ScrollPosition::none);
        return qobject_cast<MenuListCell *>(menu->menuTable()->anyCellAt(kit::IndexPath{0, row}));
    }
    // The rows the table shows with no height.
    QList<int> hiddenRows() const
    {
        QList<int> rows;
        for (int r = 0; r < menu->menuTable()->numberOfRows(0); ++r)
            if (menu->menuTable()->rectFor(kit::IndexPath{0, r}).height() == 0)
                rows << r;
        return rows;
    }
    kit::AlertController *alert() { return kit::AlertController::presentedAlert(&window); }
    // What the home screen presents: over its own view, or over the stack holding it.
    kit::ViewController *presented() const
    {
        return home->presentedViewController() ? home->presentedViewController() : stack->presentedViewController();
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
    QPointer<HomeBaseController> home;
    QPointer<MenuList> menu;
    std::shared_ptr<FleetInfoDetails> agent;
    QStringList messages;
    QStringList recorded;
};

} // namespace drovel::test
