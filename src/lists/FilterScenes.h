#pragma once

namespace drovel::lists {

// Registers the filter sheet, the pool-task list and their nibs. Once, at start, from the entry.
void registerFilterScenes();

} // namespace drovel::lists
