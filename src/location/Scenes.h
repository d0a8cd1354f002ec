#pragma once

namespace drovel::location {

// Registers this folder's screens and nibs. Once, at start, from the entry.
void registerScenes();

} // namespace drovel::location
