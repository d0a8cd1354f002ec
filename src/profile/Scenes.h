#pragma once

namespace drovel::profile {

// The side menu's nibs, the profile and settings screens (storyboard "Home") and their nibs.
void registerScenes();

} // namespace drovel::profile
