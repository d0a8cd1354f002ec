#include "model/ModelSupport.h"

#include "kit/Clock.h"
#include "kit/DateFormatter.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcModel, "drovel.model", QtWarningMsg)

namespace drovel::model {
namespace {
bool isWholeDouble(double d)
{
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18;
}

// Formatters are costly to make and a day's list reads hundreds of times; the zone is part of
// the key because a formatter binds the zone current when it is made.
kit::DateFormatter &formatter(const QString &pattern, const QString &localeId)
{
    thread_local QHash<QString, std::shared_ptr<kit::DateFormatter>> cache;
    const QString zone = kit::TimeZones::current();
    const QString key = pattern + QChar(0x1f) + localeId + QChar(0x1f) + zone;
    auto &slot = cache[key];
    if (!slot)
        slot = std::make_shared<kit::DateFormatter>(pattern, localeId, zone);
    return *slot;
}
} // namespace

bool isBlank(const QString &s)
{
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

std::optional<qint64> wholeOrBoolean(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isDouble() && isWholeDouble(v.toDouble()))
        return qint64(v.toDouble());
    return std::nullopt;
}

std::optional<QString> numberAsText(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (isWholeDouble(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

bool flagFromJson(const QJsonValue &v)
{
    if (v.isString()) {
        const QString s = v.toString();
        return s != QLatin1String("false") && s != QLatin1String("0");
    }
    if (auto n = wholeOrBoolean(v))
        return *n != 0;
    return false;
}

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
    for (const auto &e : a)
        if (!e.isObject())
            return false;
    return true;
}

QJsonArray jsonArrayFromText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        qCDebug(lcModel) << "Error" << error.errorString();
        return {};
    }
    return doc.array();
}

QString prettyJson(const QJsonArray &list)
{
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
}

std::optional<QDateTime> parseDate(const QString &text, const QString &pattern, const QString &localeId)
{
    return formatter(pattern, localeId).date(text);
}

QString formatDate(const QDateTime &date, const QString &pattern, const QString &localeId)
{
    return formatter(pattern, localeId).string(date);
}

QString currentLocalDateString()
{
    return formatDate(kit::Clock::now(), QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("en_US_POSIX"));
}

namespace texts {
QString unsupportedTimezoneText() { return QStringLiteral("Unsupported Timezone"); }
QString templateNameText() { return QStringLiteral("Template Name"); }
QString audioDownloadingText() { return QStringLiteral("Please wait audio is downloading"); }
} // namespace texts

} // namespace drovel::model
