#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// How the model's records sit in a keyed archive. Every record's map carries its class name under
// "$class", so a reader can tell a nested record of the expected type from anything else, and an
// absent value is written as a CBOR null (or left out, where its record says so).
namespace drovel::archive {

inline const QString classKey = QStringLiteral("$class");

inline QCborValue null() { return QCborValue(QCborValue::Null); }

inline QCborValue textOrNull(const std::optional<QString> &v) { return v ? QCborValue(*v) : null(); }
inline QCborValue integerOrNull(const std::optional<qint64> &v) { return v ? QCborValue(*v) : null(); }
inline QCborValue flagOrNull(const std::optional<bool> &v) { return v ? QCborValue(*v) : null(); }
inline QCborValue decimalOrNull(const std::optional<double> &v) { return v ? QCborValue(*v) : null(); }

// Writes a value only when present: the key then reads back as missing.
template <typename T>
void encodeIfPresent(kit::KeyedArchiver &coder, const QString &key, const std::optional<T> &v)
{
    if (v)
        coder.encode(key, QCborValue(*v));
}

// Writes a text or a list only when it holds something: a missing key reads back empty.
template <typename T>
void encodeUnlessEmpty(kit::KeyedArchiver &coder, const QString &key, const T &v)
{
    if (!v.isEmpty())
        coder.encode(key, v);
}

inline std::optional<QString> text(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
inline std::optional<qint64> integer(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    return v.isInteger() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}
inline std::optional<bool> flag(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}
inline std::optional<double> decimal(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isInteger())
        return double(v.toInteger());
    return std::nullopt;
}
// A list of texts; absent when the entry is not a list or holds anything but texts.
inline std::optional<QStringList> textList(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const auto &e : v.elements()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}
inline QCborValue textListValue(const QStringList &list) { return QCborArray::fromStringList(list); }

inline std::optional<QJsonArray> jsonList(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    return v.isArray() ? std::optional<QJsonArray>(v.toJsonValue().toArray()) : std::nullopt;
}
// A list of string-keyed dictionaries; absent when any element is not one.
inline std::optional<QList<QJsonObject>> dictionaryList(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const kit::ArchivedValue v = coder.value(key);
    if (!v.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const auto &e : v.elements()) {
        if (!e.isMap())
            return std::nullopt;
        out << e.toCborValue().toMap().toJsonObject();
    }
    return out;
}
inline QCborValue dictionaryListValue(const QList<QJsonObject> &list)
{
    QCborArray a;
    for (const auto &o : list)
        a.append(QCborMap::fromJsonObject(o));
    return a;
}

template <typename T>
QCborValue record(const T &r)
{
    kit::KeyedArchiver coder;
    coder.encode(classKey, T::archiveClass());
    r.encode(coder);
    return coder.map();
}

template <typename T>
bool isRecord(const QCborValue &v)
{
    return v.isMap() && v.toMap().value(classKey).toString() == T::archiveClass();
}

// The record of type T a value holds; null when it holds none.
template <typename T>
std::shared_ptr<T> readRecord(const kit::ArchivedValue &v)
{
    const kit::KeyedUnarchiver coder(v);
    if (!coder.isValid() || coder.decodeString(classKey) != T::archiveClass())
        return nullptr;
    return std::make_shared<T>(coder);
}

// A nested record of type T; null when the entry holds none.
template <typename T>
std::shared_ptr<T> nestedRecord(const kit::KeyedUnarchiver &coder, const QString &key)
{
    return readRecord<T>(coder.value(key));
}

template <typename T>
QCborValue records(const QList<std::shared_ptr<T>> &list)
{
    QCborArray a;
    for (const auto &r : list)
        a.append(r ? record(*r) : null());
    return a;
}

template <typename T>
QCborValue recordsOrNull(const std::optional<QList<std::shared_ptr<T>>> &list)
{
    return list ? records(*list) : null();
}

// A list of records of type T, accepted only as a whole: one element of another kind refuses it.
template <typename T>
std::optional<QList<std::shared_ptr<T>>> recordList(const kit::ArchivedValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<std::shared_ptr<T>> out;
    for (const auto &e : v.elements()) {
        auto r = readRecord<T>(e);
        if (!r)
            return std::nullopt;
        out << std::move(r);
    }
    return out;
}

template <typename T>
std::optional<QList<std::shared_ptr<T>>> recordList(const kit::KeyedUnarchiver &coder, const QString &key)
{
    return recordList<T>(coder.value(key));
}

} // namespace drovel::archive
