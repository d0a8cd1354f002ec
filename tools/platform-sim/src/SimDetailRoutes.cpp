#include "PlatformSim.h"

namespace drovel::sim {

QList<PlatformSim::Route> detailRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    return {};
}

} // namespace drovel::sim
