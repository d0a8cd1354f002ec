/*
 * Turns raw numbers into effects and effects into names; both rest on the values running from 0 to
 * 6 without gaps.
 */
#include "widgets/VzMorphingEffect.h"

namespace drovel {

std::optional<VzMorphingEffect> VzMorphingEffect::fromRawValue(qint64 raw)
{
    if (raw < scale || raw > anvil)
        return std::nullopt;
    return VzMorphingEffect(Value(raw));
}

const QStringList &VzMorphingEffect::allValues()
{
    // Indexed by raw value, so 2 gives "Fall".
    static const QStringList values{QStringLiteral("Scale"),    QStringLiteral("Evaporate"), QStringLiteral("Fall"),
                                    QStringLiteral("Pixelate"), QStringLiteral("Sparkle"),   QStringLiteral("Burn"),
                                    QStringLiteral("Anvil")};
    return values;
}

} // namespace drovel
