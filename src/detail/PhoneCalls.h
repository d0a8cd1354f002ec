#pragma once
#include <QUrl>

namespace drovel {

// Whether the device can call the number: a carrier with a usable network code (not "65535"), and
// a link the system opens.
bool canPlaceCall(const QUrl &url);

} // namespace drovel
