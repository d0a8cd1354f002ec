// Arbitrary bytes as a reply of "view_tasks_for_date", read in place from the bytes under both
// orders: nothing may crash or hang, and the page is the one read through QJsonDocument, task for
// task (their archives), whatever the bytes.
#include "FuzzEnvironment.h"

#include "kit/core/Clock.h"

#include "home/DayTasksReply.h"
#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::DayTasksReply;

namespace {
QList<QByteArray> archives(const DayTasksReply &page)
{
    QList<QByteArray> out;
    for (const auto &group : page.groups) {
        out << QByteArray("group");
        for (const auto &task : group)
            out << task->archivedData();
    }
    for (const auto &task : page.routed)
        out << task->archivedData() << QByteArray::number(task->routeValue);
    for (const auto &group : page.newTasks) {
        out << QByteArray("offers");
        for (const auto &task : group)
            out << task->archivedData();
    }
    return out;
}

bool samePage(const DayTasksReply &a, const DayTasksReply &b)
{
    return a.listedObjectCount == b.listedObjectCount && a.hasTasks == b.hasTasks
        && a.hasRoutedTasks == b.hasRoutedTasks && a.totalNewTaskCount == b.totalNewTaskCount
        && a.polylines == b.polylines && archives(a) == archives(b);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    // Both readers stamp a task with the time it was read: they must read at the same instant.
    kit::Clock::useManual();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject reply = QJsonDocument::fromJson(bytes).object();
    for (const bool defaultOrder : {true, false})
        if (!samePage(DayTasksReply::read(bytes, defaultOrder), DayTasksReply::read(reply, defaultOrder)))
            __builtin_trap();
    return 0;
}
