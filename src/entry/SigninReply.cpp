#include "entry/SigninReply.h"

#include "entry/AlertPlacement.h"
#include "entry/LoginReply.h"
#include "entry/RegistrationRouting.h"
#include "entry/SessionStore.h"

#include "net/ActionAnswer.h"
#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

namespace drovel {
namespace {
// What a 200 keeps before any prompt or screen: the version, the first run and the notification
// block. Answers whether the reply carries the agent.
bool keepGrantedDefaults(const LoginReply &reply)
{
    auto &defaults = kit::UserDefaults::standard();
    defaults.setString(keys::appVersion, Singleton::shared().frameworkVersion());
    defaults.setBool(keys::firstRun, true);
    if (!reply.hasData)
        return false;
    reply.applyNotificationCenter();
    return true;
}

// The session itself, stored and cached, with the requests' day.
void keepSession(const std::shared_ptr<FleetInfoDetails> &record)
{
    SessionStore::storeSession(record);
    SessionStore::saveUserInfo(*record, 1);
    NetworkingHelper::shared().currentDate = kit::DateFormatter(QStringLiteral("yyyy-MM-dd")).string(kit::Clock::now());
}
} // namespace

void SigninReply::settleWithoutScreen(bool success, const QJsonObject &json)
{
    // Refused replies come as failures; 101 comes as a success.
    if (!success)
        return;
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer answer = ActionAnswer::read(success, json);
    if (answer.sessionExpired()) {
        SessionStore::endExpiredSession();
        return;
    }
    if (!answer.accepted() || !keepGrantedDefaults(reply))
        return;
    const auto record = reply.record();
    if (record && reply.prompt.kind != UpdatePrompt::Kind::forced)
        keepSession(record);
}

void SigninReply::onSdkLoginResponse(bool success, const QJsonObject &reply, kit::ViewController *screen)
{
    // The request operation hands refused replies over as failures; 101 comes as a success.
    if (success) {
        handleSigninReply(reply, screen);
        return;
    }
    if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
}

void SigninReply::handleSigninReply(const QJsonObject &json, kit::ViewController *screen)
{
    const LoginReply reply = LoginReply::read(json);
    // Only answered replies come here (see onSdkLoginResponse).
    const ActionAnswer answer = ActionAnswer::read(true, json);
    if (!answer.status)
        return;
    if (answer.sessionExpired()) {
        auto *alert = new kit::AlertController(QString(), reply.message);
        alert->addAction(kit::AlertAction(QStringLiteral("OK"), kit::AlertAction::Style::normal,
                                          [](const kit::AlertAction &) {
                                              kit::Dispatch::main([] { SessionStore::endExpiredSession(); });
                                          }));
        if (!presentEntryAlert(alert, screen))
            SessionStore::endExpiredSession();
        return;
    }
    if (!answer.accepted()) {
        if (!reply.message.isEmpty())
            Singleton::shared().showErrorMessage(reply.message, ERROR_TYPE::error);
        return;
    }

    if (!keepGrantedDefaults(reply))
        return;
    const auto record = reply.record();
    switch (reply.prompt.kind) {
    case UpdatePrompt::Kind::forced:
        showForcedUpdatePopup(reply.prompt, screen);
        return;
    case UpdatePrompt::Kind::optional:
        if (record)
            showOptionalUpdatePopup(reply.prompt, record, screen);
        return;
    case UpdatePrompt::Kind::none:
        break;
    }
    if (record)
        storeSession(record, screen);
}

void SigninReply::showForcedUpdatePopup(const UpdatePrompt &prompt, kit::ViewController *screen)
{
    presentEntryAlert(prompt.makeAlert({}), screen);
}

void SigninReply::showOptionalUpdatePopup(const UpdatePrompt &prompt, const std::shared_ptr<FleetInfoDetails> &record,
                                          kit::ViewController *screen)
{
    QPointer<kit::ViewController> from(screen);
    presentEntryAlert(prompt.makeAlert({}, [record, from] { storeSession(record, from); }), screen);
}

void SigninReply::storeSession(const std::shared_ptr<FleetInfoDetails> &record, kit::ViewController *screen)
{
    if (!record)
        return;
    keepSession(record);
    routeByRegistrationStatus(screen);
}

void SigninReply::routeByRegistrationStatus(kit::ViewController *screen)
{
    RegistrationRouting::routeByRegistrationStatus(screen);
}

} // namespace drovel
