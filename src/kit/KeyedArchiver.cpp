/*
 * Stores values in a CBOR map under string keys and reads them back with a fallback chosen by the
 * caller. Reading parses the whole byte array once, at construction, and keeps the result only if
 * it parses without error and its root is a map. After a failed parse no keys are found, so each
 * decode gives its fallback. The typed decodes check the stored type before converting, so a
 * missing key and a value of another type look the same to the caller.
 */
#include "kit/KeyedArchiver.h"

#include <QCborStreamReader>
#include <QJsonArray>
#include <QJsonObject>

namespace kit {

void KeyedArchiver::encode(const QString &key, const QStringList &value)
{
    QCborArray a;
    for (const auto &s : value)
        a.append(s);
    m_map.insert(key, a);
}

void KeyedArchiver::encodeJson(const QString &key, const QJsonValue &value)
{
    m_map.insert(key, QCborValue::fromJsonValue(value));
}

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(data, &error);
    if (error.error == QCborError::NoError && root.isMap()) {
        m_map = root.toMap();
        m_valid = true;
    }
}

QString KeyedUnarchiver::decodeString(const QString &key, const QString &fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isString() ? v.toString() : fallback;
}

bool KeyedUnarchiver::decodeBool(const QString &key, bool fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

qint64 KeyedUnarchiver::decodeInteger(const QString &key, qint64 fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isInteger() ? v.toInteger() : fallback;
}

double KeyedUnarchiver::decodeDouble(const QString &key, double fallback) const
{
    const QCborValue v = m_map.value(key);
    if (v.isDouble())
        return v.toDouble();
    // A number stored as a CBOR integer is accepted too, so a stored 3 reads as 3.0 and not as the
    // fallback.
    if (v.isInteger())
        return double(v.toInteger());
    return fallback;
}

QByteArray KeyedUnarchiver::decodeData(const QString &key, const QByteArray &fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isByteArray() ? v.toByteArray() : fallback;
}

QDateTime KeyedUnarchiver::decodeDate(const QString &key, const QDateTime &fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isDateTime() ? v.toDateTime() : fallback;
}

QStringList KeyedUnarchiver::decodeStringList(const QString &key, const QStringList &fallback) const
{
    const QCborValue v = m_map.value(key);
    if (!v.isArray())
        return fallback;
    QStringList out;
    for (const auto &e : v.toArray()) {
        // One element that is not a string rejects the whole list: ["a", 1] gives the fallback,
        // not ["a"]. An empty array is still a valid, empty list.
        if (!e.isString())
            return fallback;
        out << e.toString();
    }
    return out;
}

QJsonValue KeyedUnarchiver::decodeJson(const QString &key, const QJsonValue &fallback) const
{
    const QCborValue v = m_map.value(key);
    // Only an undefined value, which is what a missing key gives, leads to the fallback; a stored
    // null comes back as JSON null.
    return v.isUndefined() ? fallback : v.toJsonValue();
}

QVariant KeyedUnarchiver::decodeVariant(const QString &key, const QVariant &fallback) const
{
    const QCborValue v = m_map.value(key);
    return v.isUndefined() ? fallback : v.toVariant();
}

KeyedUnarchiver KeyedUnarchiver::nested(const QString &key) const
{
    const QCborValue v = m_map.value(key);
    if (v.isMap())
        return KeyedUnarchiver(v.toMap());
    // Empty data fails to parse, so the result finds no keys and answers with fallbacks. Callers
    // can therefore chain nested() without testing each level.
    return KeyedUnarchiver(QByteArray());
}

} // namespace kit
