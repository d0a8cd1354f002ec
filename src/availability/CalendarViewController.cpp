/*
 * Shows a month calendar as a panel over another screen, loads task counts for the month and hands
 * the chosen day back. Three pages side by side hold the previous, current and next month; paging
 * moves monthCounter, fetchMonthTasks rebuilds the texts, and reloadCalendar shows them and
 * returns to the middle page. The selection lives in selectedIndexPath with the selected day,
 * month and year, which cell drawing, taps and the buttons share. A chosen day leaves through
 * NetworkingHelper and a notification, or through the available task receiver, while the panel is
 * dismissed.
 */
#include "availability/CalendarViewController.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "widgets/FilledButton.h"
#include "state/AvailableTaskUpdation.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "widgets/SignOutAlert.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QScrollBar>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);
const QColor highlighted(0, 0, 0, 26);
constexpr int rowHeight = 39;

double screenWidth()
{
    // Read once at the first call and kept, so later changes of the screen size don't alter the
    // layout built from it.
    static const double width = constants::screenBounds().width();
    return width;
}
double s() { return screenWidth() / 375; }

QFont regular(double size) { return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(size)); }

// "2024-05-07" of the grid's texts.
QString dateText(const QString &year, const QString &month, const QString &day)
{
    // The padding matters: tasksOfDay compares this text for equality with a reply's date, and the
    // calendar parses it back as yyyy-MM-dd.
    return QStringLiteral("%1-%2-%3").arg(year, month.rightJustified(2, QLatin1Char('0')), day.rightJustified(2, QLatin1Char('0')));
}

QLabel *legendText(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    kit::View::setTextColor(label, Qt::black);
    return label;
}

QPushButton *roundButton(QWidget *parent, const QString &title, const QColor &fill, const QColor &text)
{
    auto *button = new QPushButton(title, parent);
    fillButton(button, fill, text);
    button->setFont(regular(14));
    kit::View::setCornerRadius(button, 20);
    return button;
}

void logBoth(const QString &event)
{
    kit::Analytics::logEvent(event, {});
    kit::CrashReports::logCustomEvent(event, {});
}

// Sets both states in full, because a reused cell still has the look of its last day.
void look(CalendarCollectionViewCell *cell, bool selected)
{
    kit::View::setBackgroundColor(cell->background, selected ? highlighted : QColor(Qt::white));
    kit::View::setTextColor(cell->dateLabel, Qt::black);
}

} // namespace

CalendarViewController::CalendarViewController(QObject *parent) : kit::ViewController(parent)
{
    // A panel over the screen that opened it, which stays beneath and keeps hearing the day it is
    // handed (the wallet listens only while it shows).
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
}

void CalendarViewController::setScreenTypeValue(int type)
{
    // A number outside 0 to 3 falls back to the home mode rather than becoming an enum value that
    // no switch handles.
    monthData.screenType = type >= 0 && type <= 3 ? ScreenType(type) : ScreenType::fromHome;
}

AvailableTaskUpdation *CalendarViewController::availableTaskUpdation() const
{
    // The receiver is kept as a QObject and cast when used. One that lacks the interface gives
    // null, and the callers check for that.
    return dynamic_cast<AvailableTaskUpdation *>(m_availableTaskUpdation.data());
}

void CalendarViewController::setAvailableTaskUpdation(QObject *receiver) { m_availableTaskUpdation = receiver; }

// Makes the parts that need no month. The pages, legend and buttons come in buildCalendarView, on
// the first appearance, so code that may run earlier checks for them.
QWidget *CalendarViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, QColor(0, 0, 0, 90));
    backgroundLayerView = new QWidget(root);
    kit::View::setBackgroundColor(backgroundLayerView, Qt::white);
    monthLabel = new QLabel(backgroundLayerView);
    monthLabel->setTextFormat(Qt::PlainText);
    monthLabel->setAlignment(Qt::AlignCenter);
    previousButton = new QPushButton(backgroundLayerView);
    nextButton = new QPushButton(backgroundLayerView);
    for (auto [button, image] : {std::pair{previousButton.data(), QStringLiteral("left_arrow_dark")},
                                 std::pair{nextButton.data(), QStringLiteral("right_arrow_dark")}}) {
        button->setFlat(true);
        kit::View::setTemplateImage(button, bundleImage(image), Qt::black);
    }
    connect(previousButton, &QPushButton::clicked, this, [this] { previousMonth(); });
    connect(nextButton, &QPushButton::clicked, this, [this] { nextMonth(); });
    activityIndicatorView = new QWidget(backgroundLayerView);
    activityIndicator = new kit::ActivityIndicatorView(root, Qt::gray);
    return root;
}

void CalendarViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    activityIndicator->startAnimating();
    monthLabel->setFont(regular(16));
    kit::View::setTextColor(monthLabel, Qt::black);
    // Parks the panel a full screen height above its place; animatePresentation takes the shift
    // away.
    kit::View::setTranslation(backgroundLayerView, QPointF(0, -constants::screenBounds().height()));
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &g) {
        if (g.state() != kit::GestureRecognizer::State::ended)
            return;
        // Only touches outside the panel (and its bar) close it.
        const QPoint at = g.location().toPoint();
        if (backgroundLayerView->geometry().contains(at) || (navigation && navigation->geometry().contains(at)))
            return;
        backgroundTouch();
    });
    // The recognizer covers the whole view, so it must leave presses to the buttons and day cells
    // inside it.
    tap->setCancelsTouchesInView(false);
    addLoader();
    // Mirrors the arrows alone. previousButton still goes back a month, it just points the other
    // way when the layout runs right to left.
    if (QApplication::layoutDirection() == Qt::RightToLeft) {
        kit::View::setTemplateImage(previousButton, bundleImage(QStringLiteral("right_arrow_dark")), Qt::black);
        kit::View::setTemplateImage(nextButton, bundleImage(QStringLiteral("left_arrow_dark")), Qt::black);
    }
    layoutContent();
}

void CalendarViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    accessToken = Singleton::shared().getAccessToken();
    // Cleared first because the view can appear more than once; cellForItem reads the first seven
    // entries as the letters above the days.
    weekdayArray.clear();
    // 2023-01-01 was a Sunday.
    const kit::DateFormatter narrow(QStringLiteral("EEEEE"), currentLanguageCode(), QStringLiteral("UTC"));
    for (int day = 0; day < 7; ++day)
        weekdayArray << narrow.string(QDateTime(QDate(2023, 1, 1 + day), QTime(12, 0), Qt::UTC));
}

void CalendarViewController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // The order counts on the first run: buildCalendarView makes the scroll area,
    // setUpMonthCollectionViews fills it with the pages, and fetchMonthTasks may reload those
    // pages before it returns. Later appearances keep the widgets and ask for the month again.
    if (onceLoad) {
        buildCalendarView();
        setUpMonthCollectionViews();
        fetchMonthTasks();
        onceLoad = false;
        activityIndicator->stopAnimating();
        setUpNavigationBar();
    } else {
        fetchMonthTasks();
    }
    animatePresentation();
}

void CalendarViewController::viewDidDisappear(bool animated)
{
    kit::ViewController::viewDidDisappear(animated);
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

void CalendarViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!backgroundLayerView)
        return;
    // The bar ends where the panel begins. setUpNavigationBar uses the same sum, so the two 70s
    // belong together. With an inset of 44 both meet at 114.
    const int top = int(constants::safeAreaTopInset() + 70);
    const int width = view()->width();
    // The panel slides by its translation; its frame stays put.
    kit::View::setFrame(backgroundLayerView, QRect(0, top, width, std::max(int(heightConstraint), 60)));
    previousButton->setGeometry(15, 10, 36, 30);
    nextButton->setGeometry(width - 51, 10, 36, 30);
    monthLabel->setGeometry(60, 10, std::max(0, width - 120), 30);
    activityIndicatorView->setGeometry(width - 90, 10, 30, 30);
    activityIndicator->move((width - activityIndicator->width()) / 2, top + 20);
    if (navigation)
        navigation->setGeometry(0, 0, width, top);
}

void CalendarViewController::addLoader()
{
    activityIndicatorMain = new kit::ActivityIndicatorView(activityIndicatorView, blue, 12);
    activityIndicatorMain->setGeometry(0, 0, 30, 30);
}

void CalendarViewController::setUpNavigationBar()
{
    navigation = kit::Nib::loadOrMake<navigationBar>(QStringLiteral("navigationBar"));
    navigation->setParent(view());
    kit::View::setBackgroundColor(navigation, Qt::white);
    kit::View::setAlpha(navigation, 0);
    navigation->delegate = this;
    navigation->setGeometry(0, 0, view()->width(), int(constants::safeAreaTopInset() + 70));
    if (navigation->titleLabel) {
        navigation->titleLabel->setFont(regular(14));
        navigation->titleLabel->setText(calendarText());
        addCharacterSpacing(navigation->titleLabel, 1.8);
        kit::View::setTextColor(navigation->titleLabel, Qt::black);
        new kit::TapGestureRecognizer(navigation->titleLabel, [this](kit::GestureRecognizer &g) {
            if (g.state() == kit::GestureRecognizer::State::ended)
                editAction();
        });
    }
    if (navigation->backButton)
        navigation->backButton->hide();
    if (navigation->editButton) {
        navigation->editButton->show();
        navigation->editButton->setText(QString());
        kit::View::setTemplateImage(navigation->editButton, bundleImage(QStringLiteral("close")), Qt::black);
        connect(navigation->editButton, &QPushButton::clicked, this, [this] { editAction(); });
    }
    if (navigation->bottomLine)
        navigation->bottomLine->show();
    todayButton = kit::Nib::loadOrMake<TodayButton>(QStringLiteral("TodayButton"));
    const int y = int(constants::safeAreaTopInset() + 20);
    todayButton->setParent(navigation);
    // Right to left puts the button at the far side: a width of 375 gives 288, which leaves about
    // its own 88 to the edge.
    todayButton->setGeometry(QApplication::layoutDirection() == Qt::RightToLeft ? int(view()->width() / 1.3) : 5, y, 88, 50);
    todayButton->delegate = this;
    todayButton->show();
    todayButton->showTodayDate();
    navigation->show();
    navigation->raise();
}

// Lays the panel out from top to bottom, each part placed from the edge of the one before, and
// ends by deriving the panel's height.
void CalendarViewController::buildCalendarView()
{
    const double W = screenWidth();
    const bool wallet = monthData.screenType == ScreenType::fromWallet;
    const bool availableTask = monthData.screenType == ScreenType::fromAvailableTask;
    const bool english = Singleton::shared().getLanguageCode() == QStringLiteral("en");

    monthScrollView = new QScrollArea(backgroundLayerView);
    monthScrollView->setFrameShape(QFrame::NoFrame);
    monthScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    monthScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    monthScrollView->setWidgetResizable(false);
    // QRect::bottom() is the last row inside, hence the + 1. The label at 10 with a height of 30
    // ends at 39, so the pages start at 60. layoutContent must have placed the label already.
    const int top = monthLabel->geometry().bottom() + 1 + 20;
    monthScrollView->setGeometry(11, top, int(W - 22), int(scrollViewHeight));
    auto *pages = new QWidget;
    // Three pages next to each other: at a screen width of 375 each is 353 wide and the strip is
    // 1059.
    pages->resize(3 * monthScrollView->width(), int(scrollViewHeight));
    kit::View::setBackgroundColor(pages, Qt::white);
    monthScrollView->setWidget(pages);
    kit::ScrollTracking::setDelegate(monthScrollView, this);
    // Made after the panel is on screen, so shown explicitly.
    monthScrollView->show();
    const int scrollBottom = top + int(scrollViewHeight);

    auto *legend = legendText(backgroundLayerView, kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(14)));
    legend->setGeometry(int(25 * s()), scrollBottom + int(5 * s()), int(kit::Device::isPad() ? 80 : 60 * s()), int(16 * s()));
    legend->setText(english ? fleetTaskWord() + sWordText() : tasksText());
    m_legendLabel = legend;
    const int centre = legend->geometry().center().y();
    // Centres a dot on the legend's line. Each dot and text after it starts from right() + 1 of
    // its neighbour, so widening one shifts those that follow.
    auto dot = [&](int x, const QColor &colour) {
        auto *d = new QWidget(backgroundLayerView);
        const int size = int(8 * s());
        d->setGeometry(x, centre - size / 2, size, size);
        kit::View::setBackgroundColor(d, colour);
        kit::View::setCornerRadius(d, 4 * s());
        return d;
    };
    m_pendingDot = dot(legend->geometry().right() + 1 + int(15 * s()), blue);
    pendingStatuslabel = legendText(backgroundLayerView, regular(14));
    pendingStatuslabel->setGeometry(m_pendingDot->geometry().right() + 1 + int(4 * s()), centre - int(8 * s()), int(85 * s()), int(16 * s()));
    pendingStatuslabel->setText(QStringLiteral("0 ") + pendingTasksText());
    m_completeDot = dot(pendingStatuslabel->geometry().right() + 1 + int(10 * s()), QColor(0, 0, 0, 178));
    totalTaskLabel = legendText(backgroundLayerView, regular(14));
    totalTaskLabel->setGeometry(m_completeDot->geometry().right() + 1 + int(4 * s()), centre - int(8 * s()), int(95 * s()), int(16 * s()));
    totalTaskLabel->setText(QStringLiteral("0 ") + completeText());

    // Half the screen less the outer margin and 15 on the inner side. At 375 that is 147, with the
    // left button from 25 to 172 and the right one from 203.
    const int buttonWidth = int(W / 2 - 25 * s() - 15);
    const int buttonTop = wallet ? scrollBottom + int(5 * s()) : legend->geometry().bottom() + 1 + int(25 * s());
    leftButton = wallet ? roundButton(backgroundLayerView, cancelText(), Qt::white, Qt::black)
                        : roundButton(backgroundLayerView, travelSummaryText(), blue, Qt::white);
    if (wallet)
        kit::View::setBorder(leftButton, 1, QColor(0, 0, 0, 77));
    leftButton->setGeometry(int(25 * s()), buttonTop, buttonWidth, 40);
    connect(leftButton, &QPushButton::clicked, this, [this] { viewTravelSummaryAction(); });
    const QString rightTitle = wallet    ? viewTransactionsText()
                               : english ? viewText() + QLatin1Char(' ') + fleetTaskWord() + sWordText()
                                         : viewTasksText();
    rightButton = roundButton(backgroundLayerView, rightTitle, blue, Qt::white);
    rightButton->setGeometry(int(W - buttonWidth - 25 * s()), buttonTop, buttonWidth, 40);
    connect(rightButton, &QPushButton::clicked, this, [this] { viewTaskAction(); });

    // Buttons are 40 high with 20 beneath. The available task mode hides them, so the panel ends
    // 20 above where they'd start: a buttonTop of 400 gives 380 instead of 460.
    heightConstraint = availableTask ? buttonTop - 20 : buttonTop + 40 + 20;
    kit::View::Shadow shadow;
    shadow.offset = QPointF(5, 10);
    shadow.opacity = 0.7;
    shadow.color = QColor(0, 0, 0, 128);
    shadow.radius = 3;
    kit::View::setShadow(backgroundLayerView, shadow);

    // What shows depends on the mode: the counts only when they are loaded, no buttons for the
    // available tasks.
    const bool counts = isApiHitRequired && !availableTask;
    for (QWidget *part : {static_cast<QWidget *>(legend), m_pendingDot.data(), m_completeDot.data(),
                          static_cast<QWidget *>(pendingStatuslabel.data()), static_cast<QWidget *>(totalTaskLabel.data())})
        part->setVisible(counts);
    leftButton->setVisible(!availableTask);
    rightButton->setVisible(!availableTask);
    // heightConstraint has just changed, and layoutContent is what gives the panel that height.
    layoutContent();
}

// Completed comes first and goes to totalTaskLabel, pending to the other. The labels are missing
// until buildCalendarView has run.
void CalendarViewController::setDayTaskCounts(const QString &completed, const QString &pending)
{
    if (totalTaskLabel)
        totalTaskLabel->setText(completed + QLatin1Char(' ') + completeText());
    if (pendingStatuslabel)
        pendingStatuslabel->setText(pending + QLatin1Char(' ') + pendingTasksText());
}

void CalendarViewController::setUpMonthCollectionViews()
{
    const int width = monthScrollView->width();
    // Swipes are measured against this value, so it has to equal the middle page's position. At a
    // page width of 353 the pages start at 0, 353 and 706.
    previousOffsetValueOfScroll = width;
    monthScrollView->horizontalScrollBar()->setValue(width);
    QWidget *pages = monthScrollView->widget();
    const std::pair<QPointer<kit::CollectionView> *, int> made[] = {{&collectionView1, 1}, {&collectionView2, 2}, {&collectionView3, 3}};
    for (auto [collection, tag] : made) {
        *collection = new kit::CollectionView(pages);
        (*collection)->setGeometry((tag - 1) * width, 0, width, int(scrollViewHeight));
        (*collection)->itemSize = QSize(int((screenWidth() - 22) / 7), rowHeight);
        (*collection)->setSpacing(0, 0);
        registerCells(*collection, tag);
        (*collection)->show();
    }
    monthScrollView->horizontalScrollBar()->setValue(width);
}

void CalendarViewController::registerCells(kit::CollectionView *collection, int tag)
{
    // The tag links a page to its texts in pageTexts: 1 is the month before, 2 the shown month, 3
    // the one after.
    collection->setProperty("tag", tag);
    collection->setDataSource(this);
    collection->setDelegate(this);
    collection->registerCell(cellIdentifier, [] {
        return kit::Nib::loadOrMake<CalendarCollectionViewCell>(QStringLiteral("CalendarCollectionViewCell"));
    });
    collection->setFrameShape(QFrame::NoFrame);
    collection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::ScrollTracking::setScrollEnabled(collection, false);
    kit::View::setBackgroundColor(collection, Qt::white);
}

QStringList &CalendarViewController::pageTexts(int tag)
{
    return tag == 1 ? prvMonth : tag == 3 ? nxtMonth : curMonth;
}

int CalendarViewController::numberOfItems(kit::CollectionView &collection, int)
{
    const int tag = collection.property("tag").toInt();
    // The seven weekday letters come before the 42 day entries, giving 49 items, so an item is its
    // day entry plus 7.
    return tag >= 1 && tag <= 3 ? 7 + int(pageTexts(tag).size()) : 1;
}

QSize CalendarViewController::sizeForItem(kit::CollectionView &, const kit::IndexPath &)
{
    return QSize(int((screenWidth() - 22) / 7), rowHeight);
}

MonthTasksListPtr CalendarViewController::tasksOfDay(const QString &day) const
{
    // Blank entries and an unreadable reference date have no tasks. The month and year are those
    // of the middle page, so a day text from another page would be looked up in the wrong month.
    if (day.isEmpty() || !monthNum || !yearNum)
        return nullptr;
    // By the element's own date: a reply that skips or reorders days gives no day another's counts.
    const QString date = dateText(*yearNum, *monthNum, day);
    // A matching element whose totalTasks is 0 is passed over, so callers see such a day as one
    // without tasks.
    for (const MonthTasksListPtr &element : datesArray)
        if (element && element->date == date && element->totalTasks != 0)
            return element;
    return nullptr;
}

void CalendarViewController::showDayCounts(const QString &day)
{
    const MonthTasksListPtr tasks = tasksOfDay(day);
    // No tasks and absent counts both show as 0, so the numbers of the day chosen before don't
    // linger.
    setDayTaskCounts(tasks ? QString::number(tasks->completedTasks.value_or(0)) : QStringLiteral("0"),
                     tasks ? QString::number(tasks->incompleteTasks.value_or(0)) : QStringLiteral("0"));
}

QWidget *CalendarViewController::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<CalendarCollectionViewCell *>(collection.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return new QWidget;
    const int item = path.row;
    const int entry = item - 7;
    const int tag = collection.property("tag").toInt();
    // Cells are reused, so the look, dot and line are put back before the branches below change
    // them.
    look(cell, false);
    cell->pendingTaskView->hide();
    cell->bottomLine->show();
    // Entries from 35, the sixth row, have no line. The fifth row loses its own when entry 28 of
    // curMonth is blank, as in February 2015, which starts on a Sunday and fills just four rows.
    if (entry >= 28 && (entry >= 35 || curMonth.value(28).isEmpty()))
        cell->bottomLine->hide();
    if (item <= 6) {
        cell->dateLabel->setText(weekdayArray.value(item));
        return cell;
    }
    const QString day = pageTexts(tag).value(entry);
    cell->dateLabel->setText(day);
    // Counts and selection belong to the shown month, so the neighbouring pages stop at the bare
    // number.
    if (tag != 2)
        return cell;
    const MonthTasksListPtr tasks = tasksOfDay(day);
    cell->pendingTaskView->setVisible(isApiHitRequired && tasks && tasks->incompleteTasks.value_or(0) > 0);
    if (!selectedIndexPath) {
        highlightReferenceDate(cell, day, item);
    } else if (*selectedIndexPath == kit::IndexPath{0, item}) {
        // selectedIndexPath is a position, not a date, and survives paging. May 7 2024 is item 16;
        // in June item 16 is the 4th, which fails this test, so it stays plain and the counts go
        // to 0.
        if (isSelectedDate(day)) {
            look(cell, true);
            showDayCounts(day);
        } else {
            setDayTaskCounts(QStringLiteral("0"), QStringLiteral("0"));
        }
    }
    return cell;
}

void CalendarViewController::highlightReferenceDate(CalendarCollectionViewCell *cell, const QString &day, int item)
{
    const QDate reference = QDate::fromString(monthData.referenceDateText(), QStringLiteral("yyyy-MM-dd"));
    // The parts are compared as unpadded text, matching how CalendarDataView writes them. An
    // absent month or year equals no text, so a month without a reference selects nothing.
    if (reference.isValid() && monthNum == QString::number(reference.month()) && day == QString::number(reference.day())
        && yearNum == QString::number(reference.year())) {
        look(cell, true);
        // Making it a real selection lets the buttons work without a tap, and stops later cells
        // from searching again.
        selectedIndexPath = kit::IndexPath{0, item};
        selectedDateNum = day;
        selectedMonthNum = monthNum;
        selectedYearNum = yearNum;
        showDayCounts(day);
        const MonthTasksListPtr tasks = tasksOfDay(day);
        cell->pendingTaskView->setVisible(isApiHitRequired && tasks && tasks->incompleteTasks.value_or(0) > 0);
    } else {
        look(cell, false);
    }
}

bool CalendarViewController::isSelectedDate(const QString &day) const
{
    // The selected day is tested for a value because two absent months or years would compare
    // equal.
    return monthNum == selectedMonthNum && selectedDateNum && *selectedDateNum == day && yearNum == selectedYearNum;
}

void CalendarViewController::didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    collection.deselectItem(path);
    const int item = path.row;
    const QString day = curMonth.value(item - 7);
    // Letters and blanks can't be chosen. Leaving here keeps the earlier selection.
    if (item <= 6 || day.isEmpty())
        return;
    showDayCounts(day);
    // The old cell is cleared while selectedIndexPath still points at it. A tap on the same day
    // clears and then marks it again.
    if (selectedIndexPath)
        if (auto *old = qobject_cast<CalendarCollectionViewCell *>(collection.cellForItem(*selectedIndexPath)))
            look(old, false);
    selectedIndexPath = path;
    selectedYearNum = yearNum;
    selectedMonthNum = monthNum;
    selectedDateNum = day;
    if (auto *cell = qobject_cast<CalendarCollectionViewCell *>(collection.cellForItem(path)))
        look(cell, true);
    // This mode has no buttons, so the tap itself hands the day over and closes the calendar.
    if (monthData.screenType == ScreenType::fromAvailableTask)
        selectDateForAvailableTasks();
}

void CalendarViewController::setPagingEnabled(bool enabled)
{
    if (previousButton)
        previousButton->setEnabled(enabled);
    if (nextButton)
        nextButton->setEnabled(enabled);
    if (monthScrollView)
        kit::ScrollTracking::setScrollEnabled(monthScrollView, enabled);
}

void CalendarViewController::fetchMonthTasks()
{
    // Taken for each month shown, with or without a request, and sent along with the request to
    // tie the reply to this ask.
    const PagedList::Asked asked = m_month.askAnew();
    // Paging stays off until reloadCalendar turns it on. Each way out of here, and each handled
    // reply, ends in that call; a new return without it would leave the arrows and swipes dead.
    setPagingEnabled(false);
    const QVariantMap month = monthData.buildCurrentMonth(monthCounter);
    curMonth = month.value(QStringLiteral("dates")).toStringList();
    monthLabel->setText(month.value(QStringLiteral("monthYear")).toString());
    const QString number = month.value(QStringLiteral("month")).toString();
    const QString year = month.value(QStringLiteral("year")).toString();
    // An empty text becomes no value, which later checks treat as no month to ask about or pick
    // from.
    monthNum = number.isEmpty() ? std::nullopt : std::optional<QString>(number);
    yearNum = year.isEmpty() ? std::nullopt : std::optional<QString>(year);
    // The neighbours are counted from the same reference: with monthCounter at 2 they are offsets
    // 1 and 3.
    prvMonth = monthData.buildPreviousMonth(monthCounter - 1);
    nxtMonth = monthData.buildNextMonth(monthCounter + 1);
    if (!isApiHitRequired) {
        reloadCalendar();
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetView();
        // The new month shows without counts and paging stays usable.
        datesArray.clear();
        tasksDatesArray.clear();
        reloadCalendar();
        return;
    }
    activityIndicatorMain->startAnimating();
    QJsonObject parameters{{QStringLiteral("access_token"), accessToken.value_or(QString())}};
    if (monthNum)
        parameters.insert(QStringLiteral("month"), *monthNum);
    if (yearNum)
        parameters.insert(QStringLiteral("year"), *yearNum);
    NetworkingHelper::shared().sendRequest(
        api::viewTasks, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { onViewTasksResponse(success, reply); },
        Ask(this).forList(asked));
}

void CalendarViewController::onViewTasksResponse(bool success, const QJsonObject &reply)
{
    // The controller can be destroyed before the main queue gets to this, so it's reached through
    // a QPointer.
    QPointer<CalendarViewController> self(this);
    kit::Dispatch::main([self, success, reply] {
        if (!self)
            return;
        self->activityIndicatorMain->stopAnimating();
        // The request layer fails every status but 200, 210 and 101; only a reply the platform
        // never judged failed in transport.
        if (success || !NetworkingHelper::failedBeforePlatform(reply)) {
            self->handleMonthTasksResponse(reply);
            return;
        }
        // Shows the month without fresh counts and frees paging; the message follows if the reply
        // has one.
        self->reloadCalendar();
        if (const std::optional<QString> message = json::text(reply, replyKey::message))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
    });
}

void CalendarViewController::handleMonthTasksResponse(const QJsonObject &reply)
{
    // Refusals come here too (see onViewTasksResponse): the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    // A refusal leaves datesArray as it was. Elements of an earlier month then match nothing,
    // since tasksOfDay compares whole dates.
    if (answer.accepted()) {
        datesArray = monthTasksFromReply(reply);
        tasksDatesArray = Auxillary::taskDaysOfMonth(datesArray);
    } else if (answer.sessionExpired()) {
        presentSignOutAlert(this, answer.message);
    }
    reloadCalendar();
}

void CalendarViewController::reloadCalendar()
{
    if (!monthScrollView)
        return;
    // After a swipe the view rests on a neighbour page. The middle one takes the new month first,
    // the strip jumps to it, and the neighbours are filled out of sight. Reloading a neighbour
    // earlier would change the page being looked at, say from June to July.
    collectionView2->reloadData();
    const int width = monthScrollView->width();
    monthScrollView->horizontalScrollBar()->setValue(width);
    previousOffsetValueOfScroll = width;
    collectionView1->reloadData();
    collectionView3->reloadData();
    setPagingEnabled(true);
}

void CalendarViewController::changeMonth(int step)
{
    kit::Analytics::logEvent(QStringLiteral("task_calendar_view_change_month"), {});
    monthCounter += step;
    fetchMonthTasks();
    tasksDatesArray.clear();
}

void CalendarViewController::previousMonth() { changeMonth(-1); }
void CalendarViewController::nextMonth() { changeMonth(1); }

void CalendarViewController::scrollViewDidEndDragging(QAbstractScrollArea *scrollView, bool willDecelerate)
{
    if (scrollView != monthScrollView || willDecelerate)
        return;
    // Paging: the drag comes to rest on the nearest page.
    QScrollBar *bar = scrollView->horizontalScrollBar();
    const int width = std::max(1, scrollView->width());
    // With pages of 353, resting at 500 rounds to page 1 and 353; 540 rounds to page 2 and 706.
    bar->setValue(int(std::lround(double(bar->value()) / width)) * width);
    // A drag without momentum gets no deceleration end, so it's called by hand to change the
    // month.
    scrollViewDidEndDecelerating(scrollView);
}

void CalendarViewController::scrollViewDidEndDecelerating(QAbstractScrollArea *scrollView)
{
    if (scrollView != monthScrollView)
        return;
    const double offset = scrollView->horizontalScrollBar()->value();
    if (offset == previousOffsetValueOfScroll)
        return;
    changeMonth(offset > previousOffsetValueOfScroll ? 1 : -1);
    // Read again rather than reusing offset: with no request to wait for, reloadCalendar has
    // already moved the strip back to the middle.
    previousOffsetValueOfScroll = scrollView->horizontalScrollBar()->value();
}

// ---- handing a day over ----

void CalendarViewController::viewTaskAction()
{
    // All four are needed to form a date. The message leaves the calendar open so that a day can
    // still be picked.
    if (!selectedIndexPath || !selectedDateNum || !selectedMonthNum || !selectedYearNum) {
        Singleton::shared().showErrorMessage(selectDateFirstText(), ERROR_TYPE::error);
        return;
    }
    // Tested before dismissing, so the calendar stays up beneath the banner.
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetView();
        return;
    }
    dismissCalendar();
    const QString date = dateText(*selectedYearNum, *selectedMonthNum, *selectedDateNum);
    NetworkingHelper &helper = NetworkingHelper::shared();
    if (monthData.screenType == ScreenType::fromWallet) {
        // The date is stored before the post, so that listeners find it when they're called.
        helper.currentDateForWallet = date;
        kit::NotificationCenter::defaultCenter().post(notificationName::dateSelectedForAgentWallet, {}, this);
        return;
    }
    if (monthData.screenType == ScreenType::fromHistory)
        helper.currentDateForHistory = date;
    else
        helper.currentDate = date;
    kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification, {}, this);
    logBoth(QStringLiteral("task_calendar_view_select_date"));
}

void CalendarViewController::viewTravelSummaryAction()
{
    // In the wallet this button reads cancel, so it closes; with no day chosen there is no summary
    // to show either.
    if (monthData.screenType == ScreenType::fromWallet || !selectedIndexPath) {
        dismissCalendar();
        return;
    }
    const QString day = curMonth.value(selectedIndexPath->row - 7);
    if (day.isEmpty() || !yearNum || !monthNum)
        return;
    dismissCalendar();
    // Set ahead of both posts; the second goes out after the first, so the summary is asked for
    // once the date change is announced.
    NetworkingHelper::shared().currentDate = dateText(*yearNum, *monthNum, day);
    logBoth(QStringLiteral("show_path_summary"));
    kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification, {}, this);
    kit::NotificationCenter::defaultCenter().post(notificationName::viewTravelSummary, {}, this);
}

void CalendarViewController::handDayOver(const QString &date)
{
    // Stored as the new reference date, since referenceDateText reads it in this mode.
    monthData.dateForAvailableTasks = date;
    dismissCalendar();
    if (AvailableTaskUpdation *receiver = availableTaskUpdation())
        receiver->didSelectCalendarDate(date);
}

void CalendarViewController::selectDateForAvailableTasks()
{
    if (!selectedIndexPath || !yearNum || !monthNum)
        return;
    handDayOver(dateText(*yearNum, *monthNum, curMonth.value(selectedIndexPath->row - 7)));
}

void CalendarViewController::todayButtonTapped()
{
    dismissCalendar();
    // Today comes from the clock, so this works with no day selected and whichever month is shown.
    const QString today = toLocalString(kit::Clock::now(), QStringLiteral("yyyy-MM-dd"));
    NetworkingHelper &helper = NetworkingHelper::shared();
    kit::NotificationCenter &centre = kit::NotificationCenter::defaultCenter();
    switch (monthData.screenType) {
    case ScreenType::fromWallet:
        helper.currentDateForWallet = today;
        centre.post(notificationName::dateSelectedForAgentWallet, {}, this);
        break;
    case ScreenType::fromHistory:
        helper.currentDateForHistory = today;
        centre.post(notificationName::pushNotification, {}, this);
        kit::Analytics::logEvent(QStringLiteral("task_calendar_view_select_date"), {});
        break;
    case ScreenType::fromAvailableTask:
        // No notification here: the receiver is told directly.
        monthData.dateForAvailableTasks = today;
        if (AvailableTaskUpdation *receiver = availableTaskUpdation())
            receiver->didSelectCalendarDate(today);
        break;
    case ScreenType::fromHome:
        helper.currentDate = today;
        centre.post(notificationName::pushNotification, {}, this);
        kit::Analytics::logEvent(QStringLiteral("task_calendar_view_select_date"), {});
        break;
    }
}

// ---- entrance, exit, banner ----

void CalendarViewController::animatePresentation()
{
    QPointer<CalendarViewController> self(this);
    // No spring motion: the calendar shows in its end place at once, the animation completing after a second.
    kit::animate(1.0, 0, [self] {
        if (!self)
            return;
        if (self->navigation)
            kit::View::setAlpha(self->navigation, 1);
        kit::View::setTranslation(self->backgroundLayerView, QPointF());
    });
}

void CalendarViewController::dismissCalendar()
{
    // The first call wins. The flag isn't lowered again here, so a second tap during the 0.3
    // seconds can't start another dismissal.
    if (m_dismissing)
        return;
    m_dismissing = true;
    QPointer<CalendarViewController> self(this);
    kit::animate(
        0.3,
        [self] {
            if (!self)
                return;
            // Up by its own height, which brings the panel's lower edge to where its top was.
            kit::View::setTranslation(self->backgroundLayerView, QPointF(0, -self->heightConstraint));
            if (self->navigation)
                kit::View::setAlpha(self->navigation, 0);
        },
        [self](bool) {
            if (self)
                self->dismissItself(false);
        });
}

void CalendarViewController::showNoInternetView()
{
    // One banner at a time; noInternetViewDidHide clears the pointer so the next can appear.
    if (internetToast)
        return;
    NoInternetConnectionView::showIn(view(), internetToast, constants::safeAreaTopInset() + 70, false, this);
}

void CalendarViewController::noInternetViewDidHide()
{
    // deleteLater waits for the event loop, so the banner may finish the call that led here.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

} // namespace drovel
