#pragma once
#include "model/TaskDataModel.h"

namespace drovel {

// The day's list as the home screen shows it: the filters of TaskDataModel fed with the applied
// filter and sort choices, the default order and the sort step. It keeps no state; what it reads
// and changes lives on Singleton (the choices, the unsuccessful groups, the pool option).
class TaskFiltering {
public:
    using Groups = TaskDataModel::Groups;

    // The whole pipeline over the day's groups (the home screen passes NetworkingHelper's).
    static Groups getFilteredTasks(const Groups &dayTasks, bool fromHistory);

    // Routed tasks first as they came, then the others by job type (0 to 3), each type in date
    // order; one output group per input group. Rebuilds Singleton::allUnsuccessfulJob from the
    // open unrouted tasks.
    static Groups rebuildUnsuccessfulJobGroups(const Groups &groups);
    static void addToUnsuccessfulJobGroup(const std::shared_ptr<TasksAssignedToDate> &task);
    // The status codes whose filter entries are applied; an entry whose title is not a current
    // status text selects nothing.
    static QList<qint64> selectedJobStatuses(bool isHistory);

    // The chosen sort option, switching to the pool order when a listed task takes part in
    // shortest-time pool allocation. Every order returns one task per group.
    static Groups sortTasks(const Groups &groups, bool isHistory);
    // Ascending by each task's date, exchanging only strictly later dates, so ties keep the order
    // those swaps leave. A task without a readable date goes last.
    static Groups sortByDateTime(const Groups &groups);
    // Ascending by distance from the agent's position now; without a position, as received.
    static Groups sortByDistance(const Groups &groups);
    // Shortest-time pool pickups near each other together, each delivery after its cluster; every
    // other delivery with a pickup right after the task that stood before it.
    static Groups sortForPoolTasks(const Groups &groups);
    // Replaces and saves the sort options: time, distance and pool task, only the last ticked
    // (applied and on the sheet) when poolTaskChosen.
    static void resetSortingOptions(bool poolTaskChosen);
};

} // namespace drovel
