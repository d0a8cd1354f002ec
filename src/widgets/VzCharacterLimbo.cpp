#include "widgets/VzCharacterLimbo.h"

#include <charconv>

namespace drovel {
namespace {
// The shortest text that reads back as the same double, with ".0" on whole numbers.
QString shortest(double v)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

QString VzCharacterLimbo::debugDescription() const
{
    return QStringLiteral("Character: '%1'drawIn (%2, %3, %4x%5 with alpha %6 and %7pt font.")
        .arg(character, shortest(rect.x()), shortest(rect.y()), shortest(rect.width()), shortest(rect.height()),
             shortest(alpha), shortest(size));
}

} // namespace drovel
