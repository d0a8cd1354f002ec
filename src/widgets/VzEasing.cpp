/*
 * Scales elapsed time by the duration, bends it with a polynomial and applies the result to c on
 * top of b; t is not clamped, and d must not be zero.
 */
#include "widgets/VzEasing.h"

namespace drovel {

float VzEasing::easeOutQuint(float t, float b, float c, float d)
{
    const float x = t / d - 1;
    return b + c * (x * x * x * x * x + 1);
}

float VzEasing::easeInQuint(float t, float b, float c, float d)
{
    const float x = t / d;
    return b + c * (x * x * x * x * x);
}

float VzEasing::easeOutBack(float t, float b, float c, float d)
{
    const float x = t / d - 1;
    return b + c * (x * x * (3.70158f * x + 2.70158f) + 1);
}

float VzEasing::easeOutBounce(float t, float b, float c, float d)
{
    float x = t / d;
    if (x < 0.36363637f)
        return b + c * (7.5625f * x * x);
    if (x < 0.72727275f) {
        // Shifts x to the middle of this arc: t / d = 0.5 becomes about -0.0455 and gives a factor
        // of about 0.766.
        x -= 0.54545456f;
        return b + c * (7.5625f * x * x + 0.75f);
    }
    if (x < 0.90909094f) {
        x -= 0.8181818f;
        return b + c * (7.5625f * x * x + 0.9375f);
    }
    x -= 0.95454544f;
    return b + c * (7.5625f * x * x + 0.984375f);
}

} // namespace drovel
