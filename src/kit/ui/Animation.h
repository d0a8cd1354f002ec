#pragma once
#include <functional>

namespace kit {

// View animations on the kit clock. The changes apply when the animation starts (after the delay);
// the completion runs when it ends, so a test on the manual clock steps through both. With animations
// switched off, changes and completion run at once.
class Animation {
public:
    static void setEnabled(bool enabled);
    static bool enabled();
    // The changes run with animations off, then they are as they were (off stays off).
    static void performWithoutAnimation(const std::function<void()> &changes);
};

void animate(double duration, double delay, std::function<void()> changes,
             std::function<void(bool finished)> completion = {});
void animate(double duration, std::function<void()> changes, std::function<void(bool finished)> completion = {});

} // namespace kit
