#pragma once
#include <QtGlobal>
#include <optional>

namespace drovel {

// The agent's map style ("mapStyle"): 0 the dark map, any other number the light one; none when
// missing or not stored as a whole number.
std::optional<qint64> mapStyleSetting();

} // namespace drovel
