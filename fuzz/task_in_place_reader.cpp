// Arbitrary bytes as a reply's "data" list of tasks, and as the one task of a reply, read in place
// from the bytes: nothing may crash or hang, and the tasks are the ones read through
// QJsonDocument (their archives, the custom fields' records made from what was kept).
#include "FuzzEnvironment.h"

#include "kit/core/Clock.h"

#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::TaskPtr;
using drovel::TasksAssignedToDate;

namespace {
QList<QByteArray> inPlace(const QByteArray &reply)
{
    QList<QByteArray> out;
    for (const TaskPtr &task : TasksAssignedToDate::listFromReply(reply))
        out << task->archivedData();
    return out;
}

QList<QByteArray> throughQJsonDocument(const QByteArray &reply)
{
    QList<QByteArray> out;
    for (const auto &t : QJsonDocument::fromJson(reply).object().value(QStringLiteral("data")).toArray())
        if (t.isObject())
            out << TasksAssignedToDate::initWithJSON(t.toObject())->archivedData();
    return out;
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
    for (const QByteArray &reply : {bytes, QByteArray("{\"data\":[") + bytes + "]}"})
        if (inPlace(reply) != throughQJsonDocument(reply))
            __builtin_trap();
    return 0;
}
