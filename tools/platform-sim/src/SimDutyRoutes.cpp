// Duty and the face check before it: "change_fleet_status" keeps each agent's duty in memory,
// "compare_face_image" answers what the test chose, "add_face_compare_attempts" keeps what came.
#include "PlatformSim.h"
#include "SimDuty.h"

#include <QHash>
#include <QJsonObject>
#include <mutex>

namespace drovel::sim {

// The route handlers and the SimDuty handles share one of these through a shared_ptr, from
// whichever threads they run on, so the other fields are read and written only while the mutex is
// held.
struct SimDuty::State {
    mutable std::mutex mutex;
    // Keyed by access token, with 1 or 0 as the value. A missing key means no change was ever
    // accepted for that token, which is not the same as 0.
    QHash<QString, int> duty;
    // Also the switch for acceptance: only 200 lets a duty change through.
    int statusReply = 200;
    QString statusMessage;
    std::optional<QJsonObject> popUp;
    int faceStatus = 200;
    QString faceMessage;
    QList<QJsonObject> attempts;
};

namespace {
// One state per stand-in, made with its routes. Keyed by address: a stand-in made later at the same
// address starts afresh, as its routes replace the entry.
std::mutex registryMutex;
// Returns a bare reference, so a caller must hold registryMutex for as long as it uses the map or
// a reference into it.
QHash<const PlatformSim *, std::shared_ptr<SimDuty::State>> &registry()
{
    static QHash<const PlatformSim *, std::shared_ptr<SimDuty::State>> states;
    return states;
}

QString tokenOf(const RecordedRequest &r)
{
    return r.parameters.value(QStringLiteral("access_token")).toString();
}

SimReply changeFleetStatus(const std::shared_ptr<SimDuty::State> &state, const RecordedRequest &r)
{
    // Going through QVariant lets the number 1 and the text "1" both count as on duty. A value
    // that does not convert to 1, such as 2 or "yes", becomes 0.
    const int available = r.parameters.value(QStringLiteral("is_available")).toVariant().toInt() == 1 ? 1 : 0;
    // Held to the end, so the status, the message and the pop-up in one reply belong together even
    // if a test changes them meanwhile.
    std::lock_guard lock(state->mutex);
    if (state->statusReply != 200)
        return SimReply::json({{"status", state->statusReply},
                               {"message", state->statusMessage.isEmpty() ? QStringLiteral("Request refused")
                                                                          : state->statusMessage},
                               {"data", QJsonObject()}});
    // Reached only after the refusal check, so a refused change leaves the agent's earlier duty in
    // place.
    state->duty.insert(tokenOf(r), available);
    return SimReply::json(
        {{"status", 200},
         {"message", !state->statusMessage.isEmpty() ? state->statusMessage
                     : available                      ? QStringLiteral("You are on duty")
                                                      : QStringLiteral("You are off duty")},
         {"data", QJsonObject{{"is_available", available}, {"pop_up_message", state->popUp.value_or(QJsonObject())}}}});
}

SimReply compareFaceImage(const std::shared_ptr<SimDuty::State> &state)
{
    // A message the test set wins for a match and a mismatch alike; the default text depends on
    // the status.
    std::lock_guard lock(state->mutex);
    QString message = state->faceMessage;
    if (message.isEmpty())
        message = state->faceStatus == 200 ? QStringLiteral("Face matched")
                                           : QStringLiteral("Your image didn't match with profile picture");
    return SimReply::json({{"status", state->faceStatus}, {"message", message}, {"data", QJsonObject()}});
}

SimReply addFaceCompareAttempt(const std::shared_ptr<SimDuty::State> &state, const RecordedRequest &r)
{
    // Works on a copy, so the recorded request keeps its token while the stored attempt holds just
    // the reported fields.
    QJsonObject attempt = r.parameters;
    attempt.remove(QStringLiteral("access_token"));
    std::lock_guard lock(state->mutex);
    state->attempts.append(attempt);
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Attempt saved")}, {"data", QJsonObject()}});
}
} // namespace

SimDuty SimDuty::of(const PlatformSim &sim)
{
    std::lock_guard lock(registryMutex);
    auto &state = registry()[&sim];
    if (!state)
        state = std::make_shared<State>();
    return SimDuty(state);
}

std::optional<int> SimDuty::duty(const QString &accessToken) const
{
    std::lock_guard lock(m_state->mutex);
    // constFind does not add an entry, so asking about an unknown token leaves it absent.
    const auto found = m_state->duty.constFind(accessToken);
    return found == m_state->duty.cend() ? std::nullopt : std::optional<int>(*found);
}

// The status and the message change under one lock. Calling without a message clears an earlier
// one and brings back the default text.
void SimDuty::setStatusReply(int status, const QString &message)
{
    std::lock_guard lock(m_state->mutex);
    m_state->statusReply = status;
    m_state->statusMessage = message;
}

void SimDuty::setPopUpMessage(const std::optional<QJsonObject> &popUp)
{
    std::lock_guard lock(m_state->mutex);
    m_state->popUp = popUp;
}

void SimDuty::setFaceCompareReply(int status, const QString &message)
{
    std::lock_guard lock(m_state->mutex);
    m_state->faceStatus = status;
    m_state->faceMessage = message;
}

// The caller gets a snapshot; attempts reported later do not show up in it.
QList<QJsonObject> SimDuty::faceCompareAttempts() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->attempts;
}

QList<PlatformSim::Route> dutyRoutes(const PlatformSim &sim)
{
    // Each handler below captures this pointer by value, so the state lives as long as the routes
    // do, even after its registry entry is replaced.
    auto state = std::make_shared<SimDuty::State>();
    {
        std::lock_guard lock(registryMutex);
        registry().insert(&sim, state);
    }
    const QString post = QStringLiteral("POST");
    const QString latitude = QStringLiteral("latitude");
    const QString longitude = QStringLiteral("longitude");
    return {
        {QStringLiteral("change_fleet_status"), post, {QStringLiteral("is_available"), latitude, longitude}, true,
         [state](const RecordedRequest &r, PlatformSim &) { return changeFleetStatus(state, r); }},
        {QStringLiteral("compare_face_image"), post, {latitude, longitude, QStringLiteral("source_url")}, true,
         [state](const RecordedRequest &, PlatformSim &) { return compareFaceImage(state); }},
        {QStringLiteral("add_face_compare_attempts"), post,
         {latitude, longitude, QStringLiteral("threshold"), QStringLiteral("is_match"), QStringLiteral("confidence"),
          QStringLiteral("fleet_image_S3Path")},
         true, [state](const RecordedRequest &r, PlatformSim &) { return addFaceCompareAttempt(state, r); }},
    };
}

} // namespace drovel::sim
