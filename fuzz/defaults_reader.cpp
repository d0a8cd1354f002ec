// Arbitrary bytes as the settings file: every key read in every way, then saved and read back.
// Nothing may crash, and each value keeps its kind and its converted readings through a save.
#include "FuzzEnvironment.h"

#include "kit/core/UserDefaults.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using kit::UserDefaults;

namespace {
QString g_path;

QStringList keysOf(const QCborValue &root)
{
    QStringList keys;
    const QCborMap map = root.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << it.key().toString();
    return keys;
}

void exerciseFile(const QByteArray &bytes)
{
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(bytes);
    }
    const QStringList keys = keysOf(QCborValue::fromCbor(bytes));
    UserDefaults settings(g_path);
    for (const QString &key : keys) {
        (void)settings.object(key);
        (void)settings.string(key);
        (void)settings.array(key);
        (void)settings.dictionary(key);
        (void)settings.data(key);
        (void)settings.date(key);
        (void)settings.stringArray(key);
        (void)settings.doubleValue(key);
    }
    if (!settings.synchronize())
        __builtin_trap();
    const UserDefaults back(g_path);
    for (const QString &key : keys) {
        if (back.kind(key) != settings.kind(key) || back.integer(key) != settings.integer(key)
            || back.boolValue(key) != settings.boolValue(key))
            __builtin_trap(); // a save must not change what a value reads as
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Each input is saved, and a save waits for the disk: memory-backed storage keeps the runs quick.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_path = setUpFuzzEnvironment(base) + QStringLiteral("/settings.cbor");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exerciseFile(bytes);
    // A JSON object stands for the settings it spells, so the JSON mutations reach the reader too.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject())
        exerciseFile(QCborValue::fromJsonValue(doc.object()).toCbor());
    return 0;
}
