#pragma once

namespace drovel {

// Routing between the top-level screens: the home screen as the window's root, and the list of
// newly offered tasks over whatever screen is visible. Screens come from the storyboard registry.
class ScreenRouting {
public:
    static void showHomeScreen();
    // Any thread: on the main queue, after dismissing an alert that is on top.
    static void showNewTasksOnMainQueue(bool fromPush);
    static void presentNewTasksScreen(bool fromPush);
};

} // namespace drovel
