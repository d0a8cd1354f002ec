/*
 * Paints a filled disc and strokes a three-point tick over it, taking the tick's width from the
 * button's shorter side at each paint.
 */
#include "widgets/CheckButton.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace drovel {

// For 100 by 100, r is 50 and half is 25, giving (25.5, 50.5), (40.5, 65.5) and (75.5, 37.5).
std::array<QPointF, 3> CheckButton::checkMarkPoints(QSizeF size)
{
    const double w = size.width(), h = size.height();
    const double r = std::min(w, h) * 0.5;
    const double half = r * 0.5;
    return {QPointF(w / 2 - half + 0.5, h / 2 + 0.5), QPointF(w / 2 - r / 5 + 0.5, h / 2 + 15 + 0.5),
            QPointF(w / 2 + half + 0.5, h / 2 - 13 + 0.5)};
}

void CheckButton::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(108, 198, 77));
    p.drawEllipse(QRectF(event->rect()));
    const auto points = checkMarkPoints(size());
    QPainterPath mark;
    mark.moveTo(points[0]);
    mark.lineTo(points[1]);
    mark.lineTo(points[2]);
    // The platform's default caps and joins.
    p.strokePath(mark, QPen(Qt::white, checkMarkLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace drovel
