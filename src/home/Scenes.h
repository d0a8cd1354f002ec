#pragma once

namespace drovel::home {

// The home screen ("Home": "HomeBaseController", and "HomeNavigation", a navigation stack rooted
// at a new home screen) and the home folder's nibs.
void registerScenes();

} // namespace drovel::home
