#pragma once

namespace drovel::fields {

// Registers this folder's nibs (the custom-field cells). Once, at start, from the entry.
void registerScenes();

} // namespace drovel::fields
