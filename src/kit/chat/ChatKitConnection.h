#pragma once
#include "kit/chat/ChatKitFrame.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QWebSocket;

namespace kit {

class Timer;

// The WebSocket to the chat service: says hello with the chat token, hands on each frame it can
// read (others are dropped), and after a loss reconnects with a delay that doubles from 1 s up to
// a minute, on the kit clock, until stopped. Main thread.
class ChatKitConnection : public QObject {
    Q_OBJECT
public:
    explicit ChatKitConnection(QObject *parent = nullptr);
    ~ChatKitConnection() override;

    std::function<void(const ChatKitFrame &welcome)> onReady;
    std::function<void(const ChatKitFrame &frame)> onFrame;
    std::function<void()> onLost;

    void start(const QUrl &address, const QString &token);
    void stop();
    // Greeted by the service.
    bool isReady() const { return m_ready; }
    // False when not ready; the frame is not kept.
    bool send(const QJsonObject &frame);
    bool isWaitingToRetry() const { return m_retry != nullptr; }
    // Seconds before the next attempt after a loss.
    double retryDelay() const { return m_delay; }

    static constexpr double firstDelay = 1.0;
    static constexpr double longestDelay = 60.0;

private:
    void open();
    void received(const QString &text);
    void lost();

    QWebSocket *m_socket = nullptr;
    QUrl m_address;
    QString m_token;
    bool m_running = false;
    bool m_ready = false;
    double m_delay = firstDelay;
    std::shared_ptr<Timer> m_retry;
};

} // namespace kit
