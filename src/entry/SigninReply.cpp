/*
 * Handles a log-in reply in two halves: settle() changes the session whether or not the screen
 * still exists, and draw() shows the outcome, with settle()'s result as kept. Both read the same
 * JSON and share no other state. With an optional update, settle() shows the prompt and returns
 * false; the alert's "Cancel" then finishes the job through storeSession(). The session must be
 * kept before routing, because the routing reads the session profile.
 */
#include "entry/SigninReply.h"

#include "entry/AlertPlacement.h"
#include "entry/LoginReply.h"
#include "entry/RegistrationRouting.h"
#include "entry/SessionStore.h"

#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"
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
    // Written before the data check, so an accepted reply without data still leaves both values
    // behind.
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
    // The record must not be null here: storeSession() would return quietly, but the next line
    // dereferences it. Storing comes first because it begins the session that the cached record
    // belongs to.
    SessionStore::storeSession(record);
    SessionStore::saveUserInfo(*record, 1);
    NetworkingHelper::shared().currentDate = kit::DateFormatter(QStringLiteral("yyyy-MM-dd")).string(kit::Clock::now());
}
} // namespace

std::function<void(bool, const QJsonObject &)> SigninReply::answerFor(kit::ViewController *screen)
{
    // The settling half gets the asker instead of the screen, so it can run after the screen is
    // gone.
    return settleThenDraw(
        screen, [ask = optionalUpdateAsker(screen)](bool success, const QJsonObject &reply) { return settle(success, reply, ask); },
        [](kit::ViewController &on, bool kept, bool success, const QJsonObject &reply) { draw(success, reply, kept, &on); });
}

void SigninReply::onSdkLoginResponse(bool success, const QJsonObject &reply, kit::ViewController *screen)
{
    answerFor(screen)(success, reply);
}

SigninReply::OptionalUpdateAsker SigninReply::optionalUpdateAsker(kit::ViewController *screen)
{
    return [from = QPointer<kit::ViewController>(screen)](const UpdatePrompt &prompt,
                                                          const std::shared_ptr<FleetInfoDetails> &record) {
        // Once the screen is destroyed this pointer is null, the answer is false, and settle()
        // keeps the session without asking.
        return from && showOptionalUpdatePopup(prompt, record, from);
    };
}

bool SigninReply::settle(bool success, const QJsonObject &json, const OptionalUpdateAsker &ask)
{
    // Refused replies come as failures; 101 comes as a success.
    if (!success)
        return false;
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer answer = ActionAnswer::read(success, json);
    if (answer.sessionExpired()) {
        SessionStore::endExpiredSession();
        return false;
    }
    // The short circuit lets only an accepted reply write the defaults.
    if (!answer.accepted() || !keepGrantedDefaults(reply))
        return false;
    const auto record = reply.record();
    // A forced update needs no flag of its own: draw() finds the prompt by reading the reply
    // again.
    if (!record || reply.prompt.kind == UpdatePrompt::Kind::forced)
        return false;
    // Asking has a side effect, the alert, so it comes last in the condition. True means that the
    // agent now decides; false falls through to keeping the session.
    if (reply.prompt.kind == UpdatePrompt::Kind::optional && ask && ask(reply.prompt, record))
        return false;
    keepSession(record);
    return true;
}

void SigninReply::draw(bool success, const QJsonObject &json, bool kept, kit::ViewController *screen)
{
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer answer = ActionAnswer::read(success, json);
    // The test for a present status keeps a successful reply without one out of the banner; it
    // falls through to the accepted() test below and shows nothing.
    if (!success || (answer.status && !answer.accepted() && !answer.sessionExpired())) {
        if (!reply.message.isEmpty())
            Singleton::shared().showErrorMessage(reply.message, ERROR_TYPE::error);
        return;
    }
    if (answer.sessionExpired()) {
        // The session has ended already: the alert only tells the agent.
        auto *alert = new kit::AlertController(QString(), reply.message);
        alert->addAction(kit::AlertAction(QStringLiteral("OK"), kit::AlertAction::Style::normal));
        presentEntryAlert(alert, screen);
        return;
    }
    if (!answer.accepted() || !reply.hasData)
        return;
    // While an optional prompt is open kept is false, so nothing is routed underneath it.
    if (reply.prompt.kind == UpdatePrompt::Kind::forced)
        showForcedUpdatePopup(reply.prompt, screen);
    else if (kept)
        routeByRegistrationStatus(screen);
}

void SigninReply::showForcedUpdatePopup(const UpdatePrompt &prompt, kit::ViewController *screen)
{
    presentEntryAlert(prompt.makeAlert({}), screen);
}

bool SigninReply::showOptionalUpdatePopup(const UpdatePrompt &prompt, const std::shared_ptr<FleetInfoDetails> &record,
                                          kit::ViewController *screen)
{
    // The callback owns the record but holds the screen weakly. If the screen has gone by the time
    // "Cancel" is chosen, the session is still stored and the routing, given null, builds a new
    // root container.
    QPointer<kit::ViewController> from(screen);
    return presentEntryAlert(prompt.makeAlert({}, [record, from] { storeSession(record, from); }), screen);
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
