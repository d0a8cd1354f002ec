/*
 * Closes a picker in a fixed order: buttons off, report, slide, removal; the sheet may be deleted
 * along the way.
 */
#include "widgets/BottomPickerClosing.h"

#include "kit/ui/Animation.h"

#include <QPointer>

namespace drovel {

void closeBottomPicker(QWidget *sheet, const QList<QAction *> &buttonsInOrder, const std::function<void()> &report,
                       const std::function<void()> &moveOutOfView)
{
    for (QAction *button : buttonsInOrder)
        if (button)
            button->setEnabled(false);
    // The report runs the owner's code, which may delete the sheet; from here on this guard is
    // read, not the raw pointer.
    QPointer<QWidget> alive(sheet);
    if (report)
        report();
    if (!alive)
        return;
    kit::animate(bottomPickerSlideOutDuration, [alive, moveOutOfView] {
        if (alive && moveOutOfView)
            moveOutOfView();
    }, [alive](bool) {
        if (!alive || !alive->parentWidget())
            return;
        alive->hide();
        alive->setParent(nullptr);
        alive->deleteLater();
    });
}

} // namespace drovel
