/*
 * Checks which screen or alert Singleton puts up, and that it leaves things alone when a window, a
 * root controller or a scene is missing. Each test builds its own window and hands it over through
 * appWindow; calls made before that must have no visible effect. Screens come from the Storyboard
 * registry, so registering or removing a scene decides what the routing can open. Presenting takes
 * queued work and time on the kit's clock, which settle() provides.
 */
#include "home/Scenes.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/NewTasksScreen.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
// A new-task list that loads nothing and only counts what it is asked, so a refresh of the open
// list can be told from a request to the server.
class NewTasksController : public kit::ViewController, public NewTasksScreen {
public:
    QList<QList<TaskPtr>> groups;
    int expiredRemovals = 0, requests = 0;
    void setFromPush(bool) override {}
    QList<QList<TaskPtr>> &newTaskListArray() override { return groups; }
    void removeExpiredTasks() override { ++expiredRemovals; }
    void getNewTasksList() override { ++requests; }
};

// The first drain runs work already queued, which may start timers; moving the clock fires them,
// and the second drain runs what they queued in turn.
void settle(double seconds = 0.3)
{
    kit::Dispatch::drainMain();
    kit::Clock::advance(seconds);
    kit::Dispatch::drainMain();
}

kit::AlertController *alert()
{
    return kit::AlertController::presentedAlert();
}
} // namespace

TEST(Routing, HomeScreenComesFromTheRegistryOrNothingChanges)
{
    // Taken out first, so that the case with a window but no home scene can be tried.
    kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("HomeNavigation"));
    kit::Window window;
    auto *start = new kit::ViewController;
    window.setRootViewController(start);
    Singleton::shared().showHomeScreen(); // no app window: nothing but the list date
    EXPECT_EQ(NetworkingHelper::shared().currentDate, QStringLiteral("2023-11-14"));

    Singleton::shared().appWindow = &window;
    Singleton::shared().showHomeScreen(); // no home screen registered
    // The old root has to stay: a failed lookup must not leave the window without a screen.
    EXPECT_EQ(window.rootViewController(), start);

    kit::Storyboard::registerScene(QStringLiteral("Home"), QStringLiteral("HomeNavigation"),
                                   [] { return new kit::NavigationController(new kit::ViewController); });
    Singleton::shared().showHomeScreen();
    EXPECT_TRUE(qobject_cast<kit::NavigationController *>(window.rootViewController()));
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_TRUE(window.isVisible());
    // The scene registered above is only this test's; the app's own scenes are registered again
    // for the tests that follow.
    home::registerScenes();
}

// The session ended as its lost-session reply landed: the alert only tells the agent.
TEST(Routing, LogoutAlertOnlyTells)
{
    // Counts session ends. It must still be 0 after OK is pressed, since a second clearing would
    // follow the one already done.
    int clears = 0;
    Singleton::setUserSessionClearer([&] { ++clears; });
    Singleton::shared().showLogoutAlert(QStringLiteral("gone")); // no window: nothing

    kit::Window window;
    auto *nav = new kit::NavigationController(new kit::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    Singleton::shared().appWindow = &window;
    Singleton::shared().showLogoutAlert(sessionExpiredReloginText());
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), sessionExpiredReloginText());
    EXPECT_EQ(alert()->actionTitles(), QStringList{okText()});
    alert()->triggerAction(okText());
    settle();
    EXPECT_EQ(clears, 0);
    // The clearer refers to a local variable and must not outlive it.
    Singleton::setUserSessionClearer({});
}

TEST(Routing, LocationWarningTextsAndAlert)
{
    auto &s = Singleton::shared();
    const QString common = backgroundLocationDisabledText() + QLatin1Char('\n') + locationPathText();
    using Refresh = Singleton::BackgroundRefresh;
    // With location enabled, the first text is empty and the refresh state alone picks the second.
    // With it disabled, refresh stays available and the pair of service states decides: {true,
    // false} drops the first text, and {false, false} changes the second to the one for location
    // being off altogether.
    const struct {
        bool enabled;
        Refresh refresh;
        Singleton::LocationServicesState services;
        std::pair<QString, QString> expected;
    } cases[] = {
        {true, Refresh::available, {}, {QString(), common}},
        {true, Refresh::denied, {}, {QString(), backgroundRefreshDisableText()}},
        {true, Refresh::restricted, {}, {QString(), limitedFunctionsText()}},
        {false, Refresh::available, {true, true}, {backgroundLocationDisabledText(), common}},
        {false, Refresh::available, {true, false}, {QString(), common}},
        {false, Refresh::available, {false, false},
         {backgroundLocationDisabledText(), locationDisabledText() + QLatin1Char('\n') + allLocationDisabledText()}},
    };
    for (const auto &c : cases) {
        s.isLocationEnabled = c.enabled;
        // Both sources refer to the current row, so they are set anew on each pass and removed
        // after the loop, when no row is left to refer to.
        Singleton::setBackgroundRefreshSource([&c] { return c.refresh; });
        Singleton::setLocationServicesSource([&c] { return c.services; });
        EXPECT_EQ(s.locationWarningMessage(), c.expected);
    }
    Singleton::setBackgroundRefreshSource({});
    Singleton::setLocationServicesSource({});

    s.showLocationWarningAlert(); // no window: nothing
    kit::Window window;
    window.setRootViewController(new kit::ViewController);
    window.makeKeyAndVisible();
    s.appWindow = &window;
    s.showLocationWarningAlert();
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->actionTitles(), (QStringList{openSettingsText(), cancelText()}));
    alert()->triggerAction(cancelText());
    settle();
    EXPECT_TRUE(kit::Application::openedURLs().isEmpty());
    // Cancel closed the first alert, so a second is needed to try the other action. The empty URL
    // list above shows that cancelling opens nothing.
    s.showLocationWarningAlert();
    settle();
    alert()->triggerAction(openSettingsText());
    settle();
    EXPECT_EQ(kit::Application::openedURLs(), QList<QUrl>{QUrl(kit::Application::openSettingsURLString)});
}

// The list cannot simply go on top of an alert: the alert is dismissed first and the list
// presented afterwards. The later steps use the same open list, so their order matters.
TEST(Routing, NewTaskListOpensAfterAnAlertOnTopIsDismissed)
{
    kit::Window window;
    auto *nav = new kit::NavigationController(new kit::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    Singleton::shared().appWindow = &window;
    kit::Storyboard::registerScene(QStringLiteral("Home"), QStringLiteral("NewTasksController"),
                                   [] { return new NewTasksController; });

    auto *warning = new kit::AlertController(QStringLiteral("Hi"), QString());
    nav->present(warning, false);
    Singleton::shared().showNewTasksOnMainQueue(true);
    settle();
    EXPECT_EQ(alert(), nullptr);
    // The alert is gone after the first settle(); the list is looked for only after a second one,
    // which gives it time to be presented.
    settle();
    auto *list = dynamic_cast<NewTasksController *>(nav->presentedViewController());
    ASSERT_TRUE(list);

    // Again while the list shows: fresh creation times, expired offers dropped, no request.
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 4}});
    NetworkingHelper::shared().newTaskListArray = {{task}};
    // Moves now away from the moment the task was made, so equal times below prove that the
    // creation time was renewed.
    kit::Clock::advance(100);
    Singleton::shared().presentNewTasksScreen(true);
    EXPECT_EQ(list->groups.size(), 1);
    EXPECT_EQ(task->jobCreationTime, kit::Clock::now());
    EXPECT_EQ(list->expiredRemovals, 1);
    // Opened from a push, the offers are already at hand and nothing is requested. The call with
    // false below does ask the list to load.
    EXPECT_EQ(list->requests, 0);

    Singleton::shared().presentNewTasksScreen(false);
    EXPECT_EQ(list->requests, 1);
    // Without a connection the same call leaves the count at 1 and shows a message instead.
    kit::Reachability::shared().force(false);
    Singleton::shared().presentNewTasksScreen(false);
    EXPECT_EQ(list->requests, 1);
    settle();
    EXPECT_TRUE(Singleton::shared().errorMessageView) << "offline: the no-connection banner";

    // With background refresh off, the warning takes the place of the list. The open list is
    // dismissed first, so that the call has to present something new.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    list->dismiss(false);
    Singleton::shared().presentNewTasksScreen(false);
    settle();
    EXPECT_TRUE(alert()) << "location warning instead of the list";
    kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
}

// Goes through the preconditions one at a time, each step adding the piece the last one lacked: a
// window, a root controller, a screen on the stack. The early calls have only to return; the last
// must present nothing, because the scene is not registered.
TEST(Routing, MissingWindowsAndScreensAreSkipped)
{
    Singleton::shared().presentNewTasksScreen(true);
    Singleton::shared().showNewTasksOnMainQueue(false);
    settle();

    kit::Window window;
    Singleton::shared().appWindow = &window;
    Singleton::shared().presentNewTasksScreen(true); // no root controller
    window.setRootViewController(new kit::NavigationController);
    Singleton::shared().presentNewTasksScreen(true); // an empty navigation stack
    window.setRootViewController(new kit::ViewController);
    window.makeKeyAndVisible();
    Singleton::shared().presentNewTasksScreen(true); // nobody registered the list
    EXPECT_EQ(window.rootViewController()->presentedViewController(), nullptr);
}
