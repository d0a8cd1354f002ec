/*
 * Checks the Singleton operations that treat a group of tasks as one unit: sorting by time,
 * sorting by distance and removing an offered group. A group is placed by its first task and moves
 * with all its members. Distance needs an origin, taken from the current fix or else from the last
 * stored location, and without either the order stays as received. Removal works on the list of
 * offered tasks held by NetworkingHelper.
 */
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Singleton.h"

#include "kit/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
using Groups = QList<QList<TaskPtr>>;

// Both dates get the same text, so the result does not depend on which one the job type uses. The
// text may be empty or no date at all.
TaskPtr timed(qint64 id, qint64 type, const QString &when)
{
    return TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", id},
                                                         {"job_type", type},
                                                         {"job_pickup_datetime", when},
                                                         {"job_delivery_datetime", when}});
}

TaskPtr placed(qint64 id, const QGeoCoordinate &at)
{
    return TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", id},
                                                         {"job_type", 1},
                                                         {"job_latitude", QString::number(at.latitude(), 'f', 6)},
                                                         {"job_longitude", QString::number(at.longitude(), 'f', 6)}});
}

// Every group must hold a task, because first() is called on each.
QList<qint64> firstIds(const Groups &groups)
{
    QList<qint64> ids;
    for (const auto &g : groups)
        ids << g.first()->jobId.value_or(-1);
    return ids;
}
} // namespace

TEST(TaskGroups, SortingByTimeIsTheExchangeSortOfTheFirstTasks)
{
    const struct {
        QStringList times;
        QList<qint64> expected;
    } cases[] = {
        {{"2024-05-01 10:00:00", "2024-05-01 09:00:00", "2024-05-01 09:00:00"}, {2, 3, 1}},
        {{"2024-05-01 10:00:00", "2024-05-01 10:00:00", "2024-05-01 09:00:00"}, {3, 2, 1}},
        {{"not a date", "2024-05-01 10:00:00", ""}, {2, 1, 3}},
    };
    for (const auto &c : cases) {
        Groups groups;
        for (int i = 0; i < c.times.size(); ++i)
            groups << QList<TaskPtr>{timed(i + 1, i % 2, c.times[i])};
        EXPECT_EQ(firstIds(Singleton::sortTasksByTime(groups)), c.expected) << c.times.join(" | ").toStdString();
    }

    // Empty groups go; a group keeps all its tasks; a type without a date goes last.
    const Groups mixed{{}, {timed(1, 5, "2024-05-01 08:00:00")}, {timed(2, 3, "2024-05-01 11:00:00"), timed(9, 0, "")},
                       {timed(3, 0, "2024-05-01 10:00:00")}};
    const Groups sorted = Singleton::sortTasksByTime(mixed);
    EXPECT_EQ(firstIds(sorted), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(sorted[1].size(), 2);
}

TEST(TaskGroups, SortingByDistanceFromTheAgent)
{
    const QGeoCoordinate agent(-33.9, 18.4);
    const Groups groups{{placed(1, agent.atDistanceAndAzimuth(3000, 0))},
                        {placed(2, agent.atDistanceAndAzimuth(1000, 90))},
                        {TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 3}, {"job_type", 1}})},
                        {placed(4, agent.atDistanceAndAzimuth(2000, 180))}};
    EXPECT_EQ(firstIds(Singleton::sortTasksByDistance(groups)), (QList<qint64>{1, 2, 3, 4})) << "no position: as received";

    // A fix south of the equator is the agent's position.
    AgentPosition::setCurrentFixSource([agent] { return std::optional<QGeoCoordinate>(agent); });
    // A stored location far to the north would put group 1 first, as it lies 3000 m north of the
    // agent. The expected 2, 4, 1 therefore proves that the fix wins.
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", 51.5}, {"longitude", 0}});
    EXPECT_EQ(firstIds(Singleton::sortTasksByDistance(groups)), (QList<qint64>{2, 4, 1, 3}))
        << "the group without a point goes last";

    // Without a fix, the last stored location.
    AgentPosition::setCurrentFixSource(nullptr);
    // The stored point is that of group 1, so its distance is practically zero. The coordinates
    // are stored as text, which must be read as numbers.
    kit::UserDefaults::standard().setDictionary(
        keys::lastUserLocation,
        {{"latitude", QString::number(agent.atDistanceAndAzimuth(3000, 0).latitude(), 'f', 7)}, {"longitude", "18.4"}});
    EXPECT_EQ(firstIds(Singleton::sortTasksByDistance(groups)).first(), 1);
}

TEST(TaskGroups, RemovingTheSelectedTasksOfferedGroup)
{
    auto &s = Singleton::shared();
    auto &offered = NetworkingHelper::shared().newTaskListArray;
    const auto a = timed(1, 0, ""), b = timed(2, 1, ""), c = timed(3, 0, ""), d = timed(4, 1, "");
    offered = {{a}, {b, c}, {d}};
    s.removeSelectedTaskFromNewTasks();
    EXPECT_EQ(offered.size(), 3) << "no task open";

    // A separate object with the same job id, so matching by pointer would find nothing.
    s.selectedTaskDetails = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 3}});
    s.removeSelectedTaskFromNewTasks();
    EXPECT_EQ(offered, (Groups{{a}, {d}})) << "the whole group goes, matched by job id";

    // An id that is not offered leaves the list as it was.
    s.selectedTaskDetails = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 99}});
    s.removeSelectedTaskFromNewTasks();
    EXPECT_EQ(offered.size(), 2);
}
