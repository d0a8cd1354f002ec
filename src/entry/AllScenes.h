#pragma once

namespace drovel {

// Every folder's registerScenes, lowest layer first: what a host's start-up (and a test program's
// main) runs once before any screen is made.
void registerAllScenes();

} // namespace drovel
