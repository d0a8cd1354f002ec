#pragma once
#include <QString>
#include <functional>

namespace drovel {

// What the home screen sets and calls on the task detail it presents (storyboard "Home",
// identifier "DetailController"). The detail screen implements it; the home finds it by that name.
class TaskDetailScreen {
public:
    virtual ~TaskDetailScreen() = default;

    // The opened task's group still holds a pickup that is not finished.
    bool isAnyRemainingPickup = false;
    // Made for a long-press preview rather than a tap.
    bool fromForceTouch = false;
    // Set by the home: refresh its list; return to it (the text is not read); draw the route to the
    // selected task ("PNDTask" when the detail switched to the other task of a pickup-delivery
    // pair); a marker update the home does not need.
    std::function<void()> refreshHandleCallBack;
    std::function<void(const QString &)> callback;
    std::function<void(const QString &)> drawPathClosuer;
    std::function<void(const QString &)> updateMarkerClosure;
    // Set by the home: its long-press preview is over (the detail is closing).
    std::function<void()> clearForceTouch;

    // Shows the controls of the now selected task in the open screen.
    virtual void showTaskControls() = 0;
    // Closes the screen: its task is gone.
    virtual void dismissDetail() = 0;
    // Rebuilds and reloads the detail table for the selected task.
    virtual void rebuildDetailTable() = 0;
    // Ends any text editing in the screen.
    virtual void endEditing() = 0;
    // The screen's own arrival check for the selected task.
    virtual void checkAutoArrival() = 0;
    // The screen's navigation bar shows (1) or is transparent (0).
    virtual void setNavigationBarAlpha(double alpha) = 0;
};

} // namespace drovel
