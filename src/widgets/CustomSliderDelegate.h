#pragma once

namespace drovel {

// Which way the slider's thumb last moved (or the negative title was tapped).
enum class PAN_GESTURE_DIRECTION { right = 0, left = 1 };

// What the swipe slider tells its owner; the owner changes the status.
class CustomSliderDelegate {
public:
    virtual ~CustomSliderDelegate() = default;
    virtual void sliderDidSwipePositive() = 0;
    virtual void sliderDidSwipeNegative() = 0;
    virtual void sliderNeedsLocationPermission() = 0;
};

} // namespace drovel
