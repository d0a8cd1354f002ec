#pragma once
#include <QJsonObject>
#include <functional>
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
    // Presents the optional update's prompt while `screen` lasts; false when nobody can be asked.
    using OptionalUpdateAsker =
        std::function<bool(const UpdatePrompt &prompt, const std::shared_ptr<FleetInfoDetails> &record)>;
    // The request's completion for the screen: settle, then draw while the screen lasts.
    static std::function<void(bool, const QJsonObject &)> answerFor(kit::ViewController *screen);
    static void onSdkLoginResponse(bool success, const QJsonObject &reply, kit::ViewController *screen);
    static OptionalUpdateAsker optionalUpdateAsker(kit::ViewController *screen);
    // What the reply grants or ends is the session's, whatever becomes of the screen: a 101 ends the
    // session; a 200 keeps "appVersion", "firstRun" and the notification block, then the session
    // unless a forced update holds it back or the agent is asked about an optional one (a prompt
    // nobody can see cannot be declined: the log-in goes on as after "Cancel"). True when the
    // session was kept.
    static bool settle(bool success, const QJsonObject &reply, const OptionalUpdateAsker &ask);
    // The screen's side: a failed request or a refusal shows the reply's "message" in the banner; a
    // 101 tells the agent in an alert; a forced update shows its prompt; a kept session routes. No
    // whole-number status: nothing.
    static void draw(bool success, const QJsonObject &reply, bool kept, kit::ViewController *screen);
    // "OK" opens the update link; nothing else: the sign-in screen stays.
    static void showForcedUpdatePopup(const UpdatePrompt &prompt, kit::ViewController *screen);
    // "OK" opens the link; "Cancel" stores the session, caches it and routes.
    static bool showOptionalUpdatePopup(const UpdatePrompt &prompt, const std::shared_ptr<FleetInfoDetails> &record,
                                        kit::ViewController *screen);
    // The session, the cached record, then the routing.
    static void storeSession(const std::shared_ptr<FleetInfoDetails> &record, kit::ViewController *screen);
    static void routeByRegistrationStatus(kit::ViewController *screen);
};

} // namespace drovel
