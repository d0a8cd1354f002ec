#pragma once
#include <QList>
#include <memory>

namespace drovel {

class TasksAssignedToDate;

// What the routing to the new-task list asks of that screen; the list screen implements it.
class NewTasksScreen {
public:
    virtual ~NewTasksScreen() = default;
    virtual void setFromPush(bool fromPush) = 0;
    virtual QList<QList<std::shared_ptr<TasksAssignedToDate>>> &newTaskListArray() = 0;
    virtual void removeExpiredTasks() = 0;
    virtual void getNewTasksList() = 0;
};

} // namespace drovel
