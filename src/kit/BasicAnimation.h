#pragma once
#include "kit/LayerAnimation.h"
#include "kit/TimingFunction.h"

namespace kit {

// From one value to another along one timing function.
class BasicAnimation : public LayerAnimation {
public:
    using LayerAnimation::LayerAnimation;
    QVariant valueAt(double progress) const override;

    QVariant fromValue;
    QVariant toValue;
    TimingFunction timingFunction;
};

} // namespace kit
