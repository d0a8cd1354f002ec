#pragma once
#include <QUrl>
#include <functional>

namespace kit {
class AlertController;
class ViewController;
} // namespace kit

namespace drovel {

// Whether the device can call the number: a carrier with a usable network code (not "65535"), and
// a link the system opens.
bool canPlaceCall(const QUrl &url);
// The call link opened on the main queue when the device can call; false, and nothing opened, when
// it cannot.
bool openCallLink(const QUrl &url);
// The sheet that asks before a call, for the screen to present: "Call" hands the link to `call`
// only while `screen` is open.
kit::AlertController *makeCallSheet(kit::ViewController *screen, const QUrl &url,
                                    std::function<void(const QUrl &)> call);

} // namespace drovel
