/*
 * Reads loosely typed JSON values into C++ types, giving absent or an empty text instead of
 * failing. Each public reader is a thin overload over one template, which asks the value for its
 * kind and then converts it. Lookups by key pass through the same templates: a missing key yields
 * an undefined value, which matches no kind. Number handling rests on a few shared helpers, so a
 * change to one of them reaches several readers.
 */
#include "util/JsonRead.h"
#include "util/JsonView.h"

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

// Absent for an empty text, a lone sign, any character other than a sign in front and ASCII
// digits, and a value outside 64 bits.
std::optional<qint64> parseWholeNumber(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    int i = 0;
    if (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'))
        i = 1;
    if (i == s.size())
        return std::nullopt;
    // Checked by hand because toLongLong also accepts white space around the digits, so " 5" would
    // otherwise pass.
    for (int j = i; j < s.size(); ++j)
        if (s[j] < QLatin1Char('0') || s[j] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Only overflow can still fail here: "9223372036854775808" is one past the largest value and
    // gives absent.
    const qint64 v = s.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString numberText(double value)
{
    // Whole values are printed as integers because the general format may switch to an exponent:
    // 1000000 stays "1000000". Fractions take the shortest form that reads back to the same
    // double.
    if (const auto whole = kit::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Each reader is written once for both kinds of value: a QJsonValue and a view into bytes read in
// place answer the same questions alike.
namespace {
template <typename V>
std::optional<QString> textOf(const V &v)
{
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A blank text is still present, only emptied, so a caller can tell "sent but blank" from "not
// sent".
template <typename V>
std::optional<QString> textBlankClearedOf(const V &v)
{
    auto t = textOf(v);
    if (t && isBlank(*t))
        return QString();
    return t;
}

template <typename V>
std::optional<qint64> wholeNumberOf(const V &v)
{
    // The number passes through a double, so digits beyond 2^53 can be rounded before the test for
    // wholeness.
    return v.isDouble() ? kit::exactInteger(v.toDouble()) : std::nullopt;
}

template <typename V>
std::optional<qint64> numberOrTextOf(const V &v)
{
    // A text that does not parse counts as 0, not as absent: "abc", an empty text and "12.7" all
    // give 0, while the number 12.7 gives 12.
    if (v.isString())
        return parseWholeNumber(v.toString()).value_or(0);
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Infinity and NaN have no whole part, so they become 0 before any truncation.
        return std::isfinite(d) ? kit::truncatedInteger(d) : 0;
    }
    return std::nullopt;
}

// Differs from numberOrTextOf only in what it refuses: "abc", "12.7" and the number 12.7 all give
// absent here, so bad input is not mistaken for a real 0.
template <typename V>
std::optional<qint64> numberOrTextKeptOf(const V &v)
{
    if (v.isString())
        return parseWholeNumber(v.toString());
    if (v.isDouble())
        return kit::exactInteger(v.toDouble());
    return std::nullopt;
}

template <typename V>
std::optional<QString> textOrNumberAsTextOf(const V &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    return std::nullopt;
}

template <typename V>
std::optional<double> decimalOf(const V &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        // Tested before indexing, since an empty text has no first character.
        if (s.isEmpty() || s[0].isSpace())
            return std::nullopt;
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        // The sizes differ when white space follows the number, so "2.5 " is refused just as "
        // 2.5" is above, while "2.5" passes.
        if (ok && s.trimmed().size() == s.size())
            return d;
    }
    return std::nullopt;
}

// Texts are not interpreted: "true" and "1" give absent, whereas the number 1 gives true.
template <typename V>
std::optional<bool> booleanOf(const V &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    return std::nullopt;
}

// Null, arrays, objects and missing values all end as the empty text, so the result cannot tell
// them from a text that was sent empty.
template <typename V>
QString stringFromAnyOf(const V &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

template <typename V>
QString nonBlankStringFromAnyOf(const V &v)
{
    if (v.isString()) {
        const QString s = v.toString();
        // Only a wholly blank text is cleared; " a " keeps its surrounding blanks.
        return isBlank(s) ? QString() : s;
    }
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}
} // namespace

std::optional<QString> text(const QJsonValue &v) { return textOf(v); }
std::optional<QString> text(const View &v) { return textOf(v); }
std::optional<QString> text(const QJsonObject &o, const QString &key) { return textOf(o.value(key)); }

std::optional<QString> textBlankCleared(const QJsonValue &v) { return textBlankClearedOf(v); }
std::optional<QString> textBlankCleared(const View &v) { return textBlankClearedOf(v); }
std::optional<QString> textBlankCleared(const QJsonObject &o, const QString &key)
{
    return textBlankClearedOf(o.value(key));
}

std::optional<qint64> wholeNumber(const QJsonValue &v) { return wholeNumberOf(v); }
std::optional<qint64> wholeNumber(const View &v) { return wholeNumberOf(v); }
std::optional<qint64> wholeNumber(const QJsonObject &o, const QString &key) { return wholeNumberOf(o.value(key)); }

std::optional<qint64> numberOrText(const QJsonValue &v) { return numberOrTextOf(v); }
std::optional<qint64> numberOrText(const View &v) { return numberOrTextOf(v); }
std::optional<qint64> numberOrText(const QJsonObject &o, const QString &key) { return numberOrTextOf(o.value(key)); }

std::optional<qint64> numberOrTextKept(const QJsonValue &v) { return numberOrTextKeptOf(v); }
std::optional<qint64> numberOrTextKept(const View &v) { return numberOrTextKeptOf(v); }
std::optional<qint64> numberOrTextKept(const QJsonObject &o, const QString &key)
{
    return numberOrTextKeptOf(o.value(key));
}

std::optional<QString> textOrNumberAsText(const QJsonValue &v) { return textOrNumberAsTextOf(v); }
std::optional<QString> textOrNumberAsText(const View &v) { return textOrNumberAsTextOf(v); }
std::optional<QString> textOrNumberAsText(const QJsonObject &o, const QString &key)
{
    return textOrNumberAsTextOf(o.value(key));
}

std::optional<double> decimal(const QJsonValue &v) { return decimalOf(v); }
std::optional<double> decimal(const View &v) { return decimalOf(v); }
std::optional<double> decimal(const QJsonObject &o, const QString &key) { return decimalOf(o.value(key)); }

std::optional<bool> boolean(const QJsonValue &v) { return booleanOf(v); }
std::optional<bool> boolean(const View &v) { return booleanOf(v); }
std::optional<bool> boolean(const QJsonObject &o, const QString &key) { return booleanOf(o.value(key)); }

std::optional<QJsonObject> object(const QJsonValue &v)
{
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}
// The result is a view into the parsed document and copies nothing, so it must not outlive that
// document; the QJsonValue overload returns an object of its own.
std::optional<ObjectView> object(const View &v)
{
    return v.isObject() ? std::optional<ObjectView>(v.toObject()) : std::nullopt;
}
std::optional<QJsonObject> object(const QJsonObject &o, const QString &key) { return object(o.value(key)); }

std::optional<QJsonArray> array(const QJsonValue &v)
{
    return v.isArray() ? std::optional<QJsonArray>(v.toArray()) : std::nullopt;
}
std::optional<ArrayView> array(const View &v)
{
    return v.isArray() ? std::optional<ArrayView>(v.toArray()) : std::nullopt;
}
std::optional<QJsonArray> array(const QJsonObject &o, const QString &key) { return array(o.value(key)); }

// All or nothing: ["a", 1] gives absent rather than a list of one, while an empty array gives a
// list that is present but empty.
std::optional<QStringList> textList(const QJsonObject &o, const QString &key)
{
    const std::optional<QJsonArray> values = array(o, key);
    if (!values)
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &value : *values) {
        if (!value.isString())
            return std::nullopt;
        texts << value.toString();
    }
    return texts;
}

QString stringFromAny(const QJsonValue &v) { return stringFromAnyOf(v); }
QString stringFromAny(const View &v) { return stringFromAnyOf(v); }

QString nonBlankStringFromAny(const QJsonValue &v) { return nonBlankStringFromAnyOf(v); }
QString nonBlankStringFromAny(const View &v) { return nonBlankStringFromAnyOf(v); }

// Reducing both sides to text lets values of different kinds compare equal: the number 1, the text
// "1" and true all give "1".
QString valueAsText(const QJsonValue &v)
{
    return nonBlankStringFromAny(v);
}

} // namespace drovel::json
