/*
 * Turns a fraction of time into progress through a Qt easing curve and keeps the two inner control
 * points beside it for reading back. The named curves other than linear go through the Bezier
 * constructor, so their points and curve agree.
 */
#include "kit/ui/TimingFunction.h"

#include <algorithm>

namespace kit {

TimingFunction::TimingFunction(Name name)
{
    switch (name) {
    case Name::linear:
        // Reported as (0, 0), (0, 0), (1, 1), (1, 1); on this curve the time fraction is the progress.
        m_points = {0, 0, 1, 1};
        m_curve = QEasingCurve(QEasingCurve::Linear);
        return;
    case Name::easeIn:
        *this = TimingFunction(0.42f, 0, 1, 1);
        return;
    case Name::easeOut:
        *this = TimingFunction(0, 0, 0.58f, 1);
        return;
    case Name::easeInEaseOut:
        *this = TimingFunction(0.42f, 0, 0.58f, 1);
        return;
    }
}

TimingFunction::TimingFunction(float c1x, float c1y, float c2x, float c2y)
    : m_points{c1x, c1y, c2x, c2y}, m_curve(QEasingCurve::BezierSpline)
{
    // The segment starts at (0, 0) without being told and must end at (1, 1) for the curve to be
    // complete.
    m_curve.addCubicBezierSegment(QPointF(c1x, c1y), QPointF(c2x, c2y), QPointF(1, 1));
}

TimingFunction TimingFunction::forCurve(AnimationCurve curve)
{
    switch (curve) {
    case AnimationCurve::easeInOut:
        return TimingFunction(Name::easeInEaseOut);
    case AnimationCurve::easeIn:
        return TimingFunction(Name::easeIn);
    case AnimationCurve::easeOut:
        return TimingFunction(Name::easeOut);
    case AnimationCurve::linear:
        // Linear shares the return below the switch, which also catches a value outside the
        // enumeration.
        break;
    }
    return TimingFunction(Name::linear);
}

// Only points 1 and 2 are stored, the ends being fixed. For easeIn, 1 gives (0.42, 0) and 2 gives
// (1, 1); an index outside 0 to 3 gives the start point.
QPointF TimingFunction::controlPoint(int index) const
{
    switch (index) {
    case 1:
        return {m_points[0], m_points[1]};
    case 2:
        return {m_points[2], m_points[3]};
    case 3:
        return {1, 1};
    default:
        return {0, 0};
    }
}

double TimingFunction::valueForProgress(double timeFraction) const
{
    // Time past either end is held there: 1.2 gives the same progress as 1.
    return m_curve.valueForProgress(std::clamp(timeFraction, 0.0, 1.0));
}

} // namespace kit
