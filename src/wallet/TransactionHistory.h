#pragma once
#include "model/TransferHistory.h"
#include "state/PagedList.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>

namespace drovel {

class JobListTable;

// The transfers the platform made to the agent's payout account, seven at a time: more load as the
// list's end comes into view, a pull reloads from the start.
class TransactionHistory : public kit::ViewController,
                           public kit::TableViewDataSource,
                           public kit::TableViewDelegate,
                           public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("TransactionHistory");
    explicit TransactionHistory(QObject *parent = nullptr);

    QPointer<kit::TableView> transactionTable;
    QPointer<QWidget> tableOuterView;
    FleetTransactions transactionsModel{QJsonObject()};
    QPointer<JobListTable> runningJobsView;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    QPointer<kit::RefreshControl> refreshControl;
    QPointer<navigationBar> navigation;

    void setUpTable();
    void setUpNavigationBar();
    void fetchTransferHistory(bool refresh, bool nextPage);
    void handleTransferHistoryReply(bool success, const QJsonObject &reply, bool refresh, bool nextPage);
    void reloadList();
    void showEmptyView();
    void pullToRefreshAction();
    void editAction();
    void backAction() override;
    // Whether the payout account is set up and verified: the edit button shows only then.
    static bool accountReady();

    int numberOfRows(kit::TableView &, int) override { return int(transactionsModel.transactionsArray.size()); }
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &, int) override { return 0.01; }
    // The footer comes into view: a spinner that asks for the next page while transfers remain.
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &, int) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    bool hasMore() const { return transactionsModel.transactionsArray.size() < transactionsModel.totalCount; }
    bool m_pageInFlight = false;
    // Reset with each load from the start (the first and each pull): what each page was asked for.
    PagedList m_list{[this] { return qint64(transactionsModel.transactionsArray.size()); }};
};

} // namespace drovel
