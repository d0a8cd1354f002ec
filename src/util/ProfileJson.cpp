/*
 * Reads single fields of a JSON object as optional integers, flags and texts, each reader with its
 * own rule for the JSON types it accepts. The integer readers share numeric, which gives none for
 * texts, null and missing keys, and then either truncate or insist on a whole value. A none result
 * lets assign keep the field's earlier value, whereas flagElseFalse and displayText give a value
 * in every case.
 */
#include "util/ProfileJson.h"

#include "kit/core/IntegerConversion.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace drovel::profile_json {
namespace {
// A JSON number (a Boolean counting as 1 or 0) as a double.
std::optional<double> numeric(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

qint64 truncated(double d)
{
    // The platform sends nothing beyond 64 bits; such a value is held at the edge of the range.
    return kit::truncatedInteger(d);
}

using json::isWhole;
} // namespace

std::optional<qint64> numberOrText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isString())
        return json::parseWholeNumber(v.toString());
    if (const auto d = numeric(v))
        return truncated(*d);
    return std::nullopt;
}

std::optional<qint64> number(const QJsonObject &o, const QString &key)
{
    if (const auto d = numeric(o.value(key)))
        return truncated(*d);
    return std::nullopt;
}

std::optional<qint64> wholeNumberOrText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isString())
        return json::parseWholeNumber(v.toString());
    return wholeNumber(o, key);
}

std::optional<qint64> wholeNumber(const QJsonObject &o, const QString &key)
{
    const auto d = numeric(o.value(key));
    if (d && isWhole(*d))
        return qint64(*d);
    return std::nullopt;
}

std::optional<bool> flag(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    // 2 gives true, while 1.5 is not whole and ends as none, since it is no text either.
    if (const auto n = wholeNumber(o, key))
        return *n != 0;
    // The empty text counts as true here, as does "false".
    if (v.isString())
        return v.toString() != QLatin1String("0");
    return std::nullopt;
}

bool flagElseFalse(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    // Stricter than flag: a text such as "yes" is no whole number and gives false here, but true
    // there.
    if (v.isString())
        return json::parseWholeNumber(v.toString()).value_or(0) != 0;
    return wholeNumber(o, key).value_or(0) != 0;
}

std::optional<bool> flagNumberTruncated(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString() != QLatin1String("0");
    // The fraction is dropped before the test, so 0.5 gives false where flag gives none.
    if (v.isDouble())
        return truncated(v.toDouble()) != 0;
    return std::nullopt;
}

std::optional<QString> trimmedText(const QJsonObject &o, const QString &key)
{
    if (auto t = json::text(o, key))
        return t->trimmed();
    return std::nullopt;
}

QString displayText(const QJsonObject &o, const QString &key)
{
    return json::stringFromAny(o.value(key));
}

} // namespace drovel::profile_json
