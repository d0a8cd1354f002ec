#include "signup/SignupSession.h"

#include "signup/SignupReplies.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "store/SessionEndedAlert.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

void changeAgent(const std::function<void(FleetInfoDetails &)> &change)
{
    const auto current = Singleton::shared().fleetDetails.load();
    auto agent = current ? std::make_shared<FleetInfoDetails>(*current) : std::make_shared<FleetInfoDetails>(QJsonObject());
    change(*agent);
    Singleton::shared().fleetDetails = agent;
}

std::optional<qint64> platformStatus(const QJsonObject &reply)
{
    return NetworkingHelper::failedBeforePlatform(reply) ? std::nullopt : json::wholeNumber(reply, replyKey::status);
}

void changeAgentOnAccepted(const QJsonObject &reply, const std::function<void(FleetInfoDetails &)> &change)
{
    if (platformStatus(reply) == 200)
        changeAgent(change);
}

void keepRegistration(const QJsonObject &reply)
{
    const std::optional<QJsonObject> data = json::object(reply, replyKey::data);
    if (const std::optional<qint64> registration = data ? signupReply::registrationStatus(*data) : std::nullopt)
        changeAgentOnAccepted(reply, [registration](FleetInfoDetails &agent) { agent.registrationStatus = registration; });
}

void showReplyMessage(const QJsonObject &reply, ERROR_TYPE kind)
{
    if (const std::optional<QString> message = json::text(reply, replyKey::message))
        Singleton::shared().showErrorMessage(*message, kind);
}

void endSignupSession(kit::ViewController *screen)
{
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
    ActivityIndicator::showIndicator();
    QPointer<kit::ViewController> self(screen);
    NetworkingHelper::shared().sendRequest(
        QStringLiteral("fleet_logout"), {{QStringLiteral("access_token"), token}}, QStringLiteral("POST"),
        // No context: a log-out the platform took ends the session even when the screen has gone.
        [self](bool, const QJsonObject &reply) {
            kit::Dispatch::main([self, reply] { handleSignupLogoutReply(self.data(), reply); });
        });
}

void askToLogOut(kit::ViewController *screen, std::function<void()> logout)
{
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    QPointer<kit::ViewController> self(screen);
    sheet->addAction(kit::AlertAction(logoutText(), kit::AlertAction::Style::destructive, [self, logout](const kit::AlertAction &) {
        if (self)
            logout();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    screen->present(sheet, true);
}

void handleSignupLogoutReply(kit::ViewController *screen, const QJsonObject &reply)
{
    ActivityIndicator::hide();
    if (NetworkingHelper::failedBeforePlatform(reply)) {
        showReplyMessage(reply);
        return;
    }
    const std::optional<qint64> status = json::wholeNumber(reply, replyKey::status);
    if (status == 200 || status == 101)
        endSignupSession(screen);
    else
        showReplyMessage(reply);
}

} // namespace drovel
