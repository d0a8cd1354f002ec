#pragma once
#include "kit/chat/ChatKitTypes.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kit {

class ChatKitConnection;
class ChatKitStore;
struct ChatKitFrame;
class ViewController;

// The chat kit's shared configuration (what the system calls MurmoConfig): the signed-in user,
// their conversations and messages (kept in the kit's own store), the link to the chat service,
// unread and announcement counts, and the conversation list and peer chat screens.
//
// The service's address is a setting (setServiceAddress, else $DROVEL_CHAT_SERVICE): wss://, or
// ws:// on a loopback host. Without one the kit is unavailable: chats do not open and counts
// answer an error. A message written while the service cannot be reached is stored and sent once
// the link is back. Completions answer on the main thread after the call returns. Main thread.
class ChatKit : public QObject {
    Q_OBJECT
public:
    // The process's kit, its store in the home folder.
    static ChatKit &shared();
    // A kit of its own whose store lives in the folder (a second user in one process: tests).
    explicit ChatKit(QString folder = QString());
    ~ChatKit() override;

    static bool setServiceAddress(const QUrl &address);
    static void clearServiceAddress();
    static std::optional<QUrl> serviceAddress();
    static bool isAcceptableAddress(const QUrl &address);

    void applyTheme(const MurmoTheme &theme);
    const MurmoTheme &theme() const { return m_theme; }
    // Whether the kit opens chats on its own when a push arrives (off: only on a tap).
    void setOption(bool openOnPush);
    bool option() const { return m_openOnPush; }

    // The kit acts for this user from now on; the token is held in memory only.
    void setCredentials(const QString &token, qint64 userId, const QString &credentialText);
    void setUserDetail(const MurmoUserDetail &detail);
    const std::optional<MurmoUserDetail> &userDetail() const { return m_user; }
    bool hasUser() const;

    // Called with the total unread count now and at each change.
    void onUnreadCount(std::function<void(int)> handler);
    // Called once with the announcement count from the service (when it answers).
    void fetchAnnouncementCount(std::function<void(int)> handler);
    void openPeerChat(const PeerToPeerChat &chat, std::function<void(bool)> completion);
    void fetchPeerChatUnreadCount(const PeerToPeerChat &chat,
                                  std::function<void(std::optional<MurmoError>, std::optional<int>)> completion);
    // Takes one of the kit's own pushes: a message raises its chat's count once; with the option on,
    // or when tapped, the chat opens. Any other payload is ignored.
    void handleNotification(const QJsonObject &payload, bool tapped = true);
    // Is this payload a push of the chat service for the signed-in user (or for anyone, before one)?
    bool isMurmoNotification(const QJsonObject &payload) const;

    void registerDelegate(MurmoDelegate *delegate);
    void unregisterDelegate(MurmoDelegate *delegate);

    // Log-out: the store's file, the credentials, the user, handlers and open screens go.
    void clearUserData();

    // What the screens show and do.
    QList<ChatConversation> conversations() const;
    QList<ChatMessage> messages(const QString &chatId) const;
    int unreadCount(const QString &chatId) const; // -1: the chat is not known
    int totalUnreadCount() const;
    int announcementCount() const { return m_announcements; }
    QString myUniqueId() const;
    // Stores the message (pending) and sends it when the link is up.
    bool sendMessage(const QString &chatId, const QString &text);
    void markRead(const QString &chatId);
    bool isConnected() const;
    // A link was lost or refused and the next attempt waits on the kit clock.
    bool isWaitingToReconnect() const;

    // The screens; the caller owns them (a presented one belongs to its presenter).
    ViewController *makeConversationList();
    ViewController *makePeerChat(const QString &chatId);
    // Where opened chats go; by default presented over the key window's top screen.
    void setChatPresenter(std::function<void(ViewController *)> presenter);
    void openChatScreen(const QString &chatId);

Q_SIGNALS:
    // Conversations, messages or counts changed.
    void changed();

private:
    ChatKitStore *store();
    void connectIfReady();
    void ready(int announcements);
    void received(const ChatKitFrame &frame);
    void lost();
    void sendOpen(const ChatConversation &conversation);
    void flushPending();
    void countsChanged(const QString &chatId);
    void answerAnnouncements();

    QString m_folder;
    MurmoTheme m_theme;
    bool m_openOnPush = false;
    QString m_token;
    qint64 m_userId = 0;
    QString m_credentialText;
    std::optional<MurmoUserDetail> m_user;
    std::unique_ptr<ChatKitStore> m_store;
    std::unique_ptr<ChatKitConnection> m_connection;
    std::function<void(int)> m_unreadHandler;
    QList<std::function<void(int)>> m_announcementWaiters;
    QMultiHash<QString, std::function<void(std::optional<MurmoError>, std::optional<int>)>> m_unreadWaiters;
    QList<MurmoDelegate *> m_delegates;
    QSet<QString> m_countedMessages;
    int m_announcements = 0;
    std::function<void(ViewController *)> m_presenter;
    QList<QPointer<ViewController>> m_screens;
};

using MurmoConfig = ChatKit;

} // namespace kit
