/*
 * Relays chat frames between WebSocket links and keeps all accounts, conversations and counts in
 * memory. A new link is registered without a user, and a hello with a known token ties it to one;
 * until then its other frames are dropped. After that each frame passes a membership check before
 * it can post, mark as read or ask for a count, while opening a conversation does its own check.
 * Frames for a user go to every link that user has open. Stopping the server drops the links but
 * keeps the accounts and conversations for the next start.
 */
#include "SimChat.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

namespace drovel::sim {
namespace {

// A value of another type reads like a missing one, so callers only need to test for empty text.
QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QJsonObject errorFrame(const QString &chat, const QString &reason)
{
    return {{QStringLiteral("kind"), QStringLiteral("error")}, {QStringLiteral("chat"), chat},
            {QStringLiteral("reason"), reason}};
}

} // namespace

SimChat::SimChat(QObject *parent) : QObject(parent) {}

SimChat::~SimChat()
{
    stop();
}

// Starting again first drops the running server and its links. Port 0 lets the system choose a
// free port, which port() then tells. After a failed listen there is no server, and port() gives
// 0.
bool SimChat::start(quint16 port)
{
    stop();
    m_server = new QWebSocketServer(QStringLiteral("drovel-sim-chat"), QWebSocketServer::NonSecureMode, this);
    connect(m_server, &QWebSocketServer::newConnection, this, &SimChat::accepted);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void SimChat::stop()
{
    for (QWebSocket *socket : m_links.keys()) {
        // The signals are cut before abort, or the disconnected handler would run as well and
        // remove links during the shutdown. keys() returns a copy, and the links are cleared once
        // at the end.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_links.clear();
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

quint16 SimChat::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl SimChat::address() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

void SimChat::addAccount(const QString &token, const QString &user)
{
    m_accounts.insert(token, user);
}

QString SimChat::defaultAccountsFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("/chat_accounts.json");
}

// Adds to the accounts already known and replaces the user of a repeated token. Entries without a
// token or user are skipped and the result is still true; false means the file did not open or
// holds no JSON list.
bool SimChat::loadAccounts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return false;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject account = v.toObject();
        const QString token = textOf(account, "token");
        const QString user = textOf(account, "user");
        if (token.isEmpty() || user.isEmpty())
            continue;
        addAccount(token, user);
        m_announcements.insert(user, account.value(QStringLiteral("announcements")).toInt());
    }
    return true;
}

// The count is stored as well as sent, so a user with no open link gets it in the next greeting.
void SimChat::setAnnouncementCount(const QString &user, int count)
{
    m_announcements.insert(user, count);
    sendToUser(user, {{QStringLiteral("kind"), QStringLiteral("announcements")}, {QStringLiteral("count"), count}});
}

void SimChat::setAccepting(bool accepting)
{
    m_accepting = accepting;
    if (accepting)
        return;
    // Closing makes each link remove itself through its disconnected handler, so openLinks() may
    // fall only later. The loop walks a copy of the keys because that handler changes m_links.
    for (QWebSocket *socket : m_links.keys())
        socket->close();
}

int SimChat::openLinks() const
{
    return int(m_links.size());
}

QStringList SimChat::members(const QString &chat) const
{
    return m_conversations.value(chat).members;
}

QList<QJsonObject> SimChat::messages(const QString &chat) const
{
    return m_conversations.value(chat).messages;
}

// An unknown conversation or user gives 0, and the lookup adds no entry.
int SimChat::unread(const QString &user, const QString &chat) const
{
    return m_conversations.value(chat).unread.value(user);
}

void SimChat::accepted()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        if (!m_accepting) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_links.insert(socket, QString());
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { received(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_links.remove(socket);
            // Deletion is put off because the socket is still emitting the signal that led here.
            socket->deleteLater();
        });
    }
}

void SimChat::send(QWebSocket *socket, const QJsonObject &frame)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void SimChat::sendToUser(const QString &user, const QJsonObject &frame)
{
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        if (it.value() == user)
            send(it.key(), frame);
}

QJsonObject SimChat::unreadFrame(const QString &chat, const QString &user) const
{
    return {{QStringLiteral("kind"), QStringLiteral("unread")}, {QStringLiteral("chat"), chat},
            {QStringLiteral("count"), unread(user, chat)}};
}

QJsonObject SimChat::conversationFrame(const QString &chat, const QString &user) const
{
    // On a const hash the lookup returns a value, which this reference keeps alive to the end of
    // the function. An unknown chat gives an empty conversation.
    const Conversation &c = m_conversations[chat];
    QJsonArray messages;
    for (const QJsonObject &m : c.messages)
        messages.append(m);
    return {{QStringLiteral("kind"), QStringLiteral("conversation")}, {QStringLiteral("chat"), chat},
            {QStringLiteral("channel"), c.channel}, {QStringLiteral("members"), QJsonArray::fromStringList(c.members)},
            {QStringLiteral("unread"), c.unread.value(user)}, {QStringLiteral("messages"), messages}};
}

void SimChat::received(QWebSocket *socket, const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject frame = doc.object();
    const QString kind = textOf(frame, "kind");
    // Empty until this link's hello has succeeded. A later hello is accepted too and ties the link
    // to the new token's user.
    QString user = m_links.value(socket);
    if (kind == QLatin1String("hello")) {
        user = m_accounts.value(textOf(frame, "token"));
        if (user.isEmpty()) {
            ++m_refusals;
            // The reason is sent before closing, so the client can tell a refusal from a lost
            // connection.
            send(socket, {{QStringLiteral("kind"), QStringLiteral("refused")}, {QStringLiteral("reason"), QStringLiteral("unknown token")}});
            socket->close();
            return;
        }
        m_links.insert(socket, user);
        send(socket, {{QStringLiteral("kind"), QStringLiteral("welcome")}, {QStringLiteral("user"), user},
                      {QStringLiteral("announcements"), m_announcements.value(user)}});
        // Each conversation the user belongs to is sent whole, with its messages and unread count,
        // so a client that reconnects catches up without asking. Their order is the hash's and
        // means nothing.
        for (auto it = m_conversations.cbegin(); it != m_conversations.cend(); ++it)
            if (it->members.contains(user))
                send(socket, conversationFrame(it.key(), user));
        return;
    }
    if (user.isEmpty())
        return; // nothing before hello
    const QString chat = textOf(frame, "chat");
    if (kind == QLatin1String("announcements")) {
        ++m_announcementRequests;
        send(socket, {{QStringLiteral("kind"), QStringLiteral("announcements")}, {QStringLiteral("count"), m_announcements.value(user)}});
        return;
    }
    // Handled ahead of the membership check, since the conversation may not exist yet.
    if (kind == QLatin1String("open")) {
        open(socket, user, frame);
        return;
    }
    if (chat.isEmpty())
        return;
    // contains() goes first because the index operator on a non-const hash would create the
    // missing conversation. post() relies on this check and does not repeat it.
    if (!m_conversations.contains(chat) || !m_conversations[chat].members.contains(user)) {
        send(socket, errorFrame(chat, QStringLiteral("not a member")));
        return;
    }
    if (kind == QLatin1String("send")) {
        post(socket, user, frame);
    } else if (kind == QLatin1String("read")) {
        // The cleared count goes to all of the user's links, so other devices follow; a plain
        // "unread" question is answered only on the link that asked.
        m_conversations[chat].unread.insert(user, 0);
        sendToUser(user, unreadFrame(chat, user));
    } else if (kind == QLatin1String("unread")) {
        send(socket, unreadFrame(chat, user));
    }
}

void SimChat::open(QWebSocket *socket, const QString &user, const QJsonObject &frame)
{
    const QString chat = textOf(frame, "chat");
    if (chat.isEmpty())
        return;
    if (!m_conversations.contains(chat)) {
        // The first user to open a chat creates it and becomes its first member; empty and
        // repeated names are left out. For a chat that already exists, the channel and members in
        // the frame are ignored.
        Conversation c;
        c.channel = textOf(frame, "channel");
        c.members.append(user);
        for (const QJsonValue &m : frame.value(QStringLiteral("members")).toArray())
            if (m.isString() && !m.toString().isEmpty() && !c.members.contains(m.toString()))
                c.members.append(m.toString());
        m_conversations.insert(chat, c);
    } else if (!m_conversations[chat].members.contains(user)) {
        send(socket, errorFrame(chat, QStringLiteral("not a member")));
        return;
    }
    send(socket, conversationFrame(chat, user));
}

// Needs an existing conversation with the user as a member, which received() ensures. A frame
// without an id or with a text that is no string is dropped without an ack.
void SimChat::post(QWebSocket *socket, const QString &user, const QJsonObject &frame)
{
    const QString chat = textOf(frame, "chat");
    const QString id = textOf(frame, "id");
    const QJsonValue body = frame.value(QStringLiteral("text"));
    if (id.isEmpty() || !body.isString())
        return;
    Conversation &c = m_conversations[chat];
    // A repeated id is neither stored nor delivered again, even with a different text; only the
    // ack below is sent. Ids are compared within one conversation.
    if (!c.ids.contains(id)) {
        // Strictly increasing times, so the order of a conversation never depends on the wall clock.
        m_clock = std::max(m_clock + 1, QDateTime::currentMSecsSinceEpoch());
        const QJsonObject message{{QStringLiteral("kind"), QStringLiteral("message")}, {QStringLiteral("chat"), chat},
                                  {QStringLiteral("id"), id}, {QStringLiteral("from"), user},
                                  {QStringLiteral("text"), body.toString()}, {QStringLiteral("at"), double(m_clock)}};
        // The id and the message must be added together: the ack below dereferences its search
        // result and counts on every known id having a message.
        c.ids.insert(id);
        c.messages.append(message);
        // The sender's own count does not rise, and the sender's other links are not told. Members
        // get the message first and then the new count.
        for (const QString &member : c.members) {
            if (member == user)
                continue;
            c.unread.insert(member, c.unread.value(member) + 1);
            sendToUser(member, message);
            sendToUser(member, unreadFrame(chat, member));
        }
    }
    const auto stored = std::find_if(c.messages.cbegin(), c.messages.cend(),
                                     [&](const QJsonObject &m) { return m.value(QStringLiteral("id")) == id; });
    // The time comes from the stored message, so resending after a lost ack returns the same time
    // as before.
    send(socket, {{QStringLiteral("kind"), QStringLiteral("ack")}, {QStringLiteral("id"), id}, {QStringLiteral("chat"), chat},
                  {QStringLiteral("at"), stored->value(QStringLiteral("at"))}});
}

} // namespace drovel::sim
