/*
 * Places three small labels on a navigation bar and animates them into a column level with its
 * edit button. Layout works out size and position from the screen width, shows the dots, which
 * also starts the drop, and then rounds and colours them. Heights come from the edit button's
 * geometry, so without that button nothing is shown or moved. The animation steps hold guarded
 * pointers, since the bar or a dot may be destroyed before the last step ends.
 */
#include "widgets/MenuDots.h"

#include "state/Constants.h"
#include "state/MapStyle.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Animation.h"
#include "kit/ui/View.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace drovel {

void showMenuDots(navigationBar &bar, const std::array<QPointer<QLabel> *, 3> &dots, double x, double side)
{
    if (!bar.editButton)
        return;
    const double y0 = bar.editButton->geometry().top() - 20;
    for (QPointer<QLabel> *dot : dots) {
        // The caller's own pointer is filled in, so a later call reuses the label; one deleted in
        // between reads as null and is made again.
        if (!*dot) {
            *dot = new QLabel(&bar);
            (*dot)->setAttribute(Qt::WA_TransparentForMouseEvents);
            // White on the bar until a map style says otherwise.
            kit::View::setBackgroundColor(*dot, Qt::white);
        }
        (*dot)->setParent(&bar);
        (*dot)->show();
        (*dot)->setGeometry(QRectF(x, y0, side, side).toRect());
        (*dot)->raise();
    }
    dropMenuDots(bar, {*dots[0], *dots[1], *dots[2]}, side);
}

void dropMenuDots(navigationBar &bar, const std::array<QPointer<QLabel>, 3> &dots, double side)
{
    if (!bar.editButton)
        return;
    const QRect button = bar.editButton->geometry();
    const double statusBar = constants::safeAreaTopInset() + 20;
    const auto place = [](QLabel *dot, double y) {
        if (dot)
            dot->move(dot->x(), int(y));
    };
    // The result is a smaller y, so the dot rests higher than `above`: with side 4 and the first
    // dot at 48, the second gets 39.3, cut to 39, and the third 30.
    const auto under = [side](QLabel *above) { return above ? above->y() - 2.7 - side - 2 : 0.0; };
    const QPointer<navigationBar> guarded(&bar);
    // QRect's bottom() is top + height - 1, hence the + 1. A lower edge at 64 and statusBar 20
    // give 38.4 + 10, cut to 48.
    kit::animate(0.3, [dots, place, button, statusBar] { place(dots[0], (button.bottom() + 1) * 0.6 + statusBar * 0.5); },
                 [dots, place, under, guarded](bool) {
                     // Chained on completion because each target is read from where the previous
                     // dot came to rest.
                     kit::animate(0.2, [dots, place, under] {
                         if (dots[0])
                             place(dots[1], under(dots[0]));
                     }, [dots, place, under, guarded](bool) {
                         kit::animate(0.2, [dots, place, under] {
                             if (dots[1])
                                 place(dots[2], under(dots[1]));
                         }, [guarded](bool) {
                             // The dots were raised above the button when shown; this puts it back
                             // on top.
                             if (guarded && guarded->editButton)
                                 guarded->editButton->raise();
                         });
                     });
                 });
}

void layOutMenuDots(navigationBar &bar, const std::array<QPointer<QLabel> *, 3> &dots, double screenWidth)
{
    if (!bar.editButton)
        return;
    // A 375-point screen gives dots of 4 points.
    const double side = screenWidth * 0.010666666666666666;
    // The screen's view spans the screen; before its first layout only the screen knows its width.
    // The dots ride on the bar (at the screen's origin), so nothing laid over the screen hides them.
    const double x = QGuiApplication::layoutDirection() == Qt::RightToLeft ? 30 : screenWidth - 30;
    showMenuDots(bar, dots, x, side);
    colourMenuDots({*dots[0], *dots[1], *dots[2]}, side / 2);
}

void colourMenuDots(const std::array<QPointer<QLabel>, 3> &dots, double cornerRadius)
{
    const std::optional<qint64> style = mapStyleSetting();
    for (QLabel *dot : dots) {
        if (!dot)
            continue;
        kit::View::setCornerRadius(dot, cornerRadius);
        // Without a stored style the dot keeps the colour it has.
        if (style)
            kit::View::setBackgroundColor(dot, *style == 0 ? QColor(Qt::white) : QColor(Qt::black));
    }
}

} // namespace drovel
