#include "location/BackgroundTaskManager.h"

#include "kit/core/Shared.h"

namespace drovel {

BackgroundTaskManager &BackgroundTaskManager::shared()
{
    static kit::SharedInstance<BackgroundTaskManager> instance([] { return new BackgroundTaskManager; });
    return instance.get();
}

BackgroundTaskManager::Identifier BackgroundTaskManager::beginNewBackgroundTask()
{
    using kit::BackgroundTasks;
    // A refused task (the invalid identifier) is kept like any other. Expiry ends nothing: the tasks stay open until a newer one replaces them.
    const Identifier task = BackgroundTasks::begin([] {});
    if (!masterTaskId)
        return task;
    if (*masterTaskId == BackgroundTasks::invalid) {
        masterTaskId = task;
        return task;
    }
    if (!bgTaskIdList)
        return task;
    bgTaskIdList->append(task);
    while (bgTaskIdList->size() > 1)
        BackgroundTasks::end(bgTaskIdList->takeFirst());
    return task;
}

} // namespace drovel
