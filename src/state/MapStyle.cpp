/*
 * Reads the stored map style, checking its kind before its value.
 */
#include "state/MapStyle.h"

#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

namespace drovel {

std::optional<qint64> mapStyleSetting()
{
    const kit::UserDefaults &defaults = kit::UserDefaults::standard();
    // Without this, a missing style could pass for a number.
    if (defaults.kind(keys::mapStyle) != kit::UserDefaults::Kind::Integer)
        return std::nullopt;
    return defaults.integer(keys::mapStyle);
}

} // namespace drovel
