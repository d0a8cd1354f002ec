#include "home/DayTasksReply.h"

#include "model/TasksAssignedToDate.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

#include <algorithm>

namespace drovel {
namespace {
const QString kTasks = QStringLiteral("tasks");
const QString kRoutedTasks = QStringLiteral("routed_tasks");
const QString kTotalNewTaskCount = QStringLiteral("total_new_task_count");
const QString kNewTasks = QStringLiteral("new_tasks");
const QString kPolylines = QStringLiteral("polylines");
const QString kIsRoute = QStringLiteral("is_route");
const QString kRouteNumber = QStringLiteral("RouteNumber");
} // namespace

bool DayTasksReply::isLastPage() const
{
    return (hasTasks && listedObjectCount < fullPage) || (hasRoutedTasks && !routed.isEmpty() && routed.size() < fullPage);
}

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
    std::stable_sort(paired.begin(), paired.end(),
                     [](const TaskPtr &a, const TaskPtr &b) { return a->jobId.value_or(0) < b->jobId.value_or(0); });
    if (!main.isEmpty() && main.first()->jobType == 1)
        return paired + main;
    return main + paired;
}

DayTasksReply DayTasksReply::read(const QJsonObject &reply, bool defaultOrder)
{
    DayTasksReply out;
    const QJsonValue dataValue = reply.value(replyKey::data);
    if (!dataValue.isObject())
        return out;
    const QJsonObject data = dataValue.toObject();

    const QJsonValue tasks = data.value(kTasks);
    if (tasks.isArray()) {
        out.hasTasks = true;
        bool emptyGroupAdded = false;
        // Const arrays throughout: a loop that may write would copy the reply's arrays first.
        const QJsonArray groups = tasks.toArray();
        for (const QJsonValue &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            QList<TaskPtr> listed;
            const QJsonArray objects = groupValue.toArray();
            for (const QJsonValue &object : objects) {
                if (!object.isObject())
                    continue;
                ++out.listedObjectCount;
                TaskPtr task = TasksAssignedToDate::initWithJSON(object.toObject());
                if (task->isRouted == 1)
                    out.routed.append(task);
                else
                    listed.append(task);
            }
            QList<TaskPtr> group = pairGroup(listed, defaultOrder);
            if (group.isEmpty()) {
                if (emptyGroupAdded)
                    continue;
                emptyGroupAdded = true;
            }
            out.groups.append(group);
        }
    }

    const QJsonValue routedTasks = data.value(kRoutedTasks);
    if (routedTasks.isArray()) {
        out.hasRoutedTasks = true;
        qint64 route = 1;
        const QJsonArray groups = routedTasks.toArray();
        for (const QJsonValue &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            bool numbered = false;
            const QJsonArray objects = groupValue.toArray();
            for (const QJsonValue &object : objects) {
                if (!object.isObject())
                    continue;
                QJsonObject json = object.toObject();
                if (json::wholeNumber(json.value(kIsRoute)) == 1) {
                    json.insert(kRouteNumber, route);
                    numbered = true;
                }
                out.routed.append(TasksAssignedToDate::initWithJSON(json));
            }
            if (numbered)
                ++route;
        }
    }

    if (const std::optional<qint64> count = json::wholeNumber(data.value(kTotalNewTaskCount)))
        out.totalNewTaskCount = *count;

    const QJsonValue newTasks = data.value(kNewTasks);
    if (newTasks.isArray()) {
        const QJsonArray groups = newTasks.toArray();
        for (const QJsonValue &groupValue : groups) {
            if (!groupValue.isArray())
                continue;
            QList<TaskPtr> group;
            const QJsonArray objects = groupValue.toArray();
            for (const QJsonValue &object : objects)
                if (object.isObject())
                    group.append(TasksAssignedToDate::initWithJSON(object.toObject()));
            out.newTasks.append(group);
        }
    }

    const QJsonValue polylines = data.value(kPolylines);
    if (polylines.isArray())
        out.polylines = polylines.toArray();
    return out;
}

} // namespace drovel
