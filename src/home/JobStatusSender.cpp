#include "home/JobStatusSender.h"
#include "home/Logging.h"

namespace drovel {
namespace {
JobStatusSender::Send &installed()
{
    static JobStatusSender::Send send;
    return send;
}
} // namespace

void JobStatusSender::install(Send send) { installed() = std::move(send); }

void JobStatusSender::send(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                           const std::shared_ptr<TasksAssignedToDate> &task)
{
    if (!installed()) {
        qCInfo(lcHome) << "No status workflow installed: status" << status << "for job" << jobId << "not sent";
        return;
    }
    installed()(accessToken, jobId, status, reason, task);
}

} // namespace drovel
