/*
 * Runs the whole job list table against in-memory tasks: labels, notes, paging, taps, empty states
 * and the loading bar. The fixture loads the table from its nib, makes a recording screen both of
 * its delegates and captures messages instead of showing them. A test puts groups in with show(),
 * where a group is a section and a task is a row, and then reads the cells or calls the table's
 * handlers directly. Text and colours are set while cells are built, so a change to the agent or
 * the saved filters is followed by another show().
 */
#include "widgets/JobListDelegate.h"
#include "model/TasksAssignedToDate.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListCell.h"
#include "widgets/JobListTable.h"
#include "widgets/MessageBanner.h"
#include "widgets/PagingDelegate.h"

#include "kit/core/Clock.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QScrollBar>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

TaskPtr task(const QJsonObject &json)
{
    auto t = TasksAssignedToDate::initWithJSON(json);
    // One optional field is enough for a row to count as having data; the row choice test empties
    // this list to get the refusal.
    t->appOptionalFieldArray = QList<AppOptionalFieldsPtr>{std::make_shared<AppOptionalFields>(QJsonObject{})};
    return t;
}

// The two numbers do different jobs: the route id gives the label's text and marks where a route
// begins, while the route value picks the colour.
TaskPtr routed(qint64 routeId, qint64 routeValue)
{
    auto t = task({{"job_type", 1}, {"job_id", 100 + routeId}});
    t->isRouted = 1;
    t->route_id = routeId;
    t->routeValue = routeValue;
    return t;
}

struct Screen : JobListDelegate, PagingDelegate {
    QStringList calls;
    int pages = 0;
    void openTaskFromList(std::optional<int> row, bool markStarted, int section) override
    {
        // Row, started flag and section in that order, the flag as 0 or 1 and a missing row as -1,
        // so "open 2 0 1" is row 2 of section 1, not marked as started.
        calls << QStringLiteral("open %1 %2 %3").arg(row.value_or(-1)).arg(markStarted).arg(section);
    }
    void openTaxiTask(int row, int section) override { calls << QStringLiteral("taxi %1 %2").arg(row).arg(section); }
    void toggleListSheet() override { calls << QStringLiteral("toggle"); }
    void loadNextPage() override { ++pages; }
};

class JobListTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps the same object that the Singleton holds, so a test can change the
        // agent in place and the table sees it.
        agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
        Singleton::shared().fleetDetails = agent;
        // The presenter captures this fixture, so TearDown must put the normal one back before the
        // fixture is gone.
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        table.reset(kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable")));
        ASSERT_TRUE(table);
        // The height leaves room for small lists to be laid out in full, as cell() looks up the
        // built cells.
        table->resize(375, 1400);
        table->delegate = &screen;
        table->delegatePaging = &screen;
        table->show();
    }
    void TearDown() override { Singleton::setMessagePresenter(&MessageBanner::show); }

    void show(const QList<QList<TaskPtr>> &groups)
    {
        table->filteredTasksListArray = groups;
        table->reloadData();
    }
    JobListCell *cell(int section, int row)
    {
        // Gives null when there is no such cell or it is of another class, and callers use the
        // result directly.
        return qobject_cast<JobListCell *>(table->taskListTable->cellForRow({section, row}));
    }

    std::shared_ptr<FleetInfoDetails> agent;
    std::unique_ptr<JobListTable> table;
    Screen screen;
    QStringList messages;
};

} // namespace

TEST_F(JobListTableTest, RouteLabelsStartEachRouteInItsColour)
{
    // The label appears where the route id differs from the row above: rows 0 and 3. Value 12
    // picks colour index 1 and value 10 picks index 9.
    show({{routed(1, 12), routed(1, 12), routed(1, 12), routed(2, 10), routed(2, 10)}});
    const QStringList labels{QStringLiteral("Route 1"), {}, {}, QStringLiteral("Route 2"), {}};
    for (int row = 0; row < 5; ++row) {
        ASSERT_TRUE(cell(0, row)) << row;
        EXPECT_EQ(cell(0, row)->routeLabel->text(), labels[row]) << row;
    }
    EXPECT_EQ(cell(0, 0)->routeLabel->palette().color(QPalette::WindowText), QColor(42, 150, 112));
    EXPECT_EQ(cell(0, 3)->routeLabel->palette().color(QPalette::WindowText), QColor(46, 16, 215));
    EXPECT_EQ(cell(0, 0)->dotFill(), QColor(Qt::black)) << "a route's first row";
    EXPECT_EQ(cell(0, 1)->dotFill(), QColor(Qt::white)) << "the route goes on";

    // Positive values wrap round ten colours, counted from one: 12 gives (12 - 1) % 10 = 1 and 10
    // gives 9. Zero and negative values fall back to index 0.
    const std::pair<qint64, int> indexes[] = {{1, 0}, {10, 9}, {11, 0}, {12, 1}, {0, 0}, {-4, 0}};
    for (const auto &[value, index] : indexes)
        EXPECT_EQ(JobListTable::routeColorIndex(value), index) << value;
}

TEST_F(JobListTableTest, SavedFiltersHideRouteLabelsWithoutTouchingAnOpenSheetsEdits)
{
    // Saved and edited differ in the third argument, true here and false below, and whether
    // filters count as active follows it. The shared array holds the edited one, so the result
    // shows which of the two the table consulted.
    auto saved = std::make_shared<FilterStatus>(QStringLiteral("Assigned"), 2, true, true, 0);
    kit::UserDefaults::standard().setData(keys::filterDictionary, FilterStatus::archivedList({saved}));
    // The filter sheet is open with its own, unsaved choice.
    auto edited = std::make_shared<FilterStatus>(QStringLiteral("Started"), 1, false, true, 0);
    Singleton::shared().filterStatusArray = {edited};

    show({{routed(1, 1), routed(1, 1)}});
    EXPECT_TRUE(table->isFiltersActive());
    EXPECT_TRUE(cell(0, 0)->routeLabel->text().isEmpty());
    ASSERT_EQ(Singleton::shared().filterStatusArray.size(), 1);
    EXPECT_EQ(Singleton::shared().filterStatusArray.first(), edited) << "the list only reads the saved settings";

    // Saving the inactive choice brings the label back, though the shared array has not changed.
    kit::UserDefaults::standard().setData(keys::filterDictionary, FilterStatus::archivedList({edited}));
    show({{routed(1, 1)}});
    EXPECT_FALSE(table->isFiltersActive());
    EXPECT_EQ(cell(0, 0)->routeLabel->text(), QStringLiteral("Route 1"));
}

TEST_F(JobListTableTest, TheLastRowOfAGroupTellsOfTasksOnOtherDates)
{
    // A count of 1 takes the singular. The third task has a count as well, but its row is followed
    // by another in the group, so its note stays empty.
    auto one = task({{"job_type", 1}, {"other_dates_job_count", 1}});
    auto three = task({{"job_type", 1}, {"other_dates_job_count", 3}});
    auto notLast = task({{"job_type", 0}, {"other_dates_job_count", 5}});
    show({{one}, {notLast, three}});
    EXPECT_EQ(cell(0, 0)->viewMoreTask->text(), QStringLiteral("1 more task on other date"));
    EXPECT_EQ(cell(1, 1)->viewMoreTask->text(), QStringLiteral("3 more tasks on other date"));
    EXPECT_TRUE(cell(1, 0)->viewMoreTask->text().isEmpty());

    // The agent's word is lower-cased and takes the plural ending: "Order" with 3 becomes "3 more
    // orders".
    agent->callTaskAs = QStringLiteral("Order");
    show({{three}});
    EXPECT_EQ(cell(0, 0)->viewMoreTask->text(), QStringLiteral("3 more orders on other date"));
}

TEST_F(JobListTableTest, NextPageOnlyStrictlyPastTheEnd)
{
    // Offset and visible height are added and compared with the content height: 500.5 + 500 is
    // past 1000, while 500 + 500 only reaches it.
    EXPECT_TRUE(JobListTable::isPastTheEnd(1000, 500.5, 500));
    EXPECT_FALSE(JobListTable::isPastTheEnd(1000, 500, 500)) << "exactly at the end";
    EXPECT_FALSE(JobListTable::isPastTheEnd(1000, 100, 500));

    QList<TaskPtr> many;
    for (int i = 0; i < 40; ++i)
        many << task({{"job_type", 1}, {"job_id", i}});
    show({many});
    table->resize(375, 600);
    auto *bar = table->taskListTable->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(screen.pages, 0) << "resting on the last row is not past it";
    // The bar rests at its maximum, so any further scroll distance counts as past the end.
    // Requests are not merged: two events give two calls, and whoever implements loadNextPage must
    // expect repeats.
    table->scrollViewDidScroll(12);
    table->scrollViewDidScroll(4);
    EXPECT_EQ(screen.pages, 2) << "each scroll event past the end asks";
    ASSERT_TRUE(table->footerSpinner()) << "the last row shown brings the spinner";
    table->removeFooterSpinner();
    EXPECT_FALSE(table->footerSpinner());
}

TEST_F(JobListTableTest, RowChoice)
{
    // Each task stands for one branch of the row choice: an ordinary pickup, a delivery blocked by
    // the value 1, a task without optional fields, a ride (vertical 1) with custom fields, the
    // same ride finished with status 2, and a ride without custom fields.
    auto pickup = task({{"job_type", 0}, {"job_status", 1}});
    auto blocked = task({{"job_type", 1}});
    blocked->deliveryDisabled = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
    auto bare = task({{"job_type", 1}});
    bare->appOptionalFieldArray = QList<AppOptionalFieldsPtr>();
    auto ride = task({{"job_type", 0}, {"vertical", 1}, {"job_status", 1}});
    ride->customFieldArray = CustomFieldList::fromJson(QJsonArray{QJsonObject{{"data_type", "Text"}, {"label", "Gate"}}});
    auto doneRide = task({{"job_type", 0}, {"vertical", 1}, {"job_status", 2}});
    doneRide->customFieldArray = ride->customFieldArray;
    auto emptyRide = task({{"job_type", 0}, {"vertical", 1}});
    show({{pickup, blocked}, {bare, ride, doneRide, emptyRide}});
    EXPECT_TRUE(cell(0, 1)->blurView->isVisibleTo(cell(0, 1))) << "the waiting delivery is veiled";
    EXPECT_FALSE(cell(0, 0)->blurView->isVisibleTo(cell(0, 0)));

    // Both records are cleared first, so a check sees the outcome of its own tap and nothing
    // older.
    const auto tap = [&](int section, int row) {
        screen.calls.clear();
        messages.clear();
        table->didSelectRow(*table->taskListTable, {section, row});
    };
    tap(0, 1);
    EXPECT_TRUE(screen.calls.isEmpty() && messages.isEmpty()) << "a blocked delivery does nothing";
    tap(0, 0);
    EXPECT_EQ(screen.calls, QStringList{QStringLiteral("open 0 0 0")});
    // An empty list of optional fields stops the row with a message.
    tap(1, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("This Task has insufficient data")});
    tap(1, 1);
    EXPECT_EQ(screen.calls, QStringList{QStringLiteral("taxi 0 1")});
    // The chosen ride is also published as the selected task, the same object and not a copy.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, ride);
    tap(1, 2);
    EXPECT_EQ(screen.calls, QStringList{QStringLiteral("open 2 0 1")}) << "a finished ride opens as a task";
    tap(1, 3);
    EXPECT_TRUE(screen.calls.isEmpty());
    EXPECT_EQ(messages.size(), 1) << "a ride without fields";
    // Section 5 does not exist; a tap that no longer matches the data is ignored without a
    // message.
    tap(5, 0);
    EXPECT_TRUE(screen.calls.isEmpty() && messages.isEmpty());

    // This is the pickup that opened before, so the switch alone makes the difference. It is set
    // back because the Singleton outlives the test.
    Singleton::shared().isLocationEnabled = false;
    tap(0, 0);
    EXPECT_TRUE(screen.calls.isEmpty()) << "location off only warns";
    Singleton::shared().isLocationEnabled = true;
}

TEST_F(JobListTableTest, EmptyStates)
{
    show({});
    EXPECT_EQ(table->taskListTable->numberOfSections(), 0);
    // The argument chooses the wording: false speaks of tasks in the agent's own word, true of
    // transactions.
    table->showEmptyState(false);
    EXPECT_TRUE(table->backgroundView->isVisibleTo(table.get()));
    EXPECT_FALSE(table->slideUpIcon->isVisibleTo(table.get()));
    EXPECT_EQ(table->emptyStateText(), QStringLiteral("All clear\nLooks like you have no task(s) for today"));
    agent->callTaskAs = QStringLiteral("Order");
    table->showEmptyState(false);
    EXPECT_EQ(table->emptyStateText(), QStringLiteral("All clear\nLooks like you have no order(s) for today"));
    table->showEmptyState(true);
    EXPECT_EQ(table->emptyStateText(), QStringLiteral("All clear\nLooks like you have no Transactions for today"));
    EXPECT_EQ(table->tapConstraintBackgroundView, 90);
    // A stored search text beats the other wordings. The heading then stands alone, with an empty
    // second line after the break.
    kit::UserDefaults::standard().setString(keys::searchTextForFilter, QStringLiteral("gate"));
    table->showEmptyState(false);
    EXPECT_EQ(table->emptyStateText(), QStringLiteral("No Results Found\n"));
}

TEST_F(JobListTableTest, LoadingBarStepsOnTheClockUntilStopped)
{
    table->startGradientAnimation();
    ASSERT_TRUE(table->gradientBar());
    // The bar sits directly below the slide-up icon and is 10 points narrower than the table's
    // 375.
    EXPECT_EQ(table->gradientBar()->geometry(), QRect(0, table->slideUpIcon->height(), 365, 3));
    const QList<QColor> first = table->gradientColors();
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first.first(), QColor(199, 222, 253)) << "the last colour leads";
    // A period is 0.08 s and the colours move every second one. After 0.16 s another colour has
    // been taken from the end to the front, so the one that came before the old last colour now
    // leads.
    kit::Clock::advance(0.08);
    EXPECT_EQ(table->gradientColors(), first) << "the bar rests every other period";
    kit::Clock::advance(0.08);
    EXPECT_EQ(table->gradientColors().first(), QColor(181, 213, 251));
    // Setting the flag is only a request, so one more period has to pass before the bar and its
    // colours are expected to be gone.
    table->stopGradientAnimation = true;
    kit::Clock::advance(0.08);
    EXPECT_FALSE(table->gradientBar());
    EXPECT_TRUE(table->gradientColors().isEmpty());
}

TEST_F(JobListTableTest, Screenshot)
{
    // Set before show(), so that the cells are built with this tile colour.
    agent->deliveryTileColor = QStringLiteral("#f4f9ff");
    auto pickup = task({{"job_type", 0}, {"job_id", 5101}, {"job_status", 1}, {"job_pickup_name", "Harbour Bakery"},
                        {"job_pickup_address", "12 Quay Street"}});
    pickup->jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("09:30 AM");
    auto delivery = task({{"job_type", 1}, {"job_id", 5102}, {"job_status", 0}, {"customer_username", "Mia Chen"},
                          {"job_address", "48 Hill Road"}, {"other_dates_job_count", 2}});
    delivery->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("10:15 AM");
    delivery->deliveryDisabled = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
    // Both stops share route 3, so the picture has one route label over two joined rows.
    auto r1 = routed(3, 3);
    r1->customerUsername = QStringLiteral("Leo Park");
    r1->jobAddress = QStringLiteral("7 Mill Lane");
    r1->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("11:00 AM");
    auto r2 = routed(3, 3);
    r2->customerUsername = QStringLiteral("Ana Ruiz");
    r2->jobAddress = QStringLiteral("90 Bridge Street");
    r2->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("11:40 AM");
    auto single = task({{"job_type", 2}, {"job_id", 5201}, {"job_status", 7}, {"customer_username", "City Library"},
                        {"job_address", "1 Library Square"}});
    single->jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("02:00 PM");
    single->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("03:00 PM");
    table->resize(375, 560);
    show({{pickup, delivery}, {r1, r2}, {single}});
    table->startGradientAnimation();
    const QImage shot = kit::Screenshot::grab(table.get());
    EXPECT_FALSE(shot.isNull());
    // The picture is taken and checked on every run, but written to disk only when this variable
    // names a folder.
    const QString dir = qEnvironmentVariable("DROVEL_SCREENSHOTS");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/job-list-table.png")));
    }
}
