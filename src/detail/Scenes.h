#pragma once

namespace drovel::detail {

// Registers this folder's screens and nibs. Once, at start, from the entry.
void registerScenes();

} // namespace drovel::detail
