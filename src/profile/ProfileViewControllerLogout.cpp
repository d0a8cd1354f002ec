// The profile's log-out flow and its sign-up details footer.
#include "profile/ProfileViewController.h"

#include "net/ActionAnswer.h"
#include "profile/Logging.h"
#include "profile/ProfileModel.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "store/AuxillarySession.h"
#include "store/SignInAfterLogout.h"
#include "widgets/SignOutAlert.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"

namespace drovel {
namespace {

const QString mainStoryboard = QStringLiteral("Main");

void showMessageOf(const QJsonObject &reply)
{
    if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
}

void endLoggedOutSession()
{
    Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut);
    showSignInAfterLogout(nullptr);
}

// The platform's answer to a log-out, whatever became of the profile: a log-out it took ends the
// session.
void settleLogout(bool success, const QJsonObject &reply)
{
    if (ActionAnswer::read(success, reply).accepted())
        endLoggedOutSession();
}

// The one log-out: from the profile, or from a sync pass the profile did not outlive. The answer is
// the session's; the profile, while it is there, draws it.
void sendLogout(ProfileViewController *screen)
{
    const QString token = SessionSecrets::accessToken();
    if (token.isEmpty()) {
        // Nothing to tell the platform: the session ends here.
        if (screen)
            screen->forgetSessionOnScreen();
        endLoggedOutSession();
        return;
    }
    // Nothing local changes until the platform has answered.
    NetworkingHelper::shared().sendRequest(
        api::fleetLogout, QJsonObject{{QStringLiteral("access_token"), token}}, http::post,
        settleThenDraw(screen, settleLogout, [](ProfileViewController &open, bool success, const QJsonObject &reply) {
            open.handleLogoutResponse(success, reply);
        }),
        Ask().showingOverlay());
}

// A sync pass before the log-out. The log-out is the agent's choice and the session's: a pass that
// sends everything logs out also when the profile has closed meanwhile. A failed pass asks the agent
// what to do, which only the profile can.
void startLogoutSync(ProfileViewController *screen)
{
    auto model = OfflineDataModel::make();
    const std::weak_ptr<OfflineDataModel> weak = model;
    const QPointer<ProfileViewController> self(screen);
    OfflineDataModel::LogoutHandlers handlers;
    handlers.onLogoutSyncFinished = [self, weak](bool synced) {
        // A failed pass asks the agent, which only the profile can.
        if (self)
            self->onLogoutSyncFinished(synced, weak.lock().get());
        else if (synced)
            sendLogout(nullptr);
    };
    handlers.logout = [self] { sendLogout(self.data()); };
    model->syncUnsyncedTasksBeforeLogout(std::move(handlers));
}

} // namespace

void ProfileViewController::logProfileEvent(const QString &name, bool crashReportsToo)
{
    kit::Analytics::logEvent(name);
    if (crashReportsToo)
        kit::CrashReports::logCustomEvent(name);
}

// ---- Log-out ----

void ProfileViewController::logoutAction()
{
    logProfileEvent(QStringLiteral("task_list_action_icon_logout"));
    // The sheet names what a log-out would throw away, and offers to send it first.
    const int count = OfflineDataModel::unsyncedObjectCount();
    QString warning;
    if (count >= 1) {
        const auto agent = Singleton::shared().fleetDetails.load();
        warning = ProfileModel::unsyncedWarning(Singleton::shared().getLanguageCode(),
                                                agent ? agent->callTaskAs : QString());
    }
    auto *sheet = new kit::AlertController(QString(), warning, kit::AlertController::Style::actionSheet);
    const QPointer<ProfileViewController> self(this);
    if (count >= 1)
        sheet->addAction(kit::AlertAction(syncIOSText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
            if (self)
                self->syncThenLogout();
        }));
    sheet->addAction(kit::AlertAction(logoutText(), kit::AlertAction::Style::destructive, [self](const kit::AlertAction &) {
        if (self)
            self->confirmLogout();
    }));
    sheet->addAction(kit::AlertAction(cancelText(),
                                      kit::Device::isPad() ? kit::AlertAction::Style::normal : kit::AlertAction::Style::cancel,
                                      [self](const kit::AlertAction &) {
                                          if (self)
                                              self->cancelLogout();
                                      }));
    present(sheet, true);
}

void ProfileViewController::confirmLogout()
{
    logProfileEvent(QStringLiteral("task_list_action_icon_logout_yes"));
    logout();
}

void ProfileViewController::cancelLogout()
{
    logProfileEvent(QStringLiteral("task_list_action_icon_logout_no"), false);
}

void ProfileViewController::syncThenLogout()
{
    logProfileEvent(QStringLiteral("task_list_logout_sync"));
    startLogoutSync(this);
}

void ProfileViewController::onLogoutSyncFinished(bool success, const OfflineDataModel *model)
{
    if (success) {
        logout();
        return;
    }
    const std::optional<QString> failMessage = model ? model->hitFailMessage : std::nullopt;
    if (model && model->hitFailStatus == 101) { // the status the sync pass kept, not a reply
        showResponseAlert(failMessage.value_or(sessionExpiredText()));
        return;
    }
    // A pass that failed any record never leads straight to the log-out: the agent chooses.
    auto *alert = new kit::AlertController(errorText(), failMessage.value_or(syncFailedMessageText()));
    const QPointer<ProfileViewController> self(this);
    alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                startLogoutSync(self.data());
        });
    }));
    alert->addAction(
        kit::AlertAction(logoutWithoutSyncText(), kit::AlertAction::Style::destructive, [self](const kit::AlertAction &) {
            kit::Dispatch::main([self] {
                if (self)
                    self->logout();
            });
        }));
    present(alert, true);
}

void ProfileViewController::logout()
{
    sendLogout(this);
}

void ProfileViewController::handleLogoutResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.sessionExpired()) {
        showResponseAlert(json::text(reply, replyKey::message).value_or(invalidAccessTokenText()));
        return;
    }
    if (answer.accepted()) {
        // The session has ended (settleLogout); what the screen still holds of it goes too.
        forgetSessionOnScreen();
        return;
    }
    // A lost network or a refusal: the session and everything stored stay.
    showMessageOf(reply);
}

void ProfileViewController::showResponseAlert(const QString &message)
{
    // The session has ended already; no screen of it stays in front, unless the agent has signed in
    // again since: the new session's screens stay.
    presentSignOutAlert(this, message, [self = QPointer<ProfileViewController>(this)] {
        if (!self)
            return;
        self->forgetSessionOnScreen();
        if (!SessionEpoch::open())
            showSignInAfterLogout(self);
    });
}

void ProfileViewController::forgetSessionOnScreen()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    // Typed passwords never outlive the session.
    updatedUserDetails.oldPassword.clear();
    updatedUserDetails.newPassword.clear();
    updatedUserDetails.retypePassword.clear();
}

void ProfileViewController::endSession(Auxillary::SessionEnd end)
{
    forgetSessionOnScreen();
    Auxillary::clearUserSession(end);

    showSignInAfterLogout(this);
}

// ---- Sign-up details ----

void ProfileViewController::sendServerRequestToGetUserTemplateData()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->fleetId)
        return;
    const QJsonObject parameters{
        {QStringLiteral("fleet_access_token"), SessionSecrets::accessToken()},
        {QStringLiteral("fleet_id"), *agent->fleetId},
        {QStringLiteral("mobile_device"), 1},
    };
    // The sign-up details are the agent's record: kept after the profile has gone, which only misses
    // the template screen.
    NetworkingHelper::shared().sendRequest(
        api::viewSignupFleet, parameters, http::post,
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                const auto data = ActionAnswer::read(success, reply).accepted() ? json::object(reply, replyKey::data)
                                                                                : std::nullopt;
                return data ? ProfileModel::applySignupFleetData(*data) : std::nullopt;
            },
            [](ProfileViewController &screen, const std::optional<QString> &templateName, bool success,
               const QJsonObject &reply) { screen.handleSignupFleetResponse(success, reply, templateName); }),
        Ask().showingOverlay());
}

void ProfileViewController::handleSignupFleetResponse(bool success, const QJsonObject &reply,
                                                      const std::optional<QString> &templateName)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.sessionExpired()) {
        showEditResponseAlert(answer.message);
        return;
    }
    if (!answer.accepted()) {
        showMessageOf(reply);
        return;
    }
    if (templateName)
        openSignupTemplate(*templateName);
}

void ProfileViewController::openSignupTemplate(const QString &templateName)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->signup_template_data && !agent->signup_template_data->isEmpty())
        pushSignupTemplateController(templateName);
    else
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
}

void ProfileViewController::pushSignupTemplateController(const QString &templateName)
{
    kit::NavigationController *stack = navigationController();
    kit::ViewController *screen =
        stack ? kit::Storyboard(mainStoryboard).instantiateViewController(QStringLiteral("SignupTemplateController"))
              : nullptr;
    if (!screen) {
        qCInfo(lcProfile) << "The sign-up template screen is not there: the sign-up details are not shown";
        return;
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    screen->setProperty("fromProfileVC", true);
    screen->setProperty("templateName", templateName);
    screen->setProperty("isEditable", agent && agent->isEditable != 0);
    stack->pushViewController(screen, true);
}

} // namespace drovel
