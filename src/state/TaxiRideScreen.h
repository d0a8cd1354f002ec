#pragma once

namespace drovel {

// What the home screen calls on the ride screen of a taxi-style task (storyboard "Home",
// identifier "TaxiController"). The ride screen implements it; the home finds it by that name.
class TaxiRideScreen {
public:
    virtual ~TaxiRideScreen() = default;
    // The day's tasks changed: the selected task may have a new status.
    virtual void handleTaskUpdate() = 0;
    // The selected task arrived within range: show the code step when a code is needed, else move
    // the slider on to the next status.
    virtual void advanceRide(bool needsCode) = 0;
};

} // namespace drovel
