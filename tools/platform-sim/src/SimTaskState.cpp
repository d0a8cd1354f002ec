#include "PlatformSim.h"
#include "SimTaskBoard.h"

namespace drovel::sim {

QList<PlatformSim::Route> taskStateRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    // Every change is accepted and kept on the board.
    return {{QStringLiteral("change_job_status"), QStringLiteral("POST"),
             {QStringLiteral("job_id"), QStringLiteral("job_status")}, true,
             [](const RecordedRequest &r, PlatformSim &s) {
                 const qint64 jobId = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
                 const int status = r.parameters.value(QStringLiteral("job_status")).toVariant().toInt();
                 s.taskBoard().setStatus(jobId, status);
                 return SimReply::json(s.readFixture(QStringLiteral("ok.json")));
             }}};
}

} // namespace drovel::sim
