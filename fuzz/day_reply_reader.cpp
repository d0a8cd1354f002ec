// Arbitrary bytes as a reply of "view_tasks_for_date": the page read under both orders, its routes
// decoded, its tasks archived and read back. Nothing may crash or hang, whatever the bytes.
#include "FuzzEnvironment.h"

#include "home/DayTasksReply.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::DayTasksReply;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    for (const bool defaultOrder : {true, false}) {
        const DayTasksReply page = DayTasksReply::read(doc.object(), defaultOrder);
        int tasks = int(page.routed.size());
        for (const auto &group : page.groups)
            tasks += int(group.size());
        if (tasks > page.listedObjectCount + int(page.routed.size()))
            __builtin_trap(); // a page never holds more tasks than it carried
        for (const auto &task : page.routed)
            (void)drovel::TasksAssignedToDate::unarchive(task->archivedData());
        if (page.polylines)
            for (const auto &line : *page.polylines)
                (void)drovel::TaskDataModel::decodePolylinePath(line.toString(), 1e6);
        (void)page.isLastPage();
    }
    return 0;
}
