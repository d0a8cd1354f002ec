#include "kit/ArchivedValue.h"

#include <QtEndian>
#include <bit>
#include <limits>

namespace kit {
namespace {
// QCborValue's own limit: lists, maps and tags nest at most this deep.
constexpr int maximumNesting = 1024;
constexpr uchar breakByte = 0xff;

struct Head {
    int major = 0;
    int info = 0;
    quint64 argument = 0;
    qsizetype next = 0; // just past the head
};

// The head of the item at pos; false when the bytes end inside it or it uses a reserved size.
bool readHead(const uchar *p, qsizetype size, qsizetype pos, Head &h)
{
    if (pos < 0 || pos >= size)
        return false;
    h.major = p[pos] >> 5;
    h.info = p[pos] & 0x1f;
    h.next = pos + 1;
    h.argument = 0;
    if (h.info < 24) {
        h.argument = quint64(h.info);
    } else if (h.info <= 27) {
        const int length = 1 << (h.info - 24);
        if (size - h.next < length)
            return false;
        for (int i = 0; i < length; ++i)
            h.argument = (h.argument << 8) | p[h.next + i];
        h.next += length;
    } else if (h.info != 31) {
        return false;
    }
    return true;
}

// Past a byte or text string written in one piece, or -1 when it runs beyond the bytes (or, when
// checking, holds a text that is not UTF-8).
qsizetype stringEnd(const uchar *p, qsizetype size, const Head &h, bool check)
{
    if (h.argument > quint64(size - h.next))
        return -1;
    const qsizetype end = h.next + qsizetype(h.argument);
    if (check && h.major == 3 && !QByteArrayView(p + h.next, end - h.next).isValidUtf8())
        return -1;
    return end;
}

// Past the item at pos, or -1 when the bytes hold no item there that QCborValue reads without
// error. Without checking, the texts' UTF-8 is taken as already checked.
qsizetype skipItem(const uchar *p, qsizetype size, qsizetype pos, int depth, bool check)
{
    Head h;
    if (!readHead(p, size, pos, h))
        return -1;
    const bool indefinite = h.info == 31;
    switch (h.major) {
    case 0:
    case 1:
        return indefinite ? -1 : h.next;
    case 2:
    case 3: {
        if (!indefinite)
            return stringEnd(p, size, h, check);
        // Chunks of the same kind, each in one piece, up to a break.
        qsizetype at = h.next;
        while (at < size && p[at] != breakByte) {
            Head chunk;
            if (!readHead(p, size, at, chunk) || chunk.major != h.major || chunk.info == 31)
                return -1;
            at = stringEnd(p, size, chunk, check);
            if (at < 0)
                return -1;
        }
        return at < size ? at + 1 : -1;
    }
    case 4:
    case 5: {
        if (depth >= maximumNesting)
            return -1;
        qsizetype at = h.next;
        if (indefinite) {
            quint64 items = 0;
            while (at < size && p[at] != breakByte) {
                at = skipItem(p, size, at, depth + 1, check);
                if (at < 0)
                    return -1;
                ++items;
            }
            // A map's break may not fall between a key and its value.
            return at < size && (h.major == 4 || items % 2 == 0) ? at + 1 : -1;
        }
        // Every item takes a byte at least, so a count beyond the bytes left is refused at once.
        const quint64 room = quint64(size - at);
        if (h.argument > (h.major == 5 ? room / 2 : room))
            return -1;
        const quint64 items = h.major == 5 ? h.argument * 2 : h.argument;
        for (quint64 i = 0; i < items && at >= 0; ++i)
            at = skipItem(p, size, at, depth + 1, check);
        return at;
    }
    case 6:
        if (indefinite || depth >= maximumNesting)
            return -1;
        return skipItem(p, size, h.next, depth + 1, check);
    default:
        // Simple values below 32 may not take the two-byte form; a break ends no item here.
        if (indefinite || (h.info == 24 && h.argument < 32))
            return -1;
        return h.next;
    }
}
} // namespace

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
        return h.info == 31 ? Kind::Other : Kind::String;
    case 4:
        return Kind::Array;
    case 5:
        return Kind::Map;
    case 7:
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
    if (kind() != Kind::Integer)
        return toCborValue().toInteger();
    Head h;
    readHead(reinterpret_cast<const uchar *>(m_bytes.constData()), m_end, m_begin, h);
    return h.major == 0 ? qint64(h.argument) : -1 - qint64(h.argument);
}

double ArchivedValue::toDouble() const
{
    if (kind() != Kind::Double)
        return toCborValue().toDouble();
    return std::bit_cast<double>(qFromBigEndian<quint64>(m_bytes.constData() + m_begin + 1));
}

QByteArrayView ArchivedValue::textBytes() const
{
    if (kind() != Kind::String)
        return {};
    Head h;
    readHead(reinterpret_cast<const uchar *>(m_bytes.constData()), m_end, m_begin, h);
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

} // namespace kit
