#include "util/Money.h"

#include <QLocale>
#include <QRegularExpression>

namespace drovel {
namespace {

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

std::optional<Money> Money::fromText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,3}))?$"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString whole = match.captured(2);
    QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    int places = int(fraction.size()) - match.captured(4).toInt();
    QString digits = whole + fraction;
    // Leading zeros carry nothing; trailing zeros of the fraction neither.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (places > 0 && digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        --places;
    }
    if (places < 0) {
        if (digits == QLatin1String("0"))
            places = 0;
        else
            digits += QString(-places, QLatin1Char('0'));
        places = std::max(0, places);
    }
    if (digits.size() > maxDigits || places > maxDigits)
        return std::nullopt;
    const qint64 units = digits.toLongLong();
    return fromUnits(match.captured(1) == QLatin1String("-") ? -units : units, places);
}

std::optional<Money> Money::fromJson(const QJsonValue &value)
{
    if (value.isString())
        return fromText(value.toString());
    if (value.isDouble())
        return fromText(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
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
    if ((magnitude % divisor) * 2 >= divisor)
        ++kept;
    return fromUnits(m_units < 0 ? -kept : kept, places);
}

QString Money::text() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString digits = QString::number(magnitude);
    if (m_places > 0) {
        if (digits.size() <= m_places)
            digits.prepend(QString(m_places - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - m_places, QLatin1Char('.'));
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
    const int places = std::max(m_places, other.m_places);
    return scaledTo(places).m_units <=> other.scaledTo(places).m_units;
}

} // namespace drovel
