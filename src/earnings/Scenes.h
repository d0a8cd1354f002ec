#pragma once

namespace drovel::earnings {

// Registers the earnings and incentive screens and their cells; called once at start.
void registerScenes();

} // namespace drovel::earnings
