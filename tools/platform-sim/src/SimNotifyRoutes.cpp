/*
 * Answers the notification, call-status and video-signalling requests from one NotifyState that
 * the handlers hold through shared pointers. A clear request leaves a mark that the notification
 * list is filtered by, and a status report leaves one that the call log lookup reads. For video,
 * customer signals append numbered events to a session, and the other side polls them with the
 * last number it has seen. Handlers hold the state's mutex while they touch it.
 */
#include "PlatformSim.h"

#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace drovel::sim {

namespace {

// Parameters may come as JSON text or numbers, so 42 and "42" both give "42". An absent key or
// another type gives an empty string, which callers take as missing; a number with a fraction
// gives "0", the default of toInteger().
QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
}

SimReply ok(const QString &message, const QJsonObject &data = {})
{
    return SimReply::json({{"status", 200}, {"message", message}, {"data", data}});
}

// The refusal shows as 201 in the body's "status", where ok() puts 200; "data" stays an object so
// both have one shape.
SimReply refused(const QString &message)
{
    return SimReply::json({{"status", 201}, {"message", message}, {"data", QJsonObject()}});
}

// What the routes below remember; the stand-in answers on its own thread, the state is shared by
// the routes' handlers.
struct NotifyState {
    // Guards all fields below. A reference into videoSessions holds only while this is locked,
    // because an insert by another request may move the entries.
    QMutex mutex;
    // Notifications the agent cleared: every one (allCleared) or some by job id.
    bool allCleared = false;
    // Ids are only remembered here, the fixture is not changed; a job id that is not a number is
    // kept as 0.
    QSet<qint64> clearedJobs;
    // Call logs reported ended, so asking for them no longer says "waiting".
    QSet<QString> endedCallLogs;

    // Numbers come from one counter for all sessions, so within a session they rise but may have
    // gaps.
    struct VideoEvent {
        qint64 seq;
        QString type;
        QString streamId;
        QString name;
    };
    // Made by the first request that names the session id. Disconnecting only clears the connected
    // flag, so events and the live stream outlast a reconnect.
    struct VideoSessionState {
        bool connected = false;
        QString publisherName;
        QList<VideoEvent> events;
        // Counts joins and never goes down, so a customer who leaves and rejoins is "customer-2"
        // after "customer-1".
        int customerStreams = 0;
        // Empty while no customer is in the session.
        QString liveStream;
    };
    QHash<QString, VideoSessionState> videoSessions;
    // The last number given out; the first event gets 1, so polling with 0 returns everything.
    qint64 nextEvent = 0;
};

// Filters its own copy of the fixture and sets "count" to what is left. An entry without an
// integer "job_id" is looked up as -1, so clearing other jobs does not remove it.
QJsonObject notificationList(NotifyState &state, QJsonObject fixture)
{
    QJsonObject data = fixture.value("data").toObject();
    QJsonArray kept;
    {
        QMutexLocker lock(&state.mutex);
        // Nothing resets this flag, so once it is set each later list is empty with a count of 0.
        if (!state.allCleared)
            for (const QJsonValue &entry : data.value("data").toArray())
                if (!state.clearedJobs.contains(entry.toObject().value("job_id").toInteger(-1)))
                    kept.append(entry);
    }
    data.insert("data", kept);
    data.insert("count", kept.size());
    fixture.insert("data", data);
    return fixture;
}

// The video service beside the platform: it signals who is in a session; no media passes.
QList<PlatformSim::Route> videoSignallingRoutes(const std::shared_ptr<NotifyState> &state)
{
    // Takes the lock before operator[] can create the session and keeps it until the body returns.
    // Bodies therefore must not lock the mutex again: it is not recursive and would deadlock. An
    // unknown session id starts a fresh session instead of failing.
    const auto withSession = [state](auto body) {
        return [state, body](const RecordedRequest &request, PlatformSim &) {
            const QString sessionId = text(request.parameters, "session_id");
            if (sessionId.isEmpty())
                return refused("session_id is missing");
            QMutexLocker lock(&state->mutex);
            return body(request, state->videoSessions[sessionId]);
        };
    };
    using Session = NotifyState::VideoSessionState;
    return {
        {"video/connect", "POST", {"session_id", "token"}, false,
         withSession([](const RecordedRequest &, Session &session) {
             session.connected = true;
             return ok("Connected");
         })},
        {"video/publish", "POST", {"session_id", "token", "name"}, false,
         withSession([](const RecordedRequest &request, Session &session) {
             session.publisherName = text(request.parameters, "name");
             return ok("Publishing");
         })},
        {"video/disconnect", "POST", {"session_id"}, false,
         withSession([](const RecordedRequest &, Session &session) {
             session.connected = false;
             return ok("Disconnected");
         })},
        {"video/events", "POST", {"session_id", "token"}, false,
         withSession([](const RecordedRequest &request, Session &session) {
             // A missing "after" reads as 0. With events 1, 2 and 3 stored, "after" 2 returns only
             // 3; events stay stored, so repeating a poll gives the same answer.
             const qint64 after = request.parameters.value("after").toInteger();
             QJsonArray events;
             for (const auto &e : session.events)
                 if (e.seq > after)
                     events.append(QJsonObject{{"seq", e.seq}, {"type", e.type}, {"stream_id", e.streamId}, {"name", e.name}});
             return ok("Events", {{"events", events}});
         })},
        // Driven by a test or the demo host: the customer's side of the call.
        {"video/signal", "POST", {"session_id", "event"}, false,
         [state](const RecordedRequest &request, PlatformSim &) {
             const QString sessionId = text(request.parameters, "session_id");
             const QString event = text(request.parameters, "event");
             QMutexLocker lock(&state->mutex);
             // A signal may come before anyone connects: the session is created here and its
             // events wait for the first poll.
             Session &session = state->videoSessions[sessionId];
             // At most one customer stream is live. A second join, or a leave with nobody there,
             // falls through to the refusal and adds no event.
             if (event == "customer_joined" && session.liveStream.isEmpty()) {
                 session.liveStream = QString("customer-%1").arg(++session.customerStreams);
                 const QString name = text(request.parameters, "name");
                 session.events << NotifyState::VideoEvent{++state->nextEvent, "stream_created", session.liveStream,
                                                           name.isEmpty() ? QString("Customer") : name};
             } else if (event == "customer_left" && !session.liveStream.isEmpty()) {
                 // The event has to be appended before liveStream is cleared, since it names the
                 // stream that ended.
                 session.events << NotifyState::VideoEvent{++state->nextEvent, "stream_destroyed", session.liveStream, {}};
                 session.liveStream.clear();
             } else {
                 return refused("Nothing to signal");
             }
             return ok("Signalled", {{"publisher_name", session.publisherName}, {"connected", session.connected}});
         }},
    };
}

} // namespace

// Each call makes a new state, so route lists built separately do not see each other's clears or
// calls. The handlers use the simulator passed with the request, not this parameter.
QList<PlatformSim::Route> notificationRoutes(const PlatformSim &sim)
{
    auto state = std::make_shared<NotifyState>();
    QList<PlatformSim::Route> routes{
        {"view_all_push_notifications", "POST", {"fleet_id", "flag"}, true,
         [state](const RecordedRequest &, PlatformSim &sim) {
             return SimReply::json(notificationList(*state, sim.readFixture("notifications.json")));
         }},
        {"clear_notifications", "POST", {"fleet_id", "job_id"}, true,
         [state](const RecordedRequest &request, PlatformSim &) {
             const QString jobId = text(request.parameters, "job_id");
             QMutexLocker lock(&state->mutex);
             if (jobId.isEmpty())
                 state->allCleared = true;
             else
                 state->clearedJobs.insert(jobId.toLongLong());
             return ok("Notifications cleared");
         }},
        // Recorded with every request; a call log reported over is no longer waiting.
        {"change_opentok_status", "POST", {"user_id", "opentok_status", "call_duration"}, true,
         [state](const RecordedRequest &request, PlatformSim &) {
             const QString callLog = text(request.parameters, "call_log_id");
             // Only 4 leaves the call waiting. A value that is not a JSON integer reads as 0 and
             // so counts as ended.
             const qint64 status = request.parameters.value("opentok_status").toInteger();
             if (!callLog.isEmpty() && status != 4) {
                 QMutexLocker lock(&state->mutex);
                 state->endedCallLogs.insert(callLog);
             }
             return ok("Call status updated");
         }},
        // 2: the customer's call is still waiting for the agent; 5: it is over.
        {"get_call_log_data", "POST", {"user_id"}, true,
         [state](const RecordedRequest &request, PlatformSim &) {
             const QString callLog = text(request.parameters, "call_log_id");
             QMutexLocker lock(&state->mutex);
             // A call log never reported ended, an unknown id included, reads as 2.
             const int status = state->endedCallLogs.contains(callLog) ? 5 : 2;
             return ok("Call log", {{"call_log_id", callLog}, {"call_status", status}});
         }},
    };
    Q_UNUSED(sim);
    return routes + videoSignallingRoutes(state);
}

} // namespace drovel::sim
