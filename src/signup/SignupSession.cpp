/*
 * Carries what the sign-up screens share once a reply is in: updating the session's agent, showing
 * refusals and logging out. Agent updates end in changeAgent, which puts a changed copy in place
 * of the record. A log-out goes from logOutOfSignup through handleSignupLogoutReply to
 * endSignupSession, or straight there without a token. The screen may vanish while a request runs,
 * so the reply's handler accepts null for it.
 */
#include "signup/SignupSession.h"

#include "signup/SignupReplies.h"

#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "store/SignInAfterLogout.h"
#include "widgets/SignOutAlert.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

// Whoever still holds the old record goes on reading it unchanged. The copy is stored after the
// change has run, so a nested call inside the change would be overwritten.
void changeAgent(const std::function<void(FleetInfoDetails &)> &change)
{
    const auto current = Singleton::shared().fleetDetails.load();
    auto agent = current ? std::make_shared<FleetInfoDetails>(*current) : std::make_shared<FleetInfoDetails>(QJsonObject());
    change(*agent);
    Singleton::shared().fleetDetails = agent;
}

void changeAgentOnAccepted(const ActionAnswer &answer, const std::function<void(FleetInfoDetails &)> &change)
{
    if (answer.accepted())
        changeAgent(change);
}

// Data that is no object, or a status that cannot be read, leaves the agent as it was.
void keepRegistration(const ActionAnswer &answer)
{
    if (!answer.data.isObject())
        return;
    if (const std::optional<qint64> registration = signupReply::registrationStatus(answer.data.toObject()))
        changeAgentOnAccepted(answer, [registration](FleetInfoDetails &agent) { agent.registrationStatus = registration; });
}

void showReplyMessage(const QJsonObject &reply, ERROR_TYPE kind)
{
    if (const std::optional<QString> message = json::text(reply, replyKey::message))
        Singleton::shared().showErrorMessage(*message, kind);
}

void showRefusal(kit::ViewController *screen, const ActionAnswer &answer, const QJsonObject &reply)
{
    if (answer.sessionExpired())
        presentSignOutAlert(screen, answer.message);
    else
        showReplyMessage(reply);
}

// None has two meanings: refused, with the refusal already shown, or accepted without a data
// object. A caller that must tell them apart has to ask the answer itself.
std::optional<QJsonObject> acceptedDataElseRefusal(kit::ViewController *screen, const ActionAnswer &answer,
                                                   const QJsonObject &reply)
{
    if (!answer.accepted()) {
        showRefusal(screen, answer, reply);
        return std::nullopt;
    }
    return answer.data.isObject() ? std::optional<QJsonObject>(answer.data.toObject()) : std::nullopt;
}

void endSignupSession(kit::ViewController *screen)
{
    // Done before the wipe, so that a notification posted during it does not reach the screen
    // being left.
    if (screen)
        kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(screen));
    Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut);
    showSignInAfterLogout(screen);
}

void logOutOfSignup(kit::ViewController *screen)
{
    const QString token = SessionSecrets::accessToken();
    if (token.isEmpty()) {
        endSignupSession(screen);
        return;
    }
    // Turns null when the screen is destroyed, so the reply hands on null and not a dangling
    // pointer.
    QPointer<kit::ViewController> self(screen);
    NetworkingHelper::shared().sendRequest(
        api::fleetLogout, {{QStringLiteral("access_token"), token}}, QStringLiteral("POST"),
        // No screen as context: a log-out the platform took ends the session even when the screen
        // has gone.
        [self](bool success, const QJsonObject &reply) { handleSignupLogoutReply(self.data(), success, reply); },
        Ask().showingOverlay());
}

void askToLogOut(kit::ViewController *screen, std::function<void()> logout)
{
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    QPointer<kit::ViewController> self(screen);
    sheet->addAction(kit::AlertAction(logoutText(), kit::AlertAction::Style::destructive, [self, logout](const kit::AlertAction &) {
        // The given function may use the screen, so it runs only while that still exists.
        if (self)
            logout();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    screen->present(sheet, true);
}

// Any other refusal keeps the session and shows the message, so the agent can try again.
void handleSignupLogoutReply(kit::ViewController *screen, bool success, const QJsonObject &reply)
{
    // A lost session is as good as logged out.
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.accepted() || answer.sessionExpired())
        endSignupSession(screen);
    else
        showReplyMessage(reply);
}

} // namespace drovel
