#include "store/TakenStatus.h"

#include "model/TasksAssignedToDate.h"
#include "net/StatusesTaken.h"
#include "store/DatabaseManager.h"

namespace drovel {

void keepTakenStatus(qint64 jobId, qint64 status)
{
    noteStatusTaken();
    auto &store = DatabaseManager::shared();
    const std::optional<TaskRecord> stored = store.fetchTask(jobId);
    if (!stored || !stored->task || stored->task->jobStatus == status)
        return;
    stored->task->jobStatus = status;
    store.updateTask(jobId, *stored->task, stored->sync);
}

} // namespace drovel
