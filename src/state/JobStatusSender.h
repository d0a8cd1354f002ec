#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace drovel {

class TasksAssignedToDate;

// How the home screen's automatic status changes (arrival, start) reach the status workflow: the
// workflow's sender, set where the workflow lives, sends "change_job_status" with these arguments,
// marked as automatic first. Tests install their own sender in its place.
class JobStatusSender {
public:
    using Send = std::function<void(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                                    const std::shared_ptr<TasksAssignedToDate> &task)>;

    // The status workflow's own sender.
    static void setWorkflow(Send send);
    // A sender in the workflow's place; an empty one gives the place back.
    static void install(Send send);
    static void send(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                     const std::shared_ptr<TasksAssignedToDate> &task);
};

} // namespace drovel
