#pragma once
#include <QString>

namespace drovel {

class CustomFields;
class TasksAssignedToDate;

// Whether the value suits the field: a telephone number of 7 characters or more, an e-mail address
// or a web address of the usual form, and nothing blank where the agent must fill the field in. An
// optional field may stay empty.
bool isFieldValueValid(const CustomFields &field, const QString &value);
// The message for a value the task's field at index does not take ("Enter a valid ..." and the
// field's label); empty when the value will do, or for a field of a kind that takes any value.
QString fieldValueError(int index, const QString &value, const TasksAssignedToDate &task);

} // namespace drovel
