/*
 * Draws a checkbox as a sliding switch straight from its checked and enabled state, leaving the
 * toggling to QCheckBox.
 */
#include "widgets/DutySwitch.h"

#include <QPainter>

namespace drovel {

DutySwitch::DutySwitch(QWidget *parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
}

// The base class reacts only over its indicator and label, which this drawing does not follow.
bool DutySwitch::hitButton(const QPoint &point) const
{
    return rect().contains(point);
}

void DutySwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(QPen(isChecked() ? QColor(76, 217, 100) : QColor(229, 229, 234), 1.5));
    painter.setBrush(isChecked() ? QColor(76, 217, 100) : QColor(255, 255, 255, 60));
    painter.drawRoundedRect(track, radius, radius);
    // At 40 x 24 the track is 23 high and the knob 20; it sits at x 2 when off, 18 when on.
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

} // namespace drovel
