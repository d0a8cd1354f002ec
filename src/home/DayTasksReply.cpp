/*
 * Turns one page of the day's tasks into groups of task objects, from a parsed object or from raw
 * bytes. Both read overloads end in the readData template, where overloads of routedTask and
 * listedTask fit the JSON type in use. Routed tasks found under "tasks" are collected first and
 * those of "routed_tasks" follow them in the same list. A part of the wrong type is skipped
 * without failing the page.
 */
#include "home/DayTasksReply.h"

#include "kit/core/IntegerConversion.h"
#include "model/TasksAssignedToDate.h"
#include "util/JsonView.h"

#include <QJsonDocument>

#include <algorithm>

namespace drovel {
namespace {
using TaskPtr = DayTasksReply::TaskPtr;
const QString kRouteNumber = QStringLiteral("RouteNumber");

// Text such as "1" is refused. The out value is written only on success, so the caller's starting
// value stands otherwise.
template <typename V>
bool isWholeNumber(const V &v, double *out = nullptr)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!kit::exactInteger(d))
        return false;
    if (out)
        *out = d;
    return true;
}
} // namespace

// Six listed tasks end the paging, seven do not. An empty "tasks" list ends it too, while an empty
// routed list says nothing.
bool DayTasksReply::isLastPage() const
{
    return (hasTasks && listedObjectCount < fullPage) || (hasRoutedTasks && !routed.isEmpty() && routed.size() < fullPage);
}

// Each task is compared with the last one still in main; on equal times both move to paired. Times
// 9, 9, 10 give paired 9, 9 and main 10. After a pair has moved out, a third task of that time is
// compared with whatever stood before the pair.
QList<DayTasksReply::TaskPtr> DayTasksReply::pairGroup(const QList<TaskPtr> &tasks, bool defaultOrder)
{
    if (!defaultOrder)
        return tasks;
    QList<TaskPtr> main;
    QList<TaskPtr> paired;
    for (const TaskPtr &task : tasks) {
        if (main.isEmpty() || main.last()->jobPickupDatetime != task->jobPickupDatetime) {
            main.append(task);
        } else {
            paired.append(main.takeLast());
            paired.append(task);
        }
    }
    if (paired.isEmpty())
        return main;
    // Stable, so tasks with equal job ids, or with none (read as 0), keep the order they came in.
    std::stable_sort(paired.begin(), paired.end(),
                     [](const TaskPtr &a, const TaskPtr &b) { return a->jobId.value_or(0) < b->jobId.value_or(0); });
    if (!main.isEmpty() && main.first()->jobType == 1)
        return paired + main;
    return main + paired;
}

namespace {
// A task of "routed_tasks" numbered on its route: the number goes in as "RouteNumber" would.
TaskPtr routedTask(QJsonObject json, std::optional<qint64> route)
{
    // Replaces a "RouteNumber" already in the object; the object is taken by value so that the
    // reply stays unchanged.
    if (route)
        json.insert(kRouteNumber, *route);
    return TasksAssignedToDate::initWithJSON(json);
}

TaskPtr routedTask(const json::ObjectView &json, std::optional<qint64> route)
{
    auto task = std::make_shared<TasksAssignedToDate>(json);
    // Set after construction, so it overrides what the constructor may have read.
    if (route)
        task->routeValue = *route;
    return task;
}

TaskPtr listedTask(const QJsonObject &json) { return TasksAssignedToDate::initWithJSON(json); }
TaskPtr listedTask(const json::ObjectView &json) { return std::make_shared<TasksAssignedToDate>(json); }

// Written once for a reply parsed by QJsonDocument and for one read in place.
template <typename Object>
DayTasksReply readData(const Object &reply, bool defaultOrder)
{
    DayTasksReply out;
    const auto dataValue = reply.value(QLatin1String("data"));
    if (!dataValue.isObject())
        return out;
    const auto data = dataValue.toObject();

    const auto tasks = data.value(QLatin1String("tasks"));
    if (tasks.isArray()) {
        out.hasTasks = true;
        bool emptyGroupAdded = false;
        // Const arrays throughout: a loop that may write would copy the reply's arrays first.
        const auto groups = tasks.toArray();
        for (const auto &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            QList<TaskPtr> listed;
            const auto objects = groupValue.toArray();
            for (const auto &object : objects) {
                if (!object.isObject())
                    continue;
                // Counted before routed tasks are split off, so the page length isLastPage sees
                // includes them.
                ++out.listedObjectCount;
                TaskPtr task = listedTask(object.toObject());
                if (task->isRouted == 1)
                    out.routed.append(task);
                else
                    listed.append(task);
            }
            QList<TaskPtr> group = DayTasksReply::pairGroup(listed, defaultOrder);
            if (group.isEmpty()) {
                // A group is empty when it held no task objects or when all its tasks were routed.
                // The first such group is kept and later ones are dropped.
                if (emptyGroupAdded)
                    continue;
                emptyGroupAdded = true;
            }
            out.groups.append(group);
        }
    }

    const auto routedTasks = data.value(QLatin1String("routed_tasks"));
    if (routedTasks.isArray()) {
        out.hasRoutedTasks = true;
        qint64 route = 1;
        const auto groups = routedTasks.toArray();
        for (const auto &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            bool numbered = false;
            const auto objects = groupValue.toArray();
            for (const auto &object : objects) {
                if (!object.isObject())
                    continue;
                const auto json = object.toObject();
                double isRoute = 0;
                const bool onRoute = isWholeNumber(json.value(QLatin1String("is_route")), &isRoute) && isRoute == 1;
                out.routed.append(routedTask(json, onRoute ? std::optional<qint64>(route) : std::nullopt));
                numbered = numbered || onRoute;
            }
            // The number moves on only after a group with a task on a route: if the first and
            // third groups have one and the second does not, they get 1 and 2.
            if (numbered)
                ++route;
        }
    }

    double count = 0;
    if (isWholeNumber(data.value(QLatin1String("total_new_task_count")), &count))
        out.totalNewTaskCount = qint64(count);

    const auto newTasks = data.value(QLatin1String("new_tasks"));
    if (newTasks.isArray()) {
        out.hasNewTasks = true;
        const auto groups = newTasks.toArray();
        for (const auto &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            QList<TaskPtr> group;
            const auto objects = groupValue.toArray();
            for (const auto &object : objects)
                if (object.isObject())
                    group.append(listedTask(object.toObject()));
            // Neither paired nor split by route, unlike the groups of "tasks".
            out.newTasks.append(group);
        }
    }

    const auto polylines = data.value(QLatin1String("polylines"));
    if (polylines.isArray())
        out.polylines = json::qtArray(polylines.toArray());
    return out;
}
} // namespace

DayTasksReply DayTasksReply::read(const QJsonObject &reply, bool defaultOrder)
{
    return readData(reply, defaultOrder);
}

DayTasksReply DayTasksReply::read(const QByteArray &reply, bool defaultOrder)
{
    const json::Document document(reply);
    // Bytes the in-place reader does not take go to QJsonDocument. If that fails as well, its
    // object is empty and so is the page.
    if (!document.isRead())
        return readData(QJsonDocument::fromJson(reply).object(), defaultOrder);
    // The document has to stay alive through this call, since the views read from it.
    return readData(document.root().toObject(), defaultOrder);
}

} // namespace drovel
