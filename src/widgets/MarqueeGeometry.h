#pragma once
#include "kit/ui/TimingFunction.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

namespace drovel {

enum class MarqueeType { leftRight, rightLeft, continuous, continuousReverse };

// How fast a marquee scrolls: points per second, or seconds from home to away.
struct SpeedLimit {
    enum class Kind { rate, duration };
    static SpeedLimit rate(double pointsPerSecond) { return {Kind::rate, pointsPerSecond}; }
    static SpeedLimit duration(double seconds) { return {Kind::duration, seconds}; }
    bool operator==(const SpeedLimit &other) const = default;

    Kind kind = Kind::duration;
    double value = 7.0;
};

// The numbers of a scrolling label, apart from any drawing: where the text rests, how far it
// travels, the key times of its motion and of its edge fade, and the solver behind the fade's timing.
class MarqueeGeometry {
public:
    // Text wider than this is laid out and scrolled as this wide.
    static constexpr double maximumTextWidth = 5461;

    struct Layout {
        bool scrolls = false;
        QRectF homeLabelFrame;
        double awayOffset = 0;
        int instanceCount = 1;
        // The replicated copy's shift: −awayOffset for the endless types.
        double instanceShift = 0;
        // The text's alignment inside its frame when it scrolls back and forth; none keeps the label's.
        std::optional<Qt::Alignment> textAlignment;
        double animationDuration = 0;
    };

    struct GradientKeyframes {
        QList<float> keyTimes;
        QList<QList<QColor>> colors;
    };

    MarqueeType type = MarqueeType::continuous;
    QSizeF bounds;
    bool hasText = false;
    // The text's width for an unbounded size.
    double textWidth = 0;
    double leadingBuffer = 0;
    double trailingBuffer = 0;
    double fadeLength = 0;
    SpeedLimit speed;
    kit::AnimationCurve animationCurve = kit::AnimationCurve::linear;
    bool labelize = false;

    bool labelShouldScroll() const;
    Layout layout() const;
    bool backAndForth() const { return type == MarqueeType::leftRight || type == MarqueeType::rightLeft; }
    // A cycle's transaction: the whole back-and-forth, or one pass for the endless types.
    double cycleDuration(double interval, double delay) const;
    QList<QPointF> positionValues(QPointF home, double awayOffset) const;
    QList<float> positionKeyTimes(double interval, double delay) const;

    // The mask: its stops, and its colours at rest (a still text fades nowhere).
    QList<float> maskLocations() const;
    QList<QColor> restColors(bool scrolls) const;
    GradientKeyframes gradientKeyframes(double interval, double delay, double sublabelWidth, double awayOffset,
                                        const std::optional<QList<QColor>> &current) const;
    // The time fraction of a scroll at which the end of the first copy has passed the starting edge.
    static double fadeOffTime(const kit::TimingFunction &curve, double progress, double interval, double delay);

    static std::array<QPointF, 4> controlPoints(const kit::TimingFunction &function);
    // Newton's method on the curve's y, at most 14 steps: the curve parameter where y reaches progress.
    static double solveCurveParameter(const std::array<QPointF, 4> &points, double progress, double epsilon);

    static QRectF integral(const QRectF &rect);
};

} // namespace drovel
