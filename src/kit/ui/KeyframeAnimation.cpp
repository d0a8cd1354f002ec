/*
 * Finds the two values around a progress, eases the fraction between them with that segment's
 * curve and blends them; progress outside the key times holds the first or last value.
 */
#include "kit/ui/KeyframeAnimation.h"

namespace kit {

QVariant KeyframeAnimation::valueAt(double progress) const
{
    const qsizetype n = values.size();
    if (n == 0)
        return {};
    if (n == 1)
        return values.first();
    const auto keyTime = [&](qsizetype i) {
        return keyTimes.size() == n ? double(keyTimes[i]) : double(i) / double(n - 1);
    };
    if (progress <= keyTime(0))
        return values.first();
    if (progress >= keyTime(n - 1))
        return values.last();
    qsizetype i = 0;
    // Stops at the last segment, so i + 1 stays in range. Three evenly spaced values at 0.75 give
    // i = 1 and a local fraction of 0.5.
    while (i + 2 < n && progress >= keyTime(i + 1))
        ++i;
    const double start = keyTime(i), end = keyTime(i + 1);
    const double local = end > start ? (progress - start) / (end - start) : 1.0;
    const TimingFunction curve = i < timingFunctions.size() ? timingFunctions[i] : TimingFunction();
    return interpolate(values[i], values[i + 1], curve.valueForProgress(local));
}

} // namespace kit
