/*
 * Keeps conversations and messages in an SQLite file, through a named Qt connection belonging to
 * this object. The constructor prepares the file, opens it and creates the tables; m_open turns
 * true only when all of that worked, and until then reads answer empty and writes do nothing. Each
 * operation fetches the connection by name instead of holding a handle, which lets close remove it
 * cleanly. Connection names also sit in a process-wide list, so that stores still open at exit can
 * be closed.
 */
#include "kit/chat/ChatKitStore.h"

#include "kit/core/Logging.h"
#include "kit/core/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kit {
namespace {

// The database file and the companions SQLite may leave beside it, all of which go when the store
// is removed.
const QStringList kJournals{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// Members share one column as a JSON array, such as ["a","b"], so no separator can clash with an
// id.
QString membersText(const QStringList &members)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(members)).toJson(QJsonDocument::Compact));
}

// Text that does not parse yields an empty array, and so no members.
QStringList membersFrom(const QString &text)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        out.append(v.toString());
    return out;
}

// Every text column is NOT NULL: a null text is stored as empty text.
QString notNull(const QString &text)
{
    // Qt binds a null QString as SQL NULL, which those columns would refuse.
    return text.isNull() ? QStringLiteral("") : text;
}

// Reads by position, so the SELECTs in messages and pending must keep this order: id, chat,
// sender, body, time, pending.
ChatMessage messageFrom(const QSqlQuery &q)
{
    return ChatMessage{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toLongLong(), q.value(5).toInt() != 0};
}

// Stores still open when the application goes are closed before Qt's SQL registry is.
// Never destroyed: a kit may end after the process's other statics.
QList<QString> &openConnections()
{
    static auto *connections = new QList<QString>;
    return *connections;
}

void closeOpenConnections()
{
    // The list is emptied first, so a store destroyed later finds its name gone and leaves Qt's
    // SQL classes alone.
    for (const QString &connection : std::exchange(openConnections(), {})) {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
}

} // namespace

ChatKitStore::ChatKitStore(const QString &folder)
    : m_folder(folder)
{
    // A connection of the kit's own, never the offline store's; one per open store.
    static std::atomic<int> opened = 0;
    // The names must differ: addDatabase with a name in use replaces that connection.
    m_connection = QStringLiteral("drovel.chatkit.%1").arg(++opened);
    PrivateFolder dir(folder, PrivateFolder::Access::AsItIs);
    // Owner-only before SQLite opens it; the journals take the file's mode.
    if (!dir.isOpen() || !dir.keepPrivate(fileName(), PrivateFolder::Missing::Create)) {
        qCWarning(lcKit) << "chat store refused:" << dir.error();
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (openConnections().isEmpty()) {
        // Removing before adding keeps the routine registered once, however often the list has run
        // empty.
        qRemovePostRoutine(closeOpenConnections);
        qAddPostRoutine(closeOpenConnections);
    }
    // Listed before opening, so close also cleans up after a failed open or schema.
    openConnections() << m_connection;
    db.setDatabaseName(QDir(folder).filePath(fileName()));
    if (!db.open()) {
        qCWarning(lcKit) << "chat store cannot open:" << db.lastError().text();
        return;
    }
    QSqlQuery q(db);
    // Run one by one, as Qt's SQLite driver takes a single statement per exec. IF NOT EXISTS lets
    // an existing file pass through unchanged. seq records the order of insertion, apart from the
    // message's time.
    const QStringList schema{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS conversation (chat_id TEXT PRIMARY KEY, channel TEXT NOT NULL, "
                       "members TEXT NOT NULL, unread INTEGER NOT NULL DEFAULT 0, updated INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS message (id TEXT PRIMARY KEY, chat_id TEXT NOT NULL, "
                       "sender TEXT NOT NULL, body TEXT NOT NULL, at INTEGER NOT NULL, pending INTEGER NOT NULL, "
                       "seq INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS message_chat ON message (chat_id, seq)"),
    };
    for (const QString &statement : schema) {
        if (!q.exec(statement)) {
            qCWarning(lcKit) << "chat store schema:" << q.lastError().text();
            return;
        }
    }
    m_open = true;
}

ChatKitStore::~ChatKitStore()
{
    close();
}

void ChatKitStore::close()
{
    // Being in the list is what counts as having a connection, so a second close, or one after a
    // refused folder, does nothing.
    if (!openConnections().removeOne(m_connection))
        return;
    // The temporary handle is gone by the end of this statement; removeDatabase needs no handle
    // left in use. The false keeps the lookup from opening the connection.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

void ChatKitStore::removeFile()
{
    // SQLite must let go of the files before they are deleted. The object stays closed afterwards,
    // as only the constructor opens it.
    close();
    removeFiles(m_folder);
}

void ChatKitStore::removeFiles(const QString &folder)
{
    PrivateFolder dir(folder, PrivateFolder::Access::AsItIs);
    for (const QString &suffix : kJournals)
        dir.remove(fileName() + suffix);
}

void ChatKitStore::saveConversation(const QString &chatId, const QString &channelName, const QStringList &members)
{
    if (!m_open)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The update touches the channel and members only, so a conversation announced again keeps its
    // unread count; replacing the row would reset it to 0.
    q.prepare(QStringLiteral("INSERT INTO conversation (chat_id, channel, members) VALUES (?, ?, ?) "
                             "ON CONFLICT(chat_id) DO UPDATE SET channel = excluded.channel, members = excluded.members"));
    q.addBindValue(notNull(chatId));
    q.addBindValue(notNull(channelName));
    q.addBindValue(membersText(members));
    if (!q.exec())
        qCWarning(lcKit) << "chat store:" << q.lastError().text();
}

std::optional<ChatConversation> ChatKitStore::conversation(const QString &chatId) const
{
    // Goes through the full list so that the result carries the same last text and latest time as
    // there.
    for (const ChatConversation &c : conversations())
        if (c.chatId == chatId)
            return c;
    return std::nullopt;
}

QList<ChatConversation> ChatKitStore::conversations() const
{
    QList<ChatConversation> out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Newest first, by the later of the row's own time and its newest message: 0 with messages at
    // 500 and 900 gives 900. IFNULL is needed because SQLite's two-argument MAX is NULL if either
    // side is. The last text goes by seq, not time, and equal times fall back to the chat id for a
    // steady order.
    q.prepare(QStringLiteral(
        "SELECT c.chat_id, c.channel, c.members, c.unread, "
        "(SELECT body FROM message m WHERE m.chat_id = c.chat_id ORDER BY seq DESC LIMIT 1), "
        "MAX(c.updated, IFNULL((SELECT MAX(at) FROM message m WHERE m.chat_id = c.chat_id), 0)) AS latest "
        "FROM conversation c ORDER BY latest DESC, c.chat_id"));
    if (!q.exec())
        return out;
    while (q.next())
        out.append(ChatConversation{q.value(0).toString(), q.value(1).toString(), membersFrom(q.value(2).toString()),
                                    q.value(3).toInt(), q.value(4).toString(), q.value(5).toLongLong()});
    return out;
}

void ChatKitStore::setUnread(const QString &chatId, int count)
{
    if (!m_open)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE conversation SET unread = ? WHERE chat_id = ?"));
    // A negative count is stored as 0. An unknown chat matches no row, and none is created.
    q.addBindValue(std::max(0, count));
    q.addBindValue(chatId);
    q.exec();
}

int ChatKitStore::totalUnread() const
{
    if (!m_open)
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // SUM over no rows is NULL, which IFNULL turns into 0.
    if (q.exec(QStringLiteral("SELECT IFNULL(SUM(unread), 0) FROM conversation")) && q.next())
        return q.value(0).toInt();
    return 0;
}

bool ChatKitStore::addMessage(const ChatMessage &m)
{
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // A known id is ignored, so a message delivered twice is stored once. seq counts across all
    // chats: after 7 comes 8, whichever chat it belongs to.
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO message (id, chat_id, sender, body, at, pending, seq) "
                             "VALUES (?, ?, ?, ?, ?, ?, (SELECT IFNULL(MAX(seq), 0) + 1 FROM message))"));
    q.addBindValue(notNull(m.id));
    q.addBindValue(notNull(m.chatId));
    q.addBindValue(notNull(m.sender));
    q.addBindValue(notNull(m.text));
    q.addBindValue(m.atMSecs);
    q.addBindValue(m.pending ? 1 : 0);
    // True only for a new row; a repeat and a failed insert both answer false.
    return q.exec() && q.numRowsAffected() == 1;
}

void ChatKitStore::markSent(const QString &id, qint64 atMSecs)
{
    if (!m_open)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The time is replaced but seq is not, so the message keeps its place in the chat.
    q.prepare(QStringLiteral("UPDATE message SET pending = 0, at = ? WHERE id = ?"));
    q.addBindValue(atMSecs);
    q.addBindValue(id);
    q.exec();
}

QList<ChatMessage> ChatKitStore::messages(const QString &chatId) const
{
    QList<ChatMessage> out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The index on chat_id and seq serves both the filter and the order.
    q.prepare(QStringLiteral("SELECT id, chat_id, sender, body, at, pending FROM message WHERE chat_id = ? ORDER BY seq"));
    q.addBindValue(chatId);
    if (q.exec())
        while (q.next())
            out.append(messageFrom(q));
    return out;
}

QList<ChatMessage> ChatKitStore::pending() const
{
    QList<ChatMessage> out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Covers all chats in order of insertion, so a caller going through the list sends the oldest
    // first.
    if (q.exec(QStringLiteral("SELECT id, chat_id, sender, body, at, pending FROM message WHERE pending = 1 ORDER BY seq")))
        while (q.next())
            out.append(messageFrom(q));
    return out;
}

} // namespace kit
