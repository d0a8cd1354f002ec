#pragma once
#include <QJsonValue>
#include <QString>
#include <compare>
#include <optional>

namespace drovel {

// An exact decimal amount: digits and a count of places after the point, never a binary fraction.
// Read from a text ("12.346", "-7", "1.5e3") or from a JSON number through its shortest round-trip
// text, so 0.1 is one tenth and 1.005 rounds to 1.01.
class Money {
public:
    Money() = default;

    // Sign, digits, an optional fraction and an optional exponent; surrounding blanks allowed. None
    // for anything else, "inf" and "nan" included, or past 18 significant digits.
    static std::optional<Money> fromText(const QString &text);
    // A JSON number or a text holding one; none for anything else.
    static std::optional<Money> fromJson(const QJsonValue &value);
    static Money fromUnits(qint64 units, int places = 0);

    // Rounded half away from zero to the places (2: 12.345 gives 12.35, -7.255 gives -7.26).
    Money rounded(int places = 2) const;
    // The shortest text of the amount, exactly ("12.346", "10", "-0.5").
    QString text() const;
    // Rounded to two places and written shortest with at least one decimal: "25.0", "12.35",
    // "-7.26", "100.0" (from 99.999), "0.0".
    QString displayText() const;

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    Money operator+(const Money &other) const;
    Money operator-(const Money &other) const;
    Money operator-() const { return fromUnits(-m_units, m_places); }
    std::strong_ordering operator<=>(const Money &other) const;
    bool operator==(const Money &other) const { return (*this <=> other) == std::strong_ordering::equal; }

private:
    // The amount is m_units / 10^m_places.
    qint64 m_units = 0;
    int m_places = 0;
    Money scaledTo(int places) const;
};

} // namespace drovel
