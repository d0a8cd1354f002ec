#pragma once
#include "state/Constants.h"

namespace drovel {

// What the home screen asks of the first-run tutorial it lays over itself; the tutorial screen, which
// sits above the home screen's folder, implements it.
class TutorialScreen {
public:
    virtual ~TutorialScreen() = default;
    // Where the home screen's navigation bar is, so the overlay's copy of it lines up.
    virtual void setNavigationPlacement(double yPos, double height) = 0;
    virtual void setTutorialStartPoint(TUTORIAL_START_POINT start) = 0;
};

} // namespace drovel
