/*
 * Routes a job status change to the installed sender when there is one, else to the shared status
 * workflow. With neither, the change is dropped and leaves only a log line.
 */
#include "home/JobStatusSender.h"
#include "home/Logging.h"
#include "detail/StatusModel.h"
#include "state/Singleton.h"

namespace drovel {
namespace {
// Built on first use, so it is ready whenever install or send first runs; an empty function means
// nothing is installed.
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
    if (installed()) {
        installed()(accessToken, jobId, status, reason, task);
        return;
    }
    const auto model = Singleton::shared().statusModel;
    if (!model) {
        qCInfo(lcHome) << "No status workflow: status" << status << "for job" << jobId << "not sent";
        return;
    }
    // An automatic change: the workflow must not wait for the agent's own controls.
    model->syncStatus = 1;
    model->sendChangeJobStatus(accessToken, jobId, status, reason, task);
}

} // namespace drovel
