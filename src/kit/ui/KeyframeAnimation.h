#pragma once
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/TimingFunction.h"

#include <QList>
#include <QVariantList>

namespace kit {

// Through a list of values at key times (fractions of the duration; evenly spaced when their count
// differs from the values'), each segment along its own timing function (linear where none is given).
class KeyframeAnimation : public LayerAnimation {
public:
    using LayerAnimation::LayerAnimation;
    QVariant valueAt(double progress) const override;

    QVariantList values;
    QList<float> keyTimes;
    QList<TimingFunction> timingFunctions;
};

} // namespace kit
