#pragma once
#include "net/ActionAnswer.h"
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
// The agent change an accepted reply brings, kept by the session whether or not the screen that
// asked is still there.
void changeAgentOnAccepted(const ActionAnswer &answer, const std::function<void(FleetInfoDetails &)> &change);
// The registration status an accepted reply's "data" brings, kept the same way (a text that is not a
// whole number keeps the agent's).
void keepRegistration(const ActionAnswer &answer);
// The reply's text "message" in the banner; nothing without one.
void showReplyMessage(const QJsonObject &reply, ERROR_TYPE kind = ERROR_TYPE::error);
// What a sign-up screen shows for a reply it did not get accepted: the session-ended alert for a lost
// session, the reply's message for the rest.
void showRefusal(kit::ViewController *screen, const ActionAnswer &answer, const QJsonObject &reply);
// The "data" object of an accepted reply; none otherwise, the refusal shown as above (an accepted
// reply without one shows nothing).
std::optional<QJsonObject> acceptedDataElseRefusal(kit::ViewController *screen, const ActionAnswer &answer,
                                                   const QJsonObject &reply);

// The sign-up screens' log-out: "fleet_logout" with the session's token, or the wipe at once without
// one. 200 and 101 end the session and show the sign-in screen; anything else is shown.
void logOutOfSignup(kit::ViewController *screen);
// The sheet that asks first: "Logout" runs the log-out, "Cancel" nothing.
void askToLogOut(kit::ViewController *screen, std::function<void()> logout);
void handleSignupLogoutReply(kit::ViewController *screen, bool success, const QJsonObject &reply);
void endSignupSession(kit::ViewController *screen);

} // namespace drovel
