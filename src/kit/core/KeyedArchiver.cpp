/*
 * Turns keyed records into CBOR maps and reads them back by key without decoding the whole map.
 * Reading starts in one constructor that walks the bytes once, notes for each pair where its key
 * and value lie, then builds a hash table over the keys. A look-up hashes the wanted key, probes
 * that table and wraps the value's byte range, which the typed readers then check for kind. The
 * tables are filled during construction and not changed by look-ups, so byte offsets and entry
 * indexes stay good.
 */
#include "kit/core/KeyedArchiver.h"

#include "kit/core/CborBytes.h"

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
    // A JSON number without a fraction that fits 64 bits is stored as an integer, so 3.0 comes
    // back through decodeDouble only because that also takes integers.
    m_map.insert(key, QCborValue::fromJsonValue(value));
}

namespace {
constexpr quint32 notText = 0;

// FNV-1a over the UTF-16 units, so a key's ASCII bytes and its text hash alike; never notText.
quint32 mix(quint32 h, quint32 unit) { return (h ^ unit) * 16777619u; }
// A text that happens to hash to 0 gets 1 instead. It may then share 1 with another text, which
// costs only a comparison, since find compares the texts too.
quint32 finish(quint32 h) { return h == notText ? 1 : h; }

quint32 keyHash(QStringView key)
{
    quint32 h = 2166136261u;
    for (const QChar c : key)
        h = mix(h, c.unicode());
    return finish(h);
}

quint32 keyHash(QByteArrayView ascii)
{
    quint32 h = 2166136261u;
    for (const char c : ascii)
        h = mix(h, uchar(c));
    return finish(h);
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}
} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
    : KeyedUnarchiver(ArchivedValue::fromCbor(data))
{
}

KeyedUnarchiver::KeyedUnarchiver(const QCborMap &map)
    : KeyedUnarchiver(QCborValue(map).toCbor())
{
}

KeyedUnarchiver::KeyedUnarchiver(const ArchivedValue &map)
    : m_record(map)
{
    // Anything but a map leaves the slot table empty, which find takes as no keys at all.
    if (m_record.kind() != ArchivedValue::Kind::Map)
        return;
    m_valid = true;
    const auto *p = reinterpret_cast<const uchar *>(m_record.m_bytes.constData());
    const qsizetype end = m_record.m_end;
    cbor::Head h;
    cbor::readHead(p, end, m_record.m_begin, h);
    // An indefinite map has no pair count in its head and ends at a break byte; a definite one
    // ends once that many pairs are entered.
    const bool indefinite = h.info == 31;
    if (!indefinite)
        m_entries.reserve(qsizetype(h.argument));
    // The bytes were checked when the archive was read: this walk only finds where items end.
    qsizetype at = h.next;
    while (at < end && (indefinite ? p[at] != cbor::breakByte : m_entries.size() < qsizetype(h.argument))) {
        const qsizetype keyEnd = cbor::skipItem(p, end, at, 0, false);
        const qsizetype valueEnd = keyEnd < 0 ? -1 : cbor::skipItem(p, end, keyEnd, 0, false);
        if (valueEnd < 0)
            break;
        const ArchivedValue key(m_record.m_bytes, at, keyEnd);
        // Starts as a key that is no text: its hash keeps it out of the slots, so keyBegin 0 is
        // never taken for a place in m_texts.
        Entry e{0, -1, keyEnd, valueEnd, notText};
        if (const QByteArrayView bytes = key.textBytes(); !bytes.isNull() && isAscii(bytes)) {
            e.keyBegin = bytes.data() - m_record.m_bytes.constData();
            e.keyLength = bytes.size();
            e.hash = keyHash(bytes);
        } else if (key.isString()) {
            e.keyBegin = m_texts.size();
            m_texts << key.toString();
            e.hash = keyHash(QStringView(m_texts.last()));
        }
        m_entries.append(e);
        at = valueEnd;
    }
    indexKeys();
}

qsizetype KeyedUnarchiver::find(QStringView key) const
{
    if (m_slots.isEmpty())
        return -1;
    const quint32 hash = keyHash(key);
    const char *bytes = m_record.m_bytes.constData();
    const qsizetype mask = m_slots.size() - 1;
    // Ends at the matching key or the first free slot. With 8 slots, hash 13 starts at 13 & 7 = 5
    // and goes on to 6, 7 and then 0.
    for (qsizetype slot = hash & mask, i; (i = m_slots[slot]) >= 0; slot = (slot + 1) & mask) {
        const Entry &e = m_entries.at(i);
        if (e.hash != hash)
            continue;
        if (e.keyLength < 0 ? key == m_texts.at(e.keyBegin)
                            : key == QLatin1StringView(bytes + e.keyBegin, e.keyLength))
            return i;
    }
    return -1;
}

bool KeyedUnarchiver::sameKey(qsizetype a, qsizetype b) const
{
    const Entry &x = m_entries.at(a);
    const Entry &y = m_entries.at(b);
    if ((x.keyLength < 0) != (y.keyLength < 0))
        return false; // a text that is not ASCII never equals one that is
    if (x.keyLength < 0)
        return m_texts.at(x.keyBegin) == m_texts.at(y.keyBegin);
    const char *bytes = m_record.m_bytes.constData();
    return QByteArrayView(bytes + x.keyBegin, x.keyLength) == QByteArrayView(bytes + y.keyBegin, y.keyLength);
}

void KeyedUnarchiver::indexKeys()
{
    // At least twice as many slots as entries, so a probe always meets a free one and stops. The
    // size stays a power of two, which lets the mask work as a remainder: 5 entries need 10, so 8
    // doubles to 16.
    qsizetype size = 8;
    while (size < m_entries.size() * 2)
        size *= 2;
    m_slots.resize(size);
    std::fill(m_slots.begin(), m_slots.end(), -1);
    const qsizetype mask = size - 1;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const quint32 hash = m_entries.at(i).hash;
        if (hash == notText)
            continue;
        qsizetype slot = hash & mask;
        bool known = false;
        // Stops with slot at the first free place, or with known set when an earlier entry has the
        // same key; the later duplicate stays in m_entries but is not found by a look-up.
        for (qsizetype j; !known && (j = m_slots[slot]) >= 0; slot = (slot + 1) & mask)
            known = m_entries.at(j).hash == hash && sameKey(j, i);
        if (!known)
            m_slots[slot] = i;
    }
}

QStringList KeyedUnarchiver::keys() const
{
    QStringList out;
    // Reads the record rather than the index, so a repeated key is listed as often as it occurs.
    // Keys and values alternate, hence the step of two.
    const QList<ArchivedValue> items = m_record.elements();
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        out << items[i].toString();
    return out;
}

ArchivedValue KeyedUnarchiver::value(const QString &key) const
{
    const qsizetype i = find(key);
    if (i < 0)
        return {};
    const Entry &e = m_entries.at(i);
    return ArchivedValue(m_record.m_bytes, e.valueBegin, e.valueEnd);
}

QString KeyedUnarchiver::decodeString(const QString &key, const QString &fallback) const
{
    const ArchivedValue v = value(key);
    return v.isString() ? v.toString() : fallback;
}

bool KeyedUnarchiver::decodeBool(const QString &key, bool fallback) const
{
    const ArchivedValue v = value(key);
    return v.isBool() ? v.toBool() : fallback;
}

qint64 KeyedUnarchiver::decodeInteger(const QString &key, qint64 fallback) const
{
    const ArchivedValue v = value(key);
    return v.isInteger() ? v.toInteger() : fallback;
}

double KeyedUnarchiver::decodeDouble(const QString &key, double fallback) const
{
    const ArchivedValue v = value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isInteger())
        return double(v.toInteger());
    return fallback;
}

QByteArray KeyedUnarchiver::decodeData(const QString &key, const QByteArray &fallback) const
{
    const QCborValue v = decodeValue(key);
    return v.isByteArray() ? v.toByteArray() : fallback;
}

QDateTime KeyedUnarchiver::decodeDate(const QString &key, const QDateTime &fallback) const
{
    const QCborValue v = decodeValue(key);
    return v.isDateTime() ? v.toDateTime() : fallback;
}

QStringList KeyedUnarchiver::decodeStringList(const QString &key, const QStringList &fallback) const
{
    const ArchivedValue v = value(key);
    if (!v.isArray())
        return fallback;
    QStringList out;
    for (const auto &e : v.elements()) {
        // One item of another kind rejects the whole list: ["a", 1] gives the fallback, while an
        // empty array gives an empty list.
        if (!e.isString())
            return fallback;
        out << e.toString();
    }
    return out;
}

QJsonValue KeyedUnarchiver::decodeJson(const QString &key, const QJsonValue &fallback) const
{
    const ArchivedValue v = value(key);
    return v.isUndefined() ? fallback : v.toJsonValue();
}

QVariant KeyedUnarchiver::decodeVariant(const QString &key, const QVariant &fallback) const
{
    const QCborValue v = decodeValue(key);
    return v.isUndefined() ? fallback : v.toVariant();
}

} // namespace kit
