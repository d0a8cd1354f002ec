// The task calendar: month pages in every zone, the reply reader, and the screen's modes, selection,
// hand-overs, paging and failures.
#include "AvailabilityFixture.h"

#include "availability/CalendarCells.h"
#include "availability/CalendarDataView.h"
#include "availability/CalendarViewController.h"
#include "model/MonthTasksList.h"
#include "net/NetworkingHelper.h"
#include "state/AvailableTaskUpdation.h"
#include "state/Singleton.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QScrollBar>

namespace drovel::test {
namespace {

// Builds the expected month page: one blank for each weekday before the 1st, counted from Sunday,
// then the days, then blanks up to 42 entries (six rows of seven). For example, page(6, 31) fills
// 37 entries and ends with five blanks.
QStringList page(int blanks, int days)
{
    QStringList texts(blanks);
    for (int d = 1; d <= days; ++d)
        texts << QString::number(d);
    while (texts.size() < 42)
        texts << QString();
    return texts;
}

TEST(MonthPages, SixWeeksFromSundayInEveryZone)
{
    struct Case {
        QString reference;
        int offset;
        QStringList dates;
        QString title, month, year;
    };
    // The blanks follow from the weekday of the 1st: 1 September 2024 was a Sunday, so none, and 1
    // March 2025 a Saturday, so six. Going one month on from 31 January must give February, not
    // spill into March, and offsets of 1 and -12 must carry the year along. Month numbers have no
    // leading zero.
    const QList<Case> cases{
        {"2024-09-10", 0, page(0, 30), "September 2024", "9", "2024"},
        {"2026-02-14", 0, page(0, 28), "February 2026", "2", "2026"},
        {"2025-03-31", 0, page(6, 31), "March 2025", "3", "2025"},
        {"2024-01-31", 1, page(4, 29), "February 2024", "2", "2024"},
        {"2024-12-15", 1, page(3, 31), "January 2025", "1", "2025"},
        {"2024-12-15", -12, page(5, 31), "December 2023", "12", "2023"},
        // A calendar date in every zone: never the evening before.
        {"2024-03-01", 0, page(5, 31), "March 2024", "3", "2024"},
    };
    // The reference is a plain date and must not shift with the zone. Read as midnight UTC,
    // 2024-03-01 would be the evening of 29 February in New York, and the page would show
    // February.
    for (const char *zone : {"Europe/London", "America/New_York", "Asia/Kolkata"}) {
        kit::TimeZones::setCurrentForTests(QString::fromLatin1(zone));
        for (const Case &c : cases) {
            // A model left in its default mode takes its reference day from this shared value, so
            // it has to be set before the month is built.
            NetworkingHelper::shared().currentDate = c.reference;
            CalendarDataView model;
            const QVariantMap month = model.buildCurrentMonth(c.offset);
            EXPECT_EQ(month.value("dates").toStringList(), c.dates) << zone << " " << c.reference.toStdString();
            EXPECT_EQ(month.value("monthYear"), c.title);
            EXPECT_EQ(month.value("month"), c.month);
            EXPECT_EQ(month.value("year"), c.year);
            // The side pages leave the middle one alone.
            model.buildNextMonth(c.offset + 1);
            model.buildPreviousMonth(c.offset - 1);
            EXPECT_EQ(model.currentMonthArray, c.dates);
            EXPECT_EQ(model.currentMonthName, c.title);
        }
    }
    kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));

    // A month holding a clock change keeps its days and weekdays.
    kit::TimeZones::setCurrentForTests(QStringLiteral("Europe/London"));
    // The clocks go back on 27 October, so that day has 25 hours and stepping by 24 hours could
    // list it twice. The 1st is a Tuesday, hence two blanks and then 31 separate days.
    NetworkingHelper::shared().currentDate = QStringLiteral("2024-10-01");
    CalendarDataView model;
    EXPECT_EQ(model.buildCurrentMonth(0).value("dates").toStringList(), page(2, 31));
    EXPECT_EQ(model.firstDayCurrentMonth, "Tuesday");
    kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));

    // Each mode reads its own reference; without one every page is blank.
    CalendarDataView available;
    // The shared reference still holds October 2024 at this point, so the blank page shows that
    // this mode does not fall back on it.
    available.screenType = ScreenType::fromAvailableTask;
    EXPECT_EQ(available.buildCurrentMonth(0).value("dates").toStringList(), QStringList(42));
    available.dateForAvailableTasks = QStringLiteral("2024-05-09");
    EXPECT_EQ(available.buildCurrentMonth(0).value("month"), "5");
    // An unknown weekday name gives 0, the first column, instead of an error.
    EXPECT_EQ(CalendarDataView::weekdayIndex("Someday"), 0);
    EXPECT_EQ(CalendarDataView::weekdayIndex("Saturday"), 6);
}

TEST(MonthPages, ReplyElementsReadTheirCounts)
{
    struct Case {
        QJsonObject element;
        std::optional<QString> date;
        std::optional<qint64> incomplete, total, completed;
    };
    // The three counts are read by different rules. The completed count accepts a number in a
    // string and becomes 0 when it is missing or null, but stays unset for text such as "three".
    // The other two need a whole number, so "5" and 1.5 leave them unset. An empty date is kept,
    // while a date that is not text is dropped.
    const QList<Case> cases{
        {{{"date", "2024-05-03"}, {"incomplete_tasks", 2}, {"total_tasks", 5}, {"completed_tasks", "3"}}, "2024-05-03", 2, 5, 3},
        {{{"total_tasks", "5"}}, std::nullopt, std::nullopt, std::nullopt, 0},
        {{{"date", ""}, {"completed_tasks", "three"}}, "", std::nullopt, std::nullopt, std::nullopt},
        {{{"date", 5}, {"incomplete_tasks", 1.5}, {"completed_tasks", QJsonValue()}}, std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        const MonthTasksListPtr day = MonthTasksList::initWithJSON(c.element);
        EXPECT_EQ(day->date, c.date);
        EXPECT_EQ(day->incompleteTasks, c.incomplete);
        EXPECT_EQ(day->totalTasks, c.total);
        EXPECT_EQ(day->completedTasks, c.completed);
    }
    // Data that is not an array gives no days. Inside an array, elements that are not objects are
    // skipped, yet an empty object still counts as a day.
    EXPECT_TRUE(monthTasksFromReply({{"data", QJsonObject{}}}).isEmpty());
    EXPECT_EQ(monthTasksFromReply({{"data", QJsonArray{1, QJsonObject{}, "x"}}}).size(), 1);
}

// Runs the calendar screen on the fixture's navigation stack. A test sets its reply and reference
// day, calls open, and then drives the controller's own methods, checking labels, requests, logged
// events and posted notifications.
class Calendar : public AvailabilityFixture, public AvailableTaskUpdation {
protected:
    void SetUp() override
    {
        AvailabilityFixture::SetUp();
        // The base SetUp puts the clock in December 2026, so this has to come after it.
        kit::Clock::setNow(QDateTime(QDate(2024, 6, 3), QTime(10, 0), Qt::UTC));
        // The home and wallet references lie in different months, so the month title shows which
        // of them a mode has read.
        NetworkingHelper::shared().currentDate = QStringLiteral("2024-05-07");
        NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2024-06-01");
        kit::Analytics::clear();
        kit::CrashReports::clear();
        for (const QString &name : {QStringLiteral("PushNotification"), QStringLiteral("viewTravelSummary"),
                                    QStringLiteral("dateSelectedForAgentWallet")})
            kit::NotificationCenter::defaultCenter().addObserver(&posted, name, [this, name](const auto &) { posted << name; });
        host = new QObject;
    }
    void TearDown() override
    {
        kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&posted));
        delete host;
        AvailabilityFixture::TearDown();
    }
    void didSelectCalendarDate(const QString &day) override { chosen << day; }

    // Presents a fresh calendar in the given mode. The properties are set before it is presented,
    // because the screen relies on them when it loads its first month.
    CalendarViewController *open(ScreenType type, bool counts = true)
    {
        // Taken before the screen is presented, since presenting sends the request that
        // awaitRequest must see as a new one.
        const auto before = sim.requests(QStringLiteral("view_tasks")).size();
        calendar = qobject_cast<CalendarViewController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CalendarViewController::identifier));
        calendar->setProperty("screenType", int(type));
        calendar->setProperty("isApiHitRequired", counts);
        if (type == ScreenType::fromAvailableTask) {
            calendar->setProperty("dateForAvailableTasks", QStringLiteral("2024-05-20"));
            calendar->setProperty("availableTaskUpdation", QVariant::fromValue<QObject *>(&receiver));
        }
        nav->present(calendar, false);
        settle();
        // The request is awaited before the loader is checked: a loader that has not started yet
        // looks the same as one that has stopped.
        if (counts)
            EXPECT_TRUE(awaitRequest(QStringLiteral("view_tasks"), before) && answered());
        return calendar;
    }
    // The month's counts have come (the loader stops on every answer).
    bool answered()
    {
        return settle([this] { return !calendar->activityIndicatorMain->isAnimating(); });
    }
    // Items 0 to 6 are the weekday letters, so a day is item 7 + blanks + day - 1. In May 2024,
    // with three blanks, the 7th is 7 + 3 + 6 = 16.
    CalendarCollectionViewCell *cell(int item)
    {
        return qobject_cast<CalendarCollectionViewCell *>(calendar->collectionView2->cellForItem({0, item}));
    }
    bool highlightedAt(int item) { return kit::View::backgroundColor(cell(item)->background) == QColor(0, 0, 0, 26); }
    // Calls the selection handler directly, so even items that hold no day can be tapped.
    void tapDay(int item) { calendar->didSelectItem(*calendar->collectionView2, {0, item}); }
    bool closed() { settleReplies(); return !nav->presentedViewController(); }
    QStringList logged() const
    {
        QStringList names;
        for (const kit::LoggedEvent &e : kit::Analytics::events())
            names << e.name;
        return names;
    }

    // Stands in for the available-tasks list, which the calendar holds weakly.
    class Receiver : public QObject, public AvailableTaskUpdation {
    public:
        QStringList days;
        void didSelectCalendarDate(const QString &day) override { days << day; }
    } receiver;
    // The pointer clears itself if the screen is deleted once it has been dismissed, so it cannot
    // dangle between two calls of open.
    QPointer<CalendarViewController> calendar;
    QStringList posted;
    QStringList chosen;
    QObject *host = nullptr;
};

TEST_F(Calendar, FromHomeTheReferenceDayIsChosenAndHandedOver)
{
    // The reply has to be in place before open, which sends the request and waits for the answer.
    reply(QStringLiteral("view_tasks"),
          {{"status", 200},
           {"data", QJsonArray{QJsonObject{{"date", "2024-05-07"}, {"total_tasks", 5}, {"completed_tasks", 3}, {"incomplete_tasks", 2}},
                               QJsonObject{{"date", "2024-05-04"}, {"total_tasks", 0}, {"incomplete_tasks", 2}}}}});
    open(ScreenType::fromHome);
    EXPECT_EQ(asked("view_tasks").last().value("month"), "5");
    EXPECT_EQ(asked("view_tasks").last().value("year"), "2024");
    EXPECT_EQ(calendar->monthLabel->text(), "May 2024");
    // 1 May 2024 was a Wednesday: the 7th is grid entry 9, item 16.
    EXPECT_TRUE(highlightedAt(16));
    EXPECT_EQ(calendar->selectedIndexPath, (kit::IndexPath{0, 16}));
    EXPECT_FALSE(cell(16)->pendingTaskView->isHidden());
    EXPECT_EQ(calendar->totalTaskLabel->text(), "3 Complete");
    EXPECT_EQ(calendar->pendingStatuslabel->text(), "2 Pending");
    // The 4th holds no tasks whatever its pending count says.
    EXPECT_TRUE(cell(13)->pendingTaskView->isHidden());
    tapDay(13);
    EXPECT_EQ(calendar->pendingStatuslabel->text(), "0 Pending");
    // Goes back to the 7th, because the selected day is the one viewTaskAction writes to the
    // shared reference below.
    tapDay(16);
    EXPECT_EQ(calendar->rightButton->text(), "View Task(s)");
    calendar->viewTaskAction();
    EXPECT_EQ(NetworkingHelper::shared().currentDate, "2024-05-07");
    EXPECT_EQ(posted, QStringList{"PushNotification"});
    EXPECT_TRUE(logged().contains("task_calendar_view_select_date"));
    // The same event must reach the crash reports as well as the analytics log.
    QStringList reported;
    for (const kit::LoggedEvent &e : kit::CrashReports::events())
        reported << e.name;
    EXPECT_TRUE(reported.contains("task_calendar_view_select_date"));
    EXPECT_TRUE(closed());
}

TEST_F(Calendar, CountsBelongToTheirOwnDate)
{
    // A reply that skips the 1st and 2nd: position 3 is the 5th, which must not show on the 3rd.
    reply(QStringLiteral("view_tasks"),
          {{"status", 200},
           {"data", QJsonArray{QJsonObject{{"date", "2024-05-03"}, {"total_tasks", 0}},
                               QJsonObject{{"date", "2024-05-04"}, {"total_tasks", 0}},
                               QJsonObject{{"date", "2024-05-05"}, {"total_tasks", 4}, {"completed_tasks", 1}, {"incomplete_tasks", 3}}}}});
    open(ScreenType::fromHome);
    EXPECT_TRUE(cell(12)->pendingTaskView->isHidden()); // the 3rd
    EXPECT_FALSE(cell(14)->pendingTaskView->isHidden()); // the 5th
    tapDay(12);
    // The element for the 3rd has no completed count, and a missing one reads as 0.
    EXPECT_EQ(calendar->totalTaskLabel->text(), "0 Complete");
    tapDay(14);
    EXPECT_EQ(calendar->totalTaskLabel->text(), "1 Complete");
}

TEST_F(Calendar, PagingKeepsTheSelectionOnItsOwnMonth)
{
    open(ScreenType::fromHome);
    calendar->nextMonth();
    // Paging is locked while the month loads, and the button comes back with the answer.
    EXPECT_FALSE(calendar->nextButton->isEnabled());
    // The 1 stands for the request that open has already made.
    ASSERT_TRUE(awaitRequest(QStringLiteral("view_tasks"), 1) && answered());
    EXPECT_EQ(calendar->monthLabel->text(), "June 2024");
    EXPECT_TRUE(calendar->nextButton->isEnabled());
    // Item 16 is the 4th in June, which has six blanks, so the highlight from 7 May must not show
    // there.
    EXPECT_FALSE(highlightedAt(16));
    EXPECT_EQ(calendar->totalTaskLabel->text(), "0 Complete");
    EXPECT_EQ(calendar->pendingStatuslabel->text(), "0 Pending");
    calendar->viewTravelSummaryAction();
    // The selected position is still item 16, and it is turned into a date in the month on show:
    // 16 - 7 - 6 + 1 = 4 June.
    EXPECT_EQ(NetworkingHelper::shared().currentDate, "2024-06-04");
    EXPECT_EQ(posted, (QStringList{"PushNotification", "viewTravelSummary"}));
    EXPECT_TRUE(logged().contains("show_path_summary"));
}

TEST_F(Calendar, SwipesAndTheOfflineMonth)
{
    open(ScreenType::fromHome);
    QScrollBar *bar = calendar->monthScrollView->horizontalScrollBar();
    // The three month pages lie side by side, each as wide as the view, and the middle one at
    // offset width is the resting place. Offset 0 is the previous month.
    const int width = calendar->monthScrollView->width();
    // Coming to rest where it started changes nothing.
    calendar->scrollViewDidEndDecelerating(calendar->monthScrollView);
    EXPECT_FALSE(logged().contains("task_calendar_view_change_month"));

    kit::Reachability::shared().force(false);
    bar->setValue(0);
    calendar->scrollViewDidEndDecelerating(calendar->monthScrollView);
    EXPECT_EQ(calendar->monthLabel->text(), "April 2024");
    EXPECT_TRUE(calendar->internetToast);
    // After a swipe the view jumps back to the middle page, which now holds April, so there is
    // again a page on either side.
    EXPECT_EQ(bar->value(), width);
    // Offline there is no answer to wait for, so the buttons must be usable at once.
    EXPECT_TRUE(calendar->previousButton->isEnabled());
    // The middle page shows April without counts.
    EXPECT_EQ(cell(7 + 1)->dateLabel->text(), "1"); // 1 April 2024 was a Monday
    EXPECT_TRUE(cell(7 + 1)->pendingTaskView->isHidden());
    EXPECT_EQ(sim.requests(QStringLiteral("view_tasks")).size(), 1);
}

TEST_F(Calendar, FromWalletNoCountsAndTheWalletsOwnDay)
{
    open(ScreenType::fromWallet, false);
    EXPECT_TRUE(sim.requests(QStringLiteral("view_tasks")).isEmpty());
    EXPECT_TRUE(calendar->pendingStatuslabel->isHidden());
    EXPECT_EQ(calendar->monthLabel->text(), "June 2024");
    EXPECT_EQ(calendar->leftButton->text(), "Cancel");
    EXPECT_EQ(calendar->rightButton->text(), "View Transactions");
    tapDay(7 + 8); // 1 June 2024 was a Saturday: the 3rd is entry 8
    calendar->viewTaskAction();
    EXPECT_EQ(NetworkingHelper::shared().currentDateForWallet, "2024-06-03");
    EXPECT_EQ(posted, QStringList{"dateSelectedForAgentWallet"});
    // Choosing a day in wallet mode logs no analytics event, unlike the same action from home.
    EXPECT_TRUE(logged().isEmpty());

    open(ScreenType::fromWallet, false);
    // Drops the notification from the calendar above, so the check below is about Cancel alone.
    posted.clear();
    calendar->viewTravelSummaryAction(); // "Cancel"
    EXPECT_TRUE(closed());
    EXPECT_TRUE(posted.isEmpty());

    open(ScreenType::fromWallet, false);
    // The reference is moved away from today on purpose: the button must take its date from the
    // clock, 3 June, and not from this value.
    NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2024-01-01");
    calendar->todayButton->buttonTapped();
    EXPECT_EQ(NetworkingHelper::shared().currentDateForWallet, "2024-06-03");
    EXPECT_EQ(posted, QStringList{"dateSelectedForAgentWallet"});
    EXPECT_EQ(calendar->todayButton->dateLabel->text(), "03");
}

TEST_F(Calendar, FromAvailableTasksATapHandsTheDayOver)
{
    // The reference is 20 May, set by open. With three blanks that is entry 3 + 20 - 1 = 22, and
    // the 9th is entry 11.
    open(ScreenType::fromAvailableTask, false);
    EXPECT_TRUE(calendar->leftButton->isHidden());
    EXPECT_TRUE(calendar->rightButton->isHidden());
    EXPECT_TRUE(highlightedAt(7 + 22)); // 20 May
    tapDay(7 + 11); // 9 May
    // In this mode both buttons are hidden, so the tap itself hands the day to the receiver and
    // closes the calendar.
    EXPECT_EQ(receiver.days, QStringList{"2024-05-09"});
    EXPECT_EQ(calendar->monthData.dateForAvailableTasks, "2024-05-09");
    EXPECT_TRUE(closed());
}

TEST_F(Calendar, WeekRowsLinesAndEmptyTaps)
{
    NetworkingHelper::shared().currentDate = QStringLiteral("2025-03-10");
    open(ScreenType::fromHome);
    // March 2025: the 30th and 31st are in the sixth row, which has no line; the fifth keeps it.
    EXPECT_TRUE(cell(7 + 35)->bottomLine->isHidden());
    EXPECT_FALSE(cell(7 + 34)->bottomLine->isHidden());
    EXPECT_EQ(cell(7 + 36)->dateLabel->text(), "31");
    const auto selected = calendar->selectedIndexPath;
    tapDay(3);       // a weekday letter
    // Six blanks and 31 days fill entries 0 to 36, so entry 40 has no day, and tapping it must
    // leave the selection alone.
    tapDay(7 + 40);  // an empty day
    EXPECT_EQ(calendar->selectedIndexPath, selected);

    // February 2026 ends in four rows: rows five and six have no line.
    calendar->monthCounter = 11;
    calendar->fetchMonthTasks();
    ASSERT_TRUE(awaitRequest(QStringLiteral("view_tasks"), 1) && answered());
    EXPECT_EQ(calendar->monthLabel->text(), "February 2026");
    // With no blanks and 28 days the month ends at entry 27, so entry 28 opens the first row
    // without days.
    EXPECT_TRUE(cell(7 + 28)->bottomLine->isHidden());
    EXPECT_FALSE(cell(7 + 27)->bottomLine->isHidden());
}

TEST_F(Calendar, FailuresAndAMissingSelection)
{
    // No readable reference day: nothing is chosen, and the right button says so.
    NetworkingHelper::shared().currentDate = QStringLiteral("not a day");
    // The request is still sent without a readable reference day, as open waits for one here too.
    open(ScreenType::fromHome);
    EXPECT_FALSE(calendar->selectedIndexPath);
    messages.clear();
    calendar->viewTaskAction();
    EXPECT_EQ(messages, QStringList{"Please Select the Date First"});
    EXPECT_FALSE(closed());
    // The warning leaves the calendar open, so it is closed by hand before the next one is
    // presented on the same stack.
    calendar->dismissCalendar();
    ASSERT_TRUE(closed());

    // 101: the pages are redrawn at once, and the alert's "OK" ends the session.
    NetworkingHelper::shared().currentDate = QStringLiteral("2024-05-07");
    reply(QStringLiteral("view_tasks"), {{"status", 101}, {"message", "Session expired"}});
    open(ScreenType::fromHome);
    EXPECT_TRUE(calendar->nextButton->isEnabled());
    // This check is fatal because the lines below use the alert without testing it for null.
    ASSERT_TRUE(kit::AlertController::presentedAlert());
    EXPECT_EQ(kit::AlertController::presentedAlert()->message(), "Session expired");
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settleReplies();
    // The fixture signed in with a token during SetUp, so an empty one here shows that "OK" ended
    // the session.
    EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
}

} // namespace
} // namespace drovel::test
