/*
 * Shows an agent's earnings a week at a time: a header with a bar for each reported day, and below
 * it a table of the tasks by day or of the hourly earnings. Choosing a week or a day sets the
 * shared offset, numberOfDays and m_dayDate and then asks for a report; the reply handler fills
 * weekTasks, weekReport, the totals and the maxima and reloads the table and header, which read
 * those fields back through the data source methods. The fields must be set before the request,
 * since it is built from them. An offset of 0 asks for a first page and -1 stops further paging.
 * The header exists only after a report has been read and is dropped on a change of week, so code
 * that uses it checks for it first.
 */
#include "earnings/EarningController.h"

#include "earnings/BarGraphCell.h"
#include "earnings/EarningCell.h"
#include "earnings/EarningDetailController.h"
#include "earnings/EarningsAlerts.h"
#include "earnings/WeeklyReportReply.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace drovel {
namespace {

constexpr double barCellHeight = EarningHeaderView::heightForCollectionView;
// A bar of the maximum's value, and the room under the bars for the day titles.
constexpr double fullBarHeight = barCellHeight * 2 / 3;
// For a cell 180 high a full bar takes 120, with 30 under it and 30 left above.
constexpr double barBottomOffset = barCellHeight / 6;

const QColor blue(70, 149, 246);
const QColor greyFill(224, 224, 224);
const QColor greyShadow(216, 216, 216);
const QColor orange(255, 149, 0);
const QColor labelBlack(0, 0, 0, 178);
const QColor scaleBlack(0, 0, 0, 128);
const QString dayPattern = QStringLiteral("yyyy-MM-dd");

// Today's date on the device.
QDate today() { return QDate::fromString(toLocalString(kit::Clock::now(), dayPattern), Qt::ISODate); }

// Monday of the week holding the date, whatever day the device's calendar starts its weeks on.
QDate mondayOf(const QDate &date) { return date.addDays(1 - date.dayOfWeek()); }

// Text that is not an ISO date gives an invalid date, which deviceDateText turns into an empty
// text.
QDate readDay(const QString &text) { return QDate::fromString(text, Qt::ISODate); }

// A date's month or year in the device's language.
QString deviceDateText(const QDate &date, const QString &pattern)
{
    if (!date.isValid())
        return {};
    const kit::DateFormatter formatter(pattern, deviceLocaleId(), QStringLiteral("UTC"));
    // Noon in UTC, formatted in UTC, keeps the device's time zone from shifting the first or last
    // day of a month into its neighbour.
    return formatter.string(QDateTime(date, QTime(12, 0), Qt::UTC));
}

} // namespace

EarningController::EarningController(QObject *parent) : kit::ViewController(parent) {}

QWidget *EarningController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    earningTable = new kit::TableView(root);
    return root;
}

// An agent whose details are not loaded counts as not off, so the tabs stay until the details say
// otherwise.
bool EarningController::hourlyEarningsOff() const
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->agent_hourly_earnings == 0;
}

bool EarningController::taskEarningsOff() const
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->isEarning == 0;
}

// Texts the platform reads are written in the fixed locale, whatever the device's digits.
QString EarningController::dateText(const QDate &date) const { return date.toString(Qt::ISODate); }

void EarningController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    if (hourlyEarningsOff())
        headerHeight = 353;
    // With task earnings off the table starts on the hourly rows. The reduced header height goes
    // with the tabs that setUpHeaderView hides in both cases.
    if (taskEarningsOff()) {
        headerHeight = 353;
        isTaskEarning = false;
    }
    // The margins come first because the table's footer uses the leading one to place its spinner.
    // layoutContent runs once the table and the navigation bar both exist, so that it places them
    // together.
    setTableConstraints();
    setUpCurrentWeek();
    setUpEarningTable();
    setUpNavigationBar();
    layoutContent();
    QPointer<EarningController> self(this);
    // The screen may be closed within the half second, so the delayed call goes through a guarded
    // pointer rather than this.
    kit::Dispatch::mainAfter(0.5, [self] {
        if (self)
            self->setEarningDetailsTableAndGraph();
    });
}

void EarningController::setTableConstraints()
{
    if (kit::Device::isPad()) {
        earningTableLeading = earningTableTrailing = 70;
        earningTableTop = 90;
    } else {
        earningTableLeading = earningTableTrailing = defaultLeadingAndTrailingForEarningTable;
        earningTableTop = defaultTopForEarningTable;
    }
}

void EarningController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!earningTable)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::safeAreaTopInset() + earningTableTop);
    earningTable->setGeometry(int(earningTableLeading), top,
                              std::max(0, bounds.width() - int(earningTableLeading + earningTableTrailing)),
                              std::max(0, bounds.height() - top));
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

void EarningController::setUpCurrentWeek()
{
    // The week ends on the Sunday six days after its Monday: from a Wednesday, mondayOf goes back
    // two days and this goes six forward. showNextWeek counts on from this text.
    weekEndDateStr = dateText(mondayOf(today()).addDays(6));
}

void EarningController::loadCurrentWeek()
{
    const QDate monday = mondayOf(today());
    // Midnight in UTC, because selectGraphDay adds days to this moment and writes the result in
    // UTC; a local midnight could come out as the day before. It stays on the current week while
    // currentDateIndex counts the days moved away from it.
    currentWeekDate = QDateTime(monday, QTime(0, 0), Qt::UTC);
    weekStartDateStr = dateText(monday);
    // At -1 there is no further page, so the week's texts are refreshed but nothing is asked for.
    if (offset != -1) {
        selectedIndex = -1;
        getWeeklyJobReport(weekStartDateStr);
    }
}

void EarningController::setUpEarningTable()
{
    earningTable->setDataSource(this);
    earningTable->setDelegate(this);
    earningTable->registerCell(QStringLiteral("EarningCell"), [] { return new EarningCell; });
    earningTable->registerCell(QStringLiteral("HourlyEarningCell"), [] { return new HourlyEarningCell; });
    earningTable->automaticRowHeights = true;
    earningTable->rowHeight = 60;
    kit::View::setCornerRadius(earningTable, 15);
    kit::View::setBackgroundColor(earningTable, Qt::white);
    setUpTableFooter();
}

void EarningController::setUpTableFooter()
{
    auto *footer = new QWidget;
    footer->resize(int(constants::screenWidth()), int(footerHeight));
    activityIndicator = new kit::ActivityIndicatorView(footer, blue, 30);
    // The footer begins at the table's leading edge, so that margin is taken off to centre the
    // spinner on the screen. On a screen 800 wide with a margin of 70 it starts at 310 in the
    // footer, which is 380 on the screen, and its 40 points span the middle.
    activityIndicator->setGeometry(int(constants::screenWidth() / 2 - 20 - earningTableLeading), 10, 40, 40);
    earningTable->setTableFooterView(footer);
}

void EarningController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, earningsCapsText(),
                                        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)),
                                        int(constants::safeAreaTopInset() + 70));
}

void EarningController::backAction()
{
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// ---- Header ----

void EarningController::setUpHeaderView()
{
    // The header is built once and then reused by later replies; only reloadWeek clears the
    // pointer and makes the next reply build another. The signals are connected inside this
    // branch, so a second pass does not connect them twice and run a week change twice for one
    // tap.
    if (!headerView) {
        headerView = kit::Nib::loadFirst<EarningHeaderView>(QStringLiteral("EarningHeaderView"));
        if (!headerView)
            return;
        headerView->delegate = this;
        headerView->resize(int(constants::screenWidth() - 10), int(headerHeight));
        earningTable->setTableHeaderView(headerView);
        setUpGraphCollections();
        connect(headerView->leftButton, &QPushButton::clicked, this, [this] { leftButtonAction(); });
        connect(headerView->rightButton, &QPushButton::clicked, this, [this] { rightButtonAction(); });
        headerView->centerLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), constants::scaledToScreenWidth(14)));
        kit::View::setTextColor(headerView->centerLabel, labelBlack);
        kit::View::setBackgroundColor(headerView->lblUnderLine, blue);
        kit::View::setTextColor(headerView->btnTaskEarning, Qt::black);
        kit::View::setTextColor(headerView->btnHourlyEarning, QColor(0, 0, 0, 77));
        headerView->leadingConstraintbtnHourly = 0;
        // With either kind of earnings off there is nothing to switch between, so both tabs go.
        if (hourlyEarningsOff() || taskEarningsOff())
            hideEarningTabs();
        headerView->relayout();
    }
    model.totalPayoutTitle(weekTotal).showOn(headerView->totalPayoutButton);
    headerView->barGraphCollectionView->reloadData();
    headerView->rupeesScaleCollectionView->reloadData();
}

void EarningController::hideEarningTabs()
{
    if (!headerView)
        return;
    headerView->btnTaskEarning->hide();
    headerView->btnHourlyEarning->hide();
    headerView->lblUnderLine->hide();
    headerView->heightConstraintViewHourly = 0;
    headerView->relayout();
}

void EarningController::setUpGraphCollections()
{
    // Both collections have this controller as data source and delegate, so the item methods tell
    // bars from scale by comparing the collection's address. Zero spacing puts the bars' cells
    // edge to edge.
    for (kit::CollectionView *collection : {headerView->barGraphCollectionView.data(), headerView->rupeesScaleCollectionView.data()}) {
        collection->setDataSource(this);
        collection->setDelegate(this);
        collection->setSpacing(0, 0);
    }
    headerView->barGraphCollectionView->registerCell(QStringLiteral("BarGraphCell"), [] { return new BarGraphCell; });
    headerView->rupeesScaleCollectionView->registerCell(QStringLiteral("rupeesScaleCollectionCell"),
                                                         [] { return new rupeesScaleCollectionCell; });
}

void EarningController::setWeekTitle(const QString &first, const QString &last)
{
    if (!headerView)
        return;
    // Month and year are those of the week's last day: a week from 29 April to 5 May is titled
    // with May. The day texts come from the report as they are.
    const QDate end = readDay(weekEndDateStr);
    headerView->centerLabel->setText(first + QStringLiteral("-") + last + QStringLiteral(" ") +
                                     deviceDateText(end, QStringLiteral("MMMM")) + QStringLiteral(" ") +
                                     deviceDateText(end, QStringLiteral("yyyy")));
}

// ---- Request and reply ----

void EarningController::getWeeklyJobReport(const QString &startDate)
{
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        updateNoDataView();
        // Nothing is on its way: the spinner and the bars' touches must not wait for a reply.
        if (activityIndicator)
            activityIndicator->stopAnimating();
        if (headerView)
            headerView->barGraphCollectionView->setEnabled(true);
        return;
    }
    // Only a first page covers the table with the loading view; later pages leave the rows visible
    // and use the footer's spinner. updateNoDataView replaces the loading view once the request
    // has ended.
    if (offset == 0) {
        auto *loading = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
        if (loading)
            earningTable->setBackgroundView(loading);
    }
    askFor(startDate);
}

void EarningController::askFor(const QString &startDate)
{
    // The page and the span are read from the fields here, so callers set offset and numberOfDays
    // beforehand; the date alone does not tell a day's request from a week's.
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("start_date"), startDate},
                                 {QStringLiteral("offset"), offset},
                                 {QStringLiteral("num_of_days"), numberOfDays}};
    // Only the week or day last asked for is drawn.
    NetworkingHelper::shared().sendRequest(
        api::fetchFleetWeeklyJobReport, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { handleWeeklyJobReportReply(success, reply); },
        Ask(this).forList(m_report.askAnew()));
}

// Takes in the report for a week, a day or a further page. A failure or an expired session leaves
// the totals and bars as they were, and each outcome ends in replyEnded.
void EarningController::handleWeeklyJobReportReply(bool success, const QJsonObject &reply)
{
    if (activityIndicator)
        activityIndicator->stopAnimating();
    const QString message = json::stringFromAny(reply.value(replyKey::message));
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        // A failed day request gives up the selection and restores the week's settings, so that
        // the next request covers the whole week. Nothing is asked for here; the table is only
        // redrawn. A failed week request keeps its offset, so scrolling can ask for the same page
        // again.
        if (numberOfDays == 1) {
            if (headerView)
                headerView->selectedGraphIndex = -1;
            numberOfDays = 7;
            offset = 0;
            m_dayDate.reset();
            earningTable->reloadData();
            setUpHeaderView();
        }
    } else if (answer.sessionExpired()) {
        showSessionExpiredAlert(message);
    } else if (answer.accepted()) {
        if (const std::optional<WeeklyReportReply> read = WeeklyReportReply::read(reply)) {
            // Until the reply's own value replaces it further down, offset still holds what was
            // sent. At 0 this is a first page and its tasks replace the old ones; otherwise they
            // are appended. Storing the new offset earlier would make a first page look like a
            // later one.
            if (offset == 0)
                weekTasks.clear();
            earningsTotal = read->earningsTotal;
            if (offset == 0) {
                // A total absent from the reply keeps its present value, which reloadWeek has
                // emptied if the week has changed.
                weekTotal = read->weekTotal.value_or(weekTotal);
                weekDistance = read->weekDistance.value_or(weekDistance);
                weekDuration = read->weekDuration.value_or(weekDuration);
                // A single day's reply leaves weekReport and the maxima alone, so the week's bars
                // and scale stay in place while the table lists just that day's tasks.
                if (numberOfDays == 7 && read->weekReport) {
                    const auto agent = Singleton::shared().fleetDetails.load();
                    // Only the value 1 counts here, while hourlyEarningsOff looks for 0; with no
                    // agent loaded the hourly maximum is not raised.
                    const bool hourlyOn = agent && agent->agent_hourly_earnings == 1;
                    for (const WEEK_REPORT &day : *read->weekReport) {
                        weekReport << day;
                        maxPriceValue = raisedMaximum(maxPriceValue, day.total);
                        if (hourlyOn && day.hourlyEarningData)
                            maxPriceValueHourly = raisedMaximum(maxPriceValueHourly, day.hourlyEarningData->earning);
                    }
                    // A week without task earnings still gets a scale, marked 200, 150, 100, 50
                    // and 0. The hourly maximum has no such stand-by and may stay 0, which barCell
                    // allows for.
                    if (maxPriceValue <= 0)
                        maxPriceValue = 200;
                }
            }
            // This is the position for the next page; when it is -1, loadNextPageIfNeeded asks for
            // no more.
            if (read->offset)
                offset = *read->offset;
            if (read->weekTasks)
                weekTasks << *read->weekTasks;
            // A report that was read puts the table on the task earnings, also after the hourly
            // tab was chosen, unless the agent's task earnings are off.
            isTaskEarning = !taskEarningsOff();
            earningTable->reloadData();
            setUpHeaderView();
            // selectGraphDay counts a tapped bar's date from the header's copy, so a newly built
            // header needs it before it can be tapped.
            if (headerView)
                headerView->currentWeekDate = currentWeekDate;
            // An empty report has no first or last day to read, so the title is then left as it
            // is.
            if (!weekReport.isEmpty())
                setWeekTitle(weekReport.first().date, weekReport.last().date);
        }
    }
    replyEnded();
}

void EarningController::replyEnded()
{
    if (activityIndicator)
        activityIndicator->stopAnimating();
    updateNoDataView();
    if (headerView)
        headerView->barGraphCollectionView->setEnabled(true);
}

void EarningController::showSessionExpiredAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

void EarningController::updateNoDataView()
{
    // The hourly rows do not depend on tasks, so an empty task list matters only on the task tab;
    // on both tabs the total must be present and other than 0. A null background also takes away
    // the loading view or an earlier notice.
    if ((!weekTasks.isEmpty() || !isTaskEarning) && !earningsTotal.isEmpty() && earningsTotal != QStringLiteral("0"))
        earningTable->setBackgroundView(nullptr);
    else
        showNoDataView();
}

void EarningController::showNoDataView()
{
    earningTable->reloadData();
    const int top = headerView ? int(headerHeight) : 0;
    earningTable->setBackgroundView(makeNoDataView(QRect(0, top, earningTable->width(), earningTable->height())));
}

QWidget *EarningController::makeNoDataView(const QRect &frame)
{
    auto *holder = new QWidget;
    holder->resize(frame.size());
    QLabel *label = makeNoDataLabel(holder);
    // Below the header when there is one: the background does not scroll, the label sits under it.
    auto *layout = new QVBoxLayout(holder);
    // Only the frame's top is used as a position, and it becomes the margin above the label: a
    // header 353 high puts the label's area below 353.
    layout->setContentsMargins(0, frame.top(), 0, 0);
    layout->addWidget(label);
    return holder;
}

// ---- Weeks, days, tabs, pages ----

void EarningController::showPreviousWeek()
{
    // Each week is worked out from the edge of the one shown: if that starts on Monday the 13th,
    // the new one ends on Sunday the 12th and starts on Monday the 6th. currentDateIndex moves by
    // the same 7 days, so that a tapped bar leads to a date in the week on show.
    currentDateIndex -= 7;
    const QDate end = readDay(weekStartDateStr).addDays(-1);
    weekEndDateStr = dateText(end);
    weekStartDateStr = dateText(end.addDays(-6));
    if (headerView)
        headerView->selectedGraphIndex = -1;
    numberOfDays = 7;
    m_dayDate.reset();
    reloadWeek();
}

void EarningController::showNextWeek()
{
    currentDateIndex += 7;
    // Here the week's end is the starting point, so both date texts must be kept together: an end
    // on Sunday the 12th gives the 13th to the 19th.
    const QDate start = readDay(weekEndDateStr).addDays(1);
    weekStartDateStr = dateText(start);
    weekEndDateStr = dateText(start.addDays(6));
    if (headerView)
        headerView->selectedGraphIndex = -1;
    numberOfDays = 7;
    m_dayDate.reset();
    reloadWeek();
}

// Clears what belongs to the old week and asks for weekStartDateStr, which the caller has already
// moved. The maxima go back to 0 because the reply handler starts from the stored ones, and a
// richer week would otherwise set the scale for a poorer one.
void EarningController::reloadWeek()
{
    offset = 0;
    maxPriceValue = maxPriceValueHourly = 0;
    weekTotal.clear();
    weekDistance.clear();
    weekDuration.clear();
    weekTasks.clear();
    weekReport.clear();
    // The table lets go of the header before the pointer is cleared, and the cleared pointer is
    // what makes setUpHeaderView build a new one. Until a report is read the methods that need a
    // header return early or skip it.
    earningTable->setTableHeaderView(nullptr);
    headerView = nullptr;
    earningTable->reloadData();
    selectedIndex = -1;
    getWeeklyJobReport(weekStartDateStr);
}

void EarningController::selectGraphDay(int item)
{
    if (!headerView)
        return;
    // Picking a day narrows the task list, which the hourly rows do not use, so on that tab a tap
    // just clears the highlight.
    if (!isTaskEarning) {
        headerView->selectedGraphIndex = -1;
        headerView->barGraphCollectionView->reloadData();
        return;
    }
    // The bars take no touches until the request ends; replyEnded turns them on again, as does
    // getWeeklyJobReport when there is no network.
    headerView->barGraphCollectionView->setEnabled(false);
    offset = 0;
    weekTasks.clear();
    // A second tap on the selected bar returns to the whole week.
    if (item == headerView->selectedGraphIndex) {
        headerView->selectedGraphIndex = -1;
        numberOfDays = 7;
        m_dayDate.reset();
        getWeeklyJobReport(weekStartDateStr);
    } else {
        // The day is kept twice: the hourly tab clears the header's index, and selectedIndex lets
        // selectTaskEarnings bring it back.
        headerView->selectedGraphIndex = selectedIndex = item;
        numberOfDays = 1;
        const QDateTime week = headerView->currentWeekDate.value_or(currentWeekDate.value_or(QDateTime()));
        // The date is counted from the current week's Monday. One week back, the third bar gives
        // -7 + 2 = -5 days, the Wednesday of that week. It is stored because further pages of the
        // same day ask with it again.
        m_dayDate = toUTCString(week.addDays(currentDateIndex + item), dayPattern);
        getWeeklyJobReport(*m_dayDate);
        headerView->barGraphCollectionView->reloadData();
    }
    earningTable->reloadData();
}

void EarningController::selectTaskEarnings()
{
    isTaskEarning = true;
    if (!headerView)
        return;
    if (selectedIndex != -1)
        headerView->selectedGraphIndex = selectedIndex;
    headerView->barGraphCollectionView->reloadData();
    headerView->rupeesScaleCollectionView->reloadData();
    kit::View::setTextColor(headerView->btnTaskEarning, Qt::black);
    kit::View::setTextColor(headerView->btnHourlyEarning, QColor(0, 0, 0, 77));
    model.totalPayoutTitle(weekTotal).showOn(headerView->totalPayoutButton);
    // The header may be dropped while the animation runs, so the animation holds a guarded pointer
    // to the line and not the header.
    QPointer<QLabel> underline = headerView->lblUnderLine;
    kit::animate(0.2, [underline] {
        if (underline)
            underline->move(0, underline->y());
    });
    earningTable->reloadData();
}

void EarningController::selectHourlyEarnings()
{
    isTaskEarning = false;
    if (!headerView)
        return;
    headerView->selectedGraphIndex = -1;
    headerView->barGraphCollectionView->reloadData();
    headerView->rupeesScaleCollectionView->reloadData();
    kit::View::setTextColor(headerView->btnTaskEarning, QColor(0, 0, 0, 77));
    kit::View::setTextColor(headerView->btnHourlyEarning, Qt::black);
    // This tab shows earningsTotal, which each report read replaces, a single day's too; the task
    // tab shows weekTotal, which only first pages change.
    model.totalPayoutTitle(earningsTotal).showOn(headerView->totalPayoutButton);
    QPointer<QLabel> underline = headerView->lblUnderLine;
    const int half = view()->width() / 2;
    kit::animate(0.2, [underline, half] {
        if (underline)
            underline->move(half, underline->y());
    });
    earningTable->reloadData();
}

void EarningController::loadNextPageIfNeeded(const kit::IndexPath &path)
{
    // Only rows of the last loaded day ask for more, and only while no page is on its way and the
    // last reply left a position to continue from.
    if (path.section + 1 != weekTasks.size() || !activityIndicator || activityIndicator->isAnimating() || offset == -1)
        return;
    // Started before the delay, the spinner doubles as the lock: other rows of that last day
    // displayed within the second find it turning and do not ask again. The end of the request
    // stops it and so allows the next page.
    activityIndicator->startAnimating();
    QPointer<EarningController> self(this);
    kit::Dispatch::mainAfter(1, [self] {
        if (!self)
            return;
        // A selected day pages through that day's tasks.
        if (self->numberOfDays == 1 && self->m_dayDate) {
            self->getWeeklyJobReport(*self->m_dayDate);
            return;
        }
        self->selectedIndex = -1;
        self->getWeeklyJobReport(self->weekStartDateStr);
    });
}

void EarningController::openEarningDetail(const kit::IndexPath &path)
{
    // The lists can be emptied for a new request, so the path is checked against what is loaded
    // now before it is used as an index.
    if (!isTaskEarning || path.section < 0 || path.section >= weekTasks.size() || path.row < 0 ||
        path.row >= weekTasks[path.section].size())
        return;
    auto *detail = qobject_cast<EarningDetailController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(EarningDetailController::identifier));
    if (!detail)
        return;
    // The task is handed over before the push, so the detail has it by the time it is shown.
    detail->taskJob = weekTasks[path.section][path.row];
    pushOnStack(detail, true);
}

// ---- Table ----

int EarningController::numberOfSections(kit::TableView &) { return isTaskEarning ? int(weekTasks.size()) : 1; }

int EarningController::numberOfRows(kit::TableView &, int section)
{
    // The hourly tab is one section with a row for each entry of weekReport; on the task tab each
    // section is a day and each row one of its tasks.
    if (!isTaskEarning)
        return int(weekReport.size());
    return section >= 0 && section < weekTasks.size() ? int(weekTasks[section].size()) : 0;
}

QWidget *EarningController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    if (isTaskEarning) {
        auto *cell = qobject_cast<EarningCell *>(table.dequeueReusableCell(QStringLiteral("EarningCell"), path));
        // A path beyond the loaded lists gets the cell unfilled, or an empty widget if there is no
        // cell, so the table never receives null.
        if (!cell || path.section >= weekTasks.size() || path.row >= weekTasks[path.section].size())
            return cell ? static_cast<QWidget *>(cell) : new QWidget;
        const QList<WEEK_JOBS> &day = weekTasks[path.section];
        const WEEK_JOBS &job = day[path.row];
        cell->configureTimeline(path, int(day.size()));
        cell->firstLine->setText(job.date);
        cell->amountLabel->setText(job.total);
        model.taskEarningText(job).showIn(cell->secondLine);
        // Only a day's last row draws a separator, starting where the texts do by default; the
        // screen's width as inset means none for the others.
        cell->setSeparatorInset(path.row == day.size() - 1 ? 40 : constants::screenWidth());
        return cell;
    }
    auto *cell = qobject_cast<HourlyEarningCell *>(table.dequeueReusableCell(QStringLiteral("HourlyEarningCell"), path));
    if (!cell || path.row >= weekReport.size())
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    const WEEK_REPORT &day = weekReport[path.row];
    // The day's text is completed with the last word of the first task's date: a day of 13 and a
    // task dated 12 May give 13 May. Without a task there is no such word, and a reused cell must
    // be cleared of its old date.
    if (!weekTasks.isEmpty() && !weekTasks.first().isEmpty())
        cell->lblDate->setText(day.date + QStringLiteral(" ") +
                               weekTasks.first().first().date.split(QLatin1Char(' ')).last());
    else
        cell->lblDate->clear();
    cell->lblTime->setText(day.hourlyEarningData ? day.hourlyEarningData->onDutyTime : QString());
    cell->lblAmount->setText(day.hourlyEarningData ? day.hourlyEarningData->earning : QString());
    return cell;
}

void EarningController::willDisplayCell(kit::TableView &, QWidget *, const kit::IndexPath &path)
{
    loadNextPageIfNeeded(path);
}

void EarningController::didSelectRow(kit::TableView &, const kit::IndexPath &path) { openEarningDetail(path); }

// ---- Graph and scale ----

int EarningController::numberOfItems(kit::CollectionView &collection, int)
{
    if (headerView && &collection == headerView->barGraphCollectionView)
        return int(weekReport.size());
    // The scale has five marks and, under them, the week's month.
    return 6;
}

QSize EarningController::graphItemSize(kit::CollectionView &collection, const kit::IndexPath &path)
{
    if (!headerView)
        return {};
    // The width is rounded up and stored in the header, where barCell picks it up, so both use the
    // same number: 320 points for seven days give 46 each, not 45.7.
    headerView->ceilValueForGraphWidth = std::ceil(
        (constants::screenWidth() - headerView->leadingForCollectionView - headerView->trailingForCollectionView) / 7);
    if (&collection == headerView->barGraphCollectionView)
        return QSize(int(*headerView->ceilValueForGraphWidth), int(barCellHeight));
    // Marks lie a sixth of the view's height apart, so from the first to the fifth is four sixths,
    // the same share that fullBarHeight takes of a bar's cell.
    if (path.row < 5)
        return QSize(40, int(collection.height() / 6.0));
    const bool oneMonth = Auxillary::dateStringAddingDays(currentDateIndex, QStringLiteral("MMM")) ==
                          Auxillary::dateStringAddingDays(currentDateIndex + 6, QStringLiteral("MMM"));
    return QSize(40, oneMonth ? 30 : 35);
}

// The bars and the scale both take their maximum from here, which keeps a bar's height in line
// with the marks of the chosen tab.
float EarningController::tabMaximum() const
{
    const float maximum = isTaskEarning ? maxPriceValue : maxPriceValueHourly;
    return std::min(maximum, float(std::numeric_limits<qint64>::max()));
}

float EarningController::dayValue(const WEEK_REPORT &day) const
{
    if (isTaskEarning)
        return graphValue(day.total);
    // A day without hourly data counts as 0 and so gets no bar.
    return day.hourlyEarningData ? graphValue(day.hourlyEarningData->earning) : 0.0f;
}

QWidget *EarningController::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    if (headerView && &collection == headerView->barGraphCollectionView)
        return barCell(collection, path);
    return scaleCell(collection, path);
}

QWidget *EarningController::barCell(kit::CollectionView &collection, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<BarGraphCell *>(collection.dequeueReusableCell(QStringLiteral("BarGraphCell"), path));
    if (!cell || path.row >= weekReport.size())
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    cell->resize(int(headerView->ceilValueForGraphWidth.value_or(collection.width() / 7.0)), int(barCellHeight));
    cell->widthOfCell = headerView->ceilValueForGraphWidth;
    // A reused cell still has the bar of another day, and a day worth 0 draws none over it, so the
    // old one is removed first.
    cell->resetBar();
    const int selected = headerView->selectedGraphIndex;
    const QColor accent = isTaskEarning ? blue : orange;
    QColor fill = accent, shadow = accent, title = Qt::black;
    // With no day selected the bars share the accent colour and the values are hidden. Once one is
    // selected the values appear, its title takes the accent, and on the task tab the other bars
    // turn grey.
    if (selected == -1) {
        cell->valueLabel->hide();
    } else if (selected == path.row) {
        title = accent;
        cell->valueLabel->show();
    } else {
        if (isTaskEarning) {
            fill = greyFill;
            shadow = greyShadow;
        }
        cell->valueLabel->show();
    }
    const WEEK_REPORT &day = weekReport[path.row];
    const float value = dayValue(day);
    cell->setDayTitle(day.day, day.date, title);
    // A maximum of nothing draws no bar, rather than dividing by it; a day past the top mark fills
    // the graph and goes no further.
    const float maximum = tabMaximum();
    // A day of 150 against a maximum of 200 is drawn at 0.75 of the full height; 250 against 200
    // would be held at 1.0.
    if (value > 0 && maximum > 0)
        cell->drawBar(fill, shadow, selected, std::min(double(value) / double(maximum), 1.0), fullBarHeight,
                      barBottomOffset);
    cell->showValue(value, barBottomOffset);
    cell->drawGridLines(path.row, fullBarHeight);
    return cell;
}

// Item 0 is the top mark and item 4 the foot. Fractions are cut off, not rounded: a maximum of 250
// gives 250, 187, 125, 62 and 0.
QString EarningController::scaleMark(float maximum, int item)
{
    // A float times three fits a double's mantissa and a quarter only moves its exponent, so each
    // mark is the maximum's exact share, down to 0 at the foot, however large the maximum.
    const double whole = std::trunc(double(maximum));
    return QString::number(std::trunc(whole * (4 - item) / 4), 'f', 0);
}

QString EarningController::weekMonthsText() const
{
    const QDate start = readDay(weekStartDateStr);
    const QString first = deviceDateText(start, QStringLiteral("MMM"));
    const QString second = deviceDateText(start.addDays(6), QStringLiteral("MMM"));
    // A week within one month shows it once; one that crosses into the next shows both, the second
    // on its own line to fit the narrow column.
    return first == second ? first : first + QStringLiteral("/\n") + second;
}

QWidget *EarningController::scaleCell(kit::CollectionView &collection, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<rupeesScaleCollectionCell *>(
        collection.dequeueReusableCell(QStringLiteral("rupeesScaleCollectionCell"), path));
    if (!cell)
        return new QWidget;
    // Marks and month share one kind of cell, so both branches set font, colour and text; a reused
    // cell would otherwise keep the look of the other.
    if (path.row < 5) {
        // The marks are scaled twice over, as the graph was designed.
        cell->rupeeLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"),
                                                   constants::scaledToScreenWidth(constants::scaledToScreenWidth(10))));
        kit::View::setTextColor(cell->rupeeLabel, scaleBlack);
        cell->rupeeLabel->setText(scaleMark(tabMaximum(), path.row));
    } else {
        cell->rupeeLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), constants::scaledToScreenWidth(12)));
        kit::View::setTextColor(cell->rupeeLabel, labelBlack);
        cell->rupeeLabel->setText(weekMonthsText());
    }
    return cell;
}

void EarningController::didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    // Taps on the scale are ignored; a bar's row is its day's place in the week, with 0 for
    // Monday.
    if (headerView && &collection == headerView->barGraphCollectionView)
        selectGraphDay(path.row);
}

} // namespace drovel
