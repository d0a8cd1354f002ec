#pragma once
#include "model/TasksAssignedToDate.h"

#include "kit/ui/IndexPath.h"

class QWidget;

namespace kit {
class TableView;
}

namespace drovel {

// The compact task-list row the minimised sheet shows in place of the time row.
void registerJobListCellRow(kit::TableView &table);
// Null when the row cannot be made (the time row is shown instead).
QWidget *jobListCellRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task);

} // namespace drovel
