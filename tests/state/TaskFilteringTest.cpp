/*
 * Exercises the path from a day's task groups to the list that is shown: default ordering, search,
 * status cut and the chosen sort option. The steps are tested singly first and then together
 * through getFilteredTasks. Their input comes partly from arguments and partly from the shared
 * Singleton, which holds the profile, the chosen filters, the sort options and the search text, so
 * the tests set these before a call and often clear them afterwards. Groups hold shared task
 * pointers, and a step may write into the tasks it is given.
 */
#include "model/TasksAssignedToDate.h"
#include "state/AgentPosition.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskFiltering.h"
#include "util/Texts.h"

#include "kit/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
using Groups = TaskFiltering::Groups;

TaskPtr task(qint64 id, std::optional<qint64> status, qint64 type = 0, const QString &time = {})
{
    // The status is assigned after parsing so that a task can also be built without one. A given
    // time goes into both the pickup and the delivery date, so it counts whichever of the two a
    // job type is sorted by.
    auto t = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", id}, {"job_type", type}});
    t->jobStatus = status;
    if (!time.isEmpty())
        t->jobPickupDatetime = t->jobDeliveryDatetime = "2024-05-01 " + time + ":00";
    return t;
}

QList<QList<qint64>> ids(const Groups &groups)
{
    // Keeps the nesting, so a comparison also covers group boundaries and empty groups. A task
    // without an id shows as -1.
    QList<QList<qint64>> out;
    for (const auto &group : groups) {
        out << QList<qint64>{};
        for (const auto &t : group)
            out.last() << t->jobId.value_or(-1);
    }
    return out;
}

std::shared_ptr<FilterStatus> entry(const QString &title, bool selected)
{
    return std::make_shared<FilterStatus>(title, 0, selected, selected, 0);
}

void useProfile(std::optional<qint64> activeTasks, bool defaultSorted = true)
{
    // Installs a fresh profile, so nothing set by an earlier call carries over.
    auto profile = std::make_shared<FleetInfoDetails>(QJsonObject{});
    profile->activeTasks = activeTasks;
    profile->isDefaultSorted = defaultSorted;
    Singleton::shared().fleetDetails = profile;
}

void chooseSortOption(int position, int count = 2)
{
    // The titles are bare digits because the position decides the meaning: 0 is time, 1 is
    // distance and 2 is the pool order. A position of -1 leaves all options unselected, and the
    // third option exists only with a count of 3.
    auto &options = Singleton::shared().sortingDictionary;
    options.clear();
    for (int i = 0; i < count; ++i)
        options << entry(QString::number(i), i == position);
}

TaskPtr poolTask(qint64 id, qint64 type, const QGeoCoordinate &at)
{
    // Sets the broadcast type, flags and radius the pool order is tested with. The same point goes
    // into the pickup and the delivery fields, and a pickup is marked as having a delivery and the
    // reverse. Seven decimals keep the point within about a centimetre, far finer than the radii
    // compared.
    auto t = task(id, 0, type);
    t->broadcast_type = 4;
    t->isShortestTime = 1;
    t->is_shortest_time_pool_enabled = 1;
    t->isAddPoolSort = true;
    t->shortest_same_pickup_radius = 500;
    t->jobPickupLatitude = t->jobLatitude = QString::number(at.latitude(), 'f', 7);
    t->jobPickupLongitude = t->jobLongitude = QString::number(at.longitude(), 'f', 7);
    (type == 0 ? t->hasDelivery : t->hasPickup) = 1;
    return t;
}
} // namespace

TEST(TaskFiltering, DefaultOrderPutsRoutedFirstThenEachJobTypeByDate)
{
    // Type 0 at 08:00, 09:00 and 11:00 comes before type 1 at 10:00, so the type outranks the
    // date. The routed task leads although its 12:00 is the latest time.
    const auto routed = task(1, 0, 1, "12:00"), delivery = task(2, 0, 1, "10:00"), late = task(3, 0, 0, "11:00"),
               early = task(4, 0, 0, "09:00"), done = task(5, 2, 0, "08:00"), odd = task(6, 0, 7, "07:00");
    routed->isRouted = 1;
    for (const auto &t : {routed, delivery, late, early, done})
        t->pickupDeliveryRelationship = "chain";

    const Groups out = TaskFiltering::rebuildUnsuccessfulJobGroups({{routed, delivery, late, early, done, odd}, {}});
    EXPECT_EQ(ids(out), (QList<QList<qint64>>{{1, 5, 4, 3, 2}, {}})) << "an empty group stays; type 7 is not carried";

    // The outer index is the job type and the inner key is the relationship. The routed task and
    // the one with status 2 share the key "chain" but are not collected. Being a reference, it
    // also shows the result of the second run below.
    const auto &unsuccessful = Singleton::shared().allUnsuccessfulJob;
    EXPECT_EQ(unsuccessful.value(0).value("chain"), (QList<TaskPtr>{early, late})) << "open unrouted, in date order";
    EXPECT_EQ(unsuccessful.value(1).value("chain"), (QList<TaskPtr>{delivery}));

    EXPECT_TRUE(TaskFiltering::rebuildUnsuccessfulJobGroups({}).isEmpty());
    EXPECT_TRUE(unsuccessful.isEmpty()) << "every run starts afresh";
}

TEST(TaskFiltering, StatusStepByChosenStatusesOrTheListsOwnCut)
{
    // One task of each status, and one without.
    Groups day{{}};
    // The id equals the status, so the expected lists below can be read as lists of statuses.
    for (qint64 status : {0, 1, 2, 3, 4, 6, 7, 8, 9, 11})
        day[0] << task(status, status);
    day[0] << task(-1, std::nullopt);

    const struct {
        std::optional<qint64> activeTasks;
        bool history;
        QList<std::shared_ptr<FilterStatus>> chosen;
        // With activeTasks at 1, status 6 is in neither the open list nor the history. At 0 the
        // history keeps everything, and a missing value acts like 1 for the open list. Chosen
        // statuses replace these cuts, and the result keeps the order of the day: 1 comes before 7
        // although "started" is chosen second.
        QList<qint64> expected;
    } cases[] = {
        {1, true, {}, {2, 3, 8, 9}},
        {0, true, {}, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, -1}},
        {1, false, {}, {0, 1, 4, 7, 11, -1}},
        {std::nullopt, false, {}, {0, 1, 4, 7, 11, -1}},
        {1, false, {entry(assignedText(), true)}, {0}},
        {0, false, {entry(acceptedText() + " / " + acknowledgedText(), true), entry(startedText(), true)}, {1, 7}},
        {1, true, {entry(cancelledText(), true), entry(failedText(), false)}, {9}},
        // Stored under another language: selects nothing, so the list's own cut applies.
        {1, false, {entry("Asignado", true)}, {0, 1, 4, 7, 11, -1}},
    };
    for (const auto &c : cases) {
        useProfile(c.activeTasks);
        (c.history ? Singleton::shared().filterStatusArrayOfHistory : Singleton::shared().filterStatusArray) = c.chosen;
        const auto chosen = TaskFiltering::selectedJobStatuses(c.history);
        Groups out = TaskDataModel::filterByStatus(day, chosen, c.history, Singleton::shared().fleetDetails->activeTasks);
        // When no task passes, the group itself is gone and first() would have nothing to return.
        EXPECT_EQ(out.isEmpty() ? QList<qint64>{} : ids(out).first(), c.expected)
            << "history " << c.history << ", chosen " << c.chosen.size();
        // Both lists are emptied because the next case sets only the one its history flag points
        // to.
        Singleton::shared().filterStatusArray.clear();
        Singleton::shared().filterStatusArrayOfHistory.clear();
    }
    Singleton::shared().fleetDetails = nullptr;
}

TEST(TaskFiltering, OpenListNumbersRoutesPerGroup)
{
    auto routed = [](qint64 id, QJsonArray related) {
        auto t = task(id, 0);
        t->isRouted = 1;
        t->related_job_indexes = related;
        // 42 is a marker: a field that still holds it afterwards was not written.
        t->routeValue = t->dotLineValue = 42;
        return t;
    };
    const auto r1 = routed(1, {0}), r2 = routed(2, {1}), r3 = routed(3, {0}), notNumber = routed(4, {"0"});
    const auto next = routed(5, {0});
    const Groups out = TaskDataModel::filterByStatus({{r1, r2, r3, notNumber}, {next}}, {}, false, 1);
    EXPECT_EQ(ids(out), (QList<QList<qint64>>{{1, 2, 3, 4}, {5}}));
    // The first related index decides. Index 0 starts a route and takes the next number, so r1
    // gets 1 and r3 gets 2. Index 1 on r2 starts none: its routeValue stays and its dotLineValue
    // becomes -1.
    EXPECT_EQ(std::pair(r1->routeValue, r1->dotLineValue), std::pair(1LL, 1LL));
    EXPECT_EQ(std::pair(r2->routeValue, r2->dotLineValue), std::pair(42LL, -1LL));
    EXPECT_EQ(std::pair(r3->routeValue, r3->dotLineValue), std::pair(2LL, 2LL));
    EXPECT_EQ(notNumber->routeValue, 42) << "a text index starts no route";
    EXPECT_EQ(next->routeValue, 1) << "each group counts from 1";

    // Chosen statuses number nothing.
    r1->routeValue = 42;
    TaskDataModel::filterByStatus({{r1}}, {0}, false, 1);
    EXPECT_EQ(r1->routeValue, 42);
}

TEST(TaskFiltering, TemplateAndSearchSteps)
{
    const auto survey = task(1, 0), plain = task(1573, 0), finished = task(3, 2);
    survey->customFieldArray = CustomFieldList::List{
        std::make_shared<CustomFields>(QJsonObject{{"template_id", "Survey"}, {"label", "Notes"}})};
    survey->orderId = "XAB123";
    const Groups day{{survey, plain}, {finished}};

    // The status cut applies here too: even with no template chosen the finished task is dropped,
    // and its emptied group goes with it.
    EXPECT_EQ(ids(TaskDataModel::filterByTemplate(day, {"Survey"}, false, 1)), (QList<QList<qint64>>{{1}}));
    EXPECT_EQ(ids(TaskDataModel::filterByTemplate(day, {}, false, 1)), (QList<QList<qint64>>{{1, 1573}}));

    const struct {
        // A keyword may match part of the order id, the job id or a custom field label, in any
        // letter case. The empty keyword returns the day as it is, without the status cut, so the
        // finished task stays.
        QString keyword;
        QList<QList<qint64>> expected;
    } searches[] = {
        {"ab12", {{1}}},
        {"57", {{1573}}},
        {"NOTES", {{1}}},
        {"", {{1, 1573}, {3}}},
        {"nothing", {}},
    };
    for (const auto &s : searches)
        EXPECT_EQ(ids(TaskDataModel::filterBySearchText(s.keyword, day, false, 1)), s.expected) << s.keyword.toStdString();
    // The digit 3 occurs in "XAB123", in 1573 and in the id 3, so all three tasks match; the
    // history cut then leaves only the finished one.
    EXPECT_EQ(ids(TaskDataModel::filterBySearchText("3", day, true, 1)), (QList<QList<qint64>>{{3}}))
        << "the cut after the search keeps the finished task for history";
}

TEST(TaskFiltering, TimeAndDistanceOptionsOrderByStatusBuckets)
{
    // The times run against the statuses: status 0 has the latest time and still comes first, so
    // the status bucket outranks the time.
    const auto a = task(1, 0, 0, "10:00"), b = task(2, 1, 0, "09:00"), c = task(3, 2, 0, "08:00"),
               e = task(4, 6, 0, "07:00");
    chooseSortOption(0);
    EXPECT_EQ(ids(TaskFiltering::sortTasks({{a, b}, {c, e}}, false)), (QList<QList<qint64>>{{1}, {2}, {3}}))
        << "each task its own group; unassigned left out";

    // Equal times do not keep their order. Task 3 changes places with task 1, which puts task 1
    // behind task 2.
    const auto tieA = task(1, 0, 0, "10:00"), tieB = task(2, 0, 0, "10:00"), tieC = task(3, 0, 0, "09:00");
    EXPECT_EQ(ids(TaskFiltering::sortByDateTime({{tieA, tieB, tieC}})), (QList<QList<qint64>>{{3}, {2}, {1}}));

    // A fix south of the equator is the origin.
    const QGeoCoordinate agent(-33.9, 18.4);
    auto placed = [&](qint64 id, qint64 status, double metres) {
        auto t = task(id, status, 1);
        const auto at = agent.atDistanceAndAzimuth(metres, 45);
        t->jobLatitude = QString::number(at.latitude(), 'f', 7);
        t->jobLongitude = QString::number(at.longitude(), 'f', 7);
        return t;
    };
    AgentPosition::setCurrentFixSource([agent] { return std::optional<QGeoCoordinate>(agent); });
    chooseSortOption(1, 3);
    // Status 0 comes first, ordered by distance as 1000 m and 3000 m; the task with status 2
    // follows although it is only 100 m away.
    EXPECT_EQ(ids(TaskFiltering::sortTasks({{placed(1, 2, 100), placed(2, 0, 3000), placed(3, 0, 1000)}}, true)),
              (QList<QList<qint64>>{{3}, {2}, {1}}));
    // Removes the source so that later tests start without a position.
    AgentPosition::setCurrentFixSource(nullptr);
}

TEST(TaskFiltering, PoolTasksSwitchTheSortOptions)
{
    auto &s = Singleton::shared();
    const Groups plain{{task(1, 0), task(2, 1)}, {task(3, 2)}};
    EXPECT_EQ(TaskFiltering::sortTasks(plain, false), plain) << "no options";
    chooseSortOption(-1);
    EXPECT_EQ(TaskFiltering::sortTasks(plain, false), plain) << "nothing chosen";

    // A listed pool task switches to the pool order and saves the switch.
    const Groups withPool{{task(1, 0), poolTask(2, 0, {-33.9, 18.4})}};
    // With the filters not cleared, the listed pool task may replace the current choice. The two
    // options present are rebuilt as three and only the pool option is selected, which the saved
    // copy below confirms.
    s.isclearFilter = false;
    EXPECT_EQ(ids(TaskFiltering::sortTasks(withPool, false)), (QList<QList<qint64>>{{2}, {1}}));
    EXPECT_TRUE(s.isShowPoolTaskSortOption);
    const auto saved = FilterStatus::unarchivedList(*kit::UserDefaults::standard().data(keys::sortingDictionary));
    ASSERT_TRUE(saved && saved->size() == 3);
    EXPECT_EQ((QStringList{saved->at(0)->title, saved->at(1)->title, saved->at(2)->title}),
              (QStringList{timeText(), distanceText(), poolTaskText()}));
    EXPECT_EQ((QList<bool>{*saved->at(0)->isSelected, *saved->at(1)->isSelected, *saved->at(2)->isSelected,
                           *saved->at(2)->isLocallySelected}),
              (QList<bool>{false, false, true, true}));

    // Cleared filters with options present: the choice stands (nothing chosen: unchanged).
    s.isclearFilter = true;
    chooseSortOption(-1, 3);
    EXPECT_EQ(TaskFiltering::sortTasks(withPool, false), withPool);

    // Pool chosen but no pool task listed: kept only while the agent has just picked it.
    chooseSortOption(2, 3);
    // The flag tells a fresh pick from a leftover one. When false, the pool option is deselected
    // and the groups are returned unchanged; when true, it stays selected and the pool order is
    // applied.
    s.isSelectPoolTask = false;
    EXPECT_EQ(TaskFiltering::sortTasks(plain, false), plain);
    EXPECT_FALSE(*s.sortingDictionary.at(2)->isSelected);
    chooseSortOption(2, 3);
    s.isSelectPoolTask = true;
    EXPECT_EQ(ids(TaskFiltering::sortTasks(plain, false)), (QList<QList<qint64>>{{3}, {2}, {1}}));
    EXPECT_TRUE(*s.sortingDictionary.at(2)->isSelected);
}

TEST(TaskFiltering, PoolOrder)
{
    // A delivery with a pickup pulls the task before it in ahead of itself.
    const auto pickup = task(1, 0, 0), delivery = task(2, 0, 1);
    pickup->hasDelivery = 1;
    delivery->hasPickup = 1;
    // Ordinary tasks come out of the pool order last to first, as {3}, {2}, {1} in the test above.
    // This pair keeps its order because the pickup has to precede its delivery.
    EXPECT_EQ(ids(TaskFiltering::sortForPoolTasks({{pickup, delivery}})), (QList<QList<qint64>>{{1}, {2}}));

    // Pickups within the radius cluster; their deliveries follow the cluster.
    const QGeoCoordinate here(-33.9, 18.4);
    // The pickups lie 300 m apart, inside the radius of 500. Both are therefore placed first, the
    // later one leading, and the deliveries follow in the same reversed order.
    const auto p1 = poolTask(1, 0, here), d1 = poolTask(2, 1, here.atDistanceAndAzimuth(5000, 0)),
               p2 = poolTask(3, 0, here.atDistanceAndAzimuth(300, 90)),
               d2 = poolTask(4, 1, here.atDistanceAndAzimuth(6000, 0));
    EXPECT_EQ(ids(TaskFiltering::sortForPoolTasks({{p1, d1, p2, d2}})), (QList<QList<qint64>>{{3}, {1}, {4}, {2}}));

    // Out of range: each pickup is a cluster of one, its held delivery after it.
    p2->shortest_same_pickup_radius = p1->shortest_same_pickup_radius = 100;
    EXPECT_EQ(ids(TaskFiltering::sortForPoolTasks({{p1, d1, p2, d2}})), (QList<QList<qint64>>{{3}, {4}, {1}, {2}}));
}

TEST(TaskFiltering, PipelineRunsEveryStepOnTheDay)
{
    auto &s = Singleton::shared();
    const auto open = task(1, 0, 0, "10:00"), started = task(2, 1, 0, "09:00"), unassigned = task(3, 6, 0, "08:00"),
               finished = task(4, 2, 0, "07:00");
    open->orderId = "ORD-9";
    open->pickupDeliveryRelationship = "chain";
    started->orderId = "ORD-9b";
    // The lower-case text matches both order ids. The other two tasks have none and drop out at
    // the search.
    s.searchedText = "ord-9";
    chooseSortOption(0);
    EXPECT_EQ(ids(TaskFiltering::getFilteredTasks({{open, started, unassigned, finished}}, false)),
              (QList<QList<qint64>>{{1}, {2}}));
    EXPECT_EQ(s.allUnsuccessfulJob.value(0).value("chain"), QList<TaskPtr>{open}) << "no profile: default order";

    useProfile(1, false);
    // This entry is a marker: the default ordering empties the collection at every run, so its
    // survival shows that the step was skipped.
    s.allUnsuccessfulJob[0]["kept"] = {open};
    s.searchedText.clear();
    s.sortingDictionary.clear();
    // Without sort options the tasks stay in their group, and the history cut leaves only status
    // 2.
    EXPECT_EQ(ids(TaskFiltering::getFilteredTasks({{open, started, unassigned, finished}}, true)),
              (QList<QList<qint64>>{{4}}));
    EXPECT_EQ(s.allUnsuccessfulJob.value(0).value("kept"), QList<TaskPtr>{open}) << "not default sorted: untouched";
    s.fleetDetails = nullptr;
}
