/*
 * Keeps two process-wide senders and hands each status change to one of them: the installed one
 * while it has a target, else the workflow's. With neither set, the change is logged and dropped,
 * and the caller isn't told.
 */
#include "state/JobStatusSender.h"
#include "state/Logging.h"

namespace drovel {
namespace {
JobStatusSender::Send &workflow()
{
    static JobStatusSender::Send send;
    return send;
}

JobStatusSender::Send &installed()
{
    static JobStatusSender::Send send;
    return send;
}
} // namespace

void JobStatusSender::setWorkflow(Send send) { workflow() = std::move(send); }

void JobStatusSender::install(Send send) { installed() = std::move(send); }

void JobStatusSender::send(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                           const std::shared_ptr<TasksAssignedToDate> &task)
{
    // Chosen afresh on each call, so installing an empty sender takes effect with the next change.
    const Send &sender = installed() ? installed() : workflow();
    if (!sender) {
        qCInfo(lcState) << "No status workflow: status" << status << "for job" << jobId << "not sent";
        return;
    }
    sender(accessToken, jobId, status, reason, task);
}

} // namespace drovel
