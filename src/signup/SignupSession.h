#pragma once
#include "state/Constants.h"

#include <QJsonObject>
#include <functional>
#include <optional>

namespace kit {
class ViewController;
}

namespace drovel {

class FleetInfoDetails;

// A changed copy of the session's agent settings becomes the session's (an empty record when there
// is none yet).
void changeAgent(const std::function<void(FleetInfoDetails &)> &change);
// The status of a reply the platform judged; absent when it never answered (lost, unreadable).
std::optional<qint64> platformStatus(const QJsonObject &reply);
// The agent change a reply the platform accepted (200) brings, kept by the session whether or not
// the screen that asked is still there.
void changeAgentOnAccepted(const QJsonObject &reply, const std::function<void(FleetInfoDetails &)> &change);
// The registration status an accepted reply's "data" brings, kept the same way (a text that is not a
// whole number keeps the agent's).
void keepRegistration(const QJsonObject &reply);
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
