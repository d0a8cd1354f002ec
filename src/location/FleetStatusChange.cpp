/*
 * Carries a duty change from a control to the platform and back. changeFleetStatus checks the
 * settings, then either mirrors the stored duty through applyDutyStatus or goes on to send, which
 * flips the state first and asks the platform second. The reply lands in onReply while the control
 * lives, otherwise in a shorter path that touches only the session and the tracker.
 * applyDutyStatus reads the session's profile, so a new duty must be written there before it is
 * called.
 */
#include "location/FleetStatusChange.h"

#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

namespace drovel {
namespace {
// Only 0 turns into 1; 1, an absent status and any other number turn into 0.
int flipped(std::optional<int> status)
{
    return status == 0 ? 1 : 0;
}

QString messageOr(const QJsonObject &reply, const QString &fallback)
{
    return json::text(reply, replyKey::message).value_or(fallback);
}

// The session's duty and its stored copy; the profile is replaced by a changed copy, never edited.
void writeSessionDuty(int status)
{
    Singleton &session = Singleton::shared();
    // Without a profile only the stored copy is written. Whoever loaded the old profile keeps an
    // unchanged object, since the copy is swapped in whole.
    if (const auto profile = session.fleetDetails.load()) {
        auto changed = std::make_shared<FleetInfoDetails>(*profile);
        changed->isAvailable = status;
        session.fleetDetails = changed;
    }
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, status);
}

// sendFirstTimeLocation gates the restart: going off duty sets it, so the next on-duty call
// restarts tracking, while an on-duty call that finds it cleared leaves the tracker alone.
void trackDuty(bool onDuty)
{
    LocationTracker &tracker = LocationTracker::shared();
    if (onDuty) {
        if (tracker.sendFirstTimeLocation)
            tracker.restartLocationTracking();
        return;
    }
    tracker.stopLocationTracking();
    tracker.sendFirstTimeLocation = true;
}

// Matches on the top-level widget, so any view nested in the window finds its root controller. A
// null view, or one in a window the kit does not list, gives null.
kit::ViewController *rootOfWindowShowing(const QWidget *view)
{
    if (!view)
        return nullptr;
    for (kit::Window *window : kit::Window::windows())
        if (window->widget() == view->window())
            return window->rootViewController();
    return nullptr;
}
} // namespace

// steps is kept by reference and must outlive this object; context is only watched, and may go
// first.
FleetStatusChange::FleetStatusChange(Steps &steps, QObject *context) : m_steps(steps), m_context(context) {}

bool FleetStatusChange::locationSettingsAllowChange()
{
    Singleton &session = Singleton::shared();
    if (session.isLocationEnabled && session.isBackgroundRefreshEnabled)
        return true;
    session.showLocationWarningAlert();
    return false;
}

void FleetStatusChange::logDutyToggle(const QString &statusWord)
{
    const QVariantMap parameters{{QStringLiteral("Status"), statusWord}};
    kit::Analytics::logEvent(QStringLiteral("task_list_duty_toggle"), parameters);
    kit::CrashReports::logCustomEvent(QStringLiteral("task_list_duty_toggle"), parameters);
}

void FleetStatusChange::changeFleetStatus(bool switchAsked)
{
    if (!locationSettingsAllowChange())
        return;
    if (!switchAsked) {
        applyDutyStatus();
        return;
    }
    m_steps.setDutySwitchEnabled(false);
    send();
}

// Derives everything from the profile: isAvailable 1 gives fleetStatus 1 and onDutyActivation 0,
// any other value gives 0 and 1. Without a profile nothing changes, not even the switch.
void FleetStatusChange::applyDutyStatus()
{
    const auto profile = Singleton::shared().fleetDetails.load();
    if (!profile)
        return;
    const bool onDuty = profile->isAvailable == 1;
    fleetStatus = onDuty ? 1 : 0;
    onDutyActivation = onDuty ? 0 : 1;
    trackDuty(onDuty);
    m_steps.dutyStatusApplied(onDuty ? QStringLiteral("ON") : QStringLiteral("OFF"));
    m_steps.showDutySwitch(onDuty, false);
}

void FleetStatusChange::send()
{
    Singleton &session = Singleton::shared();
    // With no profile there is no duty to flip or to show again, so only the switch is released.
    if (!session.fleetDetails) {
        m_steps.setDutySwitchEnabled(true);
        return;
    }
    const auto position = AgentPosition::now();
    const QString token = session.getAccessToken();
    if (!position || token.isEmpty()) {
        // Nothing can be sent: the switch must not stay disabled behind the agent's back.
        m_steps.setDutySwitchEnabled(true);
        // Moves the switch back to the duty in the profile, which has not been changed yet at this
        // point.
        applyDutyStatus();
        session.showErrorMessage(position ? somethingWrongTryAgainText() : locationNotAvailableText(),
                                 ERROR_TYPE::error);
        return;
    }
    // Built before the flip below, because applyDutyStatus overwrites onDutyActivation with the
    // opposite request. Off duty it is 1 here and 0 a few lines later.
    const QJsonObject parameters{{QStringLiteral("access_token"), token},
                                 {QStringLiteral("is_available"), QString::number(onDutyActivation.value_or(1))},
                                 {QStringLiteral("latitude"), position->latitude()},
                                 {QStringLiteral("longitude"), position->longitude()},
                                 {QStringLiteral("from_agent_app"), 1}};

    // The agent sees the new duty (and is tracked) before the platform answers.
    fleetStatus = flipped(fleetStatus);
    // Flipping the new value gives the old one back: from 0, fleetStatus becomes 1 and previous 0.
    // The reply handlers restore this value.
    const int previous = flipped(fleetStatus);
    // Must come before applyDutyStatus, which would otherwise read the old duty from the profile
    // and undo the flip.
    writeSessionDuty(*fleetStatus);
    applyDutyStatus();

    // No context for the request itself: a reply for a control that has gone still puts the
    // session's duty right.
    QPointer<QObject> context = m_context;
    NetworkingHelper::shared().sendRequest(
        api::changeFleetStatus, parameters, http::post,
        [this, context, previous](bool success, const QJsonObject &reply) {
            // The reply can arrive after this object has gone with its control, so members are
            // used only in this branch. The code below it works with captured values and free
            // functions alone.
            if (context) {
                onReply(success, reply, previous);
                return;
            }
            const ActionAnswer answer = ActionAnswer::read(success, reply);
            if (!success || !answer.status) {
                writeSessionDuty(previous);
                // send already switched the tracker to the new duty, so it is switched back
                // directly; applyDutyStatus would call the view steps of a control that is gone.
                trackDuty(previous == 1);
            } else if (answer.sessionExpired()) {
                writeSessionDuty(previous);
            }
        });
}

void FleetStatusChange::onReply(bool success, const QJsonObject &reply, int previous)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success || !answer.status) {
        // Failed, refused or offline: back to the confirmed duty.
        fleetStatus = previous;
        writeSessionDuty(previous);
        applyDutyStatus();
        m_steps.setDutySwitchEnabled(true);
        // applyDutyStatus has normally moved the switch already; this also covers a profile that
        // has disappeared since the request, when it returns early.
        m_steps.showDutySwitch(previous == 1, false);
        Singleton::shared().showErrorMessage(messageOr(reply, somethingWrongTryAgainText()), ERROR_TYPE::error);
        return;
    }
    m_steps.setDutySwitchEnabled(true);
    if (answer.accepted()) {
        m_steps.showDutySwitch(fleetStatus == 1, true);
        // The control may go with the confirmation: nothing of it is touched afterwards.
        QPointer<kit::ViewController> root = rootOfWindowShowing(m_steps.popUpAnchor());
        // The root was looked up before this call because the anchor may not survive it. If the
        // root goes too, the guarded pointer turns null and no pop-up is shown.
        m_steps.dutyChangeConfirmed();
        showPopUpMessage(reply, root);
        return;
    }
    if (!answer.sessionExpired()) {
        // The other status a request lets through as a success (210) keeps the new duty, silently.
        return;
    }
    // The session alert logs the agent out; until then the switch shows the confirmed duty.
    fleetStatus = previous;
    writeSessionDuty(previous);
    m_steps.showDutySwitch(previous == 1, false);
    m_steps.sessionRefused(messageOr(reply, invalidAccessTokenText()));
}

void FleetStatusChange::showPopUpMessage(const QJsonObject &reply, kit::ViewController *root)
{
    // A missing level becomes an empty object, so a reply without "data" or "pop_up_message" fails
    // the is_active test below instead of needing its own check.
    const QJsonObject popUp =
        json::object(json::object(reply, replyKey::data).value_or(QJsonObject()), QStringLiteral("pop_up_message"))
            .value_or(QJsonObject());
    const auto message = json::text(popUp, replyKey::message);
    if (!root || json::wholeNumber(popUp, QStringLiteral("is_active")) != 1 || (message && message->isEmpty()))
        return;
    auto *alert = new kit::AlertController(localized(QStringLiteral("Alert")), message.value_or(QString()));
    alert->addAction(kit::AlertAction(okText()));
    root->present(alert, true);
}

} // namespace drovel
