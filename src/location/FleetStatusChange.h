#pragma once
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace kit {
class ViewController;
}

namespace drovel {

// One duty control's change of the agent's duty: the settings checks, the optimistic flip of the
// session's duty, "change_fleet_status" and its reply. The home screen's off-duty strip and the
// side menu's switch each own one and plug in their own view steps. Main thread only.
//
// A failed or refused request, a lost network or a 101 puts the session's duty back, even when the
// control has gone by the time the reply comes; 200 confirms the change and a 210 keeps it without a
// word. Only the view steps are skipped for a gone control.
class FleetStatusChange {
public:
    // What a control shows of a change.
    class Steps {
    public:
        virtual ~Steps() = default;
        // The control's switch shows this position.
        virtual void showDutySwitch(bool on, bool animated) = 0;
        // The switch that started the running change can be used again (or not).
        virtual void setDutySwitchEnabled(bool enabled) = 0;
        // applyDutyStatus has brought the state and the tracker in line: "ON" or "OFF".
        virtual void dutyStatusApplied(const QString &statusWord) = 0;
        // The platform confirmed the change (status 200).
        virtual void dutyChangeConfirmed() = 0;
        // The platform no longer knows the session (status 101): an alert whose "OK" logs out.
        virtual void sessionRefused(const QString &message) = 0;
        // Where the platform's pop-up message is shown; null shows none.
        virtual QWidget *popUpAnchor() = 0;
    };

    // context: the control; its late replies skip the view steps once it is destroyed.
    FleetStatusChange(Steps &steps, QObject *context);

    // The duty the control shows: 1 on duty, 0 off duty.
    std::optional<int> fleetStatus;
    // The duty the next request asks for ("is_available"): 1 while off duty, 0 while on duty.
    std::optional<int> onDutyActivation;

    // Location services and background refresh are both on; else the location warning shows.
    static bool locationSettingsAllowChange();
    // "task_list_duty_toggle" with the status word, to analytics and the crash reports.
    static void logDutyToggle(const QString &statusWord);
    // The state, the tracker and the switch from the session's FleetInfoDetails.isAvailable.
    void applyDutyStatus();
    // A control's change, once its own checks (and the face check) have passed: nothing without the
    // location settings; without a switch that asked for it (switchAsked false) only applyDutyStatus;
    // else the switch is disabled and the change sent.
    void changeFleetStatus(bool switchAsked);
    // Sends the change the state asks for (the switch is already disabled by the control). Without
    // a position or an access token nothing is sent: the switch comes back, enabled, at the stored
    // state with a message.
    void send();

    // A confirmed change's "pop_up_message" (under "data"), when active and not empty: an "Alert"
    // with "OK" presented on the presenter.
    static void showPopUpMessage(const QJsonObject &reply, kit::ViewController *presenter);

private:
    void onReply(bool success, const QJsonObject &reply, int previous);

    Steps &m_steps;
    QPointer<QObject> m_context;
};

} // namespace drovel
