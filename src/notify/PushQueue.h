#pragma once
#include <memory>

namespace drovel {

class NotificationDataObject;

// The in-app push banner and the queue of pushes waiting for it (the networking object's
// notificationArray, head first), and what a push offering new tasks does to the offered groups.
// Main thread, except showBanner.
class PushQueue {
public:
    // Any thread: shows the banner for the push unless one is on screen.
    static void showBanner(const std::shared_ptr<NotificationDataObject> &notification, bool chat);
    // Takes the banner away, drops the head of the queue and shows what the next push asks for.
    static void dismiss();
    // Shows (or, for a plain new-task push, opens) what the head of the queue asks for.
    static void open();
    // A push that brings tasks joins the offered groups and, unless quiet, opens the new-task list.
    static void handle(const std::shared_ptr<NotificationDataObject> &push, bool quiet);
};

} // namespace drovel
