#pragma once

namespace drovel::create {

// Task creation's scenes and nibs.
void registerScenes();

} // namespace drovel::create
