#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace kit {

// One value of a keyed archive, read where it lies in the archive's bytes: texts, numbers, flags
// and the elements of lists come straight from the bytes, anything else through QCborValue, and
// every answer is the one QCborValue gives for the same bytes. A default value stands for a
// missing key and reads as undefined.
class ArchivedValue {
public:
    ArchivedValue() = default;
    // The item the bytes start with, when they hold one that QCborValue reads without error
    // (whatever follows it is ignored, as there); a missing value otherwise.
    static ArchivedValue fromCbor(const QByteArray &bytes);

    bool isUndefined() const;
    bool isNull() const;
    bool isBool() const;
    bool isInteger() const;
    bool isDouble() const;
    bool isString() const;
    bool isArray() const;
    bool isMap() const;

    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const;
    QString toString() const;
    // The elements of a list; for a map, its keys and values in turn.
    QList<ArchivedValue> elements() const;
    QCborValue toCborValue() const;
    QJsonValue toJsonValue() const;

    // The UTF-8 bytes of a text written in one piece; empty for anything else.
    QByteArrayView textBytes() const;

private:
    friend class KeyedUnarchiver;

    // What the first byte tells; Other leaves every answer to QCborValue.
    enum class Kind { Undefined, Null, Bool, Integer, Double, String, Array, Map, Other };

    ArchivedValue(const QByteArray &bytes, qsizetype begin, qsizetype end);
    Kind kind() const;
    bool toSimpleJson(QJsonValue &out) const;

    QByteArray m_bytes;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
};

} // namespace kit
