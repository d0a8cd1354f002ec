/*
 * Eases the progress first, then interpolates between the end values.
 */
#include "kit/ui/BasicAnimation.h"

namespace kit {

QVariant BasicAnimation::valueAt(double progress) const
{
    return interpolate(fromValue, toValue, timingFunction.valueForProgress(progress));
}

} // namespace kit
