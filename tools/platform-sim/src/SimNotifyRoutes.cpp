#include "PlatformSim.h"

namespace drovel::sim {

QList<PlatformSim::Route> notificationRoutes(const PlatformSim &sim)
{
    return {{QStringLiteral("view_all_push_notifications"), QStringLiteral("POST"),
             {QStringLiteral("fleet_id"), QStringLiteral("flag")}, true, sim.fixture(QStringLiteral("notifications.json"))}};
}

} // namespace drovel::sim
