#pragma once
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "entry/TutorialController.h"
#include "home/HomeBaseController.h"
#include "lists/AvailableTasksVC.h"
#include "location/HeatMapViewC.h"
#include "net/RequestRegistry.h"
#include "notify/AllNotificationsController.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/TutorialScreen.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListTable.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QStringList>

namespace drovel::test {

// Stands for a screen of a later issue: it only records that it was made.
class RecordingScreen : public kit::ViewController {
public:
    using kit::ViewController::ViewController;
};

// The first-run tutorial's recorder: where it was told the bar is and where it starts.
class RecordingTutorial : public kit::ViewController, public TutorialScreen {
public:
    void setNavigationPlacement(double yPos, double height) override { placement = {yPos, height}; }
    void setTutorialStartPoint(TUTORIAL_START_POINT point) override { start = point; }
    QPair<double, double> placement;
    std::optional<TUTORIAL_START_POINT> start;
};

// A signed-in agent's home screen at the root of the key window's stack, with the stand-in on
// loopback, its list sheet and an open side menu, and the message banner recorded.
class HomeMenuFixture : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        SessionSecrets::setAccessToken(accessToken);
        agent = signInAgent();
        // A returning agent: tutorials seen, this version known, notifications allowed.
        auto &defaults = kit::UserDefaults::standard();
        for (const QString &seen : {keys::allClearTutorial, keys::onlyAssignedTutorial, keys::newTaskTutorial,
                                    keys::onlyNewTaskTutorial, keys::afterAcceptTutorial, keys::fullTutorial})
            defaults.setBool(seen, true);
        defaults.setString(keys::appVersion, QStringLiteral("1.0"));
        kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
        Singleton::shared().appWindow = &window;
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        home = new HomeBaseController;
        // The day's offers would open their pop-up over the screen on the first load.
        home->isItFirstTimeForNewTaskButton = false;
        stack = new kit::NavigationController(home);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        // The first day's load, answered and shown, before anything is tapped: a list that comes
        // later would replace the one a test sets.
        const auto dayShown = [this] {
            return waitUntil([this] {
                kit::Dispatch::drainMain();
                return home->core().currentPage > 0 && !home->core().loadsDay();
            });
        };
        EXPECT_TRUE(dayShown());
        settle(2);
        EXPECT_TRUE(dayShown());
        settle();
        if (!home->runningJobsView)
            home->runningJobsView = new JobListTable(home->view());
        openMenu();
        messages.clear();
        kit::Analytics::clear();
        kit::CrashReports::clear();
    }
    void TearDown() override
    {
        for (const QString &id : std::as_const(recorded))
            kit::Storyboard::unregisterScene(HomeBaseController::storyboardName, id);
        // Scenes that exist get their own screens back.
        kit::Storyboard::registerScene<AvailableTasksVC>(AvailableTasksVC::storyboardName, AvailableTasksVC::identifier);
        kit::Storyboard::registerScene<HeatMapViewC>(HeatMapViewC::storyboardName, HeatMapViewC::identifier);
        kit::Storyboard::registerScene<AllNotificationsController>(AllNotificationsController::storyboardName,
                                                                   AllNotificationsController::identifier);
        kit::Storyboard::registerScene<TutorialController>(TutorialController::storyboardName, TutorialController::identifier);
        Singleton::setMessagePresenter(&MessageBanner::show);
        ServiceSimTest::TearDown();
    }

    // The scene answers with a recording screen; unregistered again after the test.
    template <class Recorder = RecordingScreen>
    void record(const QString &identifier)
    {
        kit::Storyboard::registerScene<Recorder>(HomeBaseController::storyboardName, identifier);
        recorded << identifier;
    }
    void openMenu()
    {
        if (!home->menuView)
            home->menuView = new QWidget(home->view());
    }
    // Lets replies land and the clock run on.
    void settle(double seconds = 0)
    {
        EXPECT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    bool waitForRequest(const QString &path, qsizetype count = 1)
    {
        const bool sent = waitUntil([&] { return sim.requests(path).size() >= count; });
        settle();
        return sent;
    }
    kit::ViewController *top() const { return stack->topViewController(); }
    // What the home screen presents: over its own view, or over the stack holding it.
    kit::ViewController *presented() const
    {
        return home->presentedViewController() ? home->presentedViewController() : stack->presentedViewController();
    }
    void dismissPresented()
    {
        home->dismiss(false);
        stack->dismiss(false);
    }

    // Set before SetUp for another agent's day ("demo-access-token": the generated day).
    QString accessToken = sim::PlatformSim::defaultAccessToken;
    kit::Window window;
    kit::NavigationController *stack = nullptr;
    QPointer<HomeBaseController> home;
    std::shared_ptr<FleetInfoDetails> agent;
    QStringList messages;
    QStringList recorded;
};

} // namespace drovel::test
