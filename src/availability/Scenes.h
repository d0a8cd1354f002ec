#pragma once

namespace drovel::availability {

// Registers the availability screens; called once at start.
void registerScenes();

} // namespace drovel::availability
