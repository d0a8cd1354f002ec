/*
 * Ties a chat service connection, a local store and the chat screens together for one signed-in
 * user. Connecting needs an acceptable address, a token and the user's unique key;
 * setCredentials() and setUserDetail() can come in either order because both try to connect.
 * Outgoing messages are stored as pending first and sent from the store, so those written offline
 * go out after the next greeting. Frames that carry chats, messages or unread counts update the
 * store before listeners are told. clearUserData() ends the session and removes what was stored.
 */
#include "kit/chat/ChatKit.h"

#include "kit/chat/ChatKitConnection.h"
#include "kit/chat/ChatKitConversationList.h"
#include "kit/chat/ChatKitFrame.h"
#include "kit/chat/ChatKitPeerChatView.h"
#include "kit/chat/ChatKitStore.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"
#include "kit/core/Paths.h"
#include "kit/core/Shared.h"
#include "kit/ui/ViewController.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QUuid>

namespace kit {
namespace {

const QString kMurmo = QStringLiteral("murmo");
// Upper bound for a chat id taken from a push, in UTF-16 units: 256 is accepted, 257 is refused.
constexpr qsizetype kLongestChatId = 256;

// The address set in code, shared by all ChatKit instances. It is allocated once and not freed; a
// reset empties the value but keeps the holder, so references to it stay valid.
std::optional<QUrl> &addressSetting()
{
    static auto *address = [] {
        auto *a = new std::optional<QUrl>;
        Shared::registerReset([] { addressSetting().reset(); });
        return a;
    }();
    return *address;
}

// Fields are inserted after the kind, so a field named "kind" would replace it.
QJsonObject frame(const QString &kind, std::initializer_list<std::pair<QString, QJsonValue>> fields = {})
{
    QJsonObject o{{QStringLiteral("kind"), kind}};
    for (const auto &[key, value] : fields)
        o.insert(key, value);
    return o;
}

} // namespace

ChatKit &ChatKit::shared()
{
    static SharedInstance<ChatKit> instance([] { return new ChatKit; });
    return instance.get();
}

ChatKit::ChatKit(QString folder) : m_folder(std::move(folder)) {}

ChatKit::~ChatKit()
{
    if (m_connection)
        m_connection->stop();
}

// Encrypted wss may go to any host, while plain ws is limited to this machine. A host name other
// than localhost makes a null QHostAddress, which is not loopback, so ws to it is refused.
bool ChatKit::isAcceptableAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("wss"))
        return true;
    const QString host = address.host();
    return address.scheme() == QLatin1String("ws")
           && (host == QLatin1String("localhost") || QHostAddress(host).isLoopback());
}

bool ChatKit::setServiceAddress(const QUrl &address)
{
    if (!isAcceptableAddress(address))
        return false;
    addressSetting() = address;
    return true;
}

void ChatKit::clearServiceAddress()
{
    addressSetting().reset();
}

// An address set in code wins over the environment. The variable is read again at each call and
// must pass the same check; when it is unset the URL is empty, which fails, and the result is
// nullopt.
std::optional<QUrl> ChatKit::serviceAddress()
{
    if (addressSetting())
        return addressSetting();
    const QUrl fromEnvironment(qEnvironmentVariable("DROVEL_CHAT_SERVICE"));
    if (isAcceptableAddress(fromEnvironment))
        return fromEnvironment;
    return std::nullopt;
}

// Creates the store on first use. The const readers below use m_store directly and do not create
// it, so they report nothing until some call has come through here.
ChatKitStore *ChatKit::store()
{
    if (!m_store)
        m_store = std::make_unique<ChatKitStore>(m_folder.isEmpty() ? Paths::home() : m_folder);
    return m_store.get();
}

void ChatKit::applyTheme(const MurmoTheme &theme)
{
    m_theme = theme;
    Q_EMIT changed();
}

void ChatKit::setOption(bool openOnPush)
{
    m_openOnPush = openOnPush;
}

void ChatKit::setCredentials(const QString &token, qint64 userId, const QString &credentialText)
{
    const bool changedToken = token != m_token;
    m_token = token;
    m_userId = userId;
    m_credentialText = credentialText;
    // connectIfReady() returns early while the connection is ready, so the old one has to be
    // stopped for a new token to be used. With an unchanged token a running connection is kept.
    if (changedToken && m_connection)
        m_connection->stop();
    connectIfReady();
}

void ChatKit::setUserDetail(const MurmoUserDetail &detail)
{
    m_user = detail;
    connectIfReady();
}

bool ChatKit::hasUser() const
{
    return !m_token.isEmpty() && m_user && !m_user->userUniqueKey.isEmpty();
}

QString ChatKit::myUniqueId() const
{
    return m_user ? m_user->userUniqueKey : QString();
}

bool ChatKit::isConnected() const
{
    return m_connection && m_connection->isReady();
}

bool ChatKit::isWaitingToReconnect() const
{
    return m_connection && m_connection->isWaitingToRetry();
}

// Does nothing until address, token and user key are all there, so it can be called after each
// change. The connection object and its callbacks are made once; later calls start the same object
// again unless it is ready.
void ChatKit::connectIfReady()
{
    const auto address = serviceAddress();
    if (!address || !hasUser())
        return;
    if (!m_connection) {
        m_connection = std::make_unique<ChatKitConnection>();
        m_connection->onReady = [this](const ChatKitFrame &welcome) { ready(welcome.count); };
        m_connection->onFrame = [this](const ChatKitFrame &f) { received(f); };
        m_connection->onLost = [this] { lost(); };
    } else if (m_connection->isReady()) {
        return;
    }
    // Makes sure the store exists before frames arrive, so that unreadCount() and the other const
    // readers have something to read.
    store();
    m_connection->start(*address, m_token);
}

// Runs at each greeting. The stored chats are opened before pending messages are flushed, so the
// service hears of a chat before it gets messages for it.
void ChatKit::ready(int announcements)
{
    m_announcements = announcements;
    answerAnnouncements();
    for (const ChatConversation &c : store()->conversations())
        sendOpen(c);
    flushPending();
    for (MurmoDelegate *d : m_delegates)
        d->connectionChanged(true);
    Q_EMIT changed();
}

void ChatKit::lost()
{
    // Whoever waits for the service hears what is stored.
    const auto waiters = m_unreadWaiters;
    // The waiters are copied and the map is cleared before any call, so a callback that asks again
    // is not wiped out. They get the stored count, with unknown (-1) given as 0, and no error.
    // Announcement waiters stay queued for the next greeting.
    m_unreadWaiters.clear();
    for (auto it = waiters.cbegin(); it != waiters.cend(); ++it) {
        const int stored = unreadCount(it.key());
        it.value()(std::nullopt, std::max(0, stored));
    }
    for (MurmoDelegate *d : m_delegates)
        d->connectionChanged(false);
    Q_EMIT changed();
}

void ChatKit::sendOpen(const ChatConversation &c)
{
    if (!m_connection)
        return;
    m_connection->send(frame(QStringLiteral("open"), {{QStringLiteral("chat"), c.chatId},
                                                      {QStringLiteral("channel"), c.channelName},
                                                      {QStringLiteral("members"), QJsonArray::fromStringList(c.members)}}));
}

// Sends everything the store lists as pending, not just the newest message. A message still listed
// at the next call goes out again under the same id.
void ChatKit::flushPending()
{
    if (!isConnected())
        return;
    for (const ChatMessage &m : store()->pending())
        m_connection->send(frame(QStringLiteral("send"), {{QStringLiteral("chat"), m.chatId},
                                                          {QStringLiteral("id"), m.id},
                                                          {QStringLiteral("text"), m.text}}));
}

void ChatKit::received(const ChatKitFrame &f)
{
    using Kind = ChatKitFrame::Kind;
    ChatKitStore *s = store();
    switch (f.kind) {
    case Kind::conversation:
        s->saveConversation(f.chat, f.channel, f.members);
        // When the store does not take one of the user's own messages, it is marked sent instead:
        // its presence in the service's list shows that it arrived, even if no ack was seen.
        for (const ChatMessage &m : f.messages)
            if (!s->addMessage(m) && m.sender == myUniqueId())
                s->markSent(m.id, m.atMSecs);
        s->setUnread(f.chat, f.count);
        countsChanged(f.chat);
        break;
    case Kind::message:
        // A message may come for a chat not stored yet, so a conversation with the user and the
        // sender is made first. The unread count is left alone here; conversation and unread
        // frames, pushes and markRead() set it.
        if (!s->conversation(f.chat))
            s->saveConversation(f.chat, QString(), {myUniqueId(), f.from});
        s->addMessage(ChatMessage{f.id, f.chat, f.from, f.text, f.atMSecs, false});
        Q_EMIT changed();
        break;
    case Kind::ack:
        s->markSent(f.id, f.atMSecs);
        Q_EMIT changed();
        break;
    case Kind::unread: {
        s->setUnread(f.chat, f.count);
        // Several callers can wait for the same chat and one frame answers them all. They leave
        // the map before being called, so a new request made inside a callback stays queued.
        const auto waiters = m_unreadWaiters.values(f.chat);
        m_unreadWaiters.remove(f.chat);
        for (const auto &w : waiters)
            w(std::nullopt, f.count);
        countsChanged(f.chat);
        break;
    }
    case Kind::announcements:
        m_announcements = f.count;
        answerAnnouncements();
        break;
    // Only callers waiting for this chat's unread count hear of the error; without any, the frame
    // has no effect.
    case Kind::error: {
        const auto waiters = m_unreadWaiters.values(f.chat);
        m_unreadWaiters.remove(f.chat);
        for (const auto &w : waiters)
            w(MurmoError{f.reason.isEmpty() ? QStringLiteral("refused") : f.reason}, std::nullopt);
        break;
    }
    case Kind::welcome:
    case Kind::refused:
        break;
    }
}

// Call it after the store is updated, since both counts are read back from there. Delegates get
// the count of this chat, the handler gets the total over all chats.
void ChatKit::countsChanged(const QString &chatId)
{
    const int chatCount = unreadCount(chatId);
    for (MurmoDelegate *d : m_delegates)
        d->peerChatUnreadCountChanged(chatId, chatCount);
    if (m_unreadHandler)
        m_unreadHandler(totalUnreadCount());
    Q_EMIT changed();
}

void ChatKit::answerAnnouncements()
{
    // The list is emptied before the calls, so each handler runs once and one that fetches again
    // waits for the next count.
    const auto waiters = std::exchange(m_announcementWaiters, {});
    for (const auto &w : waiters)
        w(m_announcements);
}

void ChatKit::onUnreadCount(std::function<void(int)> handler)
{
    m_unreadHandler = std::move(handler);
    if (!m_unreadHandler)
        return;
    // The total is read when the posted call runs, not now. By then the object may be gone or the
    // handler cleared, hence both checks; if the handler was replaced, the new one is called.
    QPointer<ChatKit> self(this);
    Dispatch::main([self] {
        if (self && self->m_unreadHandler)
            self->m_unreadHandler(self->totalUnreadCount());
    });
}

// Without an address or a user the handler is dropped and not called, so callers must not wait on
// it.
void ChatKit::fetchAnnouncementCount(std::function<void(int)> handler)
{
    if (!handler)
        return;
    if (!serviceAddress() || !hasUser()) {
        qCDebug(lcKit) << "chat service unavailable: no announcement count";
        return;
    }
    m_announcementWaiters.append(std::move(handler));
    if (isConnected())
        m_connection->send(frame(QStringLiteral("announcements")));
    // Otherwise the next greeting carries the count.
}

void ChatKit::openPeerChat(const PeerToPeerChat &chat, std::function<void(bool)> completion)
{
    auto answer = [completion = std::move(completion)](bool ok) {
        if (completion)
            Dispatch::main([completion, ok] { completion(ok); });
    };
    // The chat must have been built for the current user; one left from another user is refused.
    // Being offline is no reason to refuse: ready() opens the stored chats later, so true does not
    // mean the service has confirmed anything.
    if (!serviceAddress() || !hasUser() || chat.myUniqueId() != myUniqueId() || !store()->isOpen()) {
        answer(false);
        return;
    }
    QStringList members{myUniqueId()};
    members += chat.idsOfPeers();
    store()->saveConversation(chat.uniqueChatId(), chat.channelName(), members);
    if (const auto stored = store()->conversation(chat.uniqueChatId()))
        sendOpen(*stored);
    openChatScreen(chat.uniqueChatId());
    Q_EMIT changed();
    answer(true);
}

// While connected, the answer comes from an unread or error frame, or from lost() if the
// connection drops first. Offline, the stored count is given, with an unknown chat counted as 0.
void ChatKit::fetchPeerChatUnreadCount(const PeerToPeerChat &chat,
                                       std::function<void(std::optional<MurmoError>, std::optional<int>)> completion)
{
    if (!completion)
        return;
    if (!serviceAddress() || !hasUser()) {
        Dispatch::main([completion] { completion(MurmoError{QStringLiteral("The chat service is unavailable")}, std::nullopt); });
        return;
    }
    const QString chatId = chat.uniqueChatId();
    if (isConnected()) {
        // The waiter is queued before the request is sent, so it is in place when the reply comes.
        m_unreadWaiters.insert(chatId, std::move(completion));
        m_connection->send(frame(QStringLiteral("unread"), {{QStringLiteral("chat"), chatId}}));
        return;
    }
    const int stored = std::max(0, unreadCount(chatId));
    Dispatch::main([completion, stored] { completion(std::nullopt, stored); });
}

// An announcement needs no chat id; a message needs one that is neither empty nor too long. A push
// without "to" is accepted. With "to", it must be a string equal to the user's key, though any
// string passes while no user detail is set.
bool ChatKit::isMurmoNotification(const QJsonObject &payload) const
{
    const QJsonValue murmo = payload.value(kMurmo);
    if (!murmo.isObject())
        return false;
    const QJsonObject m = murmo.toObject();
    const QJsonValue kind = m.value(QStringLiteral("kind"));
    const QJsonValue chat = m.value(QStringLiteral("chat"));
    if (kind == QStringLiteral("announcement"))
        ;
    else if (kind != QStringLiteral("message") || !chat.isString() || chat.toString().isEmpty()
             || chat.toString().size() > kLongestChatId)
        return false;
    const QJsonValue to = m.value(QStringLiteral("to"));
    if (to.isUndefined())
        return true;
    return to.isString() && (!m_user || to.toString() == m_user->userUniqueKey);
}

void ChatKit::handleNotification(const QJsonObject &payload, bool tapped)
{
    if (!isMurmoNotification(payload)) {
        qCDebug(lcKit) << "not a chat push; ignored";
        return;
    }
    const QJsonObject m = payload.value(kMurmo).toObject();
    if (m.value(QStringLiteral("kind")) == QStringLiteral("announcement")) {
        // The push is not read for a total, so the count goes up by one, say from 2 to 3, until
        // the service sends its own number.
        ++m_announcements;
        answerAnnouncements();
        Q_EMIT changed();
        return;
    }
    const QString chatId = m.value(QStringLiteral("chat")).toString();
    const QString messageId = m.value(QStringLiteral("message")).toString();
    ChatKitStore *s = store();
    if (!s->isOpen())
        return;
    // The user is the only member filled in for a chat first heard of through a push; a later
    // conversation frame saves the full list.
    if (!s->conversation(chatId))
        s->saveConversation(chatId, m.value(QStringLiteral("channel")).toString(), {myUniqueId()});
    // Each message raises the count once, however often its push comes.
    const bool known = !messageId.isEmpty() && m_countedMessages.contains(messageId);
    // A push without a message id cannot be recognised when it comes again, so it is counted each
    // time.
    if (!known) {
        if (!messageId.isEmpty())
            m_countedMessages.insert(messageId);
        // unreadCount() gives -1 for a chat that is not stored. Raising that to 0 first makes the
        // result 1 instead of 0.
        s->setUnread(chatId, std::max(0, unreadCount(chatId)) + 1);
        countsChanged(chatId);
    }
    // This is outside the check above, so tapping a push that was already counted still opens the
    // chat.
    if (tapped || m_openOnPush)
        openChatScreen(chatId);
}

void ChatKit::registerDelegate(MurmoDelegate *delegate)
{
    // Null and repeated delegates are ignored, so each is told once per event. The pointers are
    // not owned; a delegate must unregister before it is destroyed.
    if (delegate && !m_delegates.contains(delegate))
        m_delegates.append(delegate);
}

void ChatKit::unregisterDelegate(MurmoDelegate *delegate)
{
    m_delegates.removeAll(delegate);
}

// The connection is stopped first, so that it does not go on feeding a store about to be removed.
// Callers still waiting at the clears below are dropped without an answer. Theme, presenter,
// delegates and the open-on-push option are kept.
void ChatKit::clearUserData()
{
    if (m_connection)
        m_connection->stop();
    // Open chats close; screens a caller holds stay its own and show nothing more.
    for (const auto &screen : std::exchange(m_screens, {}))
        if (screen && screen->presentingViewController())
            screen->dismiss(false);
    // Files from an earlier run can exist even if no store was opened in this one, so they are
    // removed by folder in that case.
    if (m_store)
        m_store->removeFile();
    else
        ChatKitStore::removeFiles(m_folder.isEmpty() ? Paths::home() : m_folder);
    m_store.reset();
    m_token.clear();
    m_userId = 0;
    m_credentialText.clear();
    m_user.reset();
    m_unreadHandler = {};
    m_announcementWaiters.clear();
    m_unreadWaiters.clear();
    m_countedMessages.clear();
    m_announcements = 0;
    Q_EMIT changed();
}

QList<ChatConversation> ChatKit::conversations() const
{
    return m_store ? m_store->conversations() : QList<ChatConversation>{};
}

QList<ChatMessage> ChatKit::messages(const QString &chatId) const
{
    return m_store ? m_store->messages(chatId) : QList<ChatMessage>{};
}

// Gives -1 for unknown, when no store is open or the chat is not in it, which differs from 0 for
// nothing unread. Callers that need a plain count raise it to 0.
int ChatKit::unreadCount(const QString &chatId) const
{
    if (!m_store)
        return -1;
    const auto c = m_store->conversation(chatId);
    return c ? c->unread : -1;
}

int ChatKit::totalUnreadCount() const
{
    return m_store ? m_store->totalUnread() : 0;
}

// Works offline: true means the message was stored as pending, not that it was delivered. Text of
// spaces alone is trimmed to nothing and refused, as is a chat that is not stored.
bool ChatKit::sendMessage(const QString &chatId, const QString &text)
{
    const QString body = text.trimmed();
    if (body.isEmpty() || !hasUser() || !store()->conversation(chatId))
        return false;
    const ChatMessage message{QUuid::createUuid().toString(QUuid::WithoutBraces), chatId, myUniqueId(), body,
                              Clock::nowMSecs(), true};
    if (!store()->addMessage(message))
        return false;
    flushPending();
    Q_EMIT changed();
    return true;
}

void ChatKit::markRead(const QString &chatId)
{
    // Both 0 and -1 stop here, so repeated calls send no frames and raise no signals.
    if (!m_store || unreadCount(chatId) <= 0)
        return;
    m_store->setUnread(chatId, 0);
    if (isConnected())
        m_connection->send(frame(QStringLiteral("read"), {{QStringLiteral("chat"), chatId}}));
    countsChanged(chatId);
}

ViewController *ChatKit::makeConversationList()
{
    auto *screen = new ChatKitConversationList(*this);
    // Screens are tracked through weak pointers so that clearUserData() can close them; the caller
    // owns them. Entries of deleted screens are swept out here to keep the list from growing.
    m_screens.removeIf([](const QPointer<ViewController> &p) { return p.isNull(); });
    m_screens.append(screen);
    return screen;
}

ViewController *ChatKit::makePeerChat(const QString &chatId)
{
    auto *screen = new ChatKitPeerChatView(*this, chatId);
    m_screens.removeIf([](const QPointer<ViewController> &p) { return p.isNull(); });
    m_screens.append(screen);
    return screen;
}

void ChatKit::setChatPresenter(std::function<void(ViewController *)> presenter)
{
    m_presenter = std::move(presenter);
}

void ChatKit::openChatScreen(const QString &chatId)
{
    ViewController *screen = makePeerChat(chatId);
    if (m_presenter) {
        m_presenter(screen);
        return;
    }
    Window *window = Window::keyWindow();
    ViewController *top = window ? window->topViewController() : nullptr;
    // With no controller to present it, nobody would take over the new screen, so it is deleted
    // here. A presenter, when set, receives the screen and this code does not delete it.
    if (!top) {
        delete screen;
        return;
    }
    top->present(screen, true);
}

} // namespace kit
