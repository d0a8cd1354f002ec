/*
 * Registers nothing with the table and returns a null widget for any row, so a caller must handle
 * null.
 */
#include "detail/JobListRow.h"

#include "kit/TableView.h"

namespace drovel {

void registerJobListCellRow(kit::TableView &table)
{
    Q_UNUSED(table);
}

QWidget *jobListCellRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task)
{
    Q_UNUSED(table);
    Q_UNUSED(path);
    Q_UNUSED(task);
    return nullptr;
}

} // namespace drovel
