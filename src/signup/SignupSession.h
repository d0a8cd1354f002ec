#pragma once
#include "state/Constants.h"

#include <QJsonObject>
#include <functional>

namespace kit {
class ViewController;
}

namespace drovel {

class FleetInfoDetails;

// A changed copy of the session's agent settings becomes the session's (an empty record when there
// is none yet).
void changeAgent(const std::function<void(FleetInfoDetails &)> &change);
// The reply's text "message" in the banner; nothing without one.
void showReplyMessage(const QJsonObject &reply, ERROR_TYPE kind = ERROR_TYPE::error);

// The sign-up screens' log-out: "fleet_logout" with the session's token, or the wipe at once without
// one. 200 and 101 end the session and show the sign-in screen; anything else is shown.
void logOutOfSignup(kit::ViewController *screen);
// The sheet that asks first: "Logout" runs the log-out, "Cancel" nothing.
void askToLogOut(kit::ViewController *screen, std::function<void()> logout);
void handleSignupLogoutReply(kit::ViewController *screen, const QJsonObject &reply);
void endSignupSession(kit::ViewController *screen);

} // namespace drovel
