#pragma once
#include "kit/core/ArchivedValue.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonValue>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

namespace kit {

// Writes a record as a keyed map of values in CBOR. Records nest by encoding another archiver's map.
class KeyedArchiver {
public:
    void encode(const QString &key, const QString &value) { m_map.insert(key, value); }
    void encode(const QString &key, const char *value) { m_map.insert(key, QString::fromUtf8(value)); }
    void encode(const QString &key, bool value) { m_map.insert(key, value); }
    void encode(const QString &key, int value) { m_map.insert(key, qint64(value)); }
    void encode(const QString &key, qint64 value) { m_map.insert(key, value); }
    void encode(const QString &key, double value) { m_map.insert(key, value); }
    void encode(const QString &key, const QByteArray &value) { m_map.insert(key, value); }
    void encode(const QString &key, const QDateTime &value) { m_map.insert(key, QCborValue(value.toUTC())); }
    void encode(const QString &key, const QStringList &value);
    void encode(const QString &key, const QCborValue &value) { m_map.insert(key, value); }
    void encode(const QString &key, const KeyedArchiver &nested) { m_map.insert(key, nested.m_map); }
    // Values of JSON replies kept as they came.
    void encodeJson(const QString &key, const QJsonValue &value);
    void encodeVariant(const QString &key, const QVariant &value) { m_map.insert(key, QCborValue::fromVariant(value)); }

    const QCborMap &map() const { return m_map; }
    QByteArray encodedData() const { return m_map.toCborValue().toCbor(); }

private:
    QCborMap m_map;
};

// Reads a keyed archive. Every read has a fallback: a missing key or a value of another kind gives
// the fallback, so reading never fails. The archive is checked whole once, then each value is read
// from the bytes only when asked for, and keys are found through a small index of hashes.
class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(const QByteArray &data);
    explicit KeyedUnarchiver(const QCborMap &map);
    // A record nested in an archive; an empty, invalid reader when the value is no map.
    explicit KeyedUnarchiver(const ArchivedValue &map);

    // False when the data was not a keyed archive at all.
    bool isValid() const { return m_valid; }
    bool contains(const QString &key) const { return find(key) >= 0; }
    // Every key in order; a key that is not a text reads as an empty one.
    QStringList keys() const;

    ArchivedValue value(const QString &key) const;
    QString decodeString(const QString &key, const QString &fallback = {}) const;
    bool decodeBool(const QString &key, bool fallback = false) const;
    qint64 decodeInteger(const QString &key, qint64 fallback = 0) const;
    int decodeInt(const QString &key, int fallback = 0) const { return int(decodeInteger(key, fallback)); }
    double decodeDouble(const QString &key, double fallback = 0) const;
    QByteArray decodeData(const QString &key, const QByteArray &fallback = {}) const;
    QDateTime decodeDate(const QString &key, const QDateTime &fallback = {}) const;
    QStringList decodeStringList(const QString &key, const QStringList &fallback = {}) const;
    QJsonValue decodeJson(const QString &key, const QJsonValue &fallback = {}) const;
    QVariant decodeVariant(const QString &key, const QVariant &fallback = {}) const;
    QCborValue decodeValue(const QString &key) const { return value(key).toCborValue(); }
    // A nested record; an empty, invalid reader when the key holds none.
    KeyedUnarchiver nested(const QString &key) const { return KeyedUnarchiver(value(key)); }
    QCborArray decodeArray(const QString &key) const { return decodeValue(key).toArray(); }

    // The whole record decoded at once.
    QCborMap map() const { return m_record.toCborValue().toMap(); }

private:
    // Where a key and its value lie in the record's bytes. A text key is matched on its bytes when
    // they are ASCII; otherwise keyLength is -1 and keyBegin tells its decoded text in m_texts.
    // Keys that are not texts get a hash that no text has.
    struct Entry {
        qsizetype keyBegin = 0;
        qsizetype keyLength = 0;
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
        quint32 hash = 0;
    };

    qsizetype find(QStringView key) const;
    bool sameKey(qsizetype a, qsizetype b) const;
    void indexKeys();

    ArchivedValue m_record;
    QList<Entry> m_entries;
    QStringList m_texts;
    // Open addressing over the hashes: entry indexes, -1 where free. Of equal keys only the first
    // is there, so a look-up finds what QCborMap finds. A record's few keys fit in place.
    QVarLengthArray<qsizetype, 32> m_slots;
    bool m_valid = false;
};

} // namespace kit
