// Arbitrary bytes through the keyed-archive reader: every decode of every key, nested archives
// included, and the records read from archives (task, notification, profile, filter list).
// Nothing may crash or hang, whatever the bytes, a record read once archives and reads back, and
// the reader tells valid archives and values as QCborValue does.
#include "FuzzEnvironment.h"

#include "kit/core/IntegerConversion.h"
#include "kit/core/KeyedArchiver.h"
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
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
// The reader reads values straight from the bytes; what it answers must be what QCborValue answers
// for the same map.
void expectAsQt(const kit::KeyedUnarchiver &archive, const QCborMap &map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.key().isString())
            continue;
        const QString key = it.key().toString();
        const QCborValue v = map.value(key); // the first of equal keys, as the reader finds
        const kit::ArchivedValue a = archive.value(key);
        if (a.isString() != v.isString() || a.toString() != v.toString() || a.isInteger() != v.isInteger()
            || a.toInteger() != (v.isDouble() ? kit::truncatedInteger(v.toDouble()) : v.toInteger()) || a.isBool() != v.isBool() || a.toBool() != v.toBool()
            || a.isDouble() != v.isDouble() || a.isArray() != v.isArray() || a.isMap() != v.isMap()
            || a.isNull() != v.isNull() || a.isUndefined() != v.isUndefined()
            || a.elements().size() != (v.isArray() ? v.toArray().size() : v.isMap() ? v.toMap().size() * 2 : 0)
            || a.toJsonValue() != v.toJsonValue())
            __builtin_trap();
        if (a.isDouble() && !(a.toDouble() == v.toDouble() || (std::isnan(a.toDouble()) && std::isnan(v.toDouble()))))
            __builtin_trap();
    }
}

void decodeEverything(const kit::KeyedUnarchiver &archive, int depth)
{
    for (const QString &key : archive.keys()) {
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
        for (const auto &element : archive.value(key).elements())
            (void)element.toString();
        if (depth < 8)
            decodeEverything(archive.nested(key), depth + 1);
    }
    expectAsQt(archive, archive.map());
}

void readRecords(const QByteArray &bytes)
{
    const kit::KeyedUnarchiver archive(bytes);
    QCborParserError error;
    const QCborValue asQt = QCborValue::fromCbor(bytes, &error);
    if (archive.isValid() != (error.error == QCborError::NoError && asQt.isMap()))
        __builtin_trap();
    if (archive.isValid())
        expectAsQt(archive, asQt.toMap());
    decodeEverything(archive, 0);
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
