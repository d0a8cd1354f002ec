/*
 * Spreads a status the platform has accepted over the copies of a job. keepTakenStatus first notes
 * that a status was taken, then updates the tasks found by heldCopies, and last patches the stored
 * record if its status differs.
 */
#include "store/TakenStatus.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/StatusesTaken.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"

namespace drovel {

QList<TaskPtr> heldCopies(qint64 jobId)
{
    QList<TaskPtr> held;
    const auto hold = [&](const TaskPtr &task) {
        // Duplicates are told apart by pointer, so two separate objects of the same job both end
        // up in the list.
        if (task && task->jobId == jobId && !held.contains(task))
            held << task;
    };
    hold(Singleton::shared().selectedTaskDetails);
    for (const QList<TaskPtr> &group : std::as_const(NetworkingHelper::shared().dayTasksListArray))
        for (const TaskPtr &task : group)
            hold(task);
    return held;
}

void keepTakenStatus(qint64 jobId, qint64 status)
{
    noteStatusTaken();
    for (const TaskPtr &task : heldCopies(jobId))
        task->jobStatus = status;
    auto &store = DatabaseManager::shared();
    const std::optional<TaskRecord> stored = store.fetchTask(jobId);
    if (!stored || !stored->task || stored->task->jobStatus == status)
        return;
    stored->task->jobStatus = status;
    store.updateTask(jobId, *stored->task, stored->sync);
}

} // namespace drovel
