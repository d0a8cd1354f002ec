/*
 * Keeps a video session with a service reached by JSON POST requests; no media passes through
 * here. A session moves from idle to connecting, connected and disconnected, and never back to
 * idle. Once connected, a repeating timer polls for events, and handleEvents turns them into the
 * stream list and delegate calls. Requests go through post, which ties the reply handler to the
 * session's lifetime, while the network manager and the service address are shared by all
 * sessions.
 */
#include "kit/media/VideoSession.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"
#include "kit/core/Shared.h"
#include "kit/media/VideoSessionPublisher.h"
#include "kit/media/VideoSessionSettings.h"
#include "kit/media/VideoSessionSubscriber.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kit {

namespace {
// One manager for every session, so a leaving session's last word is still sent after it is gone.
QNetworkAccessManager &network()
{
    static SharedInstance<QNetworkAccessManager> manager([] { return new QNetworkAccessManager; });
    return manager.get();
}

// Reads a field as text whether the service sent a string or a number, so an id of 42 becomes
// "42"; a missing field or another kind gives an empty string.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
}
} // namespace

VideoSessionSettings &VideoSessionSettings::shared()
{
    static SharedInstance<VideoSessionSettings> instance([] {
        auto *settings = new VideoSessionSettings;
        // Read when the shared settings are created. A refused address is logged and the default
        // stays in place.
        const QUrl fromEnvironment(qEnvironmentVariable("DROVEL_VIDEO_SERVICE"));
        if (!fromEnvironment.isEmpty()) {
            if (isAcceptableAddress(fromEnvironment))
                settings->serviceAddress = fromEnvironment;
            else
                qCWarning(lcKit) << "The video service address in DROVEL_VIDEO_SERVICE is refused: https, or http on loopback";
        }
        return settings;
    });
    return instance.get();
}

bool VideoSessionSettings::isAcceptableAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() != QLatin1String("http"))
        return false;
    if (address.host() == QLatin1String("localhost"))
        return true;
    // Only literal addresses are parsed and no name is looked up, so http to a host name other
    // than localhost gives a null address and is refused.
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

std::unique_ptr<VideoSession> VideoSession::make(const QString &apiKey, const QString &sessionId,
                                                 VideoSessionDelegate *delegate)
{
    // An empty key or session id yields a null pointer, so callers must check the result.
    if (apiKey.isEmpty() || sessionId.isEmpty())
        return nullptr;
    return std::unique_ptr<VideoSession>(new VideoSession(apiKey, sessionId, delegate));
}

VideoSession::VideoSession(QString apiKey, QString sessionId, VideoSessionDelegate *delegate)
    : m_apiKey(std::move(apiKey)), m_sessionId(std::move(sessionId)), m_delegate(delegate)
{
}

// The timer's callback holds a bare this, so it must be stopped here. Nothing is sent to the
// service; callers who want to leave properly call disconnect first.
VideoSession::~VideoSession()
{
    if (m_pollTimer)
        m_pollTimer->invalidate();
}

bool VideoSession::setServiceAddress(const QUrl &address)
{
    if (!VideoSessionSettings::isAcceptableAddress(address))
        return false;
    // The address is shared, and post reads it for each request, so a change also moves the next
    // request of sessions already connected.
    VideoSessionSettings::shared().serviceAddress = address;
    return true;
}

QUrl VideoSession::serviceAddress()
{
    return VideoSessionSettings::shared().serviceAddress;
}

// A false return means nothing was sent or changed. True means only that the request is on its
// way; success or failure then reaches the delegate.
bool VideoSession::connectWithToken(const QString &token, VideoSessionError *error)
{
    const auto refuse = [error](int code, const QString &description) {
        if (error)
            *error = {code, description};
        return false;
    };
    // Since no path leads back to idle, a session connects once; after a disconnect or a failure a
    // new session is needed.
    if (m_state != State::idle)
        return refuse(1, QStringLiteral("The session is already connecting or connected"));
    if (token.isEmpty())
        return refuse(2, QStringLiteral("The token is empty"));
    if (serviceAddress().isEmpty())
        return refuse(3, QStringLiteral("The video service is unavailable: no service address is set"));
    m_token = token;
    m_state = State::connecting;
    post(QStringLiteral("video/connect"),
         {{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("session_id"), m_sessionId},
          {QStringLiteral("token"), m_token}},
         [this](bool ok, const QJsonObject &reply) {
             // disconnect may have been called while the request was out; its late reply must not
             // bring the session back.
             if (m_state != State::connecting)
                 return;
             if (!ok) {
                 fail(text(reply, "message").isEmpty() ? QStringLiteral("The video service did not answer")
                                                       : text(reply, "message"));
                 return;
             }
             // The state and the timer are set before the delegate is told, so the delegate can
             // publish or disconnect from inside the call. Nothing touches the session after it,
             // as the delegate may drop it.
             m_state = State::connected;
             m_pollTimer = Timer::scheduled(pollInterval, true, [this] { poll(); });
             if (m_delegate)
                 m_delegate->sessionDidConnect(*this);
         });
    return true;
}

// Does nothing before connecting or when already disconnected, so the delegate hears of a
// disconnect once.
void VideoSession::disconnect()
{
    if (m_state == State::idle || m_state == State::disconnected)
        return;
    // Set first, so replies still on their way for connecting or polling are ignored when they
    // arrive.
    m_state = State::disconnected;
    if (m_pollTimer)
        m_pollTimer->invalidate();
    // The streams go without a streamDestroyed call for each; sessionDidDisconnect stands for them
    // all.
    m_streams.clear();
    post(QStringLiteral("video/disconnect"), {{QStringLiteral("session_id"), m_sessionId}, {QStringLiteral("token"), m_token}},
         {});
    QPointer<VideoSession> self(this);
    // Queued without waiting for the service's reply, and skipped if the session is gone by then.
    Dispatch::main([self] {
        if (self && self->m_delegate)
            self->m_delegate->sessionDidDisconnect(*self);
    });
}

bool VideoSession::publish(VideoSessionPublisher *publisher, VideoSessionError *error)
{
    // A null publisher is refused with the same code 4 as a session that is not connected.
    if (!publisher || m_state != State::connected) {
        if (error)
            *error = {4, QStringLiteral("The session is not connected")};
        return false;
    }
    // Sends just the publisher's name. The empty handler means the reply is not looked at, so true
    // says that the request was made, not that it was accepted.
    post(QStringLiteral("video/publish"),
         {{QStringLiteral("session_id"), m_sessionId}, {QStringLiteral("token"), m_token},
          {QStringLiteral("name"), publisher->settings().name}},
         {});
    return true;
}

bool VideoSession::subscribe(VideoSessionSubscriber *subscriber, VideoSessionError *error)
{
    // Streams are matched by id against the list built from polled events, so a stream cannot be
    // subscribed to before its stream_created event has been handled.
    const bool present = subscriber && std::any_of(m_streams.cbegin(), m_streams.cend(), [subscriber](const auto &s) {
                             return s.streamId == subscriber->stream().streamId;
                         });
    if (!present || m_state != State::connected) {
        if (error)
            *error = {5, QStringLiteral("The stream is not in the session")};
        return false;
    }
    // No media arrives here: the subscriber connects, and its (placeholder) picture follows.
    QPointer<VideoSessionSubscriber> target(subscriber);
    // Queued so that the callbacks come after subscribe has returned. The target is checked twice,
    // because the first callback may delete the subscriber.
    Dispatch::main([target] {
        if (target && target->delegate())
            target->delegate()->subscriberDidConnect(*target);
        if (target && target->delegate())
            target->delegate()->subscriberVideoDataReceived(*target);
    });
    return true;
}

void VideoSession::post(const QString &path, const QJsonObject &body,
                        std::function<void(bool ok, const QJsonObject &reply)> done)
{
    QUrl base = serviceAddress();
    // Resolving a relative path replaces whatever follows the last slash: base path "/api" would
    // give "/video/connect", while "/api/" gives "/api/video/connect".
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    QNetworkRequest request(base.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply is its own context here, so it is cleaned up even when the session is gone. The
    // next connection uses the session as context, so the handler is dropped with it; deferred
    // deletion leaves the reply readable there.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
        // Success needs both a clean transfer and a "status" of 200 in the body; a body that is
        // not JSON reads as status 0 and fails. The object is passed on either way, so a failure
        // can show the service's message.
        const bool ok = reply->error() == QNetworkReply::NoError
                        && object.value(QLatin1String("status")).toInt() == 200;
        if (done)
            done(ok, object);
    });
}

void VideoSession::poll()
{
    // One request at a time: a tick that comes while the last answer is still out is skipped, so
    // the same events are not asked for twice in parallel.
    if (m_state != State::connected || m_polling)
        return;
    m_polling = true;
    post(QStringLiteral("video/events"),
         {{QStringLiteral("session_id"), m_sessionId}, {QStringLiteral("token"), m_token},
          {QStringLiteral("after"), m_lastEvent}},
         [this](bool ok, const QJsonObject &reply) {
             // Cleared on failure as well; otherwise a single lost reply would end polling for
             // good.
             m_polling = false;
             // A missed answer is asked again on the next tick.
             if (ok && m_state == State::connected)
                 handleEvents(reply);
         });
}

void VideoSession::handleEvents(const QJsonObject &reply)
{
    const QJsonArray events = reply.value(QLatin1String("data")).toObject().value(QLatin1String("events")).toArray();
    const QPointer<VideoSession> self(this);
    for (const QJsonValue &value : events) {
        const QJsonObject event = value.toObject();
        const qint64 sequence = event.value(QLatin1String("seq")).toInteger();
        // Events already seen are skipped: with m_lastEvent at 7, events 6, 7 and 8 leave just 8.
        // This relies on the service listing them in rising order, since a lower number after a
        // higher one is dropped.
        if (sequence <= m_lastEvent)
            continue;
        // Advanced before the event is examined, so one without a stream id or of an unknown type
        // is passed over once and not fetched again.
        m_lastEvent = sequence;
        const VideoSessionStream stream{text(event, "stream_id"), text(event, "name")};
        if (stream.streamId.isEmpty())
            continue;
        const QString type = text(event, "type");
        const auto known = std::find_if(m_streams.begin(), m_streams.end(),
                                        [&stream](const auto &s) { return s.streamId == stream.streamId; });
        // A second creation of a known stream, or the destruction of an unknown one, changes
        // nothing and is not reported.
        if (type == QLatin1String("stream_created") && known == m_streams.end()) {
            m_streams << stream;
            if (m_delegate)
                m_delegate->streamCreated(*this, stream);
        } else if (type == QLatin1String("stream_destroyed") && known != m_streams.end()) {
            // The list changes before the delegate is called, so a subscribe from inside the
            // callback sees the new state. The known iterator is not used after this.
            m_streams.erase(known);
            if (m_delegate)
                m_delegate->streamDestroyed(*this, stream);
        }
        // A delegate may have left or dropped the session meanwhile.
        if (!self || m_state != State::connected)
            return;
    }
}

// Reached when connecting fails. The session ends as disconnected and is not retried; the delegate
// is called last because it may delete the session.
void VideoSession::fail(const QString &description)
{
    m_state = State::disconnected;
    if (m_pollTimer)
        m_pollTimer->invalidate();
    if (m_delegate)
        m_delegate->sessionDidFail(*this, {6, description});
}

} // namespace kit
