#include "PlatformSim.h"

namespace drovel::sim {

QList<PlatformSim::Route> taskStateRoutes(const PlatformSim &sim)
{
    // Accepted as is until the platform's task state is kept here.
    return {{QStringLiteral("change_job_status"), QStringLiteral("POST"),
             {QStringLiteral("job_id"), QStringLiteral("job_status")}, true, sim.fixture(QStringLiteral("ok.json"))}};
}

} // namespace drovel::sim
