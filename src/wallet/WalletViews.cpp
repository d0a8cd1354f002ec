/*
 * Gives the wallet's screens their list backgrounds and form errors; whiteView's widget comes
 * without a parent, so the caller must hand it to an owner.
 */
#include "wallet/WalletViews.h"

#include "state/Singleton.h"
#include "widgets/JobListTable.h"

#include "kit/ui/Nib.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

namespace drovel {

QWidget *whiteView()
{
    auto *view = new QWidget;
    kit::View::setBackgroundColor(view, Qt::white);
    return view;
}

void showTransactionsEmptyState(kit::TableView *table, QPointer<JobListTable> &emptyState)
{
    if (!emptyState) {
        emptyState = kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable"));
        // With no view loaded the table keeps its background and the pointer stays null, so the
        // next call tries the load again.
        if (!emptyState)
            return;
        emptyState->setGeometry(table->rect());
        emptyState->showEmptyState(true);
    }
    table->setBackgroundView(emptyState);
}

bool refuse(const QString &message)
{
    Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
    return false;
}

} // namespace drovel
