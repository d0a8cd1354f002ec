#pragma once
#include "PlatformSim.h"

namespace drovel::sim {

// What the settings screen asks: the language list ("ostrel/get_languages", in place of the
// built-in fixture, as data.languages of code, name and local name), the notification tone
// ("set_notification_tone": "ping.caf" or "ring.aif") and a rights request ("submit_fleet_right":
// a right type and a reason that is not blank). A test sets other replies with setReply.
QList<PlatformSim::Route> settingsRoutes(const PlatformSim &sim);

} // namespace drovel::sim
