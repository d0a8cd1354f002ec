#pragma once
#include <QString>

namespace drovel {

// The battery in per cent as a single-precision number's shortest decimal text, always with a
// fractional part ("85.0", "-100.0" when unknown), as the log-in requests send it.
QString batteryPercentText();

} // namespace drovel
