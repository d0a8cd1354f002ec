#pragma once
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/TimingFunction.h"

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
