/*
 * Draws a row of stars and turns a horizontal position into a rating. StarView::configure builds
 * the Star children from the widget's current width and height, so the widget needs its size
 * first. Presses and pan changes both go to updateRating, which recolours the existing stars,
 * stores the count in filledStars and tells the delegate. Each Star paints from its shapeLayer,
 * filled once by setUpShapeLayer; a new rating changes only the layer's fill.
 */
#include "widgets/StarView.h"

#include "kit/ui/Gestures.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace drovel {

std::optional<STAR_FILLING> starFillingFromRaw(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return STAR_FILLING(raw);
}

Star::Star(QPointF origin, double side, const QColor &color, QWidget *parent) : QWidget(parent)
{
    setFrame(QRectF(origin, QSizeF(side, side)));
    sizeOfStar = side;
    fillColor = color;
    setAttribute(Qt::WA_TranslucentBackground);
    // Touches belong to the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Star::setFrame(const QRectF &frame)
{
    m_frame = frame;
    setGeometry(frame.toAlignedRect());
}

QPainterPath Star::starPath(const QRectF &rect) const
{
    // The centre comes from the size alone, so with an inset it sits lineWidth up and left.
    const QPointF centre(rect.width() / 2, rect.height() / 2);
    const double outer = rect.width() / 2;
    // The inner radius is a fifth of the full side, not of the inset rectangle: with side 70 and
    // lineWidth 1 the rectangle is 68 wide, so outer is 34 and inner 14.
    const double inner = sizeOfStar.value_or(rect.width()) / 5;
    QPainterPath p;
    // Points lie 36 degrees apart, even ones on the outer radius. The eleventh, i = 10, is at 270
    // degrees and so lands on the first again.
    for (int i = 0; i <= 10; ++i) {
        const double degrees = -90 + 36 * i;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF v = centre + QPointF(r * std::cos(degrees * M_PI / 180), r * std::sin(degrees * M_PI / 180));
        if (i == 0)
            p.moveTo(v);
        else
            p.lineTo(v);
    }
    p.closeSubpath();
    return p;
}

void Star::setUpShapeLayer()
{
    // The colours, line width and size are copied into the layer here, so changing those fields
    // later shows only after another call.
    const QRectF bounds(QPointF(0, 0), m_frame.size());
    path = starPath(bounds.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth));
    shapeLayer = {*path, fillColor, strokeColor, lineWidth, 5};
    update();
}

void Star::paintEvent(QPaintEvent *)
{
    if (shapeLayer.path.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame's fraction of a point that the widget's rounding lost.
    p.translate(m_frame.topLeft() - QPointF(geometry().topLeft()));
    p.fillPath(shapeLayer.path, shapeLayer.fill);
    QPen pen(shapeLayer.stroke, shapeLayer.lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(shapeLayer.miterLimit);
    p.strokePath(shapeLayer.path, pen);
}

StarView::StarView(QWidget *parent) : QWidget(parent)
{
    new kit::PanGestureRecognizer(this, [this](kit::GestureRecognizer &pan) {
        if (pan.state() == kit::GestureRecognizer::State::changed)
            updateRating(pan.location().x());
    });
}

void StarView::configure(std::optional<double> size, std::optional<double> spacing)
{
    for (const QPointer<Star> &star : std::as_const(starsArray))
        delete star.data();
    starsArray.clear();

    const double w = width(), h = height();
    if (size)
        starSize = *size;
    // A given spacing is kept for later calls. Without one, the free width is split into a gap
    // before, between and after the stars, and that result is kept as well: width 410 with five
    // stars of 70 gives (410 - 350) / 6 = 10.
    if (spacing)
        starSpacings = spacing;
    else if (!starSpacings)
        starSpacings = (w - starSize * totalStars) / (totalStars + 1);
    const auto rowWidth = [&] { return starSize * totalStars + *starSpacings * (totalStars - 1); };
    totalWidthOfStarAndSpacing = rowWidth();
    // Stars are dropped until the row fits. With width 300, size 70 and spacing 10 the row shrinks
    // from 390 to 310 to 230, leaving three. totalStars itself is lowered, so the next call starts
    // from the smaller count.
    while (totalStars > 0 && w < *totalWidthOfStarAndSpacing) {
        --totalStars;
        totalWidthOfStarAndSpacing = rowWidth();
    }
    if (starFillingStyle != STAR_FILLING::full || totalStars <= 0)
        return;

    double x = (w - *totalWidthOfStarAndSpacing) * 0.5;
    for (int i = 0; i < totalStars; ++i) {
        if (i >= 1)
            x += starSize + *starSpacings;
        auto *star = new Star(QPointF(x, 0), starSize, emptyColor, this);
        // The star is made at the top, then its fractional frame is centred vertically; going
        // through setFrame keeps the widget geometry in step.
        QRectF frame = star->frame();
        frame.moveCenter(QPointF(frame.center().x(), h * 0.5));
        star->setFrame(frame);
        star->strokeColor = strokeColor;
        star->lineWidth = lineWidth;
        star->fillColor = i < filledStars ? fillColor : emptyColor;
        star->setUpShapeLayer();
        star->show();
        starsArray.append(star);
    }
}

void StarView::updateRating(double x)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < starsArray.size(); ++i) {
        Star *star = starsArray[i];
        if (!star)
            continue;
        const double m = star->frame().x();
        const bool filled = rightToLeft ? m >= x : m <= x;
        star->shapeLayer.fill = filled ? fillColor : emptyColor;
        star->update();
        if (filled)
            filledStars = i + 1;
        else if (i == 0)
            filledStars = 0;
    }
    // The delegate hears every press and pan change, even when the count is the same as before.
    if (delegate)
        delegate->finalRatingsWithRating(filledStars);
}

void StarView::mousePressEvent(QMouseEvent *event)
{
    updateRating(event->position().x());
}

} // namespace drovel
