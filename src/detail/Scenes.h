#pragma once

namespace drovel::detail {

// The task detail's scenes and nibs, and the process's status workflow model.
void registerScenes();

} // namespace drovel::detail
