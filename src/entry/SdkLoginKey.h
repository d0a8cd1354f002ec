#pragma once
#include <QString>

namespace drovel {

// The platform API key the sign-in screen's SDK log-in sends: $DROVEL_SDK_LOGIN_KEY when it is 52
// lower-case hexadecimal characters, else the built-in key. A secret: never logged.
QString sdkLoginKey();

} // namespace drovel
