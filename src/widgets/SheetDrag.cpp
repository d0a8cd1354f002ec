/*
 * Turns a pan into vertical offsets of a sheet, where 0 is open and a positive value is further
 * down. For each gesture event the caller measures the travel with sheetPanTravel and passes it to
 * stepSheetPan, which fixes the direction, follows moves through followSheetDrag and settles by
 * sheetSettlingPlace. The caller has to keep `start` and `upward` between events.
 */
#include "widgets/SheetDrag.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

#include <QPointer>

namespace drovel {

bool followSheetDrag(QWidget *sheet, bool upward, double t, double minimizeOrigin)
{
    const QPointF current = kit::View::translation(sheet);
    if (!upward) {
        if (t > 0)
            kit::View::setTranslation(sheet, {current.x(), t});
        return false;
    }
    if (t < 0 && current.y() >= 0) {
        // The travel is added to the lowered place: with minimizeOrigin 300, t = -120 puts the
        // sheet at 180.
        kit::View::setTranslation(sheet, {current.x(), minimizeOrigin + t});
        return true;
    }
    return false;
}

std::optional<double> sheetSettlingPlace(bool upward, double t, double minimizeOrigin, double lowerBeyond)
{
    // The comparison is strict: with lowerBeyond 80, a drag of 80 reopens the sheet and one of 81
    // lowers it.
    if (!upward)
        return t > lowerBeyond ? minimizeOrigin : 0;
    if (t > 0)
        return minimizeOrigin;
    if (t < 0)
        return 0.0;
    return std::nullopt;
}

double sheetPanTravel(QWidget *sheet, const kit::PanGestureRecognizer &gesture, QPointF &start)
{
    if (gesture.state() == kit::GestureRecognizer::State::began)
        start = sheet->mapToParent(gesture.location() - gesture.translation());
    return sheet->mapToParent(gesture.location()).y() - start.y();
}

void stepSheetPan(QWidget *sheet, kit::GestureRecognizer::State state, double t, std::optional<bool> &upward,
                  const SheetPanSteps &steps)
{
    using State = kit::GestureRecognizer::State;
    const auto decide = [&] {
        // Any offset other than 0 counts as lowered, so this must be read before the first move
        // shifts the sheet.
        upward = kit::View::translation(sheet).y() != 0;
        if (*upward && steps.risingFromLowered)
            steps.risingFromLowered();
    };
    // Also guarantees that `upward` holds a value before the steps below dereference it.
    if (state == State::began || ((state == State::changed || state == State::ended) && !upward))
        decide();
    if (state == State::changed && followSheetDrag(sheet, *upward, t, steps.minimizeOrigin) && steps.hiddenWhileRising)
        kit::View::setAlpha(steps.hiddenWhileRising, 0);
    if (state == State::ended)
        if (const std::optional<double> place = sheetSettlingPlace(*upward, t, steps.minimizeOrigin, steps.lowerBeyond);
            place && steps.settle)
            steps.settle(*place);
}

kit::PanGestureRecognizer *addSheetPan(QWidget *sheet, QObject *owner, std::function<void(kit::PanGestureRecognizer &)> moved)
{
    const QPointer<QObject> guarded(owner);
    // `owner` is checked at each event, so `moved` may use it. The cast holds because the gesture
    // passed in is the pan being built here.
    auto *pan = new kit::PanGestureRecognizer(sheet, [guarded, moved = std::move(moved)](kit::GestureRecognizer &gesture) {
        if (guarded)
            moved(static_cast<kit::PanGestureRecognizer &>(gesture));
    });
    pan->setCancelsTouchesInView(false);
    return pan;
}

} // namespace drovel
