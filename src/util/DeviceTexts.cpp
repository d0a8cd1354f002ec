/*
 * Turns device readings into the texts and numbers that requests carry, reading them afresh on
 * every call and keeping no state. The log-in parameters are assembled from the battery and
 * description builders, so changing either text changes that request too.
 */
#include "util/DeviceTexts.h"

#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/UserDefaults.h"

#include <QLocale>
#include <QTimeZone>

namespace drovel {

QString batteryPercentText()
{
    const float level = float(kit::Device::batteryLevel() * 100.0);
    double shortest = level;
    // Looks for the fewest significant digits that still read back as the same float; nine are
    // enough for any float. For 85, one digit misses and two match, so the search ends at 85.
    for (int digits = 1; digits <= 9; ++digits) {
        shortest = QString::number(level, 'g', digits).toDouble();
        if (float(shortest) == level)
            break;
    }
    // Fixed notation keeps an exponent out of the text, but a whole number then has no point,
    // hence the added ".0".
    QString text = QString::number(shortest, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString deviceDescription() { return kit::Device::systemVersion() + QStringLiteral(" IOS ") + kit::Device::name(); }

QJsonObject sdkDeviceParameters()
{
    const QString sdkVersion = QStringLiteral("SDK 0.0.1");
    return {
        {QStringLiteral("bat_lvl"), batteryPercentText()},
        {QStringLiteral("app_version"), sdkVersion},
        {QStringLiteral("store_version"), sdkVersion},
        {QStringLiteral("latitude"), QStringLiteral("0.0")},
        {QStringLiteral("longitude"), QStringLiteral("0.0")},
        {QStringLiteral("device_type"), QStringLiteral("681")},
        {QStringLiteral("device_os"), kit::Device::systemVersion()},
        {QStringLiteral("device_desc"), deviceDescription()},
        {QStringLiteral("version"), QStringLiteral("v2")},
        {QStringLiteral("imei_number"), QStringLiteral("Permission not granted")},
        {QStringLiteral("device_token"),
         kit::UserDefaults::standard().string(keys::deviceToken).value_or(QStringLiteral("NoDeviceToken"))},
        {QStringLiteral("apk_validation"), QStringLiteral("1")},
    };
}

int timezoneMinutesWest()
{
    // The offset comes in seconds for this very instant, so daylight saving counts: 19800 is
    // negated, then divided to -330.
    return -QTimeZone(kit::TimeZones::current().toUtf8()).offsetFromUtc(kit::Clock::now()) / 60;
}

} // namespace drovel
