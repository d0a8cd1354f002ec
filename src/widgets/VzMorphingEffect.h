#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace drovel {

// A morphing effect is a name: the morphing label forms the keys of its effect closures from it.
class VzMorphingEffect {
public:
    enum Value : qint64 { scale = 0, evaporate = 1, fall = 2, pixelate = 3, sparkle = 4, burn = 5, anvil = 6 };

    constexpr VzMorphingEffect(Value value) : m_value(value) {}
    // 0 to 6; none for any other value.
    static std::optional<VzMorphingEffect> fromRawValue(qint64 raw);
    // The descriptions of the seven effects in raw-value order.
    static const QStringList &allValues();

    qint64 rawValue() const { return m_value; }
    QString description() const { return allValues().at(int(m_value)); }
    bool operator==(const VzMorphingEffect &other) const { return m_value == other.m_value; }

private:
    Value m_value;
};

} // namespace drovel
