#pragma once

namespace drovel {

class TasksAssignedToDate;

// Whether a custom field of the task may be filled now: the status rule of
// `Singleton::isCustomFieldEditableAtStatus` at the task's status. Only the rule value that status
// reads has to be there; a task without a status never.
bool isCustomFieldEditable(const TasksAssignedToDate &task, bool beforeStart);

} // namespace drovel
