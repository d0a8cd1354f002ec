#pragma once
#include "model/PaytmModel.h"
#include "state/PagedList.h"
#include "wallet/SelectionPatymMeathTableViewCell.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ScrollTracking.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <optional>

namespace drovel {

// The Indian payout methods: a history tab with the payout log of a six-day period, and a tab with
// the UPI, bank-account and Paytm-wallet sections, where the registered method shows its details
// with change and delete.
class PaymentTypeViewController : public kit::ViewController,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public kit::ScrollViewDelegate,
                                  public NavigationDelegate,
                                  public ProtocolCellDelChgAction {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("PaymentTypeViewController");
    explicit PaymentTypeViewController(QObject *parent = nullptr);

    QPointer<QWidget> viewNoTask;
    QPointer<QLabel> lblAllClear;
    QPointer<QLabel> lblUnderLine;
    QPointer<kit::TableView> selectionItemTableView;
    QPointer<QWidget> contentView;
    QPointer<QPushButton> saveBtn;
    QPointer<QLabel> headingLabel;
    QPointer<QPushButton> historyBtn;
    QPointer<QLabel> lblCenterDate;
    QPointer<QPushButton> dateRightButton;
    QPointer<QPushButton> dateLeftButton;
    QPointer<QWidget> viewDate;
    QPointer<navigationBar> navigation;
    // A log request is in flight, or its reply came less than 0.6 s ago.
    bool isAPIInCallingState = false;
    const QStringList titleArr{QStringLiteral("UPI"), QStringLiteral("Bank Details"), QStringLiteral("Paytm")};
    // Section of the registered method, and the selected, expanded section; -1 for none.
    int paytmMethod = -1;
    int selectedCheckBox = -1;
    bool isHistory = true;
    QStringList arrUPDetails;
    QStringList arrBankDetails;
    QStringList arrPaytmDetails;
    PaytmTransactions transactionsModel{QJsonObject()};
    QString endDate;
    QString startDate;
    QString starting_datetime;
    QString ending_datetime;
    std::optional<QDateTime> back_Date;
    std::optional<QDateTime> forward_Date;
    static constexpr int pageSize = 20;
    static constexpr double pagingGuard = 0.6;

    void registerCells();
    void setHeading();
    void setUpTabs();
    void getLayoutTypeButtonClicked(QPushButton *sender);
    void previousDateRange();
    void nextDateRange();
    void updateDateRangeLabel();
    void setInitialDateRange();
    void historyBtnAction(QPushButton *sender);
    void saveBtnAction(QPushButton *sender);
    void fetchTransactionLogs();
    void clearAction();
    void setUpNavigationBar();
    void fetchPaytmDetails();
    // The screen's side of the method's reply; `kept` is the method the session took from it.
    void onPaytmDetailsResponse(bool success, const QJsonObject &reply, const std::shared_ptr<const PaytmModel> &kept);
    void onPaytmTransactionLogsResponse(bool success, const QJsonObject &reply);
    void onDeletePaytmAccountResponse(bool success, const QJsonObject &reply);
    void tapLeftDate();
    void tapRightDate();
    // The period label: both days with the end's month and year.
    QString dateRangeText() const;

    void didTapChange(const kit::IndexPath &path) override;
    void didTapDelete(const kit::IndexPath &path) override;
    void backAction() override;
    void scrollViewDidScroll(QAbstractScrollArea *area) override;

    int numberOfSections(kit::TableView &) override { return isHistory ? 1 : 3; }
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForFooter(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &, int) override { return 0.01; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    QStringList &detailsOf(int section);
    void resetSectionLists();
    void openForm(int section);
    void moveUnderline(QPushButton *button);
    void stepPeriod(int days);
    bool morePages() const;
    void showLogEmptyState();
    // After a log reply: lifts the paging guard a little later.
    void liftPagingGuardLater();
    // A period chosen while the guard held: asked for once it lifts.
    bool m_periodWaiting = false;
    // Moved on with each period: what each log request was asked for.
    PagedList m_log{[this] { return qint64(transactionsModel.transactionsArray.size()); }};
};

} // namespace drovel
