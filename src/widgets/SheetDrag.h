#pragma once
#include "kit/ui/Gestures.h"

#include <functional>
#include <optional>

class QObject;
class QPointF;
class QWidget;

namespace drovel {

// A bottom sheet rests open (no offset) or lowered (minimizeOrigin down); a drag moves it up from
// lowered or down from open, the way fixed when the drag starts.

// Follows a drag t points long: down from open, or up from lowered while it stays below open. True
// when it moved up.
bool followSheetDrag(QWidget *sheet, bool upward, double t, double minimizeOrigin);
// Where the sheet goes as the drag ends: a downward drag past lowerBeyond lowers it, a shorter one
// opens it again; an upward drag opens it, a drag back down lowers it, none when it did not move.
std::optional<double> sheetSettlingPlace(bool upward, double t, double minimizeOrigin, double lowerBeyond);
// What a screen's sheet does as a pan drags it (the detail's and the ride's).
struct SheetPanSteps {
    double minimizeOrigin = 0;
    double lowerBeyond = 0;
    // Hidden once the sheet moves up under the finger.
    QWidget *hiddenWhileRising = nullptr;
    // The pan starts up from lowered.
    std::function<void()> risingFromLowered;
    // Moves the sheet to where it settles as the pan ends.
    std::function<void(double place)> settle;
};
// How far the finger has gone down since the pan began, measured in the sheet's superview (the
// sheet itself moves under the finger); `start` keeps where it went down.
double sheetPanTravel(QWidget *sheet, const kit::PanGestureRecognizer &gesture, QPointF &start);
// One step of that pan, the finger t points from where it went down: the way is fixed as the pan
// begins (up from lowered, down from open), or at its first move or its end when it was not, and
// kept in `upward` between the steps; a move follows the finger, the end settles the sheet.
void stepSheetPan(QWidget *sheet, kit::GestureRecognizer::State state, double t, std::optional<bool> &upward,
                  const SheetPanSteps &steps);
// The pan that drags the sheet, reporting to `moved` while `owner` lives; the sheet's table keeps
// scrolling under the same finger.
kit::PanGestureRecognizer *addSheetPan(QWidget *sheet, QObject *owner, std::function<void(kit::PanGestureRecognizer &)> moved);

} // namespace drovel
