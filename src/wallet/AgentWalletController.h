#pragma once
#include "widgets/navigationBar.h"

#include "kit/ui/ItemListView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <memory>

namespace drovel {

class JobListTable;
class TransactionHistoryModel;

// The agent's wallet for one day: the balances over the day's transactions. The day comes from the
// calendar, the wallet and transaction types and the reference search from the filter sheet; the
// wallet state lives on Singleton so the sheet can read and change it.
class AgentWalletController : public kit::ViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("AgentWalletController");
    enum class WalletTableHeader { walletBalance = 0, walletTransactions = 1 };

    explicit AgentWalletController(QObject *parent = nullptr);
    ~AgentWalletController() override;

    QPointer<QWidget> topOuterView;
    QPointer<kit::TableView> walletTable;
    QPointer<navigationBar> navigation;
    QList<WalletTableHeader> walletTableHeader;
    // The rows shown now, after the search.
    QList<std::shared_ptr<TransactionHistoryModel>> transactionModel;
    QPointer<JobListTable> runningJobsView;
    QPointer<kit::RefreshControl> refreshControl;

    void pullToRefreshAction();
    void gotoCalendar();
    void selectedDateFromCalender();
    void selectedFilterForAgent();
    void filterAction();
    void backAction() override;

    void setUpTable();
    void buildTableSections();
    void fetchAgentWallet(bool pullToRefresh);
    void filterTransactions();
    void setUpNavigationBar();
    void updateTitle();
    // The screen's side of the wallet's reply; `kept` says whether the session took a wallet from it.
    void handleAgentWalletReply(bool success, const QJsonObject &reply, bool kept);
    void showEmptyState();
    static void resetWalletState();
    void animateTableToRest();
    // Whether the agent's settings turn hourly earnings off, which removes the hourly row.
    static bool hourlyRowRemoved();

    int numberOfRows(kit::TableView &, int) override { return int(transactionModel.size()); }
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
};

} // namespace drovel
