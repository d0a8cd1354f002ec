/*
 * Tests the chat kit against SimChat, a relay run within the test, from parsing single frames up
 * to the finished screens. The fixture gives an agent and a customer a kit and a folder each; a
 * test signs them in, opens a chat and lets messages pass through the relay. Network steps finish
 * in real time, so they are awaited with waitUntil, while reconnect attempts wait for the kit
 * Clock. The service address is set on the ChatKit class, not on one kit, so the kits of a test
 * share it.
 */
#include "SimChat.h"
#include "support/TestEnvironment.h"

#include "kit/chat/ChatKit.h"
#include "kit/chat/ChatKitConnection.h"
#include "kit/chat/ChatKitFrame.h"
#include "kit/chat/ChatKitPeerChatView.h"
#include "kit/chat/ChatKitStore.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using drovel::sim::SimChat;
using drovel::test::testHome;
using drovel::test::waitUntil;
using kit::ChatKit;
using kit::ChatKitFrame;

namespace {

// One string serves as name and unique key. It has to equal the account name the relay holds for
// the token used with it.
kit::MurmoUserDetail user(const QString &key)
{
    kit::MurmoUserDetail detail;
    detail.fullName = key;
    detail.userUniqueKey = key;
    return detail;
}

// The result of make() is dereferenced unchecked, so the ids given here must not be empty and the
// peer must differ from the user.
kit::PeerToPeerChat chat(const QString &id, const QString &me, const QString &peer)
{
    return *kit::PeerToPeerChat::make(id, me, {peer}, QStringLiteral("#") + id, QString());
}

// Two users of one relay, each with a kit and a store of its own.
class ChatKitRelay : public testing::Test {
protected:
    // The order matters: the relay must be running before its address is taken, the address must
    // be set before a kit connects, and the folders must be there before the kits are given their
    // paths.
    void SetUp() override
    {
        ASSERT_TRUE(relay.start());
        relay.addAccount(QStringLiteral("token-77"), QStringLiteral("driver77"));
        relay.addAccount(QStringLiteral("token-559"), QStringLiteral("cust559"));
        ASSERT_TRUE(ChatKit::setServiceAddress(relay.address()));
        QDir(testHome()).mkpath(QStringLiteral("agent"));
        QDir(testHome()).mkpath(QStringLiteral("customer"));
        agent = std::make_unique<ChatKit>(testHome() + QStringLiteral("/agent"));
        customer = std::make_unique<ChatKit>(testHome() + QStringLiteral("/customer"));
        // The presenter is handed a screen it then owns. These tests open chats without showing
        // them, so the screen is deleted at once.
        for (ChatKit *k : {agent.get(), customer.get()})
            k->setChatPresenter([](kit::ViewController *screen) { delete screen; });
    }

    // Returns without waiting for the link. A test that needs the connection waits for
    // isConnected() itself.
    void signIn(ChatKit &k, const QString &token, const QString &key)
    {
        k.setCredentials(token, 1, QStringLiteral("x"));
        k.setUserDetail(user(key));
    }

    // True when the completion came and reported success. The && matters: the optional is read
    // only after the wait has seen it filled.
    static bool open(ChatKit &k, const kit::PeerToPeerChat &c)
    {
        std::optional<bool> opened;
        k.openPeerChat(c, [&](bool ok) { opened = ok; });
        return waitUntil([&] { return opened.has_value(); }) && *opened;
    }

    // Members are destroyed in reverse order, so the relay declared first outlives both kits and
    // their connections.
    SimChat relay;
    std::unique_ptr<ChatKit> agent;
    std::unique_ptr<ChatKit> customer;
};

} // namespace

TEST(ChatKitFrames, MalformedFramesAreNoFrames)
{
    // After text that is no JSON, an empty object and an array come an unknown kind and then
    // fields of the wrong sort: a number in quotes, a negative or fractional count, a numeric chat
    // id, members that are no list, a message that is no object. The ack is well formed but does
    // not carry enough fields.
    const char *refused[] = {
        "<html><body>502 Bad Gateway</body></html>",
        "{}",
        "[]",
        R"({"kind": "gossip", "chat": "a"})",
        R"({"kind": 7})",
        R"({"kind": "welcome", "user": "driver77", "announcements": "3"})",
        R"({"kind": "welcome", "user": "driver77", "announcements": -1})",
        R"({"kind": "unread", "chat": "a", "count": 1.5})",
        R"({"kind": "unread", "chat": 12, "count": 1})",
        R"({"kind": "message", "chat": "a", "id": "m", "from": "x", "text": 5, "at": 1})",
        R"({"kind": "conversation", "chat": "a", "unread": 0, "members": "driver77"})",
        R"({"kind": "conversation", "chat": "a", "unread": 0, "members": ["x"], "messages": [1]})",
        R"({"kind": "ack", "id": "m", "chat": "a"})",
    };
    for (const char *bytes : refused)
        EXPECT_FALSE(ChatKitFrame::read(QByteArray(bytes))) << bytes;

    // The counterpart to the refusals. The count is 2 although one message is listed, so it must
    // come from the unread field and not from the length of the list.
    const auto conversation = ChatKitFrame::read(QByteArray(
        R"({"kind": "conversation", "chat": "1201", "channel": "1201", "unread": 2, "members": ["driver77", "cust559"],
            "messages": [{"id": "m1", "from": "cust559", "text": "Gate code 4411?", "at": 1700000000000}]})"));
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->count, 2);
    EXPECT_EQ(conversation->members, QStringList({"driver77", "cust559"}));
    ASSERT_EQ(conversation->messages.size(), 1);
    EXPECT_EQ(conversation->messages.first().text, QStringLiteral("Gate code 4411?"));
}

// An unencrypted ws address passes for the local machine alone, and wss passes for a remote host.
// The https address is refused even on loopback, since its scheme is not a WebSocket one.
TEST(ChatKitAddress, OnlyEncryptedOrLoopbackServices)
{
    EXPECT_TRUE(ChatKit::setServiceAddress(QUrl(QStringLiteral("ws://127.0.0.1:4000"))));
    EXPECT_TRUE(ChatKit::setServiceAddress(QUrl(QStringLiteral("wss://chat.example.com/socket"))));
    EXPECT_FALSE(ChatKit::setServiceAddress(QUrl(QStringLiteral("ws://chat.example.com/socket"))));
    EXPECT_FALSE(ChatKit::setServiceAddress(QUrl(QStringLiteral("https://127.0.0.1/"))));
    // The address is shared by the whole process, so it is cleared rather than left for a later
    // test.
    ChatKit::clearServiceAddress();
    EXPECT_FALSE(ChatKit::serviceAddress());
}

// Needs no service address to be set. Both calls must still answer, one with false and the other
// with an error that has a description, so a caller is not left waiting.
TEST(ChatKitAddress, WithoutAServiceTheKitIsUnavailable)
{
    ChatKit k(testHome());
    k.setCredentials(QStringLiteral("token"), 1, QStringLiteral("x"));
    k.setUserDetail(user(QStringLiteral("driver77")));
    std::optional<bool> opened;
    std::optional<kit::MurmoError> error;
    k.openPeerChat(chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559")),
                   [&](bool ok) { opened = ok; });
    k.fetchPeerChatUnreadCount(chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559")),
                               [&](std::optional<kit::MurmoError> e, std::optional<int>) { error = e; });
    EXPECT_FALSE(opened) << "completions answer after the call returns";
    kit::Dispatch::drainMain();
    // Comparing the optional with false asks for an actual answer; an empty optional would not be
    // equal.
    EXPECT_EQ(opened, false);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->errorDescription);
}

// The cases in turn: no chat id, no user id, an empty peer, and the user as the only peer. The
// last shows that one's own key does not count as somebody to talk to.
TEST(ChatKitChats, NoChatWithoutIdsOrPeers)
{
    EXPECT_FALSE(kit::PeerToPeerChat::make(QString(), QStringLiteral("driver77"), {QStringLiteral("c91")}, {}, {}));
    EXPECT_FALSE(kit::PeerToPeerChat::make(QStringLiteral("1201"), QString(), {QStringLiteral("c91")}, {}, {}));
    EXPECT_FALSE(kit::PeerToPeerChat::make(QStringLiteral("1201"), QStringLiteral("driver77"), {QString()}, {}, {}));
    EXPECT_FALSE(kit::PeerToPeerChat::make(QStringLiteral("1201"), QStringLiteral("driver77"), {QStringLiteral("driver77")}, {}, {}));
}

TEST_F(ChatKitRelay, TwoUsersExchangeAMessageWithCounts)
{
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    signIn(*customer, QStringLiteral("token-559"), QStringLiteral("cust559"));
    ASSERT_TRUE(waitUntil([&] { return agent->isConnected() && customer->isConnected(); }));
    // Filled by the first report, so a missing report cannot pass for a count of zero.
    std::optional<int> agentTotal;
    agent->onUnreadCount([&](int count) { agentTotal = count; });

    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    // Opening on the agent's side enters both users as members at the relay. The message must wait
    // for that, because only members hear a conversation.
    ASSERT_TRUE(waitUntil([&] { return relay.members(QStringLiteral("1201")).size() == 2; }));
    EXPECT_TRUE(agent->sendMessage(QStringLiteral("1201"), QStringLiteral("On my way, 10 minutes")));
    // The customer has not opened the chat, yet the message arrives and counts as unread.
    ASSERT_TRUE(waitUntil([&] { return customer->unreadCount(QStringLiteral("1201")) == 1; }));
    EXPECT_EQ(customer->totalUnreadCount(), 1);
    EXPECT_EQ(customer->messages(QStringLiteral("1201")).first().text, QStringLiteral("On my way, 10 minutes"));
    // A message is listed at the sender straight away and stays pending until the relay has taken
    // it.
    ASSERT_TRUE(waitUntil([&] { return !agent->messages(QStringLiteral("1201")).first().pending; }));

    // The answer counts for the agent, and reading it clears the count on both sides.
    customer->sendMessage(QStringLiteral("1201"), QStringLiteral("Gate code is 4411"));
    ASSERT_TRUE(waitUntil([&] { return agentTotal == 1; }));
    // The relay keeps an unread count per user and chat, apart from the one in the kit; the fetch
    // below must agree with it.
    EXPECT_EQ(relay.unread(QStringLiteral("driver77"), QStringLiteral("1201")), 1);
    std::optional<int> asked;
    agent->fetchPeerChatUnreadCount(chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559")),
                                    [&](std::optional<kit::MurmoError>, std::optional<int> count) { asked = count; });
    ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(asked, 1);
    agent->markRead(QStringLiteral("1201"));
    // markRead reaches the relay over the network, so its count is awaited; the agent's own total
    // has been reported as zero by then.
    ASSERT_TRUE(waitUntil([&] { return relay.unread(QStringLiteral("driver77"), QStringLiteral("1201")) == 0; }));
    EXPECT_EQ(agentTotal, 0);
    // One message from each side. A third would mean that one had been delivered twice.
    EXPECT_EQ(relay.messages(QStringLiteral("1201")).size(), 2);
}

TEST_F(ChatKitRelay, OnlyMembersHearAConversation)
{
    relay.addAccount(QStringLiteral("token-88"), QStringLiteral("driver88"));
    // Takes the test home itself as its folder, which keeps its store apart from those of the
    // agent and the customer in the folders below.
    ChatKit other(testHome());
    other.setChatPresenter([](kit::ViewController *screen) { delete screen; });
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    signIn(other, QStringLiteral("token-88"), QStringLiteral("driver88"));
    ASSERT_TRUE(waitUntil([&] { return agent->isConnected() && other.isConnected(); }));
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    ASSERT_TRUE(waitUntil([&] { return !relay.members(QStringLiteral("1201")).isEmpty(); }));

    // Another agent naming the same chat is no member of it and learns nothing of it.
    std::optional<std::optional<kit::MurmoError>> answer;
    // The outer optional tells whether the completion ran, the inner one whether it brought an
    // error. An answer without an error would fail the check below.
    other.fetchPeerChatUnreadCount(chat(QStringLiteral("1201"), QStringLiteral("driver88"), QStringLiteral("cust559")),
                                   [&](std::optional<kit::MurmoError> e, std::optional<int>) { answer = e; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->has_value());
    agent->sendMessage(QStringLiteral("1201"), QStringLiteral("Only for cust559"));
    ASSERT_TRUE(waitUntil([&] { return relay.messages(QStringLiteral("1201")).size() == 1; }));
    EXPECT_TRUE(other.messages(QStringLiteral("1201")).isEmpty());
    // Asking about the chat must not have added driver88 to it.
    EXPECT_EQ(relay.members(QStringLiteral("1201")), QStringList({"driver77", "cust559"}));
}

TEST_F(ChatKitRelay, AnUnknownTokenIsRefused)
{
    signIn(*agent, QStringLiteral("stolen"), QStringLiteral("driver77"));
    // Waits for both the refusal and the closing of the link, so that the checks below see the
    // state after the connection is gone.
    ASSERT_TRUE(waitUntil([&] { return relay.refusals() == 1 && relay.openLinks() == 0; }));
    kit::Dispatch::drainMain();
    EXPECT_FALSE(agent->isConnected());
    // A refused token is not tried again.
    EXPECT_FALSE(agent->isWaitingToReconnect());
}

TEST_F(ChatKitRelay, AMessageWrittenOfflineIsSentOnceOnReconnect)
{
    // Set before signing in, so the agent has had no connection at all when it opens the chat and
    // writes.
    relay.setAccepting(false);
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    // Opening succeeds without a link, so a chat can be started and written to while offline.
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    EXPECT_TRUE(agent->sendMessage(QStringLiteral("1201"), QStringLiteral("Parked at the back")));
    EXPECT_TRUE(agent->messages(QStringLiteral("1201")).first().pending);

    // Attempts back off on the kit clock: nothing reconnects until the clock moves.
    ASSERT_TRUE(waitUntil([&] { return agent->isWaitingToReconnect(); }));
    relay.setAccepting(true);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(agent->isConnected());
    // One advance by the longest delay covers whatever wait the back-off has reached. The
    // connection itself then needs real time, up to 1000 for a round, and there are at most four
    // rounds.
    for (int i = 0; i < 4 && !agent->isConnected(); ++i) {
        kit::Clock::advance(kit::ChatKitConnection::longestDelay);
        waitUntil([&] { return agent->isConnected(); }, 1000);
    }
    ASSERT_TRUE(agent->isConnected());
    ASSERT_TRUE(waitUntil([&] { return !agent->messages(QStringLiteral("1201")).first().pending; }));
    // Clearing the pending mark is not enough: the relay must hold exactly one copy, however many
    // attempts it took.
    EXPECT_EQ(relay.messages(QStringLiteral("1201")).size(), 1);
}

TEST_F(ChatKitRelay, AKilledProcessLosesNoStoredMessage)
{
    relay.setAccepting(false);
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    agent->sendMessage(QStringLiteral("1201"), QStringLiteral("Written before the crash"));
    agent.reset(); // nothing more is written: what the store holds is what a killed process leaves

    relay.setAccepting(true);
    // The same folder as the agent's, so this kit starts from the store the agent left. The agent
    // must be gone first, or two kits would work on one file.
    ChatKit restarted(testHome() + QStringLiteral("/agent"));
    signIn(restarted, QStringLiteral("token-77"), QStringLiteral("driver77"));
    // No chat is opened after the restart; signing in is enough to send what was stored.
    ASSERT_TRUE(waitUntil([&] { return relay.messages(QStringLiteral("1201")).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !restarted.messages(QStringLiteral("1201")).first().pending; }));
    EXPECT_EQ(relay.messages(QStringLiteral("1201")).first().value(QStringLiteral("text")).toString(),
              QStringLiteral("Written before the crash"));
}

TEST_F(ChatKitRelay, OwnPushesRaiseTheirChatOnceAndClearingRemovesTheFile)
{
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    const QString file = testHome() + QStringLiteral("/agent/") + kit::ChatKitStore::fileName();
    // Qt reports the owner's rights twice, as owner and as current user, so four flags mean read
    // and write for the owner and nothing for group or others.
    EXPECT_EQ(QFileInfo(file).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const QJsonObject mine{{QStringLiteral("murmo"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("message")},
                                                                 {QStringLiteral("chat"), QStringLiteral("1201")},
                                                                 {QStringLiteral("message"), QStringLiteral("m-9")},
                                                                 {QStringLiteral("to"), QStringLiteral("driver77")}}}};
    // The same push with another recipient. It is copied and changed so that the to field is the
    // one difference between them.
    QJsonObject someoneElses = mine;
    QJsonObject m = mine.value(QStringLiteral("murmo")).toObject();
    m.insert(QStringLiteral("to"), QStringLiteral("driver88"));
    someoneElses.insert(QStringLiteral("murmo"), m);
    const QJsonObject task{{QStringLiteral("flag"), 2}, {QStringLiteral("job_id"), 1201}};
    EXPECT_TRUE(agent->isMurmoNotification(mine));
    EXPECT_FALSE(agent->isMurmoNotification(someoneElses));
    EXPECT_FALSE(agent->isMurmoNotification(task));
    // A murmo key is not enough; its value has to be an object.
    EXPECT_FALSE(agent->isMurmoNotification(QJsonObject{{QStringLiteral("murmo"), QStringLiteral("x")}}));

    // The repeated push has the same message id and counts once, and the task push counts nothing,
    // so three calls leave an unread count of 1.
    agent->handleNotification(mine, false);
    agent->handleNotification(mine, false);
    agent->handleNotification(task, false);
    EXPECT_EQ(agent->unreadCount(QStringLiteral("1201")), 1);

    // Clearing must reach the file on disk as well as the user, the link and the conversations in
    // memory.
    agent->clearUserData();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(agent->hasUser());
    EXPECT_FALSE(agent->isConnected());
    EXPECT_TRUE(agent->conversations().isEmpty());
}

TEST_F(ChatKitRelay, ScreensShowConversationsAndSendFromTheBox)
{
    signIn(*agent, QStringLiteral("token-77"), QStringLiteral("driver77"));
    signIn(*customer, QStringLiteral("token-559"), QStringLiteral("cust559"));
    ASSERT_TRUE(waitUntil([&] { return agent->isConnected() && customer->isConnected(); }));
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("1201"), QStringLiteral("driver77"), QStringLiteral("cust559"))));
    // Opened after 1201 but never written to. The messages that follow move 1201 ahead of it in
    // the list.
    ASSERT_TRUE(open(*agent, chat(QStringLiteral("10025_driver77"), QStringLiteral("driver77"), QStringLiteral("c91"))));
    agent->sendMessage(QStringLiteral("1201"), QStringLiteral("Hello, I have your parcel."));
    ASSERT_TRUE(waitUntil([&] { return customer->unreadCount(QStringLiteral("1201")) == 1; }));
    customer->sendMessage(QStringLiteral("1201"), QStringLiteral("Great, please leave it with the concierge."));
    ASSERT_TRUE(waitUntil([&] { return agent->unreadCount(QStringLiteral("1201")) == 1; }));

    // The caller owns the screens made here and below, hence the unique_ptr.
    std::unique_ptr<kit::ViewController> list(agent->makeConversationList());
    list->view()->resize(375, 667);
    auto *rows = list->view()->findChild<QListWidget *>();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->item(0)->text(), QStringLiteral("#1201")) << "the latest conversation first";
    // The row keeps its unread count under this role: 1 for the customer's reply, 0 for the chat
    // without messages.
    EXPECT_EQ(rows->item(0)->data(Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(rows->item(1)->data(Qt::UserRole + 1).toInt(), 0);
    // Pictures go to the folder named by DROVEL_SCREENSHOTS, or to the test home when it is not
    // set.
    kit::Screenshot::save(kit::Screenshot::grab(list.get()), qEnvironmentVariable("DROVEL_SCREENSHOTS", testHome())
                                                                 + QStringLiteral("/chat_conversation_list.png"));

    std::unique_ptr<kit::ViewController> peer(agent->makePeerChat(QStringLiteral("1201")));
    // The cast is unchecked and holds as long as makePeerChat() builds a ChatKitPeerChatView.
    auto *screen = static_cast<kit::ChatKitPeerChatView *>(peer.get());
    peer->view()->resize(375, 667);
    screen->sendBox()->setText(QStringLiteral("I'm at the door."));
    screen->sendButton()->click();
    // The box is emptied by the click itself, without waiting for the relay.
    EXPECT_TRUE(screen->sendBox()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return relay.messages(QStringLiteral("1201")).size() == 3; }));
    // Two earlier messages and the new one. The list must settle at three, with the sent message
    // shown once and not again when the relay confirms it.
    ASSERT_TRUE(waitUntil([&] { return screen->messageList()->count() == 3; }));
    kit::Screenshot::save(kit::Screenshot::grab(peer.get()), qEnvironmentVariable("DROVEL_SCREENSHOTS", testHome())
                                                                 + QStringLiteral("/chat_peer_chat.png"));
}
