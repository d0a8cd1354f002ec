/*
 * Shows the agent's transfer history as a table that loads page by page. A fetch sends the row
 * offset, the reply handler puts the rows in transactionsModel and reloads the table, and
 * cellForRow draws from that model. When the footer comes into view it asks for the next page,
 * which closes the loop. Pulling down starts again from offset 0. The table must exist before the
 * first fetch, since the offset and the loading view both depend on it.
 */
#include "wallet/TransactionHistory.h"

#include "net/ActionAnswer.h"
#include "widgets/JobListTable.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "wallet/TransactionCell.h"
#include "wallet/WalletViews.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/ScaledFont.h"
#include "widgets/ScreenChrome.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {

constexpr double pagingFooterHeight = 100;
const QColor accentBlue(70, 149, 246);

} // namespace

TransactionHistory::TransactionHistory(QObject *parent) : kit::ViewController(parent) {}

// Creates just the bare widgets; viewDidLoad styles and places them.
QWidget *TransactionHistory::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    tableOuterView = new QWidget(root);
    transactionTable = new kit::TableView(tableOuterView);
    return root;
}

void TransactionHistory::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), Qt::black);
    // The reply handler uses refreshControl, which setUpTable creates further down, so the answer
    // must not be handled before this method has finished.
    fetchTransferHistory(false, false);
    setUpNavigationBar();
    setUpTable();
    layoutContent();
}

void TransactionHistory::layoutContent()
{
    kit::ViewController::layoutContent();
    // Layout may be asked for before loadView has made the table; the navigation bar is likewise
    // optional below.
    if (!transactionTable)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    // Leaves 10 pixels on each side, so a width of 400 gives a table of 380; the lower bound of 0
    // keeps a tiny window from giving negative sizes.
    tableOuterView->setGeometry(10, top, std::max(0, bounds.width() - 20), std::max(0, bounds.height() - top - 10));
    transactionTable->setGeometry(tableOuterView->rect());
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

// Ready means that an agent is loaded, no bank details are demanded and the Stripe details have
// status 1. It is read when the navigation bar is built, so a later change does not bring up the
// edit button by itself.
bool TransactionHistory::accountReady()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->bankInfoRequired != 1 && agent->stripeDetails && agent->stripeDetails->status == 1;
}

void TransactionHistory::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, transactionHistoryText().toUpper(),
                                        scaledFont(QStringLiteral("Montserrat-Regular"), 18), int(constants::navigationBarHeight()));
    if (!navigation)
        return;
    // Lets the title receive mouse events itself instead of passing them to the widget beneath.
    navigation->titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (accountReady()) {
        kit::View::setTemplateImage(navigation->editButton, bundleImage(QStringLiteral("edit")), Qt::white);
        navigation->editButton->setText(QString());
        navigation->editButton->show();
        connect(navigation->editButton, &QPushButton::clicked, this, [this] { editAction(); });
    } else {
        navigation->editButton->hide();
    }
    navigation->setEditButtonTrailingConstraint(15);
}

void TransactionHistory::setUpTable()
{
    transactionTable->registerCell(TransactionCell::identifier, [] { return new TransactionCell; });
    kit::View::setCornerRadius(tableOuterView, 10);
    transactionTable->setDelegate(this);
    transactionTable->setDataSource(this);
    // Rows take their height from their content, which the wrapped failure reason needs.
    transactionTable->automaticRowHeights = true;
    transactionTable->makesFootersInView = true;
    kit::View::setBackgroundColor(transactionTable, Qt::white);
    refreshControl = new kit::RefreshControl([this] { pullToRefreshAction(); }, this);
    transactionTable->setRefreshControl(refreshControl);
}

// The flags are combined in three ways: false, false for the first load, true, false for a pull to
// refresh, and true, true for the next page.
void TransactionHistory::fetchTransferHistory(bool refresh, bool nextPage)
{
    // Only a pull to refresh forces 0. For a next page with 20 rows in the table, the offset is
    // 20, the first row not yet loaded.
    const int offset = refresh && !nextPage ? 0 : numberOfRows(*transactionTable, 0);
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("offset"), offset},
                           {QStringLiteral("limit"), FleetTransactions::limit}};
    if (const auto agent = Singleton::shared().fleetDetails.load(); agent && agent->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    // The loading view is for the first load; a refresh and a next page have indicators of their
    // own.
    if (!refresh) {
        transactionTable->reloadData();
        if (auto *loading = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"))) {
            loading->setGeometry(transactionTable->rect());
            transactionTable->setBackgroundView(loading);
        }
    }
    // A load from the start replaces the list: a page still on its way belongs to the old one.
    if (!nextPage)
        m_list.reset();
    // Set before sending, so that a footer rebuilt in the meantime does not ask for the same page
    // twice. A load from the start clears it, as the page it stood for no longer counts.
    m_pageInFlight = nextPage;
    const PagedList::Asked asked = m_list.ask(offset);
    NetworkingHelper::shared().sendRequest(
        api::readTransferHistoryFleet, parameters, QStringLiteral("POST"),
        [this, refresh, nextPage](bool success, const QJsonObject &reply) {
            handleTransferHistoryReply(success, reply, refresh, nextPage);
        },
        Ask(this).forList(asked));
}

void TransactionHistory::handleTransferHistoryReply(bool success, const QJsonObject &reply, bool refresh, bool nextPage)
{
    // These three steps run for every outcome, so a failed request also ends the spinner, removes
    // the loading view and lets the footer ask again.
    m_pageInFlight = false;
    transactionTable->setBackgroundView(whiteView());
    refreshControl->endRefreshing();
    Singleton &session = Singleton::shared();
    const QString message = json::text(reply, replyKey::message).value_or(somethingWrongTryAgainText());
    switch (ActionAnswer::read(success, reply).kind) {
    case ActionAnswer::Kind::sessionExpired:
        // Rows of the expired session are taken off the screen before the logout alert appears.
        transactionsModel.transactionsArray.clear();
        transactionTable->reloadData();
        session.showLogoutAlert(message);
        break;
    case ActionAnswer::Kind::accepted: {
        // The old rows are dropped only now that the reply is accepted, so a refresh that fails
        // leaves the list as it was.
        if (refresh && !nextPage)
            transactionsModel.transactionsArray.clear();
        const auto data = json::object(reply, replyKey::data);
        if (!data)
            return;
        if (transactionsModel.transactionsArray.isEmpty()) {
            // The first page replaces the whole model, its total count included; later pages add
            // their rows and leave the count alone.
            transactionsModel = FleetTransactions(*data);
            reloadList();
        } else {
            // The loop binds to a member of the temporary, which keeps the whole FleetTransactions
            // alive until the loop ends.
            for (const auto &entry : FleetTransactions(*data).transactionsArray)
                transactionsModel.transactionsArray << entry;
        }
        transactionTable->reloadData();
        break;
    }
    // Both cases just show the message; rows loaded earlier stay.
    case ActionAnswer::Kind::unanswered:
    case ActionAnswer::Kind::refused:
        session.showErrorMessage(message, ERROR_TYPE::error);
        break;
    }
}

// Settles only the table's background, despite its name; the rows are redrawn by the reloadData
// that follows in the reply handler.
void TransactionHistory::reloadList()
{
    if (!transactionsModel.transactionsArray.isEmpty()) {
        // The table owns its background: replacing the empty state removes it.
        if (runningJobsView)
            transactionTable->setBackgroundView(whiteView());
    } else {
        showEmptyView();
    }
}

void TransactionHistory::showEmptyView()
{
    showTransactionsEmptyState(transactionTable, runningJobsView);
}

QWidget *TransactionHistory::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<TransactionCell *>(table.dequeueReusableCell(TransactionCell::identifier, path));
    // The table always gets a widget: an unfilled cell for a row outside the model, a plain one if
    // no cell of the right type came back.
    if (!cell || path.row < 0 || path.row >= transactionsModel.transactionsArray.size())
        return cell ? cell : new QWidget;
    const TransactionsHistory &transfer = *transactionsModel.transactionsArray.at(path.row);
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without a loaded agent the time falls back to the twelve-hour pattern.
    const QString timePattern = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    const QString time = convertDateFromUTCtoLocal(transfer.dateTimeOfTransaction, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                                   displayDateFormat(true) + QLatin1Char(' ') + timePattern, false);
    // An amount of 12.50 in USD reads "12.50 (USD)". The brackets mean this text is never empty,
    // so the cell always shows its amount line.
    const QString amount = transfer.amount.displayText() + QStringLiteral(" (") + transfer.currency + QLatin1Char(')');
    cell->configureTransfer(transfer.jobId, time, amount, transfer.isTransferred, transfer.reason);
    return cell;
}

// With nothing more to load, the footer shrinks to practically no height.
double TransactionHistory::heightForFooter(kit::TableView &, int) { return hasMore() ? pagingFooterHeight : 0.01; }

QWidget *TransactionHistory::viewForFooter(kit::TableView &, int)
{
    if (!hasMore())
        return new QWidget;
    auto *footer = new QWidget;
    footer->resize(transactionTable->width(), int(pagingFooterHeight));
    activityIndicator = new kit::ActivityIndicatorView(footer, accentBlue, 40);
    // Centres the 70 pixel indicator: a footer 400 wide puts it at 165.
    activityIndicator->setGeometry((footer->width() - 70) / 2, 15, 70, 70);
    activityIndicator->startAnimating();
    // One page at a time: the footer is made again each time it scrolls into view.
    if (!m_pageInFlight)
        fetchTransferHistory(true, true);
    return footer;
}

// The rows stay visible while the request runs, because the array is not cleared here.
void TransactionHistory::pullToRefreshAction()
{
    transactionsModel.totalCount = 0;
    fetchTransferHistory(true, false);
}

void TransactionHistory::editAction()
{
    // Found by name, so it depends on registerScenes having run; if no screen comes back, the tap
    // does nothing.
    kit::ViewController *made = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("BankDetails"));
    if (!made)
        return;
    // Set before the push, so the property is already there when the screen comes up.
    made->setProperty("fromSideMenu", true);
    pushOnStack(made, true);
}

// Does nothing when the screen is not inside a navigation controller.
void TransactionHistory::backAction()
{
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

} // namespace drovel
