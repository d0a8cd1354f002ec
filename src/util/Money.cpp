/*
 * Parses, rounds, adds, compares and writes decimal amounts kept as an integer of units and a
 * count of decimal places. Texts and JSON numbers both end in parseDecimal, which sets the limits
 * on size and drops the fraction's trailing zeros. Sums and comparisons first bring both operands
 * to the larger count of places through scaledTo, while rounded goes the other way and loses
 * digits. displayText builds on rounded and text.
 */
#include "util/Money.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace drovel {
namespace {

// Any 18-digit number fits a signed 64-bit integer, so the parser can build the units and negate
// them without overflow.
constexpr int maxDigits = 18;

qint64 power10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

Money Money::fromUnits(qint64 units, int places)
{
    Money m;
    m.m_units = units;
    m.m_places = std::max(0, places);
    return m;
}

namespace {

// [+-]digits[.digits][(e|E)[+-]1-3 digits], ASCII digits only, some digit before the exponent. Read
// by hand: a wallet reply holds thousands of amounts.
std::optional<Money> parseDecimal(std::string_view text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const auto digitsFrom = [&text](size_t from) {
        while (from < text.size() && text[from] >= '0' && text[from] <= '9')
            ++from;
        return from;
    };
    const size_t wholeEnd = digitsFrom(at);
    const std::string_view whole = text.substr(at, wholeEnd - at);
    at = wholeEnd;
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        const size_t fractionEnd = digitsFrom(at + 1);
        fraction = text.substr(at + 1, fractionEnd - at - 1);
        at = fractionEnd;
    }
    int exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        const size_t exponentEnd = digitsFrom(at);
        // An exponent needs at least one digit, so "1e" is refused. Three at most keep it within
        // 999 either way.
        if (exponentEnd == at || exponentEnd - at > 3)
            return std::nullopt;
        for (; at < exponentEnd; ++at)
            exponent = exponent * 10 + (text[at] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    // The scan must have used up the whole text, so "12a" is refused. "5." and ".5" pass, but a
    // lone "." has no digit on either side.
    if (at != text.size() || (whole.empty() && fraction.empty()))
        return std::nullopt;

    std::string digits;
    digits.reserve(whole.size() + fraction.size());
    digits.append(whole).append(fraction);
    // A positive exponent takes places away and a negative one adds them: "1.5e3" has the digits
    // 15 and 1 - 3 = -2 places, which become 1500 with no places further down.
    int places = int(fraction.size()) - exponent;
    // Leading zeros carry nothing; trailing zeros of the fraction neither.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    while (places > 0 && digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        --places;
    }
    if (places < 0) {
        if (digits != "0") {
            // The length is checked before the zeros are appended, so a large exponent is refused
            // without building a long string. Zero skips this and stays a single digit.
            if (digits.size() + size_t(-places) > size_t(maxDigits))
                return std::nullopt;
            digits.append(size_t(-places), '0');
        }
        places = 0;
    }
    if (digits.size() > size_t(maxDigits) || places > maxDigits)
        return std::nullopt;
    qint64 units = 0;
    for (const char digit : digits)
        units = units * 10 + (digit - '0');
    return Money::fromUnits(negative ? -units : units, places);
}

} // namespace

std::optional<Money> Money::fromText(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    // Nothing outside ASCII belongs to a number.
    QVarLengthArray<char, 64> ascii(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        ascii[i] = char(c);
    }
    return parseDecimal(std::string_view(ascii.data(), size_t(ascii.size())));
}

std::optional<Money> Money::fromJson(const QJsonValue &value)
{
    if (value.isString())
        return fromText(value.toString());
    if (value.isDouble()) {
        // The shortest digits that read back as the same double; in fixed form a large one would be
        // written with all its integer digits instead.
        char shortest[64];
        // The exponent form goes through the same parser: 0.1 is written as "1e-01", giving 1 unit
        // with 1 place. Infinity and NaN come out as letters, which the parser refuses.
        const auto written = std::to_chars(shortest, shortest + sizeof shortest, value.toDouble(), std::chars_format::scientific);
        if (written.ec != std::errc())
            return std::nullopt;
        return parseDecimal(std::string_view(shortest, size_t(written.ptr - shortest)));
    }
    return std::nullopt;
}

Money Money::scaledTo(int places) const
{
    if (places <= m_places)
        return *this;
    return fromUnits(m_units * power10(places - m_places), places);
}

Money Money::rounded(int places) const
{
    if (m_places <= places)
        return *this;
    const qint64 divisor = power10(m_places - places);
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    qint64 kept = magnitude / divisor;
    // Works on the magnitude, so halves move away from zero for both signs: -7.255 is 7255 over
    // 10, which gives 725 with remainder 5, then 726 and finally -7.26.
    if ((magnitude % divisor) * 2 >= divisor)
        ++kept;
    return fromUnits(m_units < 0 ? -kept : kept, places);
}

QString Money::text() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString digits = QString::number(magnitude);
    if (m_places > 0) {
        // Pads so that a digit stands before the point: 5 units with 2 places become "005" and
        // then "0.05".
        if (digits.size() <= m_places)
            digits.prepend(QString(m_places - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - m_places, QLatin1Char('.'));
        // The point stops this loop, so zeros of the whole part survive: 1000 units with 2 places
        // go from "10.00" to "10." and then "10".
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    return m_units < 0 ? QLatin1Char('-') + digits : digits;
}

QString Money::displayText() const
{
    QString shown = rounded(2).text();
    if (!shown.contains(QLatin1Char('.')))
        shown += QStringLiteral(".0");
    return shown;
}

Money Money::operator+(const Money &other) const
{
    const int places = std::max(m_places, other.m_places);
    return fromUnits(scaledTo(places).m_units + other.scaledTo(places).m_units, places);
}

Money Money::operator-(const Money &other) const { return *this + (-other); }

std::strong_ordering Money::operator<=>(const Money &other) const
{
    // Units compare only at equal places: 1.5 and 1.25 are 15 and 125 units, but 150 and 125 once
    // both have 2 places. Amounts such as 1.5 and 1.50 are therefore equal.
    const int places = std::max(m_places, other.m_places);
    return scaledTo(places).m_units <=> other.scaledTo(places).m_units;
}

} // namespace drovel
