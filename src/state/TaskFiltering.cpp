/*
 * Turns the day's groups into the list to show: default order, then the status, template and
 * search filters, then the sort, each step working on the result of the one before. The choices
 * come from Singleton, and a run also writes there: it can rebuild the unsuccessful groups and
 * replace the sort options, which are saved as well. The sorts first flatten the groups into
 * single tasks, so tasks of different groups can be ordered against each other.
 */
#include "state/TaskFiltering.h"

#include "model/TasksAssignedToDate.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskPoint.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

#include "kit/core/DateFormatter.h"
#include "kit/core/UserDefaults.h"

#include <QSet>
#include <algorithm>

namespace drovel {
namespace {
using Groups = TaskFiltering::Groups;

// Null entries are dropped here, so the sorts can dereference tasks without a test.
QList<TaskPtr> flattened(const Groups &groups)
{
    QList<TaskPtr> tasks;
    for (const auto &group : groups)
        for (const auto &task : group)
            if (task)
                tasks << task;
    return tasks;
}

Groups singles(const QList<TaskPtr> &tasks)
{
    Groups groups;
    for (const auto &task : tasks)
        groups << QList<TaskPtr>{task};
    return groups;
}

// Assigned, then in progress, then finished, each in the given order; other statuses are left out.
Groups byStatusBuckets(const Groups &ordered)
{
    // Inside a bucket the given order counts, not the code: statuses 2, 4, 0, 1 come out as 0, 4,
    // 1, 2. The first() below needs non-empty groups.
    static const QList<QList<qint64>> buckets{{0}, {1, 4, 7}, {2, 3, 8, 9}};
    Groups result;
    for (const auto &bucket : buckets)
        for (const auto &group : ordered)
            if (group.first()->jobStatus && bucket.contains(*group.first()->jobStatus))
                result << group;
    return result;
}

bool isShortestTimePoolTask(const TasksAssignedToDate &task)
{
    return task.broadcast_type == 4 && task.isShortestTime == 1 && task.is_shortest_time_pool_enabled == 1;
}

bool isDeliveryWithPickup(const TasksAssignedToDate &task)
{
    return task.jobType == 1 && task.hasPickup == 1;
}

// An ordered list that answers "already in it?" without walking it.
class OrderedTasks {
public:
    // Membership goes by object address, so two objects for the same job count as different tasks.
    bool holds(const TaskPtr &task) const { return m_members.contains(task.get()); }
    void add(const TaskPtr &task)
    {
        m_list << task;
        m_members.insert(task.get());
    }
    void addUnlessHeld(const TaskPtr &task)
    {
        if (!holds(task))
            add(task);
    }
    void clear()
    {
        m_list.clear();
        m_members.clear();
    }
    const QList<TaskPtr> &list() const { return m_list; }

private:
    QList<TaskPtr> m_list;
    QSet<const TasksAssignedToDate *> m_members;
};

bool isChosen(int position)
{
    // Options are found by position, in the order resetSortingOptions writes them: time, distance,
    // pool task. A missing or null entry counts as not chosen.
    const auto &options = Singleton::shared().sortingDictionary;
    return position < options.size() && options[position] && options[position]->isSelected.value_or(false);
}

std::optional<qint64> activeTasks()
{
    const auto &fleet = Singleton::shared().fleetDetails;
    return fleet ? fleet->activeTasks : std::nullopt;
}
} // namespace

Groups TaskFiltering::getFilteredTasks(const Groups &dayTasks, bool fromHistory)
{
    auto &session = Singleton::shared();
    Groups groups = dayTasks;
    // Without an agent record the default order applies too. When this step is skipped,
    // allUnsuccessfulJob keeps its earlier contents.
    if (!session.fleetDetails || session.fleetDetails->isDefaultSorted)
        groups = rebuildUnsuccessfulJobGroups(groups);
    groups = TaskDataModel::filterByStatus(groups, selectedJobStatuses(fromHistory), fromHistory, activeTasks());

    QStringList templates;
    for (const auto &entry : session.templateDictionary)
        if (entry && entry->isSelected.value_or(false))
            templates << entry->title;
    groups = TaskDataModel::filterByTemplate(groups, templates, fromHistory, activeTasks());
    groups = TaskDataModel::filterBySearchText(session.searchedText, groups, fromHistory, activeTasks());
    // Sorting comes last, so a pool task that a filter removed cannot switch the list to the pool
    // order.
    return sortTasks(groups, fromHistory);
}

Groups TaskFiltering::rebuildUnsuccessfulJobGroups(const Groups &groups)
{
    // addToUnsuccessfulJobGroup only appends, so without this each refresh would add the same
    // tasks again.
    Singleton::shared().allUnsuccessfulJob.clear();
    const kit::DateFormatter reader(serverDateFormat, QStringLiteral("en_US_POSIX"));
    Groups result;
    for (const auto &group : groups) {
        QList<TaskPtr> out;
        QList<TaskPtr> byType[4];
        for (const auto &task : group) {
            if (!task)
                continue;
            // An unrouted task with no type, or one outside 0 to 3, is left out; the range test
            // also guards the index into byType.
            if (task->isRouted == 1)
                out << task;
            else if (task->jobType && *task->jobType >= 0 && *task->jobType <= 3)
                byType[*task->jobType] << task;
        }
        for (const auto &bucket : byType) {
            for (const auto &task : flattened(Singleton::sortTasksByTime(singles(bucket), &reader))) {
                out << task;
                if (!TaskDataModel::isFinishedStatus(task->jobStatus))
                    addToUnsuccessfulJobGroup(task);
            }
        }
        result << out;
    }
    return result;
}

void TaskFiltering::addToUnsuccessfulJobGroup(const std::shared_ptr<TasksAssignedToDate> &task)
{
    if (!task || !task->jobType || !task->pickupDeliveryRelationship)
        return;
    Singleton::shared().allUnsuccessfulJob[int(*task->jobType)][*task->pickupDeliveryRelationship] << task;
}

QList<qint64> TaskFiltering::selectedJobStatuses(bool isHistory)
{
    const auto &session = Singleton::shared();
    const QList<std::pair<QString, qint64>> codes =
        isHistory ? QList<std::pair<QString, qint64>>{{successfulText(), 2}, {failedText(), 3}, {cancelledText(), 9}}
                  : QList<std::pair<QString, qint64>>{{assignedText(), 0},
                                                      {startedText(), 1},
                                                      {arrivedText(), 4},
                                                      {acceptedText() + " / " + acknowledgedText(), 7}};
    QList<qint64> chosen;
    for (const auto &entry : isHistory ? session.filterStatusArrayOfHistory : session.filterStatusArray) {
        if (!entry || !entry->isSelected.value_or(false))
            continue;
        // Entries match by their shown text, so a title must equal these texts exactly, including
        // the joined one for code 7.
        for (const auto &[title, code] : codes)
            if (entry->title == title)
                chosen << code;
    }
    return chosen;
}

Groups TaskFiltering::sortTasks(const Groups &groups, bool /*isHistory*/)
{
    auto &session = Singleton::shared();
    // A time or distance choice wins over the pool order, and time wins if both are ticked.
    if (session.sortingDictionary.size() >= 2) {
        if (isChosen(0))
            return byStatusBuckets(sortByDateTime(groups));
        if (isChosen(1))
            return byStatusBuckets(sortByDistance(groups));
    }

    const auto tasks = flattened(groups);
    const bool listsPoolTask =
        std::any_of(tasks.begin(), tasks.end(), [](const TaskPtr &task) { return task->isAddPoolSort; });
    if (listsPoolTask) {
        session.isShowPoolTaskSortOption = true;
        // The pool order takes over and is saved as the choice, unless isclearFilter is set and
        // options exist; those are then tested below.
        if (!session.isclearFilter || session.sortingDictionary.isEmpty()) {
            resetSortingOptions(true);
            return sortForPoolTasks(groups);
        }
    } else {
        if (session.sortingDictionary.isEmpty())
            return groups;
        if (session.sortingDictionary.size() == 3 && isChosen(2)) {
            // The pool option stays chosen only while the agent has just picked it.
            resetSortingOptions(session.isSelectPoolTask);
            return session.isSelectPoolTask ? sortForPoolTasks(groups) : groups;
        }
    }

    // Only a one-entry list can pass this test, since longer ones were answered above.
    if (isChosen(0))
        return byStatusBuckets(sortByDateTime(groups));
    if (session.sortingDictionary.size() == 3 && isChosen(2))
        return sortForPoolTasks(groups);
    return groups;
}

Groups TaskFiltering::sortByDateTime(const Groups &groups)
{
    return Singleton::sortTasksByTime(singles(flattened(groups)));
}

Groups TaskFiltering::sortByDistance(const Groups &groups)
{
    return Singleton::sortTasksByDistance(singles(flattened(groups)));
}

Groups TaskFiltering::sortForPoolTasks(const Groups &groups)
{
    // Reversed, so the task that stood before another in the day's list comes right after it here.
    QList<TaskPtr> order = flattened(groups);
    // The pass then meets a delivery before the pickup it followed, and can hold it until that
    // pickup is placed.
    std::reverse(order.begin(), order.end());
    const qsizetype count = order.size();

    OrderedTasks result, cluster, heldDeliveries;
    // Gathers the pool pickups near order[i], then writes the cluster and after it the held
    // deliveries. If P1, D1, P2, D2 are all pool tasks, the pickups near each other and P1 marked
    // as having a delivery, the walk starts with D2, which is held; P2 then pulls in P1 and with
    // it D1, giving P2, P1, D2, D1.
    const auto flushCluster = [&](qsizetype i) {
        const TaskPtr &task = order[i];
        if (task->jobType == 0 && !result.holds(task)) {
            const auto origin = taskPoint(*task);
            for (qsizetype j = i + 1; j < count && origin; ++j) {
                const TaskPtr &other = order[j];
                if (other->jobType != 0 || !isShortestTimePoolTask(*other) || result.holds(other))
                    continue;
                const auto point = taskPoint(*other);
                // The limit is the candidate's own radius in metres, measured from order[i] and
                // not from other members. With a radius of 200, a pickup at exactly 200 stays out.
                if (!point || point->distanceTo(*origin) >= double(other->shortest_same_pickup_radius))
                    continue;
                cluster.addUnlessHeld(other);
                // In the reversed list, the entry before a pickup is the task that followed it in
                // the day's list.
                if (other->hasDelivery == 1 && !cluster.holds(order[j - 1]))
                    heldDeliveries.addUnlessHeld(order[j - 1]);
            }
        }
        for (const auto &member : cluster.list())
            result.add(member);
        QList<TaskPtr> held = heldDeliveries.list();
        // With one pickup the day's order is restored: P, D1, D2 is held as D2, D1 and written as
        // P, D1, D2.
        if (cluster.list().size() == 1)
            std::reverse(held.begin(), held.end());
        for (const auto &delivery : held)
            result.add(delivery);
        cluster.clear();
        heldDeliveries.clear();
    };

    for (qsizetype i = 0; i < count; ++i) {
        const TaskPtr &task = order[i];
        if (isShortestTimePoolTask(*task)) {
            // Already placed by an earlier step; the cluster is empty here, so the flush only
            // releases held deliveries.
            if (result.holds(task)) {
                flushCluster(i);
            } else if (isDeliveryWithPickup(*task)) {
                heldDeliveries.add(task);
            } else {
                cluster.add(task);
                flushCluster(i);
            }
        } else {
            // The next entry stood before this delivery in the day's list, so it goes first: P, D
            // is walked as D, P and comes out as P, D.
            if (isDeliveryWithPickup(*task) && i + 1 < count)
                result.addUnlessHeld(order[i + 1]);
            result.addUnlessHeld(task);
        }
    }
    // Deliveries that no later pool task released would otherwise drop out of the list.
    for (const auto &delivery : heldDeliveries.list())
        result.add(delivery);
    return singles(result.list());
}

void TaskFiltering::resetSortingOptions(bool poolTaskChosen)
{
    auto &defaults = kit::UserDefaults::standard();
    const qint64 layout = defaults.integer(keys::layoutType);
    // Earlier time and distance ticks are lost here.
    Singleton::shared().sortingDictionary = {
        std::make_shared<FilterStatus>(timeText(), 0, false, false, layout),
        std::make_shared<FilterStatus>(distanceText(), 0, false, false, layout),
        std::make_shared<FilterStatus>(poolTaskText(), 0, poolTaskChosen, poolTaskChosen, layout),
    };
    defaults.setData(keys::sortingDictionary, FilterStatus::archivedList(Singleton::shared().sortingDictionary));
}

} // namespace drovel
