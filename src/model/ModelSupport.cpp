/*
 * Turns loosely typed JSON values into numbers, texts and flags, and turns dates from one text
 * pattern into another. The value readers are templates with thin overloads, so a QJsonValue and a
 * json::View follow the same rules. Date work runs through a formatter cache kept per thread;
 * wallClockText adds its own per-thread cache of finished texts above it. Nothing is shared
 * between threads, so no lock is needed.
 */
#include "model/ModelSupport.h"

#include "util/JsonRead.h"
#include "util/JsonView.h"

#include "kit/core/DateFormatter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcModel, "drovel.model", QtWarningMsg)

namespace drovel::model {
namespace {
// Formatters are costly to make and a day's list reads hundreds of times; the zone is part of
// the key because a formatter binds the zone current when it is made.
kit::DateFormatter &formatter(const QString &pattern, const QString &localeId, const QString &zoneId)
{
    // The map holds shared pointers, so the reference handed out stays good when a later insertion
    // moves the map's slots. Entries are not removed while the thread lives.
    thread_local QHash<QString, std::shared_ptr<kit::DateFormatter>> cache;
    const QString zone = zoneId.isEmpty() ? kit::TimeZones::current() : zoneId;
    // The control character keeps the three parts apart; without it, different splits of the same
    // letters between pattern and locale would share a formatter.
    const QString key = pattern + QChar(0x1f) + localeId + QChar(0x1f) + zone;
    auto &slot = cache[key];
    if (!slot)
        slot = std::make_shared<kit::DateFormatter>(pattern, localeId, zone);
    return *slot;
}
} // namespace

namespace {
template <typename V>
std::optional<qint64> wholeOrBooleanOf(const V &v)
{
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    // The whole-number test comes before the cast: 3.0 gives 3, while 2.5 gives nothing instead of
    // being cut to 2.
    if (v.isDouble() && json::isWhole(v.toDouble()))
        return qint64(v.toDouble());
    return std::nullopt;
}

template <typename V>
std::optional<QString> numberAsTextOf(const V &v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.isDouble())
        return json::numberText(v.toDouble());
    return std::nullopt;
}

template <typename V>
bool flagFromJsonOf(const V &v)
{
    // The comparison is exact, so "False" and the empty text both count as true. A fraction such
    // as 0.5 is not a whole number and ends as false.
    if (v.isString()) {
        const QString s = v.toString();
        return s != QLatin1String("false") && s != QLatin1String("0");
    }
    if (auto n = wholeOrBooleanOf(v))
        return *n != 0;
    return false;
}
} // namespace

std::optional<qint64> wholeOrBoolean(const QJsonValue &v) { return wholeOrBooleanOf(v); }
std::optional<qint64> wholeOrBoolean(const json::View &v) { return wholeOrBooleanOf(v); }
std::optional<QString> numberAsText(const QJsonValue &v) { return numberAsTextOf(v); }
std::optional<QString> numberAsText(const json::View &v) { return numberAsTextOf(v); }
bool flagFromJson(const QJsonValue &v) { return flagFromJsonOf(v); }
bool flagFromJson(const json::View &v) { return flagFromJsonOf(v); }

// Reads by hand in three steps: blanks, one sign, digits. "  -12abc" gives -12; "abc" and "-" give
// 0.
qint64 leadingInteger(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\n')
                            || s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\f') || s[i] == QLatin1Char('\v')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        const int digit = s[i].unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // next digit 7 still fits and gives the largest qint64; an 8 sets the flag. The flag stays
        // set, so later digits cannot undo it, and the result is pinned to the limit on the sign's
        // side.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -value : value;
}

bool isListOfObjects(const QJsonValue &v)
{
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    // An empty array passes, as it holds no element of another kind.
    for (const auto &e : a)
        if (!e.isObject())
            return false;
    return true;
}

std::optional<QDateTime> parseDate(const QString &text, const QString &pattern, const QString &localeId,
                                   const QString &zoneId)
{
    return formatter(pattern, localeId, zoneId).date(text);
}

QString formatDate(const QDateTime &date, const QString &pattern, const QString &localeId, const QString &zoneId)
{
    return formatter(pattern, localeId, zoneId).string(date);
}

bool patternNamesZone(const QString &pattern)
{
    // Letters between single quotes are literal text, so "HH:mm 'Z'" names no zone but "HH:mm Z"
    // does. A doubled quote flips the state twice and leaves it unchanged.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && QStringView(u"zZvVOXx").contains(c))
            return true;
    }
    return false;
}

namespace {
// The platform's own form, "yyyy-MM-dd HH:mm:ss" with every digit in place, read without a
// formatter; anything else is left to the formatter.
std::optional<QDateTime> serverDateFastPath(const QString &text)
{
    // The length is tested first, which keeps the fixed positions read here and below inside the
    // text.
    if (text.size() != 19 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')
        || text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return std::nullopt;
    int values[6] = {};
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    for (int f = 0; f < 6; ++f) {
        for (int i = starts[f]; i < (f == 0 ? 4 : starts[f] + 2); ++i) {
            const QChar c = text[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            values[f] = values[f] * 10 + (c.unicode() - '0');
        }
    }
    const QDate date(values[0], values[1], values[2]);
    // Values out of range are not an error here: returning nothing hands the text to the
    // formatter, which decides.
    if (values[0] < 1 || !date.isValid() || values[3] > 23 || values[4] > 59 || values[5] > 59)
        return std::nullopt;
    // UTC matches the zone the formatter path is given, so both paths yield the same kind of date
    // for wallClockText to show.
    return QDateTime(date, QTime(values[3], values[4], values[5]), Qt::UTC);
}
} // namespace

QString wallClockText(const QString &sent, const QString &sentPattern, const QString &shownPattern,
                      const QString &localeId)
{
    // Both sides in one fixed zone keep the wall clock as sent, with no gap or overlap of daylight
    // saving in between; only a pattern that shows the zone needs the device's.
    if (patternNamesZone(shownPattern)) {
        const auto when = parseDate(sent, sentPattern, localeId);
        return when ? formatDate(*when, shownPattern, localeId) : QString();
    }
    // A day's tasks share many times: each text is worked out once per pattern and language. A
    // reader switches between few patterns, so they are found by comparison, with no key built.
    struct ShownTexts {
        QString sentPattern;
        QString shownPattern;
        QString localeId;
        QHash<QString, QString> texts;
    };
    // These results need no zone in their key because both conversions use UTC; the branch that
    // shows a zone returns before reaching the cache.
    thread_local std::vector<ShownTexts> cache;
    auto context = std::find_if(cache.begin(), cache.end(), [&](const ShownTexts &c) {
        return c.shownPattern == shownPattern && c.localeId == localeId && c.sentPattern == sentPattern;
    });
    if (context == cache.end()) {
        // At eight contexts the whole list is dropped, which bounds memory without tracking use.
        // Clearing invalidates iterators, so context is taken afresh from the insertion.
        if (cache.size() >= 8)
            cache.clear();
        context = cache.insert(cache.end(), ShownTexts{sentPattern, shownPattern, localeId, {}});
    }
    QHash<QString, QString> &shownTexts = context->texts;
    if (auto it = shownTexts.constFind(sent); it != shownTexts.constEnd())
        return *it;
    const QString utc = QStringLiteral("UTC");
    std::optional<QDateTime> when;
    if (sentPattern == QLatin1String("yyyy-MM-dd HH:mm:ss"))
        when = serverDateFastPath(sent);
    if (!when)
        when = parseDate(sent, sentPattern, localeId, utc);
    const QString shown = when ? formatDate(*when, shownPattern, localeId, utc) : QString();
    if (shownTexts.size() >= 4096)
        shownTexts.clear();
    // An unreadable text is stored too, as an empty result, so it is not parsed again on its next
    // appearance.
    shownTexts.insert(sent, shown);
    return shown;
}

} // namespace drovel::model
