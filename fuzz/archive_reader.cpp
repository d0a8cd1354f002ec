// Arbitrary bytes through the keyed-archive reader: every decode of every key, nested archives
// included, and the records read from archives (task, notification, profile, filter list).
// Nothing may crash or hang, whatever the bytes, and a record read once archives and reads back.
#include "FuzzEnvironment.h"

#include "kit/KeyedArchiver.h"
#include "model/TasksAssignedToDate.h"
#include "notify/NotificationDataObject.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
void decodeEverything(const kit::KeyedUnarchiver &archive, int depth)
{
    for (auto it = archive.map().begin(); it != archive.map().end(); ++it) {
        const QString key = it.key().toString();
        (void)archive.decodeString(key);
        (void)archive.decodeBool(key);
        (void)archive.decodeInteger(key);
        (void)archive.decodeInt(key);
        (void)archive.decodeDouble(key);
        (void)archive.decodeData(key);
        (void)archive.decodeDate(key);
        (void)archive.decodeStringList(key);
        (void)archive.decodeJson(key);
        (void)archive.decodeVariant(key);
        (void)archive.decodeArray(key);
        if (depth < 8)
            decodeEverything(archive.nested(key), depth + 1);
    }
}

void readRecords(const QByteArray &bytes)
{
    decodeEverything(kit::KeyedUnarchiver(bytes), 0);
    if (const auto task = drovel::TasksAssignedToDate::unarchive(bytes)) {
        if (!drovel::TasksAssignedToDate::unarchive(task->archivedData()))
            __builtin_trap();
    }
    if (const auto notification = drovel::NotificationDataObject::fromArchive(bytes)) {
        if (!drovel::NotificationDataObject::fromArchive(notification->archived()))
            __builtin_trap();
    }
    if (const auto profile = drovel::FleetInfoDetails::fromArchivedData(bytes)) {
        if (!drovel::FleetInfoDetails::fromArchivedData(profile->archivedData()))
            __builtin_trap();
    }
    (void)drovel::FilterStatus::unarchivedList(bytes);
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
    readRecords(bytes);
    // A JSON object stands for the archive it spells, so the JSON mutations reach the reader too.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject())
        readRecords(QCborValue::fromJsonValue(doc.object()).toCbor());
    return 0;
}
