#include "util/JsonRead.h"

#include "kit/core/IntegerConversion.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace drovel::json {

bool isBlank(const QString &s)
{
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

bool isWhole(double d)
{
    return kit::exactInteger(d).has_value();
}

std::optional<qint64> parseWholeNumber(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    int i = 0;
    if (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'))
        i = 1;
    if (i == s.size())
        return std::nullopt;
    for (int j = i; j < s.size(); ++j)
        if (s[j] < QLatin1Char('0') || s[j] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString numberText(double value)
{
    if (const auto whole = kit::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> text(const QJsonValue &v)
{
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> text(const QJsonObject &o, const QString &key)
{
    return text(o.value(key));
}

std::optional<QString> textBlankCleared(const QJsonValue &v)
{
    auto t = text(v);
    if (t && isBlank(*t))
        return QString();
    return t;
}

std::optional<QString> textBlankCleared(const QJsonObject &o, const QString &key)
{
    return textBlankCleared(o.value(key));
}

std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    return v.isDouble() ? kit::exactInteger(v.toDouble()) : std::nullopt;
}

std::optional<qint64> wholeNumber(const QJsonObject &o, const QString &key)
{
    return wholeNumber(o.value(key));
}

std::optional<qint64> numberOrText(const QJsonValue &v)
{
    if (v.isString())
        return parseWholeNumber(v.toString()).value_or(0);
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) ? kit::truncatedInteger(d) : 0;
    }
    return std::nullopt;
}

std::optional<qint64> numberOrText(const QJsonObject &o, const QString &key)
{
    return numberOrText(o.value(key));
}

std::optional<qint64> numberOrTextKept(const QJsonValue &v)
{
    if (v.isString())
        return parseWholeNumber(v.toString());
    if (v.isDouble())
        return kit::exactInteger(v.toDouble());
    return std::nullopt;
}

std::optional<qint64> numberOrTextKept(const QJsonObject &o, const QString &key)
{
    return numberOrTextKept(o.value(key));
}

std::optional<QString> textOrNumberAsText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    return std::nullopt;
}

std::optional<QString> textOrNumberAsText(const QJsonObject &o, const QString &key)
{
    return textOrNumberAsText(o.value(key));
}

std::optional<double> decimal(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        if (s.isEmpty() || s[0].isSpace())
            return std::nullopt;
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok && s.trimmed().size() == s.size())
            return d;
    }
    return std::nullopt;
}

std::optional<double> decimal(const QJsonObject &o, const QString &key)
{
    return decimal(o.value(key));
}

std::optional<bool> boolean(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    return std::nullopt;
}

std::optional<bool> boolean(const QJsonObject &o, const QString &key)
{
    return boolean(o.value(key));
}

std::optional<QJsonObject> object(const QJsonValue &v)
{
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}

std::optional<QJsonObject> object(const QJsonObject &o, const QString &key)
{
    return object(o.value(key));
}

std::optional<QJsonArray> array(const QJsonValue &v)
{
    return v.isArray() ? std::optional<QJsonArray>(v.toArray()) : std::nullopt;
}

std::optional<QJsonArray> array(const QJsonObject &o, const QString &key)
{
    return array(o.value(key));
}

QString stringFromAny(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

QString nonBlankStringFromAny(const QJsonValue &v)
{
    if (v.isString())
        return isBlank(v.toString()) ? QString() : v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

QString valueAsText(const QJsonValue &v)
{
    return nonBlankStringFromAny(v);
}

} // namespace drovel::json
