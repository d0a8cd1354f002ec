/*
 * Writes the profile's optional values into a keyed archive and reads them back. An absent value
 * becomes a null entry, and the readers test an entry's kind before taking it, so null comes back
 * as none. Numbers, alone or in a list, pass through the same whole-number check.
 */
#include "state/ProfileArchive.h"

#include <cmath>

namespace drovel::profile_archive {
namespace {
std::optional<qint64> wholeNumber(const QCborValue &v)
{
    if (v.isInteger())
        return v.toInteger();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 3.0 gives 3, while 3.5, NaN and infinity give none. The bound lies just under the
        // largest qint64, about 9.223e18, so the cast can't overflow.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return qint64(d);
    }
    return std::nullopt;
}
} // namespace

void encodeNumberOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<qint64> &value)
{
    coder.encode(key, value ? QCborValue(*value) : QCborValue(nullptr));
}

void encodeTextOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<QString> &value)
{
    coder.encode(key, value ? QCborValue(*value) : QCborValue(nullptr));
}

void encodeBoolOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<bool> &value)
{
    coder.encode(key, value ? QCborValue(*value) : QCborValue(nullptr));
}

void encodeTextsOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<QStringList> &value)
{
    // Tests whether there is a list, not whether it has elements: an empty list isn't written as
    // null.
    if (value)
        coder.encode(key, *value);
    else
        coder.encode(key, QCborValue(nullptr));
}

// Has no null form: an empty list is written as an empty array, which decodeIntegers gives back as
// an empty list, not as none.
void encodeIntegers(kit::KeyedArchiver &coder, const QString &key, const QList<qint64> &value)
{
    QCborArray a;
    for (const qint64 n : value)
        a.append(n);
    coder.encode(key, QCborValue(a));
}

std::optional<qint64> decodeNumber(const kit::KeyedUnarchiver &coder, const QString &key)
{
    return wholeNumber(coder.decodeValue(key));
}

std::optional<QString> decodeText(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const QCborValue v = coder.decodeValue(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<bool> decodeBool(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const QCborValue v = coder.decodeValue(key);
    // Strict about the kind: an integer 1 is not taken as true.
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<QStringList> decodeTexts(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const QCborValue v = coder.decodeValue(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const auto &e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QList<qint64>> decodeIntegers(const kit::KeyedUnarchiver &coder, const QString &key)
{
    const QCborValue v = coder.decodeValue(key);
    if (!v.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const auto &e : v.toArray()) {
        // 1 and 2.0 give the list 1, 2; 1 and 2.5 give none.
        const auto n = wholeNumber(e);
        if (!n)
            return std::nullopt;
        out << *n;
    }
    return out;
}

} // namespace drovel::profile_archive
