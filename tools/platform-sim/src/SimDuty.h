#pragma once
#include "PlatformSim.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel::sim {

// What the stand-in keeps about duty and face checks, one per PlatformSim: each agent's duty (by
// access token) as "change_fleet_status" last accepted it, the answers tests choose for the duty
// change and the platform's face comparison, and the face-check attempts reported. Any thread.
class SimDuty {
public:
    struct State;

    // The duty state of this stand-in.
    static SimDuty of(const PlatformSim &sim);

    // The agent's duty (1 on, 0 off) as last accepted; absent before any change.
    std::optional<int> duty(const QString &accessToken) const;

    // "change_fleet_status" answers this status and message from now on (200 by default: the
    // change is accepted and kept); any other status changes nothing.
    void setStatusReply(int status, const QString &message = QString());
    // The accepted change's "data"."pop_up_message" (none by default).
    void setPopUpMessage(const std::optional<QJsonObject> &popUp);

    // "compare_face_image" answers this status and message ("200" by default: a match).
    void setFaceCompareReply(int status, const QString &message = QString());
    // What "add_face_compare_attempts" received, oldest first.
    QList<QJsonObject> faceCompareAttempts() const;

    // Used by the routes.
    explicit SimDuty(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// "change_fleet_status", "compare_face_image" and "add_face_compare_attempts".
QList<PlatformSim::Route> dutyRoutes(const PlatformSim &sim);

} // namespace drovel::sim
