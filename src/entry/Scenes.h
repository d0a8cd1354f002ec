#pragma once

namespace drovel::entry {

// Registers this folder's screens. Once, at start, from registerAllScenes.
void registerScenes();

} // namespace drovel::entry
