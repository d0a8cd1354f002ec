// Arbitrary bytes through the task reader: JSON parse, records, request forms, archive, unarchive
// and copy. Nothing may crash or hang, whatever the bytes.
#include "FuzzEnvironment.h"

#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using drovel::CustomFields;
using drovel::TaskPtr;
using drovel::TasksAssignedToDate;

namespace {
void exerciseTask(const TaskPtr &task)
{
    const QJsonObject form = task->customFieldsMetaData();
    if (form != task->customFieldsMetaData())
        __builtin_trap(); // building a form must not change the task
    const TaskPtr back = TasksAssignedToDate::unarchive(task->archivedData());
    if (!back)
        __builtin_trap();
    back->customFieldsMetaData();
    const TaskPtr copy = task->copy();
    copy->customFieldsMetaData();
    (void)TasksAssignedToDate::unarchive(copy->archivedData());
}

void exerciseObject(const QJsonObject &object)
{
    exerciseTask(TasksAssignedToDate::initWithJSON(object));
    // The same object as one custom field and as a table.
    auto field = CustomFields::initWithJSON(object);
    auto task = TasksAssignedToDate::initWithJSON(QJsonObject());
    task->customFieldArray = QList<drovel::CustomFieldsPtr>{field, field->copy()};
    exerciseTask(task);
    (void)drovel::TaskTableData(object).copy();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Bytes that are an archive go straight to the archive reader.
    if (const TaskPtr archived = TasksAssignedToDate::unarchive(bytes))
        exerciseTask(archived);

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        exerciseObject(object);
        // A reply: its "data" list of tasks.
        for (const auto &t : object.value(QStringLiteral("data")).toArray())
            exerciseObject(t.toObject());
    } else if (doc.isArray()) {
        for (const auto &t : doc.array())
            exerciseObject(t.toObject());
    }
    return 0;
}
