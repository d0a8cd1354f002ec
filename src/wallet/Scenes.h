#pragma once

namespace drovel::wallet {

// Registers the wallet and payout screens and their cells; called once at start.
void registerScenes();

} // namespace drovel::wallet
