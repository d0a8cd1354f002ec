#include "store/TakenStatus.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/StatusesTaken.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"

namespace drovel {

void keepTakenStatus(qint64 jobId, qint64 status)
{
    noteStatusTaken();
    // The copies the screens hold now: the day's list and the selected task.
    QList<TaskPtr> held{Singleton::shared().selectedTaskDetails};
    for (const QList<TaskPtr> &group : std::as_const(NetworkingHelper::shared().dayTasksListArray))
        held << group;
    for (const TaskPtr &task : std::as_const(held))
        if (task && task->jobId == jobId)
            task->jobStatus = status;
    auto &store = DatabaseManager::shared();
    const std::optional<TaskRecord> stored = store.fetchTask(jobId);
    if (!stored || !stored->task || stored->task->jobStatus == status)
        return;
    stored->task->jobStatus = status;
    store.updateTask(jobId, *stored->task, stored->sync);
}

} // namespace drovel
