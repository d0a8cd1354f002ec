#pragma once

namespace drovel::widgets {

// Registers this folder's screens and nibs, and installs what the layers below reach through the
// state object's presenters. Once, at start, from the entry.
void registerScenes();

} // namespace drovel::widgets
