/*
 * Runs the agent's wallet screen: it asks the platform for balances and transactions, keeps them
 * in the session and shows them in a table. The filters, the search text and the wallet live in
 * Singleton and the day in NetworkingHelper; the screen's own transactionModel is the searched
 * list the rows are drawn from. A changed day or filter arrives as a notification and leads to a
 * new request or, for a search alone, to filterTransactions() on the wallet already held.
 * backAction() and an expired session clear the Singleton part of this state.
 */
#include "wallet/AgentWalletController.h"

#include "net/ActionAnswer.h"
#include "lists/FilterViewController.h"
#include "widgets/JobListTable.h"
#include "model/AgentWalletModel.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DeviceTexts.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "wallet/AgentWalletCells.h"
#include "wallet/WalletViews.h"
#include "widgets/BarTitle.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/ScaledFont.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {

// Both the calendar and the filter sheet are created from this storyboard.
const QString storyboard = QStringLiteral("Home");
// The two heights differ by the cell's hourly row of 57: 190 - 57 = 133. A change to that row's
// height has to be made here as well.
constexpr double hourlyHeaderHeight = 190;
constexpr double headerWithoutHourlyHeight = 133;
constexpr double emptyHeaderHeight = 0.01;

// The wallet an accepted reply carries, as the session's; false when it carries none.
bool keepAgentWallet(const QJsonObject &reply)
{
    const auto data = json::object(reply, replyKey::data);
    if (!data)
        return false;
    Singleton::shared().agentWalletModel = AgentWalletModel::initWithJSON(*data);
    return true;
}

} // namespace

AgentWalletController::AgentWalletController(QObject *parent) : kit::ViewController(parent) {}

// The observers capture a bare this, so none may outlive the screen, even when it is destroyed
// without viewWillDisappear() having run.
AgentWalletController::~AgentWalletController() { kit::NotificationCenter::defaultCenter().removeObserver(this); }

QWidget *AgentWalletController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    // Added first, so it lies beneath the bar area and the table created after it.
    addDarkBackdrop(root);
    topOuterView = new QWidget(root);
    walletTable = new kit::TableView(root);
    return root;
}

void AgentWalletController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    // handleAgentWalletReply() uses refreshControl, which setUpTable() creates, so the reply must
    // not be delivered from inside this call.
    fetchAgentWallet(false);
    setUpTable();
    setUpNavigationBar();
    buildTableSections();
    layoutContent();
}

void AgentWalletController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    auto &centre = kit::NotificationCenter::defaultCenter();
    // These two are observed only between appearing and disappearing. An observer added here needs
    // its removal in viewWillDisappear().
    centre.addObserver(this, notificationName::dateSelectedForAgentWallet, [this](const auto &) { selectedDateFromCalender(); });
    centre.addObserver(this, notificationName::filterForAgentWallet, [this](const auto &) { selectedFilterForAgent(); });
}

void AgentWalletController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    auto &centre = kit::NotificationCenter::defaultCenter();
    centre.removeObserver(this, notificationName::dateSelectedForAgentWallet);
    centre.removeObserver(this, notificationName::filterForAgentWallet);
}

void AgentWalletController::layoutContent()
{
    kit::ViewController::layoutContent();
    // There is nothing to place until loadView() has made the table.
    if (!walletTable)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    topOuterView->setGeometry(0, 0, bounds.width(), top);
    // In a view of 400 by 800 with a bar 64 high, top is 74 and the table gets 380 by 716 at (10,
    // 74). The lower bound of 0 keeps a very small view from giving a negative size.
    walletTable->setGeometry(10, top, std::max(0, bounds.width() - 20), std::max(0, bounds.height() - top - 10));
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
    // Placed by the table's own rectangle, because the empty state lies inside the table and uses
    // its coordinates.
    if (runningJobsView)
        runningJobsView->setGeometry(walletTable->rect());
}

void AgentWalletController::setUpTable()
{
    walletTable->setDataSource(this);
    walletTable->setDelegate(this);
    // Registered under the identifier that cellForRow() dequeues by; the two have to match.
    walletTable->registerCell(DebitAndCreditTypeTransactionCell::identifier,
                              [] { return new DebitAndCreditTypeTransactionCell; });
    QWidget *noHeader = whiteView();
    noHeader->resize(0, 0);
    walletTable->setTableHeaderView(noHeader);
    walletTable->rowHeight = 60;
    walletTable->automaticRowHeights = true;
    kit::View::setCornerRadius(walletTable, 10);
    kit::View::setBackgroundColor(walletTable, Qt::white);
    refreshControl = new kit::RefreshControl([this] { pullToRefreshAction(); }, this);
    walletTable->setRefreshControl(refreshControl);
}

void AgentWalletController::buildTableSections()
{
    walletTableHeader = {WalletTableHeader::walletBalance, WalletTableHeader::walletTransactions};
}

void AgentWalletController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, QString(), scaledFont(QStringLiteral("Montserrat-Regular"), 14),
                                        int(constants::navigationBarHeight()));
    if (!navigation)
        return;
    // The title also opens the calendar, so its label has to receive presses.
    navigation->titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    kit::View::setTemplateImage(navigation->editButton, bundleImage(QStringLiteral("combinedShape")), Qt::white);
    navigation->editButton->setText(QString());
    navigation->editButton->show();
    connect(navigation->editButton, &QPushButton::clicked, this, [this] { filterAction(); });
    navigation->setEditButtonTrailingConstraint(15);
    updateTitle();
    // The weak pointer makes a tap that arrives after the screen's end do nothing.
    new kit::TapGestureRecognizer(navigation->titleLabel, [self = QPointer<AgentWalletController>(this)](kit::GestureRecognizer &) {
        if (self)
            self->gotoCalendar();
    });
}

// Writes the title as two lines of rich text: the agent's callFleetAs in capitals with the wallet
// caption, then the day with an arrow. The day is read from NetworkingHelper, so it has to be set
// there before the call.
void AgentWalletController::updateTitle()
{
    if (!navigation)
        return;
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString owner = agent ? agent->callFleetAs.toUpper() : QString();
    const QString day = calendarDayTitle(NetworkingHelper::shared().currentDateForWallet);
    const QString html = barTitleSpan(owner + QLatin1Char(' ') + walletBalanceText(), constants::scaledToScreenWidth(16), Qt::white, 1.8)
                         + QStringLiteral("<br/>")
                         + barTitleSpan(day + QStringLiteral("  "), constants::scaledToScreenWidth(12), Qt::white)
                         + arrowDateHtml(Qt::white, 10, 5);
    navigation->titleLabel->setTextFormat(Qt::RichText);
    navigation->titleLabel->setText(html);
    kit::View::setTextColor(navigation->titleLabel, Qt::white);
}

// Asks for the wallet with the day and filters held in the shared state at the moment of the call.
// With pullToRefresh the old rows stay while the reply is awaited; without it they are cleared and
// the loading view takes their place.
void AgentWalletController::fetchAgentWallet(bool pullToRefresh)
{
    Singleton &session = Singleton::shared();
    QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()},
                           {QStringLiteral("timezone"), timezoneMinutesWest()},
                           {QStringLiteral("limit"), 999999999}};
    if (const auto agent = session.fleetDetails.load(); agent && agent->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    // One day goes out as a range with equal ends. With no day chosen, both dates are left out of
    // the request.
    if (const auto &day = NetworkingHelper::shared().currentDateForWallet) {
        parameters.insert(QStringLiteral("starting_date"), *day);
        parameters.insert(QStringLiteral("ending_date"), *day);
    }
    // The codes 1, 2 and 4 are the ones AgentWalletTransactionCell::show() sorts the balances by.
    // With none or other, no wallet_type is sent.
    switch (session.walletType) {
    case WalletType::wallet: parameters.insert(QStringLiteral("wallet_type"), 1); break;
    case WalletType::credit: parameters.insert(QStringLiteral("wallet_type"), 2); break;
    case WalletType::hourly: parameters.insert(QStringLiteral("wallet_type"), 4); break;
    case WalletType::none:
    case WalletType::other: break;
    }
    // The enumerator's number is sent as it is, so renumbering TransactionType would change the
    // request.
    if (session.transactionType != TransactionType::none)
        parameters.insert(QStringLiteral("transaction_type"), int(session.transactionType));
    if (!pullToRefresh) {
        // The reload follows the clearing directly, so the table does not go on showing rows with
        // no transaction behind them.
        transactionModel.clear();
        walletTable->reloadData();
        if (auto *loading = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"))) {
            loading->setGeometry(walletTable->rect());
            walletTable->setBackgroundView(loading);
        }
    }
    // The wallet is the session's: one the platform sent is kept after the screen has gone, unless
    // another day or filter was asked since.
    NetworkingHelper::shared().sendRequest(
        api::agentWallet, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Uses nothing of the screen, since it can run after the screen has gone. The
                // order of the two tests matters: a reply that is not accepted must not replace
                // the session's wallet.
                return ActionAnswer::read(success, reply).accepted() && keepAgentWallet(reply);
            },
            [](AgentWalletController &screen, bool kept, bool success, const QJsonObject &reply) {
                // Work on widgets belongs in this step, where a living screen is handed in.
                screen.handleAgentWalletReply(success, reply, kept);
            }),
        Ask().forList(session.agentWalletRequests.askAnew()));
}

void AgentWalletController::pullToRefreshAction() { fetchAgentWallet(true); }

void AgentWalletController::handleAgentWalletReply(bool success, const QJsonObject &reply, bool kept)
{
    // Done for each outcome, so neither the loading view nor the refresh spinner stays after a
    // failure. It has to come before filterTransactions(), which may put the empty state in the
    // same place.
    walletTable->setBackgroundView(whiteView());
    refreshControl->endRefreshing();
    Singleton &session = Singleton::shared();
    const std::optional<QString> message = json::text(reply, replyKey::message);
    switch (ActionAnswer::read(success, reply).kind) {
    case ActionAnswer::Kind::sessionExpired:
        // Cleared before the alert, so the expired session's filters and wallet are gone by the
        // time the agent sees it.
        resetWalletState();
        session.showLogoutAlert(message.value_or(sessionExpiredText()));
        break;
    case ActionAnswer::Kind::accepted:
        // An accepted reply that carries no wallet leaves the rows as they are.
        if (kept)
            filterTransactions();
        break;
    case ActionAnswer::Kind::unanswered:
    case ActionAnswer::Kind::refused:
        // A failure that brings no message ends without an alert.
        if (message)
            session.showErrorMessage(*message, ERROR_TYPE::error);
        break;
    }
}

void AgentWalletController::filterTransactions()
{
    const auto wallet = Singleton::shared().agentWalletModel;
    if (!wallet)
        return;
    // The search starts from the wallet's full list each time, so shortening it brings rows back.
    // With the ids "A12", "b12" and "C3", the text " a1 " is trimmed to "a1" and leaves only
    // "A12". A text of spaces alone counts as no search.
    const QString search = Singleton::shared().searchedTextForWallet.trimmed();
    if (search.isEmpty()) {
        transactionModel = wallet->transactionModel;
    } else {
        // Each transaction once, in reply order, also when several share a reference id.
        transactionModel.clear();
        for (const auto &transaction : wallet->transactionModel)
            if (transaction->referenceId.contains(search, Qt::CaseInsensitive))
                transactionModel << transaction;
    }
    if (!transactionModel.isEmpty()) {
        // The table owns its background: replacing the empty state removes it.
        if (runningJobsView)
            walletTable->setBackgroundView(whiteView());
    } else {
        showEmptyState();
    }
    // Comes last, once transactionModel has its final content, because cellForRow() draws from it.
    walletTable->reloadData();
}

void AgentWalletController::showEmptyState()
{
    showTransactionsEmptyState(walletTable, runningJobsView);
}

bool AgentWalletController::hourlyRowRemoved()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without a loaded agent the row stays; only a loaded setting of 0 removes it.
    return agent && agent->agent_hourly_earnings == 0;
}

double AgentWalletController::heightForHeader(kit::TableView &, int)
{
    const auto wallet = Singleton::shared().agentWalletModel;
    // The same condition as in viewForHeader(). The two have to agree, or a filled header would
    // get almost no height.
    if (!wallet || wallet->walletModel.isEmpty())
        return emptyHeaderHeight;
    return hourlyRowRemoved() ? headerWithoutHourlyHeight : hourlyHeaderHeight;
}

QWidget *AgentWalletController::viewForHeader(kit::TableView &, int)
{
    const auto wallet = Singleton::shared().agentWalletModel;
    if (!wallet || wallet->walletModel.isEmpty())
        return new QWidget;
    // A new header is loaded on each call, so it starts with its hourly row in place whatever the
    // last one showed.
    auto *header = kit::Nib::loadFirst<AgentWalletTransactionCell>(QStringLiteral("AgentWalletTransactionCell"));
    if (header)
        header->show(*wallet, hourlyRowRemoved());
    return header;
}

QWidget *AgentWalletController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<DebitAndCreditTypeTransactionCell *>(
        table.dequeueReusableCell(DebitAndCreditTypeTransactionCell::identifier, path));
    // A row outside the current list leaves the cell unfilled instead of reading past the end.
    if (cell && path.row >= 0 && path.row < transactionModel.size())
        cell->show(*transactionModel.at(path.row));
    return cell;
}

// Opens the calendar and takes no result from it here: a new day reaches the screen through the
// notification observed in viewWillAppear().
void AgentWalletController::gotoCalendar()
{
    kit::ViewController *calendar = kit::Storyboard(storyboard).instantiateViewController(QStringLiteral("calendarViewController"));
    if (!calendar)
        return;
    // The calendar is a later screen: it reads what it shows from its properties.
    calendar->setProperty("screenType", int(ScreenType::fromWallet));
    calendar->setProperty("isApiHitRequired", false);
    QPointer<AgentWalletController> self(this);
    // The screen may be gone by the time the completion runs, hence the weak pointer.
    present(calendar, false, [self] {
        if (self)
            self->animateTableToRest();
    });
    animateTableToRest();
}

void AgentWalletController::filterAction()
{
    auto *sheet = qobject_cast<FilterViewController *>(
        kit::Storyboard(storyboard).instantiateViewController(FilterViewController::identifier));
    if (!sheet)
        return;
    // Set before presenting, so the sheet already has it when it comes up.
    sheet->fromAgentWallet = true;
    QPointer<AgentWalletController> self(this);
    present(sheet, false, [self] {
        if (self)
            self->animateTableToRest();
    });
}

void AgentWalletController::animateTableToRest()
{
    // The animation holds the table weakly and not the screen, so it can still run after the
    // screen has gone and skips a destroyed table.
    QPointer<kit::TableView> table = walletTable;
    kit::animate(0.8, 0, [table] {
        if (table)
            kit::View::setTranslation(table, QPointF());
    });
}

void AgentWalletController::selectedDateFromCalender()
{
    // The title shows the new day at once, while the reply is still awaited.
    updateTitle();
    fetchAgentWallet(false);
}

void AgentWalletController::selectedFilterForAgent()
{
    const Singleton &session = Singleton::shared();
    if (navigation) {
        if (session.isFilterOfAgentWalletApplied) {
            // This image keeps its own colours, while the one for no filter is tinted white as in
            // setUpNavigationBar().
            navigation->editButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("filterdApplied")))));
        } else {
            kit::View::setTemplateImage(navigation->editButton, bundleImage(QStringLiteral("combinedShape")), Qt::white);
        }
    }
    // A search alone works on the wallet already held, without a request. Otherwise a new wallet
    // is asked for, and its reply passes through filterTransactions(), so a search text still
    // applies to it.
    if (session.onlySearchFromWalletId)
        filterTransactions();
    else
        fetchAgentWallet(false);
}

// Puts the session's filters, search text and wallet back to their starting state. The day in
// NetworkingHelper is not touched, and neither are the rows this screen already shows.
void AgentWalletController::resetWalletState()
{
    Singleton &session = Singleton::shared();
    session.walletDict = {{QStringLiteral("credit"), false}, {QStringLiteral("wallet"), false}};
    session.transactionDict = {{QStringLiteral("credit"), false}, {QStringLiteral("debit"), false}};
    session.walletType = WalletType::none;
    session.transactionType = TransactionType::none;
    session.onlySearchFromWalletId = false;
    session.isFilterOfAgentWalletApplied = false;
    session.agentWalletModel.reset();
    session.searchedTextForWallet.clear();
}

void AgentWalletController::backAction()
{
    // Cleared before the pop, and also when there is no navigation controller to pop from.
    resetWalletState();
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

} // namespace drovel
