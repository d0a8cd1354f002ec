#pragma once
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace kit {

class Timer;
class VideoSession;
class VideoSessionPublisher;
class VideoSessionSubscriber;

// What the video kit reports when something fails; `description` is the console text.
struct VideoSessionError {
    int code = 0;
    QString description;
};

// A stream another participant publishes in the session.
struct VideoSessionStream {
    QString streamId;
    QString name;
};

// Events of a session, on the main thread.
class VideoSessionDelegate {
public:
    virtual ~VideoSessionDelegate() = default;
    virtual void sessionDidConnect(VideoSession &session) = 0;
    virtual void sessionDidDisconnect(VideoSession &session) = 0;
    virtual void sessionDidFail(VideoSession &session, const VideoSessionError &error) = 0;
    virtual void streamCreated(VideoSession &session, const VideoSessionStream &stream) = 0;
    virtual void streamDestroyed(VideoSession &session, const VideoSessionStream &stream) = 0;
};

// One video session between the agent and the participants the video service puts in it.
//
// The local implementation: the own camera shows through Qt Multimedia (VideoSessionPublisher); no
// media travels between devices. The service only signals: a connect, the publisher's name, and
// the streams of other participants arriving and leaving, which the session asks for once a second
// on the kit clock. Its address is a setting (https, or http on loopback); without one a connect
// fails with "unavailable".
class VideoSession : public QObject {
    Q_OBJECT
public:
    // Null when the key or the session id is empty: nothing can be joined without them.
    static std::unique_ptr<VideoSession> make(const QString &apiKey, const QString &sessionId,
                                              VideoSessionDelegate *delegate);
    ~VideoSession() override;

    // The video service's address. Refused (false, nothing changes) unless https or http on loopback.
    // Starts from $DROVEL_VIDEO_SERVICE when that is set and acceptable.
    static bool setServiceAddress(const QUrl &address);
    static QUrl serviceAddress();
    // Seconds between two questions for the session's events.
    static constexpr double pollInterval = 1.0;

    const QString &sessionId() const { return m_sessionId; }
    void setDelegate(VideoSessionDelegate *delegate) { m_delegate = delegate; }
    VideoSessionDelegate *delegate() const { return m_delegate; }
    bool isConnected() const { return m_state == State::connected; }

    // Starts joining; false with the error when it cannot start. The outcome comes to the delegate.
    bool connectWithToken(const QString &token, VideoSessionError *error = nullptr);
    // Leaves the session; the delegate hears sessionDidDisconnect (if it is still set by then).
    void disconnect();
    // Announces the publisher under its name; false while not connected.
    bool publish(VideoSessionPublisher *publisher, VideoSessionError *error = nullptr);
    // Starts receiving a stream that is in the session; false when it is not (any more).
    bool subscribe(VideoSessionSubscriber *subscriber, VideoSessionError *error = nullptr);

private:
    enum class State { idle, connecting, connected, disconnected };
    VideoSession(QString apiKey, QString sessionId, VideoSessionDelegate *delegate);
    void post(const QString &path, const QJsonObject &body, std::function<void(bool ok, const QJsonObject &reply)> done);
    void poll();
    void handleEvents(const QJsonObject &reply);
    void fail(const QString &description);

    QString m_apiKey;
    QString m_sessionId;
    QString m_token;
    VideoSessionDelegate *m_delegate = nullptr;
    State m_state = State::idle;
    std::shared_ptr<Timer> m_pollTimer;
    bool m_polling = false;
    qint64 m_lastEvent = 0;
    QList<VideoSessionStream> m_streams;
};

} // namespace kit
