#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

namespace drovel::sim {

// The chat service's stand-in: a WebSocket relay on its own loopback port. A client says hello
// with its chat token; the relay knows which user each token is, delivers a conversation's messages
// only to its members, keeps each member's unread count and each user's announcement count, and
// stores a message once however often it is sent. Frames it cannot read are ignored.
class SimChat : public QObject {
    Q_OBJECT
public:
    explicit SimChat(QObject *parent = nullptr);
    ~SimChat() override;

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    // "ws://127.0.0.1:<port>".
    QUrl address() const;

    void addAccount(const QString &token, const QString &user);
    // A JSON list of {"token", "user", "announcements"}; false when the file does not read.
    bool loadAccounts(const QString &path);
    static QString defaultAccountsFile(const QString &dataDir);
    void setAnnouncementCount(const QString &user, int count);

    // Off: every link is dropped and new ones are closed at once (an unreachable service).
    void setAccepting(bool accepting);
    int openLinks() const;
    // Hellos refused for an unknown token.
    int refusals() const { return m_refusals; }
    // Announcement counts asked for after the greeting.
    int announcementRequests() const { return m_announcementRequests; }

    QStringList members(const QString &chat) const;
    QList<QJsonObject> messages(const QString &chat) const;
    int unread(const QString &user, const QString &chat) const;

private:
    struct Conversation {
        QString channel;
        QStringList members;
        QList<QJsonObject> messages;
        QSet<QString> ids;
        QHash<QString, int> unread;
    };

    void accepted();
    void received(QWebSocket *socket, const QString &text);
    void send(QWebSocket *socket, const QJsonObject &frame);
    void sendToUser(const QString &user, const QJsonObject &frame);
    QJsonObject conversationFrame(const QString &chat, const QString &user) const;
    QJsonObject unreadFrame(const QString &chat, const QString &user) const;
    void open(QWebSocket *socket, const QString &user, const QJsonObject &frame);
    void post(QWebSocket *socket, const QString &user, const QJsonObject &frame);

    QWebSocketServer *m_server = nullptr;
    bool m_accepting = true;
    QHash<QString, QString> m_accounts;       // token -> user
    QHash<QString, int> m_announcements;      // user -> count
    QHash<QWebSocket *, QString> m_links;     // socket -> user (empty until hello)
    QHash<QString, Conversation> m_conversations;
    qint64 m_clock = 0;
    int m_refusals = 0;
    int m_announcementRequests = 0;
};

} // namespace drovel::sim
