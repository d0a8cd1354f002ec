/*
 * Keeps a WebSocket to the chat service going across losses. start opens it, the hello frame goes
 * out on connection, and the service's welcome makes it ready to send. Incoming text passes
 * through received to onReady or onFrame; a socket that turns unconnected ends in lost, which
 * schedules the next open. m_socket names the current socket, so signals from an older one can be
 * told apart, and m_running decides whether a retry may follow.
 */
#include "kit/chat/ChatKitConnection.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"

#include <QJsonDocument>
#include <QPointer>
#include <QWebSocket>

namespace kit {

ChatKitConnection::ChatKitConnection(QObject *parent) : QObject(parent) {}

ChatKitConnection::~ChatKitConnection()
{
    stop();
}

void ChatKitConnection::start(const QUrl &address, const QString &token)
{
    stop();
    m_address = address;
    m_token = token;
    m_running = true;
    m_delay = firstDelay;
    open();
}

void ChatKitConnection::stop()
{
    m_running = false;
    m_ready = false;
    if (m_retry) {
        m_retry->invalidate();
        m_retry.reset();
    }
    if (m_socket) {
        // The member is cleared and the signals cut before abort, so the state change it causes
        // cannot lead to lost and a retry. This can run inside the socket's own signal (a refused
        // frame), hence deleteLater.
        QWebSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void ChatKitConnection::open()
{
    // Dropping the fired timer matters: lost schedules nothing while m_retry is set.
    m_retry.reset();
    if (!m_running)
        return;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *socket = m_socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        const QJsonObject hello{{QStringLiteral("kind"), QStringLiteral("hello")}, {QStringLiteral("token"), m_token}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(hello).toJson(QJsonDocument::Compact)));
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &ChatKitConnection::received);
    // A refused or failed handshake never says "disconnected"; the state always settles unconnected.
    connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        // Checked again in the block, since stop or start may have replaced the socket by then.
        if (state == QAbstractSocket::UnconnectedState && socket == m_socket)
            Dispatch::main([self = QPointer<ChatKitConnection>(this), socket] {
                if (self && socket == self->m_socket)
                    self->lost();
            });
    });
    socket->open(m_address);
}

void ChatKitConnection::received(const QString &text)
{
    const auto frame = ChatKitFrame::read(text.toUtf8());
    if (!frame) {
        qCDebug(lcKit) << "chat frame dropped";
        return;
    }
    if (frame->kind == ChatKitFrame::Kind::welcome) {
        m_ready = true;
        // Reset on the welcome, not on connecting, so a service that accepts but does not greet
        // still meets growing delays.
        m_delay = firstDelay;
        if (onReady)
            onReady(*frame);
        return;
    }
    if (frame->kind == ChatKitFrame::Kind::refused) {
        // A refused token is not retried: the agent's next sign-in brings a new one.
        qCWarning(lcKit) << "chat service refused the credentials";
        // Read before stop clears it.
        const bool wasRunning = m_running;
        stop();
        if (wasRunning && onLost)
            onLost();
        return;
    }
    if (m_ready && onFrame)
        onFrame(*frame);
}

void ChatKitConnection::lost()
{
    const bool wasReady = m_ready;
    m_ready = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (wasReady && onLost)
        onLost();
    if (!m_running || m_retry)
        return;
    // The waits run 1, 2, 4, 8, 16, 32, then 60 s, as 64 is capped.
    const double delay = m_delay;
    m_delay = std::min(longestDelay, m_delay * 2);
    m_retry = Timer::scheduled(delay, false, [this] { open(); });
}

bool ChatKitConnection::send(const QJsonObject &frame)
{
    if (!m_ready || !m_socket)
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    return true;
}

} // namespace kit
