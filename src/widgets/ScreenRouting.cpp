/*
 * Chooses which top-level screen the app shows. Showing new tasks runs in two stages:
 * showNewTasksOnMainQueue hops to the main queue and clears an alert away, then
 * presentNewTasksScreen either presents a fresh list or refreshes the one already visible. Both
 * draw on the task groups held by NetworkingHelper. Singleton's methods of the same names are
 * defined here and only forward, so callers holding the state object reach the same code.
 */
#include "widgets/ScreenRouting.h"

#include "widgets/Logging.h"

#include "model/TasksAssignedToDate.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/NewTasksScreen.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"


namespace drovel {

void ScreenRouting::showHomeScreen()
{
    // Set before the home screen is created, so that its set-up can already read today's date; it
    // is set even when there is no window.
    NetworkingHelper::shared().currentDate =
        kit::DateFormatter(QStringLiteral("yyyy-MM-dd")).string(kit::Clock::now());
    kit::Window *window = Singleton::shared().appWindow;
    if (!window)
        return;
    kit::ViewController *home = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("HomeNavigation"));
    if (!home) {
        qCWarning(lcWidgets) << "No home screen is registered; the window keeps its screen";
        return;
    }
    window->setRootViewController(home);
    window->makeKeyAndVisible();
}

void ScreenRouting::showNewTasksOnMainQueue(bool fromPush)
{
    // `fromPush` is captured by value because the block may run after this call has returned.
    kit::Dispatch::main([fromPush] {
        kit::Window *key = kit::Window::keyWindow();
        kit::ViewController *top = key ? key->topViewController() : nullptr;
        if (auto *alert = qobject_cast<kit::AlertController *>(top)) {
            // Presenting waits for the dismissal to complete; otherwise the alert could still
            // count as the visible screen.
            alert->dismiss(true, [fromPush] { presentNewTasksScreen(fromPush); });
            return;
        }
        presentNewTasksScreen(fromPush);
    });
}

void ScreenRouting::presentNewTasksScreen(bool fromPush)
{
    auto &state = Singleton::shared();
    // Both settings must be on; with either one off the warning takes the place of the list.
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    kit::ViewController *visible = nullptr;
    if (kit::Window *window = state.appWindow) {
        if (auto *nav = qobject_cast<kit::NavigationController *>(window->rootViewController()))
            visible = nav->visibleViewController();
        else
            visible = window->topViewController();
    }
    if (!visible)
        return;
    auto &net = NetworkingHelper::shared();
    // Screens come from the storyboard under their class name; the class name itself is the fallback.
    const QString listName = QStringLiteral("NewTasksController");
    // className() includes namespaces, so a class reported as "drovel::NewTasksController" is
    // split at "::" and its last part compared.
    const bool showsList = visible->storyboardIdentifier() == listName
                           || QString::fromLatin1(visible->metaObject()->className()).split(QStringLiteral("::")).last() == listName;
    if (!showsList) {
        kit::ViewController *list = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(listName);
        auto *screen = dynamic_cast<NewTasksScreen *>(list);
        // A missing scene ends here too: the cast of null gives null, and deleting null does
        // nothing. A controller of another type is freed, since nobody has taken it yet.
        if (!screen) {
            delete list;
            return;
        }
        // The origin and the groups are set before presenting, so the list has them when it
        // appears.
        screen->setFromPush(fromPush);
        screen->newTaskListArray().append(net.newTaskListArray);
        visible->present(list, true);
        return;
    }
    auto *screen = dynamic_cast<NewTasksScreen *>(visible);
    if (!screen)
        return;
    auto &groups = screen->newTaskListArray();
    // The visible list still holds its earlier groups; without the clear, the append below would
    // show them twice.
    groups.clear();
    // first() must not be called on an empty list. Only the first group's tasks get a new creation
    // time, and as they are reached through pointers, the groups appended below carry it too.
    if (!net.newTaskListArray.isEmpty())
        for (const TaskPtr &task : net.newTaskListArray.first())
            if (task)
                task->jobCreationTime = kit::Clock::now();
    groups.append(net.newTaskListArray);
    // After a push the groups just copied are enough and only expired tasks are dropped; otherwise
    // the list is fetched again, which needs a connection.
    if (fromPush)
        screen->removeExpiredTasks();
    else if (IJReachability::isConnectedToNetwork())
        screen->getNewTasksList();
    else
        state.showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
}

// The state object's names for these operations.
void Singleton::showHomeScreen()
{
    ScreenRouting::showHomeScreen();
}

void Singleton::showNewTasksOnMainQueue(bool fromPush)
{
    ScreenRouting::showNewTasksOnMainQueue(fromPush);
}

void Singleton::presentNewTasksScreen(bool fromPush)
{
    ScreenRouting::presentNewTasksScreen(fromPush);
}

} // namespace drovel
