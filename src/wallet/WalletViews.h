#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kit {
class TableView;
}

namespace drovel {

class JobListTable;

// A plain white view: a list's background once its loader goes.
QWidget *whiteView();
// Shows the transactions' empty state as the list's background, made once into `emptyState`.
void showTransactionsEmptyState(kit::TableView *table, QPointer<JobListTable> &emptyState);
// The first failure of a form check, shown as an error; false, for the check to answer.
bool refuse(const QString &message);

} // namespace drovel
