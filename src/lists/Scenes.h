#pragma once

namespace drovel::lists {

// Registers the task-list screens and nibs.
void registerScenes();

} // namespace drovel::lists
