/*
 * Turns the battery level into the shortest decimal text that still reads back as the same
 * single-precision number.
 */
#include "entry/DeviceTexts.h"

#include "kit/core/Device.h"

#include <QLocale>

namespace drovel {

QString batteryPercentText()
{
    const float level = float(kit::Device::batteryLevel() * 100.0);
    double shortest = level;
    // Nine significant digits are enough to identify any float. A level of 85 fails with one digit
    // and matches with two, giving "85" and then "85.0".
    for (int digits = 1; digits <= 9; ++digits) {
        shortest = QString::number(level, 'g', digits).toDouble();
        if (float(shortest) == level)
            break;
    }
    QString text = QString::number(shortest, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace drovel
