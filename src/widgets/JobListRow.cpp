/*
 * Registers a table's JobListCell factory and turns dequeued cells into compact rows: two text
 * lines and a small black dot, with the rail line and arrow hidden.
 */
#include "widgets/JobListRow.h"

#include "widgets/JobListCell.h"
#include "widgets/JobModel.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

namespace drovel {

void registerJobListCellRow(kit::TableView &table)
{
    table.registerCell(QStringLiteral("JobListCell"), [] { return new JobListCell; });
}

QWidget *jobListCellRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task)
{
    // Null both when nothing comes back and when the widget is of another class.
    auto *cell = qobject_cast<JobListCell *>(table.dequeueReusableCell(QStringLiteral("JobListCell"), path));
    if (!cell)
        return nullptr;
    cell->setFirstLine(JobModel::titleAndTimeText(task, false));
    cell->setSecondLine(JobModel::addressText(task));
    // QPointers, so each part is tested before use.
    if (cell->dot) {
        kit::View::setBackgroundColor(cell->dot, Qt::black);
        kit::View::setCornerRadius(cell->dot, 4.5);
    }
    if (cell->patternLine)
        cell->patternLine->hide();
    if (cell->rightArrow)
        cell->rightArrow->hide();
    return cell;
}

} // namespace drovel
