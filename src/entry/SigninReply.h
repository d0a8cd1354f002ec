#pragma once
#include <QJsonObject>
#include <memory>

namespace kit {
class ViewController;
}

namespace drovel {

class FleetInfoDetails;
class UpdatePrompt;

// The sign-in screen's reply to its "v2/fleetLoginViaSdk" request: the session, the update
// prompts and the next screen. Main thread; the screen enables its buttons and stops its activity
// indicator before it hands the reply over.
class SigninReply {
public:
    // The request's completion: a failed request (offline answer and refused replies included)
    // shows the reply's "message" in the error banner; a successful one goes to handleSigninReply.
    static void onSdkLoginResponse(bool success, const QJsonObject &reply, kit::ViewController *screen);
    // 200: "appVersion" and "firstRun", the notification block, then a prompt or the session and
    // the next screen; 101: an alert whose "OK" ends the session; any other status: the banner;
    // no whole-number status: nothing.
    static void handleSigninReply(const QJsonObject &reply, kit::ViewController *screen);
    // The reply once the screen has gone: what it grants or ends is the session's, settled as the
    // screen's road settles it; the banner, the alerts and the routing went with the screen. A
    // prompt nobody can see cannot be declined, so an optional update goes on as after "Cancel"; a
    // forced one keeps the session from being stored.
    static void settleWithoutScreen(bool success, const QJsonObject &reply);
    // "OK" opens the update link; nothing else: the sign-in screen stays.
    static void showForcedUpdatePopup(const UpdatePrompt &prompt, kit::ViewController *screen);
    // "OK" opens the link; "Cancel" stores the session, caches it and routes.
    static void showOptionalUpdatePopup(const UpdatePrompt &prompt, const std::shared_ptr<FleetInfoDetails> &record,
                                        kit::ViewController *screen);
    // The session, the cached record, then the routing.
    static void storeSession(const std::shared_ptr<FleetInfoDetails> &record, kit::ViewController *screen);
    static void routeByRegistrationStatus(kit::ViewController *screen);
};

} // namespace drovel
