/*
 * Runs a screen with two tabs over one table: a paged log of payouts for a chosen period, and the
 * registered payout method with its change and delete actions. isHistory decides which tab the
 * table's data source answers for, so it has to change before a reload. Log rows collect in
 * transactionsModel, and one flag keeps page requests from overlapping. The method's replies first
 * update the shared session and then redraw the screen if it still exists. Transfer modes 1 to 3
 * correspond to table sections 0 to 2, and -1 stands for no method.
 */
#include "wallet/PaymentTypeViewController.h"

#include "net/ActionAnswer.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "wallet/PayoutForms.h"
#include "wallet/TransactionCell.h"
#include "wallet/WalletReplies.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ScaledFont.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <utility>

namespace drovel {
namespace {

const QColor themeBlue(70, 149, 246);
const QColor rowGrey(230, 230, 230);
const QString periodPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Closes the list of details so that the change and delete strip gets a row of its own; cellForRow
// hides this text behind the strip.
const QString changeDeleteEntry = QStringLiteral("Chg Del");
const QString methodHeading = QStringLiteral("Select Payment Reception Method:");
// Six days back from the end touches seven calendar dates, such as 14 to 20 May. The arrows step
// by the same six days, so neighbouring periods meet at one shared instant.
constexpr int periodDays = 6;

// The period as the platform reads it: ASCII digits and the Gregorian calendar whatever the
// device's language, in the device's zone.
QString periodText(const QDateTime &date)
{
    return kit::DateFormatter(periodPattern).string(date);
}

// The screen's texts follow the device's language, calendar and zone.
QString deviceText(const QDateTime &date, const QString &pattern)
{
    return kit::DateFormatter(pattern, deviceLocaleId()).string(date);
}

// Days are added in the device's zone, so the clock time stays the same across a daylight saving
// change, where adding 24 hours at a time would shift it.
QDateTime localDaysLater(const QDateTime &date, int days)
{
    return date.toTimeZone(QTimeZone(kit::TimeZones::current().toUtf8())).addDays(days);
}

QPushButton *tabButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    // A click toggles a checkable button by itself, so a second tap on the selected tab would
    // untick it. Both tab actions therefore set the two checked states explicitly.
    button->setCheckable(true);
    button->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; border: none; } QPushButton:checked { color: rgb(70, 149, 246); }"));
    return button;
}

// The method an accepted reply carries, and its transfer mode as the agent's; none when it carries none.
std::shared_ptr<const PaytmModel> keepPaytmDetails(const QJsonObject &reply)
{
    const auto data = json::object(reply, replyKey::data);
    if (!data)
        return nullptr;
    Singleton &session = Singleton::shared();
    // A new object replaces the session's model instead of changing it in place, so a holder of
    // the earlier pointer still sees consistent values.
    auto method = std::make_shared<PaytmModel>(*data);
    session.paytmDataModel = method;
    const qint64 mode = method->transferMode;
    session.changeFleetDetails([mode](FleetInfoDetails &agent) { agent.paytm_transfer_mode = mode; });
    return method;
}

// A deletion the platform took: no transfer mode, and a method without its details (its whole
// numbers stay).
void keepPaytmDeletion()
{
    Singleton &session = Singleton::shared();
    // Drops a details request still under way, whose late reply would otherwise put the deleted
    // method back into the session.
    session.paytmRequests.reset();
    session.changeFleetDetails([](FleetInfoDetails &agent) { agent.paytm_transfer_mode = -1; });
    if (session.paytmDataModel) {
        // The shared model is replaced by a cleared copy, so whoever still holds the old one does
        // not see its fields vanish.
        auto cleared = std::make_shared<PaytmModel>(*session.paytmDataModel);
        cleared->beneficiaryVPA.clear();
        cleared->beneficiaryPhoneNo.clear();
        cleared->beneficiaryAccount.clear();
        cleared->beneficiaryEmail.clear();
        cleared->beneficiaryIFSC.clear();
        cleared->beneficiaryName.clear();
        session.paytmDataModel = cleared;
    }
}

} // namespace

// Takes the method from the session, so the right box can be ticked before the details reply
// arrives. Modes 1 to 3 become sections 0 to 2, for example mode 2 gives section 1. A missing mode
// counts as 0 and, like any other value outside the range, gives -1, which matches no section.
PaymentTypeViewController::PaymentTypeViewController(QObject *parent) : kit::ViewController(parent)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    const qint64 mode = agent && agent->paytm_transfer_mode ? *agent->paytm_transfer_mode : 0;
    paytmMethod = mode >= 1 && mode <= 3 ? int(mode - 1) : -1;
    selectedCheckBox = paytmMethod;
}

// Creates the widgets and their connections but leaves texts, fonts and icons to viewDidLoad, and
// most positions to layoutContent. Only the date row and the empty state use Qt layouts inside
// themselves.
QWidget *PaymentTypeViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    contentView = new QWidget(root);
    kit::View::setBackgroundColor(contentView, Qt::white);
    historyBtn = tabButton(contentView);
    saveBtn = tabButton(contentView);
    lblUnderLine = new QLabel(contentView);
    connect(historyBtn, &QPushButton::clicked, this, [this] { historyBtnAction(historyBtn); });
    connect(saveBtn, &QPushButton::clicked, this, [this] { saveBtnAction(saveBtn); });
    viewDate = new QWidget(contentView);
    dateLeftButton = new QPushButton(viewDate);
    dateRightButton = new QPushButton(viewDate);
    for (QPushButton *arrow : {dateLeftButton.data(), dateRightButton.data()}) {
        arrow->setFlat(true);
        arrow->setFixedSize(40, 30);
    }
    lblCenterDate = new QLabel(viewDate);
    lblCenterDate->setAlignment(Qt::AlignCenter);
    auto *dates = new QHBoxLayout(viewDate);
    dates->addWidget(dateLeftButton);
    dates->addWidget(lblCenterDate, 1);
    dates->addWidget(dateRightButton);
    connect(dateLeftButton, &QPushButton::clicked, this, [this] { tapLeftDate(); });
    connect(dateRightButton, &QPushButton::clicked, this, [this] { tapRightDate(); });
    headingLabel = new QLabel(contentView);
    headingLabel->setTextFormat(Qt::PlainText);
    selectionItemTableView = new kit::TableView(contentView);
    viewNoTask = new QWidget(contentView);
    lblAllClear = new QLabel(viewNoTask);
    lblAllClear->setAlignment(Qt::AlignCenter);
    lblAllClear->setWordWrap(true);
    (new QHBoxLayout(viewNoTask))->addWidget(lblAllClear);
    return root;
}

// The order of the calls matters. setHeading writes the heading that setUpTabs then clears,
// because the log tab opens first. setUpTabs also fixes the period, which updateDateRangeLabel
// reads, and layoutContent comes last because it depends on isHistory and on which views are
// hidden.
void PaymentTypeViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    selectionItemTableView->setDelegate(this);
    selectionItemTableView->setDataSource(this);
    selectionItemTableView->automaticRowHeights = true;
    // viewForFooter asks for the next page when a footer is made, so footers have to be made only
    // on coming into view. Made earlier, they would load pages nobody has scrolled to.
    selectionItemTableView->makesFootersInView = true;
    selectionItemTableView->setAllowsSelection(false);
    kit::ScrollTracking::setDelegate(selectionItemTableView, this);
    viewNoTask->hide();
    setUpNavigationBar();
    setHeading();
    registerCells();
    fetchPaytmDetails();
    setUpTabs();
    // A label has one font for plain text, so the large title and the smaller line are composed in
    // a document and handed over as HTML.
    QTextDocument text;
    QTextCursor cursor(&text);
    QTextCharFormat title;
    title.setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 32));
    title.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    title.setFontLetterSpacing(0.4);
    cursor.insertText(allClearText(), title);
    QTextCharFormat line = title;
    line.setFont(scaledFont(QStringLiteral("Montserrat-Light"), 16));
    // setFont replaces every font property of the format, including the letter spacing copied from
    // the title, so the spacing is set again after it.
    line.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    line.setFontLetterSpacing(0.4);
    cursor.insertText(QStringLiteral("\n"), title);
    cursor.insertText(localized(QStringLiteral("Looks like you have no transactions for this period")), line);
    lblAllClear->setTextFormat(Qt::RichText);
    lblAllClear->setText(text.toHtml());
    dateLeftButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("left_arrow_dark")))));
    dateRightButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("right_arrow_dark")))));
    lblCenterDate->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 12));
    kit::View::setTextColor(lblCenterDate, QColor(0, 0, 0, 179));
    updateDateRangeLabel();
    layoutContent();
}

// Places everything by hand from the current size and state, so it is called again after each tab
// change. Below the tabs y starts at 52: the log adds a 40 high date row and its table begins at
// 92, while the method tab adds a 30 high heading and its table begins at 82.
void PaymentTypeViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    // A layout pass that comes before loadView has made the content has nothing to place.
    if (!contentView)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    contentView->setGeometry(10, top, std::max(0, bounds.width() - 20), std::max(0, bounds.height() - top - 10));
    const int width = contentView->width();
    historyBtn->setGeometry(0, 0, width / 2, 46);
    // The second tab takes the remainder, so an odd width leaves no gap: 355 splits into 177 and
    // 178.
    saveBtn->setGeometry(width / 2, 0, width - width / 2, 46);
    QPushButton *selected = isHistory ? historyBtn.data() : saveBtn.data();
    lblUnderLine->setGeometry(selected->x(), 46, selected->width(), 3);
    int y = 52;
    // isHidden tells whether the row itself was hidden, so it also answers correctly before the
    // screen is on display, when isVisible would still be false.
    if (!viewDate->isHidden()) {
        viewDate->setGeometry(0, y, width, 40);
        y += 40;
    }
    if (!isHistory) {
        headingLabel->setGeometry(15, y, std::max(0, width - 30), 30);
        y += 30;
    }
    selectionItemTableView->setGeometry(0, y, width, std::max(0, contentView->height() - y));
    // The empty state covers exactly the table's area, which leaves the tabs and the date arrows
    // within reach.
    viewNoTask->setGeometry(selectionItemTableView->geometry());
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

void PaymentTypeViewController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, localized(QStringLiteral("Payment Payout")).toUpper(),
                                        scaledFont(QStringLiteral("Montserrat-Regular"), 14), int(constants::navigationBarHeight()));
}

void PaymentTypeViewController::setHeading()
{
    headingLabel->setText(methodHeading);
    headingLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 15));
    kit::View::setCornerRadius(contentView, 15);
}

// cellForRow dequeues by these same identifiers and casts to these types, so each pair has to stay
// in step with it.
void PaymentTypeViewController::registerCells()
{
    selectionItemTableView->registerCell(TransactionCell::identifier, [] { return new TransactionCell; });
    selectionItemTableView->registerCell(SelectionPatymMeathTableViewCell::identifier,
                                         [] { return new SelectionPatymMeathTableViewCell; });
}

// ---- Tabs ----

void PaymentTypeViewController::setUpTabs()
{
    historyBtn->setText(historyText());
    saveBtn->setText(localized(QStringLiteral("Payment Method")));
    kit::View::setBackgroundColor(lblUnderLine, themeBlue);
    headingLabel->clear();
    historyBtn->setChecked(true);
    saveBtn->setChecked(false);
    isHistory = true;
    // The period must be set before the fetch, which copies its start and end texts into the
    // request.
    setInitialDateRange();
    fetchTransactionLogs();
}

void PaymentTypeViewController::moveUnderline(QPushButton *button)
{
    // The animation step may run after the screen has gone, so it holds a guarded pointer to the
    // line and not the screen itself.
    QPointer<QLabel> line = lblUnderLine;
    const int x = button->x();
    kit::animate(0.2, 0, [line, x] {
        if (line)
            line->move(x, line->y());
    });
}

// Shows the log again from the rows already held, without a new request. isHistory changes before
// the reload because the data source reads it, and the date row is shown before layoutContent,
// which reserves space for it only when it is not hidden.
void PaymentTypeViewController::historyBtnAction(QPushButton *sender)
{
    moveUnderline(sender);
    viewDate->show();
    historyBtn->setChecked(true);
    saveBtn->setChecked(false);
    isHistory = true;
    headingLabel->clear();
    // The period stays the one whose rows and label are shown: its next page and the arrows go on
    // from there, and no page of another period is added to its rows.
    selectionItemTableView->reloadData();
    viewNoTask->setVisible(transactionsModel.transactionsArray.isEmpty());
    layoutContent();
}

// Hides the log's date row and empty state and draws the method sections from the lists already
// held. The log's rows and period stay untouched for the way back.
void PaymentTypeViewController::saveBtnAction(QPushButton *sender)
{
    moveUnderline(sender);
    viewDate->hide();
    viewNoTask->hide();
    saveBtn->setChecked(true);
    historyBtn->setChecked(false);
    headingLabel->setText(methodHeading);
    isHistory = false;
    selectionItemTableView->reloadData();
    layoutContent();
}

// ---- Periods ----

void PaymentTypeViewController::setInitialDateRange()
{
    const kit::DateFormatter formatter(periodPattern);
    // Formatted and read back: whole seconds, as the request carries them.
    forward_Date = formatter.date(formatter.string(kit::Clock::now())).value_or(kit::Clock::now());
    ending_datetime = formatter.string(*forward_Date);
    // The start is derived from the rounded end, so both ends share the same clock time: an end of
    // 20 May 14:05:09 gives a start of 14 May 14:05:09.
    back_Date = localDaysLater(*forward_Date, -periodDays);
    starting_datetime = formatter.string(*back_Date);
    startDate = deviceText(*back_Date, QStringLiteral("dd"));
    endDate = deviceText(*forward_Date, QStringLiteral("dd"));
}

// Moves the period by the signed number of days and starts its log from the first page. One end
// becomes the other: from 14-20 May a step back gives 08-14 May, and a step forward from there
// gives 14-20 May again.
void PaymentTypeViewController::stepPeriod(int days)
{
    // Without both dates there is nothing to step from, so the current period is set first.
    if (!back_Date || !forward_Date)
        setInitialDateRange();
    if (days < 0) {
        dateRightButton->setIcon(QIcon(QPixmap::fromImage(kit::View::tinted(bundleImage(QStringLiteral("right_arrow_dark")), themeBlue))));
        // The old start has to be saved as the new end before it is moved; in the opposite order
        // both ends would be shifted. The forward branch mirrors this.
        forward_Date = back_Date;
        back_Date = localDaysLater(*back_Date, days);
    } else {
        back_Date = forward_Date;
        forward_Date = localDaysLater(*forward_Date, days);
    }
    startDate = deviceText(*back_Date, QStringLiteral("dd"));
    endDate = deviceText(*forward_Date, QStringLiteral("dd"));
    updateDateRangeLabel();
    starting_datetime = periodText(*back_Date);
    ending_datetime = periodText(*forward_Date);
    // The rows and the count of the old period go at once, so the table never shows rows it no
    // longer holds, and its footer does not page a period it has not heard of. A page of the old
    // period still on its way is dropped when it comes.
    transactionsModel = PaytmTransactions(QJsonObject());
    m_log.reset();
    // Set before the fetch, because the fetch returns at once while an earlier request holds the
    // guard. The mark then survives, and liftPagingGuardLater asks for this period. If the guard
    // is free, the fetch clears the mark itself.
    m_periodWaiting = true;
    fetchTransactionLogs();
    selectionItemTableView->reloadData();
}

void PaymentTypeViewController::previousDateRange() { stepPeriod(-periodDays); }
void PaymentTypeViewController::nextDateRange() { stepPeriod(periodDays); }

// Month and year are those of the period's end, so 28 April to 4 May reads "28-04 May" followed by
// the year. Without an end date the text is empty.
QString PaymentTypeViewController::dateRangeText() const
{
    if (!forward_Date)
        return QString();
    return startDate + QLatin1Char('-') + endDate + QLatin1Char(' ') + deviceText(*forward_Date, QStringLiteral("MMMM"))
           + QLatin1Char(' ') + deviceText(*forward_Date, QStringLiteral("yyyy"));
}

void PaymentTypeViewController::updateDateRangeLabel() { lblCenterDate->setText(dateRangeText()); }

void PaymentTypeViewController::tapLeftDate()
{
    // Checked before stepping, because stepPeriod empties the rows before any reply arrives;
    // offline, the user would lose the shown log and get nothing for it.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(
            localized(QStringLiteral("Unable to connect with the server. Check your internet connection and try again.")),
            ERROR_TYPE::error);
        return;
    }
    previousDateRange();
}

void PaymentTypeViewController::tapRightDate()
{
    // The same check as for the left arrow, for the same reason: a step discards the rows held.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(
            localized(QStringLiteral("Unable to connect with the server. Check your internet connection and try again.")),
            ERROR_TYPE::error);
        return;
    }
    nextDateRange();
}

// ---- The log ----

bool PaymentTypeViewController::morePages() const
{
    return transactionsModel.transactionsArray.size() < transactionsModel.totalCount;
}

// Requests the page that follows the rows held. The number of rows is the offset: none asks for
// the start of the period, 20 asks from the 21st entry on. Calls made while the guard is up are
// dropped, so the footer, scrolling and the arrows can all call this freely.
void PaymentTypeViewController::fetchTransactionLogs()
{
    if (isAPIInCallingState)
        return;
    // Raised before sending, so nothing triggered by the request can start a second one with the
    // same offset and add its rows twice.
    isAPIInCallingState = true;
    // Whatever asked, this asks the period now chosen from its start when no rows are held: a
    // period waiting for the guard is asked for by it.
    const qsizetype held = transactionsModel.transactionsArray.size();
    // With no rows held this request is itself the first page of the chosen period, so nothing is
    // left waiting. With rows held it is a later page, and the mark stays as it was.
    if (held == 0)
        m_periodWaiting = false;
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("starting_datetime"), starting_datetime},
                                 {QStringLiteral("ending_datetime"), ending_datetime},
                                 {QStringLiteral("limit"), pageSize},
                                 {QStringLiteral("offset"), int(held)}};
    // Ties the request to the list as it stands now; stepPeriod resets m_log so that a page of the
    // previous period is not added to the new one.
    const PagedList::Asked asked = m_log.ask(held);
    NetworkingHelper::shared().sendRequest(
        api::getPaytmTransactionLogs, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { onPaytmTransactionLogsResponse(success, reply); },
        // The paging guard lifts however the request ends, a dropped reply of an old period too.
        Ask(this).showingOverlay().forList(asked).whenEnded([self = QPointer<PaymentTypeViewController>(this)] {
            if (self)
                self->liftPagingGuardLater();
        }));
}

void PaymentTypeViewController::liftPagingGuardLater()
{
    // The guard holds a little past the reply, so the footer a reload shows asks nothing yet; a
    // period chosen meanwhile is asked for then.
    QPointer<PaymentTypeViewController> self(this);
    // Runs once, not repeatedly. The timer can outlast the screen, hence the guarded pointer.
    kit::Timer::scheduled(pagingGuard, false, [self] {
        if (!self)
            return;
        // Lowered before the waiting period is asked for, since the fetch would otherwise return
        // at its own guard.
        self->isAPIInCallingState = false;
        if (self->m_periodWaiting)
            self->fetchTransactionLogs();
    });
}

void PaymentTypeViewController::showLogEmptyState()
{
    // The empty state is the log's: the payout-method tab is never covered by it.
    if (!isHistory)
        return;
    // Raised after being shown, because it shares its area with the table and has to lie above it.
    viewNoTask->show();
    viewNoTask->raise();
    selectionItemTableView->scrollToRow({0, 0}, kit::ItemListView::ScrollPosition::top);
}

// Adds an arrived page to the log, or shows the empty state when the request fails or is turned
// down. The paging guard is not touched here; the request's own end handler lifts it.
void PaymentTypeViewController::onPaytmTransactionLogsResponse(bool success, const QJsonObject &reply)
{
    Singleton &session = Singleton::shared();
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (!success) {
        showLogEmptyState();
        updateDateRangeLabel();
        return;
    }
    switch (ActionAnswer::read(success, reply).kind) {
    case ActionAnswer::Kind::accepted:
        if (const auto data = json::object(reply, replyKey::data)) {
            // The first page replaces the whole model and brings the total count. Later pages add
            // only their entries, so the total stays as the first page gave it.
            if (transactionsModel.transactionsArray.isEmpty()) {
                transactionsModel = PaytmTransactions(*data);
            } else {
                for (const auto &entry : PaytmTransactions(*data).transactionsArray)
                    transactionsModel.transactionsArray << entry;
            }
        }
        // Depends on the tab as well, since the reply may arrive after the user has moved to the
        // payment method.
        viewNoTask->setVisible(isHistory && transactionsModel.transactionsArray.isEmpty());
        if (!viewNoTask->isHidden())
            viewNoTask->raise();
        selectionItemTableView->reloadData();
        updateDateRangeLabel();
        break;
    case ActionAnswer::Kind::sessionExpired:
        showLogEmptyState();
        session.showLogoutAlert(message);
        break;
    case ActionAnswer::Kind::unanswered:
    case ActionAnswer::Kind::refused:
        showLogEmptyState();
        session.showErrorMessage(message, ERROR_TYPE::error);
        break;
    }
}

// ---- The registered method ----

void PaymentTypeViewController::fetchPaytmDetails()
{
    // The registered method is the session's: one the platform sent is kept after the screen has gone,
    // unless asked again or deleted since.
    NetworkingHelper::shared().sendRequest(
        api::getPaytmDetails, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}}, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Runs on the session alone, and its result is handed to the drawing step. Null
                // means the reply was not taken or carried no method, and then
                // onPaytmDetailsResponse draws nothing.
                return walletReplyTaken(success, reply) ? keepPaytmDetails(reply) : nullptr;
            },
            [](PaymentTypeViewController &screen, const std::shared_ptr<const PaytmModel> &kept, bool success,
               const QJsonObject &reply) { screen.onPaytmDetailsResponse(success, reply, kept); }),
        Ask().forList(Singleton::shared().paytmRequests.askAnew()).showingOverlay());
}

// Leaves each list with only its title, which is row 0 of its section. titleArr must hold at least
// three entries, in section order.
void PaymentTypeViewController::resetSectionLists()
{
    arrUPDetails = {titleArr.at(0)};
    arrBankDetails = {titleArr.at(1)};
    arrPaytmDetails = {titleArr.at(2)};
}

namespace {

// The registered method's replies: nothing at all without an answer, else as every wallet reply.
bool paytmReplyAccepted(bool success, const QJsonObject &reply)
{
    // The success test comes first, so a request without an answer never reaches
    // walletReplyAccepted.
    return success && walletReplyAccepted(success, reply, json::text(reply, replyKey::message).value_or(QString()));
}

} // namespace

// Rebuilds the three lists from the method the session has just kept and opens the section of its
// mode. It returns before touching the lists when the reply is not accepted or brought no method,
// so the rows shown so far stay.
void PaymentTypeViewController::onPaytmDetailsResponse(bool success, const QJsonObject &reply,
                                                       const std::shared_ptr<const PaytmModel> &kept)
{
    if (!paytmReplyAccepted(success, reply) || !kept)
        return;
    resetSectionLists();
    const PaytmModel &method = *kept;
    const qint64 mode = method.transferMode;
    selectedCheckBox = int(mode - 1);
    paytmMethod = int(mode - 1);
    // Empty values get no row, and the strip's entry always closes the list. A bank method with an
    // account, no IFSC and a phone number gives title, account, phone and strip: four rows, with
    // the strip in row 3.
    const auto append = [](QStringList &list, const QStringList &values) {
        for (const QString &value : values)
            if (!value.isEmpty())
                list << value;
        list << changeDeleteEntry;
    };
    // The chosen list must be the one detailsOf returns for section mode - 1. Any other mode
    // leaves all three sections with their titles alone.
    switch (mode) {
    case 3: append(arrPaytmDetails, {method.beneficiaryName, method.beneficiaryPhoneNo, method.beneficiaryEmail}); break;
    case 2: append(arrBankDetails, {method.beneficiaryAccount, method.beneficiaryIFSC, method.beneficiaryPhoneNo}); break;
    case 1: append(arrUPDetails, {method.beneficiaryPhoneNo, method.beneficiaryVPA}); break;
    default: break;
    }
    selectionItemTableView->reloadData();
}

// ---- Table ----

QStringList &PaymentTypeViewController::detailsOf(int section)
{
    return section == 0 ? arrUPDetails : section == 1 ? arrBankDetails : arrPaytmDetails;
}

// In the method tab only the section of the registered method opens to its full list; the others
// show their title row. The minimum of one keeps that title row even while the list is still
// empty.
int PaymentTypeViewController::numberOfRows(kit::TableView &, int section)
{
    if (isHistory)
        return int(transactionsModel.transactionsArray.size());
    if (section != selectedCheckBox)
        return 1;
    return std::max(1, int(detailsOf(section).size()));
}

// Fills a reused cell for the current tab. Whatever differs between rows is set on each call,
// because a cell may arrive with the text and state of another row.
QWidget *PaymentTypeViewController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    if (isHistory) {
        auto *cell = qobject_cast<TransactionCell *>(table.dequeueReusableCell(TransactionCell::identifier, path));
        // A row past the end of the model yields an unfilled cell, which keeps the index below in
        // range.
        if (!cell || path.row >= transactionsModel.transactionsArray.size())
            return cell ? cell : new QWidget;
        const PaytmTransactionsHistory &entry = *transactionsModel.transactionsArray.at(path.row);
        const auto agent = Singleton::shared().fleetDetails.load();
        // Without an agent in the session the time falls back to a 12 hour pattern.
        const QString timePattern = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
        const QString time = convertDateFromUTCtoLocal(entry.dateTimeOfTransaction, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                                       displayDateFormat(true) + QLatin1Char(' ') + timePattern, false);
        cell->configurePayout(entry.jobId, time, entry.amount.displayText(), entry.status == 1, entry.status == 2,
                              entry.statusMessage);
        return cell;
    }
    auto *cell = qobject_cast<SelectionPatymMeathTableViewCell *>(
        table.dequeueReusableCell(SelectionPatymMeathTableViewCell::identifier, path));
    if (!cell)
        return new QWidget;
    const int section = path.section;
    const QStringList &details = detailsOf(section);
    cell->titlelabel->setText(titleArr.value(section));
    // Once the lists are built, row 0 finds the title as their first entry, so this changes the
    // text only on the rows below it.
    if (!details.isEmpty())
        cell->titlelabel->setText(details.value(path.row));
    // Written on every call, as a reused cell may move to another section; openForm receives this
    // number when the box is tapped.
    cell->checkBoxBtn->setProperty("tag", section);
    // The property marks a cell whose box is already connected. Without it, each reuse would add a
    // connection, and one tap would open the form several times.
    if (!cell->checkBoxBtn->property("payoutWired").toBool()) {
        cell->checkBoxBtn->setProperty("payoutWired", true);
        QPointer<QPushButton> box = cell->checkBoxBtn;
        connect(cell->checkBoxBtn, &QPushButton::clicked, this, [this, box] {
            if (box)
                getLayoutTypeButtonClicked(box);
        });
    }
    cell->delegate = this;
    cell->configure(path);
    kit::View::setBackgroundColor(cell->bgView, rowGrey);
    cell->checkBoxBtn->setChecked(section == paytmMethod || section == selectedCheckBox);
    cell->checkBoxBtn->hide();
    cell->lblLeadingConstriant = -18;
    cell->viewBgHeightConstriant = 40;
    // The last entry is the strip's. With five entries (title, three details and the strip) that
    // is row 4.
    if (path.row == details.size() - 1)
        cell->viewChgDelBtn->show();
    // Has to come after the test for the last row: in a list with only its title, row 0 is also
    // the last, and the strip must not show there. Row 0 alone carries the check box and the
    // larger height.
    if (path.row == 0) {
        cell->viewChgDelBtn->hide();
        cell->checkBoxBtn->show();
        cell->lblLeadingConstriant = 8;
        cell->viewBgHeightConstriant = 50;
        kit::View::setTextColor(cell->titlelabel, Qt::black);
    } else {
        kit::View::setTextColor(cell->titlelabel, Qt::gray);
    }
    // The strip covers its row's entry, which names the buttons rather than a detail.
    cell->titlelabel->setVisible(cell->viewChgDelBtn->isHidden());
    cell->applyConstraints();
    return cell;
}

// While more pages remain the footer is 30 high, so scrolling to the end brings it into view;
// otherwise it takes practically no space.
double PaymentTypeViewController::heightForFooter(kit::TableView &, int)
{
    return isHistory && morePages() ? 30 : 0.01;
}

QWidget *PaymentTypeViewController::viewForFooter(kit::TableView &, int)
{
    // The footer is made as it comes into view: the moment to ask for the next page.
    if (isHistory && morePages())
        fetchTransactionLogs();
    return new QWidget;
}

// Asks for a page when the visible part reaches past the content. With content 900 high in a table
// of 500, a scroll value of 401 asks and 400 does not; content shorter than the table meets the
// test without scrolling. Repeated scroll events are absorbed by the paging guard.
void PaymentTypeViewController::scrollViewDidScroll(QAbstractScrollArea *area)
{
    if (!isHistory || area != selectionItemTableView)
        return;
    const int contentHeight = selectionItemTableView->widget() ? selectionItemTableView->widget()->height() : 0;
    if (contentHeight < selectionItemTableView->verticalScrollBar()->value() + selectionItemTableView->height())
        fetchTransactionLogs();
}

// ---- Choosing, changing, deleting ----

void PaymentTypeViewController::openForm(int section)
{
    // Indexed by section, so the order has to match titleArr and detailsOf: UPI, bank, Paytm.
    static const QString forms[] = {UPIDETAILVC::identifier, BankDetailViewController::identifier,
                                    PaytmDetailViewController::identifier};
    // Also catches -1, the value for no registered method, before it can index the array.
    if (section < 0 || section > 2)
        return;
    kit::ViewController *made = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(forms[section]);
    auto *form = qobject_cast<PayoutFormController *>(made);
    // A controller of another type cannot report back through refreshData, so it is deleted here
    // instead of being left without an owner.
    if (!form) {
        delete made;
        return;
    }
    QPointer<PaymentTypeViewController> self(this);
    // Lets the form have the details fetched again; the guarded pointer covers a form that
    // outlives this screen.
    form->refreshData = [self] {
        if (self)
            self->fetchPaytmDetails();
    };
    pushOnStack(form, true);
}

void PaymentTypeViewController::getLayoutTypeButtonClicked(QPushButton *sender)
{
    // The check box shows the registered method; a tap opens a form rather than ticking it.
    sender->setChecked(!sender->isChecked());
    openForm(sender->property("tag").toInt());
}

// The path is not needed, because only the registered method's section shows the strip, and
// selectedCheckBox names that section.
void PaymentTypeViewController::didTapChange(const kit::IndexPath &) { openForm(selectedCheckBox); }

// Only the confirming action sends the deletion; cancelling leaves everything as it is.
void PaymentTypeViewController::didTapDelete(const kit::IndexPath &)
{
    auto *alert = new kit::AlertController(QString(), QStringLiteral("Are you sure you want to delete this?"));
    QPointer<PaymentTypeViewController> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::destructive, [self](const kit::AlertAction &) {
        if (self)
            self->clearAction();
    }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

void PaymentTypeViewController::clearAction()
{
    // A deletion the platform took is the session's, also once the screen has gone.
    NetworkingHelper::shared().sendRequest(
        api::deletePaytmAccount, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}},
        QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Requires the data object as well as a taken reply. onDeletePaytmAccountResponse
                // makes the same demand, so the screen is not cleared while the session still
                // keeps the method.
                if (walletReplyTaken(success, reply) && json::object(reply, replyKey::data))
                    keepPaytmDeletion();
            },
            [](PaymentTypeViewController &screen, bool success, const QJsonObject &reply) {
                screen.onDeletePaytmAccountResponse(success, reply);
            }),
        Ask().showingOverlay());
}

// Runs after the session has dropped the method and brings the table in line with it.
void PaymentTypeViewController::onDeletePaytmAccountResponse(bool success, const QJsonObject &reply)
{
    if (!paytmReplyAccepted(success, reply))
        return;
    Singleton &session = Singleton::shared();
    if (!json::object(reply, replyKey::data))
        return;
    session.showErrorMessage(QStringLiteral("Sucessfull"), ERROR_TYPE::success);
    resetSectionLists();
    // With -1 in both fields no box is ticked and no section is open, so the reload shows one
    // title row for each section.
    selectedCheckBox = -1;
    paytmMethod = -1;
    selectionItemTableView->reloadData();
}

void PaymentTypeViewController::backAction()
{
    // The controller may not be on a navigation stack, and then there is nothing to pop.
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

} // namespace drovel
