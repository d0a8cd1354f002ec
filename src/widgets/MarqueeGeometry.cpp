/*
 * Computes where a scrolling text rests, how far it moves and when its edges fade, without
 * touching a widget. The caller fills in the public fields, takes a layout, and then passes that
 * layout's offset and duration back in to get key values and key times. The position and gradient
 * tracks share the same cycle length, so a change to the timing of one has to be matched in the
 * other.
 */
#include "widgets/MarqueeGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace drovel {
namespace {
const QColor opaque = QColor(0, 0, 0, 255);
const QColor clear = QColor(0, 0, 0, 0);

// Four mask stops from left to right. The inner two stay opaque, and a clear outer one makes the
// text fade towards that edge.
QList<QColor> stops(bool left, bool right)
{
    return {left ? clear : opaque, opaque, opaque, right ? clear : opaque};
}

// One coordinate of a cubic Bézier curve: a at t = 0, d at t = 1, pulled towards b and c between
// them.
double cubic(double a, double b, double c, double d, double t)
{
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}
} // namespace

// Rounds outwards so no part of the text is cut: left 0.4 and right 10.6 become 0 and 11.
QRectF MarqueeGeometry::integral(const QRectF &r)
{
    const double left = std::floor(r.left()), top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

bool MarqueeGeometry::labelShouldScroll() const
{
    if (!hasText || labelize)
        return false;
    // The leading buffer counts as needed room: text of 95 with a buffer of 10 scrolls in a width
    // of 100. The small epsilon keeps an exact fit still.
    const double width = std::min(textWidth, maximumTextWidth);
    if (!(bounds.width() + FLT_EPSILON < width + leadingBuffer))
        return false;
    // This also protects layout, which divides by the speed when it is a rate.
    return speed.value > 0;
}

MarqueeGeometry::Layout MarqueeGeometry::layout() const
{
    Layout out;
    const double bw = bounds.width(), h = bounds.height();
    const bool reverse = type == MarqueeType::rightLeft || type == MarqueeType::continuousReverse;
    if (!labelShouldScroll()) {
        out.homeLabelFrame = integral(reverse ? QRectF(0, 0, bw - leadingBuffer, h)
                                              : QRectF(leadingBuffer, 0, bw - leadingBuffer, h));
        return out;
    }
    out.scrolls = true;
    const double w = std::min(textWidth, maximumTextWidth);
    // The gap between two copies of an endless text is at least the fade, so both never sit in the
    // same faded edge.
    const double minTrailing = std::max({leadingBuffer, trailingBuffer, fadeLength});
    switch (type) {
    case MarqueeType::leftRight:
        out.homeLabelFrame = integral(QRectF(leadingBuffer, 0, w, h));
        // Text of 150 with buffers 10 and 20 in a width of 100 moves by 100 - 180 = -80. Its right
        // end then rests at 80, the trailing buffer short of the edge.
        out.awayOffset = bw - (w + leadingBuffer + trailingBuffer);
        out.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case MarqueeType::rightLeft:
        out.homeLabelFrame = integral(QRectF(bw - w - leadingBuffer, 0, w, h));
        out.awayOffset = w + leadingBuffer + trailingBuffer - bw;
        out.textAlignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case MarqueeType::continuous:
        out.homeLabelFrame = integral(QRectF(leadingBuffer, 0, w, h));
        // With the same text and a gap of 20 the offset is -170 and the second copy trails by 170.
        // At the end of a pass that copy stands exactly where the first began, so jumping home is
        // invisible.
        out.awayOffset = -(minTrailing + out.homeLabelFrame.width());
        break;
    case MarqueeType::continuousReverse:
        out.homeLabelFrame = integral(QRectF(bw - (w + leadingBuffer), 0, w, h));
        out.awayOffset = minTrailing + out.homeLabelFrame.width();
        break;
    }
    if (!backAndForth()) {
        out.instanceCount = 2;
        out.instanceShift = -out.awayOffset;
    }
    // A rate is turned into seconds, 170 points at 50 a second taking 3.4, while a duration is
    // used as given.
    out.animationDuration = speed.kind == SpeedLimit::Kind::duration ? speed.value : std::abs(out.awayOffset) / speed.value;
    return out;
}

double MarqueeGeometry::cycleDuration(double interval, double delay) const
{
    return backAndForth() ? 2 * (interval + delay) : interval + delay;
}

QList<QPointF> MarqueeGeometry::positionValues(QPointF home, double awayOffset) const
{
    const QPointF away(home.x() + awayOffset, home.y());
    // A repeated position is a pause: the text waits at home, travels, waits away and returns.
    if (backAndForth())
        return {home, home, away, away, home};
    return {home, home, away};
}

QList<float> MarqueeGeometry::positionKeyTimes(double interval, double delay) const
{
    // With an interval of 4 and a delay of 1, back and forth gives 0, 0.1, 0.5, 0.6, 1 and an
    // endless pass gives 0, 0.2, 1.
    const double t = interval + delay;
    if (backAndForth())
        return {0, float(delay / (2 * t)), float(t / (2 * t)), float((t + delay) / (2 * t)), 1};
    return {0, float(delay / t), 1};
}

QList<float> MarqueeGeometry::maskLocations() const
{
    // Stops are fractions of the width, so a fade of 10 in 100 gives 0, 0.1, 0.9, 1. The width
    // must not be zero.
    const double f = fadeLength / bounds.width();
    return {0, float(f), float(1 - f), 1};
}

QList<QColor> MarqueeGeometry::restColors(bool scrolls) const
{
    const bool reverse = type == MarqueeType::rightLeft || type == MarqueeType::continuousReverse;
    // At rest only the edge where the text runs on is faded; its start stays fully visible.
    return reverse ? stops(scrolls, false) : stops(false, scrolls);
}

double MarqueeGeometry::fadeOffTime(const kit::TimingFunction &curve, double progress, double interval, double delay)
{
    const auto cp = controlPoints(curve);
    const double t = solveCurveParameter(cp, progress, 1 / ((interval + delay) * 100));
    // The solved parameter gives the share of the interval on the curve's time axis; scaling it
    // and adding the delay yields seconds from the start of the cycle.
    return cubic(cp[0].x(), cp[1].x(), cp[2].x(), cp[3].x(), t) * interval + delay;
}

MarqueeGeometry::GradientKeyframes MarqueeGeometry::gradientKeyframes(double interval, double delay, double sublabelWidth,
                                                                      double awayOffset,
                                                                      const std::optional<QList<QColor>> &current) const
{
    GradientKeyframes out;
    const double t = interval + delay;
    const QList<QColor> both = stops(true, true);
    if (backAndForth()) {
        const double t2 = 2 * t;
        const bool lr = type == MarqueeType::leftRight;
        const QList<QColor> home = lr ? stops(false, true) : stops(true, false);
        const QList<QColor> away = lr ? stops(true, false) : stops(false, true);
        // Edges change within 0.4 seconds of leaving or reaching a resting place. For interval 4
        // and delay 1 the times are 0, 0.1, 0.14, 0.46, 0.5, 0.6, 0.64, 0.96, 1.
        out.keyTimes = {0, float(delay / t2), float((delay + 0.4) / t2), float((t - 0.4) / t2), float(t / t2),
                        float((t + delay) / t2), float((t + delay + 0.4) / t2), float((t2 - 0.4) / t2), 1};
        // Starting from the colours now on screen avoids a jump when a scroll begins during
        // another fade.
        out.colors = {current.value_or(home), home, both, both, away, away, both, both, home};
        return out;
    }
    const QList<QColor> rest = type == MarqueeType::continuous ? stops(false, true) : stops(true, false);
    // The share of the way at which the first copy's end passes the starting edge: (150 + 10) /
    // 170 is about 0.94. From then on that edge has no text to fade.
    const double p = std::abs((sublabelWidth + leadingBuffer) / awayOffset);
    const double tEnd = fadeOffTime(kit::TimingFunction::forCurve(animationCurve), p, interval, delay);
    out.keyTimes = {0, float(delay / t), float((delay + 0.2) / t), float(tEnd / t), float((tEnd + 0.1) / t), 1};
    out.colors = {current.value_or(rest), rest, both, both, rest, rest};
    return out;
}

std::array<QPointF, 4> MarqueeGeometry::controlPoints(const kit::TimingFunction &function)
{
    std::array<QPointF, 4> points;
    for (int i = 0; i < 4; ++i) {
        const QPointF p = function.controlPoint(i);
        points[i] = QPointF(float(p.x()), float(p.y()));
    }
    return points;
}

double MarqueeGeometry::solveCurveParameter(const std::array<QPointF, 4> &cp, double progress, double epsilon)
{
    // On a linear curve the progress is already the answer, which makes it a good first guess.
    double t = progress;
    for (int steps = 14;; --steps) {
        const double y = cubic(cp[0].y(), cp[1].y(), cp[2].y(), cp[3].y(), t);
        if (std::abs(y - progress) < epsilon || steps == 0)
            return t;
        const double u = 1 - t;
        const double slope = 3 * u * u * (cp[1].y() - cp[0].y()) + 6 * u * t * (cp[2].y() - cp[1].y())
                             + 3 * t * t * (cp[3].y() - cp[2].y());
        // A nearly flat curve would throw the next step far away, so the current guess is
        // returned.
        if (std::abs(slope) < 1e-6)
            return t;
        t -= (y - progress) / slope;
    }
}

} // namespace drovel
