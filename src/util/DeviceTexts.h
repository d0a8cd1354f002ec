#pragma once
#include <QJsonObject>
#include <QString>

namespace drovel {

// The battery in per cent as a single-precision number's shortest decimal text, always with a
// fractional part ("85.0", "-100.0" when unknown), as the log-in requests send it.
QString batteryPercentText();
// The system version, " IOS " and the device's name.
QString deviceDescription();
// The device keys the sign-in screen's log-in sends, every value a text: the battery, the SDK's
// version and device type, no position, the system, the push token ("NoDeviceToken" when none).
QJsonObject sdkDeviceParameters();
// Minus the device zone's offset from UTC now, in minutes, as the profile requests send it
// (UTC+05:30 gives -330).
int timezoneMinutesWest();

} // namespace drovel
