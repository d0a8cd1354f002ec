#pragma once
#include <QEasingCurve>
#include <QPointF>
#include <array>

namespace kit {

// The curves of view animations.
enum class AnimationCurve { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

// A timing function: the cubic Bézier from (0, 0) to (1, 1) through two control points, mapping a
// fraction of time to a fraction of progress. Control points are kept in single precision, as reported.
class TimingFunction {
public:
    enum class Name { linear, easeIn, easeOut, easeInEaseOut };

    TimingFunction() : TimingFunction(Name::linear) {}
    explicit TimingFunction(Name name);
    TimingFunction(float c1x, float c1y, float c2x, float c2y);
    static TimingFunction forCurve(AnimationCurve curve);

    // Index 0 to 3: (0, 0), the two control points, (1, 1).
    QPointF controlPoint(int index) const;
    double valueForProgress(double timeFraction) const;
    // The same curve for Qt's animations.
    const QEasingCurve &easingCurve() const { return m_curve; }

    bool operator==(const TimingFunction &other) const { return m_points == other.m_points; }

private:
    std::array<float, 4> m_points{};
    QEasingCurve m_curve;
};

} // namespace kit
