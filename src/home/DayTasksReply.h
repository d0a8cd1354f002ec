#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class TasksAssignedToDate;

// One page of "view_tasks_for_date" read into task groups, touching no shared state: the home
// screen applies it, the benchmark and the fuzz target read it alone.
struct DayTasksReply {
    using TaskPtr = std::shared_ptr<TasksAssignedToDate>;
    using Groups = QList<QList<TaskPtr>>;

    // "tasks", each group paired under the default order; an empty group comes once at most.
    Groups groups;
    // Routed tasks of "tasks" and "routed_tasks", in that order, "RouteNumber" set on the
    // numbered routes.
    QList<TaskPtr> routed;
    std::optional<qint64> totalNewTaskCount;
    // "new_tasks" as they came, empty groups included.
    Groups newTasks;
    std::optional<QJsonArray> polylines;
    // Task objects in "tasks", and the routed tasks: a short page ends the paging.
    int listedObjectCount = 0;
    bool hasTasks = false;       // "tasks" was a list
    bool hasRoutedTasks = false; // "routed_tasks" was a list
    bool hasNewTasks = false;    // "new_tasks" was a list

    // A page shorter than this many tasks is the last one.
    static constexpr int fullPage = 7;
    bool isLastPage() const;

    // The reply's "data"; anything that is not a group of task objects is passed over.
    // defaultOrder: the agent's list keeps the platform's order (no agent, or "isDefaultSorted"),
    // which pairs tasks of equal pickup time.
    static DayTasksReply read(const QJsonObject &reply, bool defaultOrder);
    // The reply's bytes, read in place: the same page as from QJsonDocument's object of them.
    static DayTasksReply read(const QByteArray &reply, bool defaultOrder);

    // Under the default order: tasks sharing the pickup time of the task before them are paired and
    // ordered by job id; the pairs go before the rest when the rest starts with a delivery.
    static QList<TaskPtr> pairGroup(const QList<TaskPtr> &tasks, bool defaultOrder);
};

} // namespace drovel
