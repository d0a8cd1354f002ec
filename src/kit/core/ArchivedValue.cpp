/*
 * Answers type tests and conversions for one slice of a shared CBOR buffer. kind() classifies the
 * slice by its head, and the accessors build on it: a recognised kind is read straight from the
 * bytes, while Kind::Other goes through toCborValue(), which parses the slice afresh on each call.
 * elements() cuts a container into child slices of the same buffer, and toJsonValue() walks those
 * recursively, with one QCborValue conversion as its fallback.
 */
#include "kit/core/ArchivedValue.h"

#include "kit/core/CborBytes.h"
#include "kit/core/IntegerConversion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>
#include <bit>
#include <limits>

namespace kit {
using cbor::Head;
using cbor::breakByte;
using cbor::readHead;
using cbor::skipItem;

// The range must enclose exactly one whole item, since textBytes() takes m_end as the text's end.
// The QByteArray is implicitly shared, so child values copy no data.
ArchivedValue::ArchivedValue(const QByteArray &bytes, qsizetype begin, qsizetype end)
    : m_bytes(bytes), m_begin(begin), m_end(end)
{
}

ArchivedValue ArchivedValue::fromCbor(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype end = skipItem(p, bytes.size(), 0, 0, true);
    return end < 0 ? ArchivedValue() : ArchivedValue(bytes, 0, end);
}

ArchivedValue::Kind ArchivedValue::kind() const
{
    if (m_begin >= m_end)
        return Kind::Undefined;
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData());
    Head h;
    if (!readHead(p, m_end, m_begin, h))
        return Kind::Other;
    switch (h.major) {
    case 0:
    case 1:
        // Beyond 64-bit integers QCborValue holds a double.
        return h.argument <= quint64(std::numeric_limits<qint64>::max()) ? Kind::Integer : Kind::Other;
    case 3:
        // A text with info 31 comes in chunks, so no single run of bytes holds it for textBytes()
        // to show.
        return h.info == 31 ? Kind::Other : Kind::String;
    case 4:
        return Kind::Array;
    case 5:
        return Kind::Map;
    case 7:
        // The whole first byte decides here: half and single floats (0xf9, 0xfa) become Other, and
        // only the eight-byte double is read directly.
        switch (p[m_begin]) {
        case 0xf4:
        case 0xf5:
            return Kind::Bool;
        case 0xf6:
            return Kind::Null;
        case 0xf7:
            return Kind::Undefined;
        case 0xfb:
            return Kind::Double;
        }
        return Kind::Other;
    default:
        return Kind::Other;
    }
}

bool ArchivedValue::isUndefined() const
{
    const Kind k = kind();
    return k == Kind::Undefined || (k == Kind::Other && toCborValue().isUndefined());
}

bool ArchivedValue::isNull() const
{
    const Kind k = kind();
    return k == Kind::Null || (k == Kind::Other && toCborValue().isNull());
}

bool ArchivedValue::isBool() const
{
    const Kind k = kind();
    return k == Kind::Bool || (k == Kind::Other && toCborValue().isBool());
}

bool ArchivedValue::isInteger() const
{
    const Kind k = kind();
    return k == Kind::Integer || (k == Kind::Other && toCborValue().isInteger());
}

// A half float such as f9 3e 00 is Other by its head, yet QCborValue reads it as the double 1.5;
// integers past 64 bits take the same way.
bool ArchivedValue::isDouble() const
{
    const Kind k = kind();
    return k == Kind::Double || (k == Kind::Other && toCborValue().isDouble());
}

bool ArchivedValue::isString() const
{
    const Kind k = kind();
    return k == Kind::String || (k == Kind::Other && toCborValue().isString());
}

bool ArchivedValue::isArray() const
{
    const Kind k = kind();
    return k == Kind::Array || (k == Kind::Other && toCborValue().isArray());
}

bool ArchivedValue::isMap() const
{
    const Kind k = kind();
    return k == Kind::Map || (k == Kind::Other && toCborValue().isMap());
}

bool ArchivedValue::toBool() const
{
    if (kind() == Kind::Bool)
        return uchar(m_bytes.at(m_begin)) == 0xf5;
    return toCborValue().toBool();
}

qint64 ArchivedValue::toInteger() const
{
    // QCborValue casts a double to an integer directly, which is undefined past the range.
    if (kind() == Kind::Double)
        return truncatedInteger(toDouble());
    // Narrow floats and oversized integers arrive as doubles here and get the same range-checked
    // truncation. A value that is no number gives 0.
    if (kind() != Kind::Integer) {
        const QCborValue value = toCborValue();
        return value.isDouble() ? truncatedInteger(value.toDouble()) : value.toInteger();
    }
    Head h;
    // The result can go unchecked: kind() has just read this same head with success.
    readHead(reinterpret_cast<const uchar *>(m_bytes.constData()), m_end, m_begin, h);
    // Major type 1 stores n for the value -1 - n, so 0x20, with argument 0, gives -1. kind() caps
    // the argument at the qint64 maximum, so the largest one gives exactly the minimum, without
    // overflow.
    return h.major == 0 ? qint64(h.argument) : -1 - qint64(h.argument);
}

double ArchivedValue::toDouble() const
{
    if (kind() != Kind::Double)
        return toCborValue().toDouble();
    // The eight bytes after 0xfb are big-endian, and kind() has already found them to lie before
    // m_end. fb 3f f8 and six zero bytes give 1.5.
    return std::bit_cast<double>(qFromBigEndian<quint64>(m_bytes.constData() + m_begin + 1));
}

QByteArrayView ArchivedValue::textBytes() const
{
    if (kind() != Kind::String)
        return {};
    Head h;
    readHead(reinterpret_cast<const uchar *>(m_bytes.constData()), m_end, m_begin, h);
    // The view borrows from the buffer and must not outlive it. In 63 61 62 63 the head takes one
    // byte and the three left are "abc".
    return QByteArrayView(m_bytes.constData() + h.next, m_end - h.next);
}

QString ArchivedValue::toString() const
{
    if (kind() == Kind::String)
        return QString::fromUtf8(textBytes());
    return toCborValue().toString();
}

QList<ArchivedValue> ArchivedValue::elements() const
{
    const Kind k = kind();
    if (k != Kind::Array && k != Kind::Map)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData());
    Head h;
    readHead(p, m_end, m_begin, h);
    const bool indefinite = h.info == 31;
    // A map's head counts pairs, so the count is doubled: a2 announces four items. Reserving it is
    // bounded because skipItem refuses a count beyond the bytes left. An indefinite container
    // gives no count and runs to its break byte.
    const qsizetype count = indefinite ? 0 : qsizetype(k == Kind::Map ? h.argument * 2 : h.argument);
    QList<ArchivedValue> out;
    out.reserve(count);
    // The bytes were checked when the archive was read: this walk only finds where items end.
    qsizetype at = h.next;
    while (at < m_end && (indefinite ? p[at] != breakByte : out.size() < count)) {
        const qsizetype end = skipItem(p, m_end, at, 0, false);
        if (end < 0)
            break;
        out.append(ArchivedValue(m_bytes, at, end));
        at = end;
    }
    return out;
}

QCborValue ArchivedValue::toCborValue() const
{
    if (m_begin >= m_end)
        return {};
    return QCborValue::fromCbor(QByteArray::fromRawData(m_bytes.constData() + m_begin, m_end - m_begin));
}

// Texts, numbers, flags, nulls, and lists and text-keyed maps of them only; false for anything
// else, whose JSON form is left to QCborValue (as is a whole list or map holding one).
bool ArchivedValue::toSimpleJson(QJsonValue &out) const
{
    switch (kind()) {
    case Kind::String:
        out = toString();
        return true;
    case Kind::Integer:
        out = toInteger();
        return true;
    case Kind::Bool:
        out = toBool();
        return true;
    case Kind::Null:
        out = QJsonValue(QJsonValue::Null);
        return true;
    case Kind::Double:
        out = toDouble();
        // JSON has no infinity or NaN. By now out is already set, so a caller must ignore it on
        // false.
        return std::isfinite(out.toDouble());
    case Kind::Array: {
        QJsonArray list;
        for (const auto &e : elements()) {
            QJsonValue element;
            if (!e.toSimpleJson(element))
                return false;
            list.append(element);
        }
        out = list;
        return true;
    }
    case Kind::Map: {
        // Of equal keys the last one stays, as QJsonObject::insert leaves it.
        QJsonObject object;
        const QList<ArchivedValue> items = elements();
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
            QJsonValue value;
            // A number or a chunked text as a key sends the whole map, and whatever encloses it,
            // to QCborValue.
            if (items[i].kind() != Kind::String || !items[i + 1].toSimpleJson(value))
                return false;
            object.insert(items[i].toString(), value);
        }
        out = object;
        return true;
    }
    default:
        return false;
    }
}

QJsonValue ArchivedValue::toJsonValue() const
{
    QJsonValue out;
    return toSimpleJson(out) ? out : toCborValue().toJsonValue();
}

} // namespace kit
