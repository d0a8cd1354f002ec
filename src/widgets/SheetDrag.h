#pragma once
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace kit {
class PanGestureRecognizer;
}

namespace drovel {

// A bottom sheet rests open (no offset) or lowered (minimizeOrigin down); a drag moves it up from
// lowered or down from open, the way fixed when the drag starts.

// Follows a drag t points long: down from open, or up from lowered while it stays below open. True
// when it moved up.
bool followSheetDrag(QWidget *sheet, bool upward, double t, double minimizeOrigin);
// Where the sheet goes as the drag ends: a downward drag past lowerBeyond lowers it, a shorter one
// opens it again; an upward drag opens it, a drag back down lowers it, none when it did not move.
std::optional<double> sheetSettlingPlace(bool upward, double t, double minimizeOrigin, double lowerBeyond);
// The pan that drags the sheet, reporting to `moved` while `owner` lives; the sheet's table keeps
// scrolling under the same finger.
kit::PanGestureRecognizer *addSheetPan(QWidget *sheet, QObject *owner, std::function<void(kit::PanGestureRecognizer &)> moved);

} // namespace drovel
