#pragma once
#include "kit/chat/ChatKitTypes.h"

#include <QString>
#include <optional>

namespace kit {

// The chat kit's conversations and messages: its own SQLite file in the home folder, owner-only,
// on its own connection (never the offline store's). Every statement binds its values. A message
// is committed before it is sent, so a killed process loses none; the write-ahead journal keeps
// each commit once the call returns. Main thread.
class ChatKitStore {
public:
    static QString fileName() { return QStringLiteral("MurmoChat.sqlite"); }

    explicit ChatKitStore(const QString &folder);
    ~ChatKitStore();
    ChatKitStore(const ChatKitStore &) = delete;
    ChatKitStore &operator=(const ChatKitStore &) = delete;

    bool isOpen() const { return m_open; }

    // Adds the conversation or updates its channel and members; the unread count is kept.
    void saveConversation(const QString &chatId, const QString &channelName, const QStringList &members);
    std::optional<ChatConversation> conversation(const QString &chatId) const;
    // Newest activity first.
    QList<ChatConversation> conversations() const;
    void setUnread(const QString &chatId, int count);
    int totalUnread() const;

    // False when a message with this id is stored already.
    bool addMessage(const ChatMessage &message);
    void markSent(const QString &id, qint64 atMSecs);
    // Oldest first.
    QList<ChatMessage> messages(const QString &chatId) const;
    QList<ChatMessage> pending() const;

    // Closes the connection and removes the file with its journals.
    void removeFile();
    // Removes a store's files that no one has open.
    static void removeFiles(const QString &folder);

private:
    void close();
    QString m_folder;
    QString m_connection;
    bool m_open = false;
};

} // namespace kit
