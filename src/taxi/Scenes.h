#pragma once

namespace drovel::taxi {
// The taxi ride's screen and its sheet, in the "Home" storyboard and the nibs.
void registerScenes();
}
