#pragma once

namespace drovel::fields {

// Registers the table field screen and this folder's nibs (the field cells). Once, at start.
void registerScenes();

} // namespace drovel::fields
