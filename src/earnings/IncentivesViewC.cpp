/*
 * Shows incentives for a seven-day period on two tabs, a plan and a history list. viewDidLoad
 * builds the parts and setUpDateRange sends the first request; the arrow buttons shift the period
 * and ask again. handleIncentiveReport fills arrWeeklyReport, arrBulkTaskTarget and currency from
 * the reply, and the table and the step bar read them back through configureHistoryCell and
 * textAtIndex, so they must be set before either is drawn. m_report marks the newest request, and
 * a reply to an older one is not drawn.
 */
#include "earnings/IncentivesViewC.h"
#include "earnings/EarningsAlerts.h"

#include "earnings/IncentiveHistoryCell.h"
#include "earnings/IncentiveReport.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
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
#include "widgets/ActivityIndicator.h"
#include "widgets/AttributedText.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QTimeZone>
#include <QVBoxLayout>

namespace drovel {
namespace {

// The first request carries times in periodPattern, and those sent after an arrow tap carry days
// in dayPattern.
const QString periodPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString dayPattern = QStringLiteral("yyyy-MM-dd");
// The quoted Z is matched as a plain letter and carries no zone, so the text has to be read by a
// function that takes it as UTC.
const QString historyPattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
constexpr int tabStripHeight = 44;

QFont scaled(const QString &face, double size) { return kit::Fonts::font(face, constants::scaledToScreenWidth(size)); }

// Plain format keeps texts from the reply from being read as markup.
QLabel *plainLabel(QWidget *parent, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A period text for the header, in the device's language and zone.
QString deviceText(const QDateTime &date, const QString &pattern)
{
    return kit::DateFormatter(pattern, deviceLocaleId()).string(date);
}

} // namespace

IncentivesViewC::IncentivesViewC(QObject *parent) : kit::ViewController(parent) {}

// Creates the whole tree of widgets with little styling and no positions; styleViews and
// layoutContent rely on all of it being there.
QWidget *IncentivesViewC::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    lblThisWeekIncentive = new QLabel(root);
    lblThisWeekIncentive->setAlignment(Qt::AlignCenter);
    kit::View::setBackgroundColor(lblThisWeekIncentive, Qt::white);
    kit::View::setCornerRadius(lblThisWeekIncentive, 15);
    viewBtn = new QWidget(root);
    kit::View::setBackgroundColor(viewBtn, Qt::white);
    btnPlanToday = new QPushButton(viewBtn);
    btnHistory = new QPushButton(viewBtn);
    // The checked state doubles as the record of the current tab: the reply handlers read
    // btnHistory to decide what to show. Flat checkable buttons do not exclude each other, so the
    // tap methods set both.
    for (QPushButton *tab : {btnPlanToday.data(), btnHistory.data()}) {
        tab->setFlat(true);
        tab->setCheckable(true);
    }
    lblUnderLine = new QLabel(viewBtn);
    connect(btnPlanToday, &QPushButton::clicked, this, [this] { tapPlanToday(btnPlanToday); });
    connect(btnHistory, &QPushButton::clicked, this, [this] { tapHistory(btnHistory); });
    viewPlanToday = makePlanView();
    viewPlanToday->setParent(root);
    // Shares its area with viewPlanToday and the table, so which of them is seen depends on
    // visibility and stacking order.
    viewNoPlan = new QWidget(root);
    kit::View::setBackgroundColor(viewNoPlan, Qt::white);
    lblNoPlan = plainLabel(viewNoPlan, QStringLiteral("No Plan"));
    lblSorryNoPlan = plainLabel(viewNoPlan, QStringLiteral("Sorry, there is no incentive plan for you."));
    lblNothing = plainLabel(viewNoPlan, QStringLiteral("Nothing to show in this period."));
    auto *noPlan = new QVBoxLayout(viewNoPlan);
    for (QLabel *label : {lblNoPlan.data(), lblSorryNoPlan.data(), lblNothing.data()}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        noPlan->addWidget(label);
    }
    noPlan->addStretch(1);
    viewNoPlan->hide();
    tblIncentives = new kit::TableView(root);
    // The header and the footer have no parent yet; setUpTable hands them to the table.
    viewHeader = makeHeaderView();
    viewFooter = new QWidget;
    viewFooter->resize(100, 60);
    lblNoHistory = plainLabel(viewFooter);
    lblNoHistory->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(viewFooter))->addWidget(lblNoHistory);
    return root;
}

// Builds the row with the period between its two arrows. The arrows get their icons and actions
// later, in setUpDateHeader.
QWidget *IncentivesViewC::makeHeaderView()
{
    auto *header = new QWidget;
    header->resize(100, 50);
    kit::View::setBackgroundColor(header, Qt::white);
    btnDateBack = new QPushButton(header);
    btnDateForward = new QPushButton(header);
    btnDateBack->setFlat(true);
    btnDateForward->setFlat(true);
    lblHeaderDate = plainLabel(header);
    lblHeaderDate->setAlignment(Qt::AlignCenter);
    auto *row = new QHBoxLayout(header);
    row->addWidget(btnDateBack);
    row->addWidget(lblHeaderDate, 1);
    row->addWidget(btnDateForward);
    return header;
}

// Builds the plan tab from top to bottom: completed count, targets, per-task offer and next goal.
// Parts that overlap others stay outside the layouts and are placed by layoutContent.
QWidget *IncentivesViewC::makePlanView()
{
    auto *plan = new QWidget;
    kit::View::setBackgroundColor(plan, Qt::white);
    lblCompletedTasks = plainLabel(plan);
    lblTodayTask = plainLabel(plan, QStringLiteral("Today's Targets"));
    // The two captions join no layout, because they lie over the left edge of the targets area.
    lblTaskT = plainLabel(plan, QStringLiteral(" TASK "));
    lblIncentiveT = plainLabel(plan, QStringLiteral(" INCENTIVE "));
    for (QLabel *caption : {lblTaskT.data(), lblIncentiveT.data()})
        kit::View::setBackgroundColor(caption, QColor(0, 0, 0, 13));
    viewTodayTaskIncen = new QWidget(plan);
    viewOneTask = new QWidget(viewTodayTaskIncen);
    // Kept out of the column below: the line runs behind the circle, at a height known only once
    // the circle has its place.
    veiwOneTaskStraightLine = new QWidget(viewOneTask);
    lblOneTaskLine = plainLabel(viewOneTask);
    lblOneTaskImg = plainLabel(viewOneTask);
    lblOneTaskImg->setAlignment(Qt::AlignCenter);
    // This view stays hidden on this screen, but its fixed height of 30 is what the circle's
    // corner radius is taken from.
    imgViewOneTask = new kit::ImageView(viewOneTask);
    imgViewOneTask->setFixedSize(30, 30);
    lblOneTaskImg->setFixedSize(30, 30);
    lblOneTaskIncentive = plainLabel(viewOneTask);
    auto *one = new QVBoxLayout(viewOneTask);
    one->setContentsMargins(0, 0, 0, 0);
    one->addWidget(lblOneTaskLine, 0, Qt::AlignHCenter);
    one->addWidget(lblOneTaskImg, 0, Qt::AlignHCenter);
    one->addWidget(lblOneTaskIncentive, 0, Qt::AlignHCenter);
    lblAfter = plainLabel(plan);
    lblTaskIncentiveBottom = plainLabel(plan);
    lblTaskIncentiveBottom->setAlignment(Qt::AlignCenter);
    kit::View::setTextColor(lblTaskIncentiveBottom, Qt::white);
    viewNextGoal = new QWidget(plan);
    kit::View::setBackgroundColor(viewNextGoal, QColor(0, 0, 0, 8));
    lblNextGoal = plainLabel(viewNextGoal, QStringLiteral("Next Goal"));
    lblNextGoalTasks = plainLabel(viewNextGoal);
    lblNextGoalIncentives = plainLabel(viewNextGoal);
    auto *goal = new QVBoxLayout(viewNextGoal);
    goal->addWidget(lblNextGoal);
    auto *goalRow = new QHBoxLayout;
    goalRow->addWidget(lblNextGoalTasks);
    goalRow->addWidget(lblNextGoalIncentives);
    goal->addLayout(goalRow);

    auto *targets = new QHBoxLayout;
    targets->addWidget(viewTodayTaskIncen, 1);
    auto *offer = new QHBoxLayout;
    offer->addWidget(lblAfter);
    offer->addWidget(lblTaskIncentiveBottom);
    offer->addStretch(1);
    auto *column = new QVBoxLayout(plan);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(12);
    column->addWidget(lblCompletedTasks);
    column->addWidget(lblTodayTask);
    column->addLayout(targets);
    column->addLayout(offer);
    column->addWidget(viewNextGoal);
    column->addStretch(1);
    return plan;
}

// The order counts. Margins are chosen before layoutContent uses them, the navigation bar exists
// before styleViews writes today's total on its button, and the request goes out last, when each
// part a reply fills is there.
void IncentivesViewC::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    adjustLayoutForDevice();
    setUpTable();
    setUpNavigationBar();
    styleViews();
    layoutContent();
    setUpDateRange();
}

// Sets the measures that layoutContent reads, so it has to run first. A tablet gets wide margins
// and a taller targets area; a phone keeps the default height until a step bar is made.
void IncentivesViewC::adjustLayoutForDevice()
{
    if (kit::Device::isPad()) {
        earningTableLeading = earningTableTrailing = viewLeading = viewTrailing = 70;
        viewTopConstraint = 90;
        constraintHeightTodayTaskProgress = 120;
    } else {
        earningTableLeading = earningTableTrailing = viewLeading = viewTrailing = defaultLeadingAndTrailingForEarningTable;
        viewTopConstraint = defaultTopForEarningTable;
    }
}

// Places by hand what the layouts do not cover, working down from the safe area. It is safe to
// repeat, and is called again when a height constraint changes or the step bar is made.
void IncentivesViewC::layoutContent()
{
    kit::ViewController::layoutContent();
    // Until loadView has made the tab strip there is nothing to place.
    if (!viewBtn)
        return;
    const QRect bounds = view()->rect();
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
    const int x = int(viewLeading);
    const int width = std::max(0, bounds.width() - int(viewLeading + viewTrailing));
    int y = int(constants::safeAreaTopInset() + viewTopConstraint);
    lblThisWeekIncentive->setGeometry(x, y, width, 56);
    // The total is 56 high, and 8 more separate it from the tabs.
    y += 64;
    viewBtn->setGeometry(x, y, width, tabStripHeight);
    btnPlanToday->setGeometry(0, 0, width / 2, tabStripHeight - 2);
    btnHistory->setGeometry(width / 2, 0, width - width / 2, tabStripHeight - 2);
    // Placed only while it is not yet at the foot of the strip, at 42. Later layouts leave it
    // alone, or they would pull it back under the plan tab while History is open.
    if (lblUnderLine->width() == 0 || lblUnderLine->y() != tabStripHeight - 2)
        lblUnderLine->setGeometry(btnPlanToday->x() + 16, tabStripHeight - 2, width / 2 - 32, 2);
    roundCorners(viewBtn, topLeft | topRight, 15, width, tabStripHeight);
    y += tabStripHeight;
    // Three views share the space below the tabs, less a margin of 10, and a very short screen
    // gives 0.
    const int rest = std::max(0, bounds.height() - y - 10);
    viewPlanToday->setGeometry(x, y, width, rest);
    viewNoPlan->setGeometry(x, y, width, rest);
    tblIncentives->setGeometry(int(earningTableLeading), y,
                               std::max(0, bounds.width() - int(earningTableLeading + earningTableTrailing)), rest);
    viewTodayTaskIncen->setFixedHeight(int(constraintHeightTodayTaskProgress));
    viewNextGoal->setFixedHeight(int(constraintHViewNextGoal));
    viewOneTask->setGeometry(viewTodayTaskIncen->rect());
    // A circle 30 high at y 20 has its centre at 34, so the line covers 33 and 34. Lowering the
    // line lets the circle hide its middle part.
    const QRect circle = lblOneTaskImg->geometry();
    veiwOneTaskStraightLine->setGeometry(0, circle.center().y() - 1, viewOneTask->width(), 2);
    veiwOneTaskStraightLine->lower();
    // The bar has a fixed size, chosen when it is made, and is centred in the targets area.
    if (progressBar)
        progressBar->setGeometry((viewTodayTaskIncen->width() - m_progressSize.width()) / 2, 0, m_progressSize.width(),
                                 m_progressSize.height());
    // The captions stand at the left, level with the texts above and below the steps.
    const QPoint area = viewTodayTaskIncen->pos();
    // No layout sizes the captions, so they are fitted to their text first; the lower one's height
    // is needed to place it. Moving 15 to the left cancels the column's margin and puts them flush
    // with the panel's edge.
    lblTaskT->adjustSize();
    lblIncentiveT->adjustSize();
    lblTaskT->move(area.x() - 15, area.y() + 10);
    lblIncentiveT->move(area.x() - 15, area.y() + int(constraintHeightTodayTaskProgress) - lblIncentiveT->height() - 25);
    lblTaskT->raise();
    lblIncentiveT->raise();
}

// Prepares the history list before any reply comes. It starts hidden because the plan tab is the
// first one shown.
void IncentivesViewC::setUpTable()
{
    setUpDateHeader();
    kit::View::setCornerRadius(viewBtn, 15);
    for (QLabel *caption : {lblTaskT.data(), lblIncentiveT.data()}) {
        // Only the right corners are rounded, as the left sides touch the panel's edge.
        const QSize size = caption->sizeHint();
        roundCorners(caption, topRight | bottomRight, 12, size.width(), size.height());
    }
    tblIncentives->hide();
    tblIncentives->setDataSource(this);
    tblIncentives->setDelegate(this);
    // The name has to match the one configureHistoryCell asks for.
    tblIncentives->registerCell(QStringLiteral("IncentiveHistoryCell"), [] { return new IncentiveHistoryCell; });
    tblIncentives->automaticRowHeights = true;
    // The list keeps the footer for good; a period with rows folds it to nothing.
    tblIncentives->setTableFooterView(viewFooter);
    showNoHistoryFooter(false);
    kit::View::setBackgroundColor(tblIncentives, Qt::white);
}

// Meant to run once: connecting the arrows a second time would move two periods on one tap.
void IncentivesViewC::setUpDateHeader()
{
    tblIncentives->setTableHeaderView(viewHeader);
    connect(btnDateBack, &QPushButton::clicked, this, [this] { leftButtonAction(); });
    connect(btnDateForward, &QPushButton::clicked, this, [this] { rightButtonAction(); });
    const Singleton &session = Singleton::shared();
    btnDateBack->setIcon(QIcon(QPixmap::fromImage(session.imageFromBundle(QStringLiteral("left_arrow_dark")))));
    btnDateForward->setIcon(QIcon(QPixmap::fromImage(session.imageFromBundle(QStringLiteral("right_arrow_dark")))));
}

void IncentivesViewC::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, incentivesText().toUpper(),
                                        scaled(QStringLiteral("Montserrat-Regular"), 14), int(constants::navigationBarHeight()));
    if (!navigation)
        return;
    // The bar's edit button serves as the place for today's total, which showIncentiveTotal
    // writes.
    if (navigation->editButton)
        navigation->editButton->show();
    navigation->setEditButtonTrailingConstraint(10);
}

void IncentivesViewC::backAction()
{
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// Sets the starting look and texts before the first reply. It goes through showIncentiveTotal, so
// the navigation bar must have been made.
void IncentivesViewC::styleViews()
{
    lblThisWeekIncentive->setWordWrap(true);
    btnHistory->setText(historyText());
    btnPlanToday->setText(planTodayText());
    for (QPushButton *tab : {btnHistory.data(), btnPlanToday.data()}) {
        // The colour follows the checked state, so the tap methods need not restyle the tabs.
        tab->setStyleSheet(QStringLiteral("QPushButton { color: grey; border: none; } QPushButton:checked { color: black; }"));
    }
    btnHistory->setChecked(false);
    btnPlanToday->setChecked(true);
    kit::View::setBackgroundColor(lblUnderLine, colors::themeColor());
    lblTaskIncentiveBottom->setMinimumHeight(28);
    lblTaskIncentiveBottom->setContentsMargins(10, 0, 10, 0);
    kit::View::setCornerRadius(lblTaskIncentiveBottom, 14);
    kit::View::setBackgroundColor(lblTaskIncentiveBottom, colors::themeColor());
    lblNoHistory->setText(QStringLiteral("No Incentive targets in this period."));
    const std::pair<QList<QLabel *>, std::pair<const char *, double>> fonts[] = {
        {{lblNoHistory, lblNothing}, {"Montserrat-Medium", 16}},
        {{lblNextGoalIncentives, lblNextGoalTasks, lblCompletedTasks, lblNextGoal}, {"Montserrat-Medium", 14}},
        {{lblAfter, lblTodayTask}, {"Montserrat-Medium", 17}},
        {{lblTaskIncentiveBottom, lblOneTaskLine, lblOneTaskIncentive, lblSorryNoPlan}, {"Montserrat-Regular", 14}},
        {{lblTaskT, lblIncentiveT}, {"Montserrat-Regular", 10}},
        {{lblHeaderDate}, {"Montserrat-Regular", 16}},
    };
    for (const auto &[labels, face] : fonts)
        for (QLabel *label : labels)
            label->setFont(scaled(QString::fromLatin1(face.first), face.second));
    for (QPushButton *tab : {btnHistory.data(), btnPlanToday.data()})
        tab->setFont(scaled(QStringLiteral("Montserrat-Regular"), 16));
    // These depend on the reply and stay blank until one fills them.
    for (QLabel *label : {lblNextGoalIncentives.data(), lblNextGoalTasks.data(), lblTaskIncentiveBottom.data(),
                          lblAfter.data(), lblCompletedTasks.data()})
        label->clear();
    // Only today's total starts at 0; the week's label stays empty until a reply is handled.
    showIncentiveTotal(QStringLiteral("0"), true);
    viewOneTask->show();
    imgViewOneTask->hide();
    // Half of 30 gives a radius of 15, which makes the square label a circle.
    kit::View::setCornerRadius(lblOneTaskImg, imgViewOneTask->height() / 2.0);
    kit::View::setBackgroundColor(veiwOneTaskStraightLine, Qt::black);
    kit::View::setBackgroundColor(lblOneTaskImg, Qt::black);
}

// Writes one of two totals in the same two-line form: today's in white on the navigation bar, the
// week's in black on its white label. The currency goes in front, so it has to be set before the
// call.
void IncentivesViewC::showIncentiveTotal(const QString &amount, bool today)
{
    QTextCharFormat format;
    format.setFont(scaled(QStringLiteral("Montserrat-SemiBold"), 14));
    format.setForeground(today ? QColor(Qt::white) : QColor(Qt::black));
    const AttributedText text(currency + amount + QStringLiteral("\n") + (today ? QStringLiteral("Today") : QStringLiteral("This Week")),
                              format);
    if (!today) {
        text.showIn(lblThisWeekIncentive);
        lblThisWeekIncentive->setAlignment(Qt::AlignCenter);
    } else if (navigation && navigation->editButton) {
        text.showOn(navigation->editButton);
        // The bar places the button again, at the size of its new title.
        navigation->setEditButtonTrailingConstraint(navigation->editButtonTrailingConstraint());
    }
}

// ---- Targets ----

void IncentivesViewC::showBulkTaskTargets(int count, bool single, bool reached)
{
    // One target is drawn as a single circle on a line, since a step bar needs at least two
    // points. The colours are reset first, so a reached target of an earlier period leaves no tick
    // behind.
    if (single) {
        viewOneTask->show();
        imgViewOneTask->hide();
        kit::View::setCornerRadius(lblOneTaskImg, imgViewOneTask->height() / 2.0);
        kit::View::setBackgroundColor(veiwOneTaskStraightLine, Qt::black);
        kit::View::setBackgroundColor(lblOneTaskImg, Qt::black);
        lblOneTaskImg->clear();
        if (reached) {
            lblOneTaskImg->setText(QStringLiteral("\u2713"));
            kit::View::setTextColor(lblOneTaskImg, Qt::white);
            kit::View::setBackgroundColor(lblOneTaskImg, colors::themeColor());
            kit::View::setBackgroundColor(veiwOneTaskStraightLine, colors::themeColor());
        }
        // value(0) gives an empty object if the list has no rows, where indexing would not be
        // allowed.
        const QJsonObject row = arrBulkTaskTarget.value(0);
        lblOneTaskIncentive->setText(currency + json::stringFromAny(row.value(QStringLiteral("incentive"))));
        lblOneTaskLine->setText(json::stringFromAny(row.value(QStringLiteral("target_task"))));
        return;
    }
    viewOneTask->hide();
    // The bar is made once and reused for later periods; handleIncentiveReport sets its points
    // anew each time.
    if (progressBar)
        return;
    progressBar = new FlexibleSteppedProgressBar(viewTodayTaskIncen);
    kit::View::setBackgroundColor(viewTodayTaskIncen, Qt::transparent);
    if (kit::Device::isPad()) {
        m_progressSize = QSize(500, 120);
    } else {
        m_progressSize = QSize(300, 100);
        constraintHeightTodayTaskProgress = 100;
    }
    // Two points would stand far apart on the full width, so the bar shrinks to 100.
    if (count <= 2)
        m_progressSize.setWidth(100);
    // Hidden until handleIncentiveReport has given it its points, while the layout already takes
    // account of its size.
    progressBar->hide();
    layoutContent();
}

// The step bar's delegate call: the target count goes above a step and the incentive with its
// currency below. Other positions, and an index outside the list, get an empty text.
std::optional<QString> IncentivesViewC::textAtIndex(FlexibleSteppedProgressBar &, int index,
                                                     FlexibleSteppedProgressBarTextLocation position)
{
    if (index < 0 || index >= arrBulkTaskTarget.size())
        return QString();
    const QJsonObject &row = arrBulkTaskTarget[index];
    if (position == FlexibleSteppedProgressBarTextLocation::top)
        return json::stringFromAny(row.value(QStringLiteral("target_task")));
    if (position == FlexibleSteppedProgressBarTextLocation::bottom)
        return currency + json::stringFromAny(row.value(QStringLiteral("incentive")));
    return QString();
}

// ---- Tabs ----

void IncentivesViewC::moveUnderline(QPushButton *button)
{
    // The animation may still be running when the screen goes, so it holds a guarded pointer and
    // not this.
    QPointer<QLabel> underline = lblUnderLine;
    // The same inset of 16 that layoutContent uses, so the line sits alike under both tabs.
    const int x = button->x() + 16;
    kit::animate(0.2, [underline, x] {
        if (underline)
            underline->move(x, underline->y());
    });
}

// Hiding the table uncovers whatever lies in the same area, which is viewNoPlan if the last reply
// had no data and the plan otherwise.
void IncentivesViewC::tapPlanToday(QPushButton *sender)
{
    moveUnderline(sender);
    viewPlanToday->show();
    tblIncentives->hide();
    btnHistory->setChecked(false);
    sender->setChecked(true);
}

void IncentivesViewC::tapHistory(QPushButton *sender)
{
    moveUnderline(sender);
    sender->setChecked(true);
    btnPlanToday->setChecked(false);
    viewPlanToday->hide();
    tblIncentives->show();
    // The no-plan view may still be visible in the same area, so the table has to come above it.
    tblIncentives->raise();
    // A reply that came while the plan tab was open did not reload the list, so its rows are
    // picked up here.
    tblIncentives->reloadData();
}

// ---- The period ----

void IncentivesViewC::setUpDateRange()
{
    // Cut to whole seconds and put in the current zone, so that adding days follows the local
    // calendar.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(kit::Clock::now().toSecsSinceEpoch(),
                                                        QTimeZone(kit::TimeZones::current().toUtf8()));
    forward_Date = now;
    // Texts the platform reads are written in the fixed locale, whatever the device's digits or calendar.
    ending_datetime = toLocalString(now, periodPattern);
    // Six days back, with both ends counted, makes seven: the 4th to the 10th.
    back_Date = now.addDays(-6);
    starting_datetime = toLocalString(*back_Date, periodPattern);
    lblHeaderDate->setText(toLocalString(*back_Date, QStringLiteral("dd MMM")) + QStringLiteral(" - ") +
                           toLocalString(now, QStringLiteral("dd MMM")));
    // Comes last because the request reads the two texts set above.
    fetchIncentiveReport();
}

// Writes the period twice: in the device's language for the header, and as plain days for the
// request. Both dates must be set, as they are read without a test; the arrow actions check them
// first.
void IncentivesViewC::writePeriod(const QString &separator)
{
    lblHeaderDate->setText(deviceText(*back_Date, QStringLiteral("dd")) + QStringLiteral(" ") +
                           deviceText(*back_Date, QStringLiteral("MMM")) + separator +
                           deviceText(*forward_Date, QStringLiteral("dd")) + QStringLiteral(" ") +
                           deviceText(*forward_Date, QStringLiteral("MMM")));
    starting_datetime = toLocalString(*back_Date, dayPattern);
    ending_datetime = toLocalString(*forward_Date, dayPattern);
}

void IncentivesViewC::leftButtonAction()
{
    if (!back_Date || !forward_Date)
        return;
    kit::View::setTextColor(btnDateForward, colors::themeColor());
    // The new end is taken from the old start before that changes: from the 11th to the 17th, the
    // end becomes the 10th and the start the 4th, so periods neither overlap nor leave a gap.
    forward_Date = back_Date->addDays(-1);
    back_Date = forward_Date->addDays(-6);
    writePeriod(QStringLiteral(" - "));
    fetchIncentiveReport();
}

void IncentivesViewC::rightButtonAction()
{
    if (!back_Date || !forward_Date)
        return;
    // The mirror of the step back, so here the start moves first: after the 4th to the 10th come
    // the 11th to the 17th.
    back_Date = forward_Date->addDays(1);
    forward_Date = back_Date->addDays(6);
    writePeriod(QStringLiteral("-"));
    fetchIncentiveReport();
}

// ---- Request and reply ----

void IncentivesViewC::fetchIncentiveReport()
{
    // Tested before the overlay is shown, since without a request no reply would come to hide it.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("start_date"), starting_datetime},
                           {QStringLiteral("end_date"), ending_datetime}};
    // The details are loaded once into agent, so the test and the read below see the same value.
    // The id is left out when it is not known.
    if (const auto agent = Singleton::shared().fleetDetails.load(); agent && agent->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    ActivityIndicator::show();
    // askAnew makes this the current request, which turns replies to earlier ones stale. If the
    // screen is gone by the time of the reply, the stale test is skipped and the reply still goes
    // to answer.
    NetworkingHelper::shared().sendRequest(
        api::getIncentiveFleetReport, parameters, QStringLiteral("POST"),
        [self = QPointer<IncentivesViewC>(this), asked = m_report.askAnew(),
         answer = settleThenDraw(
             this, [](bool, const QJsonObject &) { ActivityIndicator::hide(); },
             [](IncentivesViewC &screen, bool success, const QJsonObject &reply) {
                 screen.handleIncentiveReport(success, reply);
             })](bool success, const QJsonObject &reply) {
            // Asked for a period no longer shown: the overlay and the drawing are the newer
            // request's; only a lost session is heard.
            if (self && !self->m_report.isCurrent(asked))
                endSessionIfLost(success, reply);
            else
                answer(success, reply);
        });
}

// Puts the screen in its empty state for an accepted reply that holds no report: no rows, both
// totals at 0, and the view that fits the open tab.
void IncentivesViewC::replyWithoutData()
{
    // The history of an earlier period must not stand under this one.
    arrWeeklyReport.clear();
    tblIncentives->reloadData();
    showNoHistoryFooter(true);
    showIncentiveTotal(QStringLiteral("0"), false);
    showIncentiveTotal(QStringLiteral("0"), true);
    // On the history tab the empty list with its footer says enough; the no-plan view is raised
    // only over the plan tab.
    if (btnHistory->isChecked()) {
        tblIncentives->show();
    } else {
        tblIncentives->hide();
        viewPlanToday->show();
        viewNoPlan->show();
        viewNoPlan->raise();
    }
}

void IncentivesViewC::showNoHistoryFooter(bool shown)
{
    // A height of 0 folds the footer away while the table keeps it, so it can be unfolded for the
    // next empty period.
    viewFooter->setFixedHeight(shown ? 60 : 0);
    lblNoHistory->setVisible(shown);
    // The same footer again: the list lays its rows out for the new height.
    tblIncentives->setTableFooterView(viewFooter);
}

// Filters the reply first: a failed request, a lost session, a refusal and a reply without data
// each end here early. What remains is drawn in order, with the currency and the lists stored
// before the texts and views that read them.
void IncentivesViewC::handleIncentiveReport(bool success, const QJsonObject &reply)
{
    const std::optional<EarningsAnswer> read = answerElseShowError(success, reply);
    if (!read)
        return;
    const auto &[answer, message] = *read;
    // Tested before acceptance, so that an expired session brings up the logout alert and does not
    // end silently as a refusal.
    if (answer.sessionExpired()) {
        Singleton::shared().showLogoutAlert(message);
        return;
    }
    if (!answer.accepted())
        return;
    const std::optional<IncentiveReport> report = IncentiveReport::read(reply);
    if (!report) {
        replyWithoutData();
        return;
    }
    const qint64 completed = report->completed;
    // Set before any amount is written, because the totals, the steps and the cells all put it in
    // front.
    currency = report->currency;
    lblCompletedTasks->setText(QStringLiteral("Completed Tasks: ") + QString::number(completed));
    // Cleared whatever follows, so rows of the last period cannot remain when this one has none.
    arrWeeklyReport.clear();
    if (report->weeklyReport) {
        arrWeeklyReport = *report->weeklyReport;
        showIncentiveTotal(QString::number(report->periodTotal), false);
        showNoHistoryFooter(false);
    } else {
        showIncentiveTotal(QStringLiteral("0"), false);
        showNoHistoryFooter(true);
    }
    if (report->hasPlan) {
        // Emptied first, so a plan without a target list yields no next goal below and the goal
        // box closes.
        arrBulkTaskTarget.clear();
        std::optional<int> reached;
        if (report->targets) {
            arrBulkTaskTarget = *report->targets;
            const int n = int(arrBulkTaskTarget.size());
            // For several targets this makes the bar. For a single one it draws the circle as not
            // reached, and the call further down draws it again with the real result.
            showBulkTaskTargets(n, n == 1, false);
            reached = reachedIncentiveStep(arrBulkTaskTarget, completed);
            if (n >= 2 && progressBar) {
                // The number of points is set before the index, which has to lie within it.
                progressBar->setNumberOfPoints(n);
                const bool pad = kit::Device::isPad();
                progressBar->setLineHeight(pad ? 8 : 5);
                progressBar->setRadius(pad ? 18 : 15);
                progressBar->setProgressRadius(pad ? 18 : 15);
                progressBar->setProgressLineHeight(pad ? 8 : 5);
                // From here on the bar asks textAtIndex for its captions, which reads the list
                // stored above.
                progressBar->delegate = this;
                if (reached) {
                    progressBar->isTask = true;
                    progressBar->setCurrentIndex(*reached);
                } else {
                    // With no step reached, the first is still the current one, but the completed
                    // index goes below it to -1 and the colour to black, so it does not pass for
                    // done.
                    progressBar->setCurrentIndex(0);
                    progressBar->setSelectOuterColor(Qt::black);
                    progressBar->setCompletedTillIndex(-1);
                }
                progressBar->show();
            }
        }
        if (report->perTaskTarget) {
            // An empty object means there is no per-task offer, so both labels go; otherwise they
            // read like "After 10" and "$5/Task Incentives".
            if (report->perTaskTarget->isEmpty()) {
                lblAfter->hide();
                lblTaskIncentiveBottom->hide();
            } else {
                lblAfter->show();
                lblTaskIncentiveBottom->show();
                lblAfter->setText(QStringLiteral("After ") +
                                  json::stringFromAny(report->perTaskTarget->value(QStringLiteral("start_from_task"))));
                lblTaskIncentiveBottom->setText(currency +
                                                json::stringFromAny(report->perTaskTarget->value(QStringLiteral("incentive"))) +
                                                QStringLiteral("/Task Incentives"));
            }
        }
        const IncentiveGoal goal = nextIncentiveGoal(arrBulkTaskTarget, completed);
        lblNextGoalTasks->setText(incentiveText::neededTasks(goal.needed));
        lblNextGoalIncentives->setText(incentiveText::bonus(currency, goal.bonus));
        if (arrBulkTaskTarget.size() == 1) {
            showBulkTaskTargets(1, true, reached.has_value());
            // A bar made for an earlier period of several targets does not stand beside this one.
            if (progressBar)
                progressBar->hide();
        }
        // Without a goal to show the box gives up its height as well, and the layout runs inside
        // an animation that tolerates the screen having gone. With a goal it takes 95 at once.
        if (!goal.hasNext || goal.nextIsZero) {
            viewNextGoal->hide();
            constraintHViewNextGoal = 0;
            QPointer<IncentivesViewC> self(this);
            kit::animate(0.3, [self] {
                if (self)
                    self->layoutContent();
            });
        } else {
            viewNextGoal->show();
            constraintHViewNextGoal = 95;
            layoutContent();
        }
    }
    // Today's figure joins both kinds of earnings: an amount of 20 and a per-task amount of 6 show
    // as 26.
    showIncentiveTotal(QString::number(report->amount + report->perTaskAmount), true);
    viewNoPlan->hide();
    // The list is reloaded only while it is open; otherwise tapHistory does it on the way in.
    if (btnHistory->isChecked()) {
        tblIncentives->show();
        tblIncentives->reloadData();
    }
}

// Fills one row of the list from arrWeeklyReport. A row outside the list, or a cell of another
// type, gives back a widget without filling it, so the table still receives one.
QWidget *IncentivesViewC::configureHistoryCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<IncentiveHistoryCell *>(table.dequeueReusableCell(QStringLiteral("IncentiveHistoryCell"), path));
    if (!cell || path.row < 0 || path.row >= arrWeeklyReport.size())
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    const QJsonObject &row = arrWeeklyReport[path.row];
    cell->lblTasks->setText(incentiveText::historyTasks(row.value(QStringLiteral("task_completed_today"))));
    cell->lblDollars->setText(currency + json::stringFromAny(row.value(QStringLiteral("incentives"))));
    // The day as the agent lived it: the UTC time turned local, its calendar year.
    QString day, monthYear;
    // At 5:30 ahead of UTC, 20:30 on the 5th is 02:00 on the 6th, so the cell shows 06.
    if (const auto when = toUTCDate(json::stringFromAny(row.value(QStringLiteral("creation_datetime"))), historyPattern)) {
        const QStringList parts =
            kit::DateFormatter(QStringLiteral("dd MMM yyyy"), dateConversionLocaleDefault()).string(*when).split(QLatin1Char(' '));
        // Indexing needs all three parts; with fewer, both texts stay empty.
        if (parts.size() >= 3) {
            day = parts[0];
            monthYear = parts[1] + QStringLiteral(" ") + parts[2];
        }
    }
    // Set even when empty, because a reused cell would otherwise keep the day of its former row.
    cell->lblDate->setText(day);
    cell->lblMonthYear->setText(monthYear);
    return cell;
}

} // namespace drovel
