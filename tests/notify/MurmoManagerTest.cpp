/*
 * Tests the agent's chat from three sides: the ids and credential text derived from agent and
 * task, the kit's callbacks called directly, and whole paths through the chat kit to a simulated
 * relay. The ChatManager fixture starts the relay, points the kit at it and installs the hooks; a
 * test that needs a connection calls signIn() first. Relay replies travel in real time and are
 * awaited with waitUntil, while queued main-thread work and delayed hand-overs are run with
 * drainMain() and Clock::advance(). Counts, the selected task and the handlers are shared through
 * Singleton.
 */
#include "SimChat.h"
#include "support/TestEnvironment.h"

#include "notify/ChatPushHooks.h"
#include "notify/MurmoManager.h"
#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/MessageBanner.h"

#include "kit/chat/ChatKit.h"
#include "kit/chat/ChatKitStore.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace drovel;
using drovel::test::testHome;
using drovel::test::waitUntil;

namespace {

// Builds a task from empty JSON and sets only what the chat code is tested on. createdBy picks the
// way the chat is derived: 7 goes by the customer id and the order id's inner part, 4 by the job
// id and the whole order id.
std::shared_ptr<TasksAssignedToDate> task(qint64 createdBy, const QString &orderId, const QString &customer = {})
{
    auto t = std::make_shared<TasksAssignedToDate>(QJsonObject{});
    t->createdBy = createdBy;
    t->orderId = orderId;
    t->veskCustomerId = customer;
    return t;
}

// fleetId and userId differ on purpose for the checks: the chat key "driver77" comes from the
// fleet id 77, so a mix-up with 12 would show.
std::shared_ptr<FleetInfoDetails> agent77()
{
    auto a = std::make_shared<FleetInfoDetails>(QJsonObject{});
    a->fleetId = 77;
    a->userId = 12;
    a->name = QStringLiteral("Dana Reyes");
    a->email = QStringLiteral("dana@example.com");
    a->phone = QStringLiteral("+15550100");
    a->murmo_chat = 1;
    a->teams = std::make_shared<AssignedTeamDetails>(QJsonObject{});
    a->teams->teamName = QStringLiteral("North");
    a->teams->teamId = 9;
    return a;
}

// A chat push carries its routing under "murmo" and the visible text under "aps". The chat id and
// message id vary by test; the recipient is the account the fixture registers at the relay.
QJsonObject chatPush(const QString &chat, const QString &message)
{
    return {{QStringLiteral("murmo"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("message")},
                                                  {QStringLiteral("chat"), chat},
                                                  {QStringLiteral("message"), message},
                                                  {QStringLiteral("to"), QStringLiteral("driver77")}}},
            {QStringLiteral("aps"), QJsonObject{{QStringLiteral("alert"), QJsonObject{{QStringLiteral("title"), QStringLiteral("cust559")},
                                                                                      {QStringLiteral("body"), QStringLiteral("Gate code?")}}}}}};
}

// The error banners shown while it lives.
struct ShownErrors {
    // The presenter captures this object, so the destructor has to put the normal banner back
    // before Singleton could call into a list that is gone.
    ShownErrors() { Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { list << m; }); }
    ~ShownErrors() { Singleton::setMessagePresenter(&MessageBanner::show); }
    QStringList list;
};

// The agent 77 signed in, with the relay as the chat service and every shown error kept.
class ChatManager : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(relay.start());
        // The token must equal the one stored in SessionSecrets below, and the account name must
        // equal the key derived from fleet id 77, for the agent to be known at the relay. The 4
        // announcements are the count that later tests wait for.
        relay.addAccount(QStringLiteral("chat-secret-77"), QStringLiteral("driver77"));
        relay.setAnnouncementCount(QStringLiteral("driver77"), 4);
        ASSERT_TRUE(kit::ChatKit::setServiceAddress(relay.address()));
        Singleton::shared().fleetDetails = agent77();
        SessionSecrets::setChatToken(QStringLiteral("chat-secret-77"));
        // The presenter deletes the screen it is handed, so a test sees only how many were opened
        // and their names.
        kit::ChatKit::shared().setChatPresenter([this](kit::ViewController *screen) {
            opened << screen->objectName();
            ++openedScreens;
            delete screen;
        });
        MurmoManager::installHooks();
    }

    void signIn()
    {
        // The connection is made over the network after this call returns, hence the wait.
        MurmoManager::shared().updateUserDetail();
        ASSERT_TRUE(waitUntil([] { return kit::ChatKit::shared().isConnected(); }));
    }

    sim::SimChat relay;
    ShownErrors shown;
    // Has to stay below shown, because members are initialised in the order of declaration and
    // this one refers into it.
    QStringList &errors = shown.list;
    QStringList opened;
    int openedScreens = 0;
};

} // namespace

TEST(ChatIds, FromTheAgentAndTheTask)
{
    EXPECT_EQ(MurmoManager::userUniqueKey(77), QStringLiteral("driver77"));

    // For creator 7 the part of "A-10025,3" after the dash and before the comma counts: 10025
    // gives the chat id "10025_driver77" and the channel "#10025". The job id 1201 is not used,
    // and the peer is the task's own customer id.
    const auto byCustomer = MurmoManager::peerChat(QStringLiteral("1201"), *task(7, QStringLiteral("A-10025,3"), QStringLiteral("c91")), 77);
    ASSERT_TRUE(byCustomer);
    EXPECT_EQ(byCustomer->uniqueChatId(), QStringLiteral("10025_driver77"));
    EXPECT_EQ(byCustomer->channelName(), QStringLiteral("#10025"));
    EXPECT_EQ(byCustomer->idsOfPeers(), QStringList{QStringLiteral("c91")});
    EXPECT_EQ(byCustomer->myUniqueId(), QStringLiteral("driver77"));

    // For creator 4 the job id 1201 is both chat id and channel name, and the peer is "cust"
    // followed by the order id 559.
    const auto byShop = MurmoManager::peerChat(QStringLiteral("1201"), *task(4, QStringLiteral("559")), 77);
    ASSERT_TRUE(byShop);
    EXPECT_EQ(byShop->uniqueChatId(), QStringLiteral("1201"));
    EXPECT_EQ(byShop->channelName(), QStringLiteral("1201"));
    EXPECT_EQ(byShop->idsOfPeers(), QStringList{QStringLiteral("cust559")});

    // An order id with no "-" names no customer: no chat, and a reason to show.
    const struct { const char *orderId; bool chat; } orders[] = {
        {"10025", false}, {"", false}, {"A-", false}, {"-7", true}, {"A-10025", true}, {"A-B-C", true},
    };
    // The dash alone is not enough: "A-" has nothing after it and is refused, while "-7" has
    // nothing before it and passes. The problem text is filled exactly when no chat comes back.
    for (const auto &o : orders) {
        QString problem;
        const auto c = MurmoManager::peerChat(QStringLiteral("1201"), *task(7, QString::fromLatin1(o.orderId), QStringLiteral("c91")), 77, &problem);
        EXPECT_EQ(c.has_value(), o.chat) << o.orderId;
        EXPECT_EQ(problem.isEmpty(), o.chat) << o.orderId;
    }
    // Any other creator has no customer to chat with.
    EXPECT_FALSE(MurmoManager::peerChat(QStringLiteral("1201"), *task(1, QStringLiteral("559")), 77));
}

TEST(ChatCredential, SuffixComesFromTheSetting)
{
    auto agent = agent77();
    Singleton::shared().deviceTypeCode = QStringLiteral("3");
    // The suffix is asked for rather than spelled out, so this line holds for whatever suffix
    // applies before the test stores one.
    EXPECT_EQ(MurmoManager::credentialText(*agent), QStringLiteral("122") + MurmoManager::credentialSuffix());
    kit::UserDefaults::standard().setString(keys::chatCredentialSuffix, QStringLiteral("42"));
    EXPECT_EQ(MurmoManager::credentialText(*agent), QStringLiteral("12242"));
    kit::UserDefaults::standard().setString(keys::chatCredentialSuffix, QStringLiteral("4x"));
    // "4x" does not read as a number, so the stored setting is passed over and the suffix becomes
    // "07".
    EXPECT_EQ(MurmoManager::credentialText(*agent), QStringLiteral("122") + QStringLiteral("07"));
    Singleton::shared().deviceTypeCode = QStringLiteral("three");
    // A device type code that is not a number gives no credential at all, not a shortened one.
    EXPECT_FALSE(MurmoManager::credentialText(*agent));
}

TEST(ChatUnreadCompletion, EachAnswerOfTheKit)
{
    ShownErrors shown;
    QStringList &errors = shown.list;
    std::optional<int> handed;
    Singleton::shared().countOfUnreadP2PChats = [&](int count) { handed = count; };

    // An error that carries a text is dropped silently, and it wins over a count that comes with
    // it: the 5 is not handed on either.
    MurmoManager::unreadCountAnswered(kit::MurmoError{QStringLiteral("offline")}, std::nullopt);
    MurmoManager::unreadCountAnswered(kit::MurmoError{QStringLiteral("offline")}, 5);
    kit::Dispatch::drainMain();
    // Moves well past the hand-over delay, so that an empty result means "dropped" and not "not
    // yet".
    kit::Clock::advance(1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(handed);

    // No count and no error text, whether the error is absent or blank, is the case the agent is
    // told about. Each of the two calls adds one banner.
    MurmoManager::unreadCountAnswered(std::nullopt, std::nullopt);
    MurmoManager::unreadCountAnswered(kit::MurmoError{}, std::nullopt);
    kit::Dispatch::drainMain();
    EXPECT_EQ(errors, QStringList(2, QStringLiteral("Failure: Something wrong from murmo")));

    // A blank error does not hold back a count. The hand-over is delayed on the kit clock: nothing
    // has come after 0.2 seconds, and the 3 is there after 0.3 in total.
    MurmoManager::unreadCountAnswered(kit::MurmoError{}, 3);
    kit::Clock::advance(0.2);
    EXPECT_FALSE(handed);
    kit::Clock::advance(0.1);
    EXPECT_EQ(handed, 3);

    // Without a handler the count is dropped.
    Singleton::shared().countOfUnreadP2PChats = {};
    MurmoManager::unreadCountAnswered(std::nullopt, 8);
    kit::Clock::advance(1);
    // Still the earlier 3, so the 8 reached nobody.
    EXPECT_EQ(handed, 3);
}

TEST(ChatCounts, ReachSingletonOnTheMainThreadFromAnyThread)
{
    QThread *seenOn = nullptr;
    QObject observer;
    kit::NotificationCenter::defaultCenter().addObserver(&observer, notificationName::pushOfMurmoCountUpdate,
                                                         [&](const kit::Notification &) { seenOn = QThread::currentThread(); });
    std::thread kitThread([] {
        MurmoManager::unreadChatCountReported(6);
        MurmoManager::announcementCountReported(2);
    });
    // Joining first makes sure both reports were made. The count is then still 0 because the main
    // queue has not been drained, not because the thread was late.
    kitThread.join();
    EXPECT_EQ(Singleton::shared().countOfUnreadChats, 0) << "nothing is written off the main thread";
    kit::Dispatch::drainMain();
    EXPECT_EQ(Singleton::shared().countOfUnreadChats, 6);
    EXPECT_EQ(Singleton::shared().countOfUnreadAnnouncements, 2);
    // The notification is posted from the drained work too, so observers run on the main thread; a
    // null here would mean that it was never posted.
    EXPECT_EQ(seenOn, QThread::currentThread());
}

TEST_F(ChatManager, RegistersTheAgentWithoutLoggingSecrets)
{
    // Fixes the credential text at 12242, a known string to search the log for below.
    kit::UserDefaults::standard().setString(keys::chatCredentialSuffix, QStringLiteral("42"));
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{QStringLiteral("latitude"), 52.52}, {QStringLiteral("longitude"), 13.40}});
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and the
    // list must be static. It would keep its lines if the test ran again, hence the clear.
    static QStringList logged;
    logged.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { logged << m; });
    signIn();
    MurmoManager::unreadChatCountReported(0);
    // The previous handler returns before the checks, so their own output stays out of the list.
    qInstallMessageHandler(previous);

    const auto &detail = kit::ChatKit::shared().userDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->userUniqueKey, QStringLiteral("driver77"));
    EXPECT_EQ(detail->fullName, QStringLiteral("Dana Reyes"));
    EXPECT_EQ(detail->customAttributes.value(QStringLiteral("device_type")).toLongLong(), 3);
    EXPECT_EQ(detail->customAttributes.value(QStringLiteral("app_name")).toString(), QStringLiteral("DROVEL AGENT"));
    ASSERT_EQ(detail->userTags.size(), 1);
    EXPECT_EQ(detail->userTags.first().teamId, 9);
    // Comes from the last location saved in the defaults, which therefore had to be stored before
    // signIn().
    EXPECT_EQ(detail->addressAttribute.latitude(), 52.52);
    EXPECT_TRUE(detail->getPaymentGateways);
    // The count arrives in a relay reply after the connection is up, so it is awaited rather than
    // read at once.
    ASSERT_TRUE(waitUntil([] { return Singleton::shared().countOfUnreadAnnouncements == 4; }));
    for (const QString &line : logged) {
        EXPECT_FALSE(line.contains(QStringLiteral("chat-secret-77"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("12242"))) << qPrintable(line);
    }
}

TEST_F(ChatManager, OpensTheCustomerChatOrSaysWhyNot)
{
    signIn();
    Singleton::shared().selectedTaskDetails = task(7, QStringLiteral("A-10025,3"), QStringLiteral("c91"));
    MurmoManager::shared().openPeerChatWithCustomer(QStringLiteral("1201"));
    // Two members are the agent and the customer c91. They join through the relay, so their number
    // needs a wait.
    ASSERT_TRUE(waitUntil([&] { return relay.members(QStringLiteral("10025_driver77")).size() == 2; }));
    EXPECT_EQ(openedScreens, 1);
    EXPECT_TRUE(errors.isEmpty());

    Singleton::shared().selectedTaskDetails = task(7, QStringLiteral("10025"), QStringLiteral("c91"));
    MurmoManager::shared().openPeerChatWithCustomer(QStringLiteral("1201"));
    MurmoManager::shared().fetchUnreadPeerChatCount(QStringLiteral("1201"));
    kit::Dispatch::drainMain();
    // Opening and fetching each refuse the order id without a dash and show their own banner,
    // which makes two. The screen count stays at the one opened before.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(openedScreens, 1);

    // Without a chat service the kit refuses, and the agent hears so.
    errors.clear();
    kit::ChatKit::clearServiceAddress();
    Singleton::shared().selectedTaskDetails = task(4, QStringLiteral("559"));
    MurmoManager::shared().openPeerChatWithCustomer(QStringLiteral("1201"));
    kit::Dispatch::drainMain();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Invalid")));
}

TEST_F(ChatManager, FetchesTheCustomerChatsUnreadCount)
{
    signIn();
    Singleton::shared().selectedTaskDetails = task(4, QStringLiteral("559"));
    std::optional<int> handed;
    Singleton::shared().countOfUnreadP2PChats = [&](int count) { handed = count; };
    MurmoManager::shared().openPeerChatWithCustomer(QStringLiteral("1201"));
    // The relay must know the chat before its unread count is asked for.
    ASSERT_TRUE(waitUntil([&] { return !relay.members(QStringLiteral("1201")).isEmpty(); }));
    MurmoManager::shared().fetchUnreadPeerChatCount(QStringLiteral("1201"));
    // The reply comes in real time and only then does the delay on the kit clock begin, so one
    // single step could come too early. Each pass moves the clock by a full delay until the count
    // is handed over.
    ASSERT_TRUE(waitUntil([&] {
        kit::Clock::advance(MurmoManager::unreadHandOverDelay);
        return handed.has_value();
    }));
    // A handed 0 differs from an empty optional, which would mean the handler was never called.
    EXPECT_EQ(handed, 0);
}

TEST_F(ChatManager, ChatBannerAsksForAnnouncementsOnTaskScreensWithCustomerChat)
{
    signIn();
    Singleton::shared().countOfUnreadAnnouncements = 0;
    kit::Window window;
    auto *detail = new kit::ViewController;
    detail->setStoryboardIdentifier(QStringLiteral("DetailController"));
    window.setRootViewController(detail);
    window.makeKeyAndVisible();

    NotificationDataObject record(chatPush(QStringLiteral("1201"), QStringLiteral("m1")));
    // Takes the title out of the alert; the banner's detail label is expected to show it as
    // "cust559".
    record.completeFromChatAlert();
    // Whether the banner asked: the requests the relay saw before a known request of the test's own.
    auto bannerAsks = [&] {
        const int before = relay.announcementRequests();
        PushBanner banner;
        banner.configureWithChatNotification(record);
        EXPECT_EQ(banner.detailLabel->text(), QStringLiteral("cust559"));
        // Plain text keeps Qt from rendering markup that a pushed title or message may contain.
        EXPECT_EQ(banner.detailLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(banner.messageLabel->textFormat(), Qt::PlainText);
        bool fenced = false;
        // Acts as a fence: it is sent after anything the banner asked for, so its answer shows
        // that the relay has seen those requests as well.
        kit::ChatKit::shared().fetchAnnouncementCount([&](int) { fenced = true; });
        EXPECT_TRUE(waitUntil([&] { return fenced; }));
        // The fence itself counts as one request, so a difference of 2 means the banner asked and
        // 1 means it did not.
        return relay.announcementRequests() - before == 2;
    };
    const struct { qint64 createdBy; const char *screen; bool asks; } cases[] = {
        {1, "DetailController", false}, {4, "DetailController", true}, {4, "TaxiController", true},
        {4, "HomeBaseController", false},
    };
    // Asking takes both a task with a customer chat and a task screen: creator 1 fails the first,
    // HomeBaseController the second. The count starts at 0 in each round, so a 4 can only come
    // from the banner's request; the fence does not write it.
    for (const auto &c : cases) {
        Singleton::shared().countOfUnreadAnnouncements = 0;
        Singleton::shared().selectedTaskDetails = task(c.createdBy, QStringLiteral("559"));
        detail->setStoryboardIdentifier(QString::fromLatin1(c.screen));
        EXPECT_EQ(bannerAsks(), c.asks) << c.screen << " " << c.createdBy;
        EXPECT_EQ(Singleton::shared().countOfUnreadAnnouncements, c.asks ? 4 : 0) << c.screen << " " << c.createdBy;
    }
}

TEST_F(ChatManager, ATappedBannerHandsOnlyTheKitsOwnPayloads)
{
    signIn();
    auto &queue = NetworkingHelper::shared().notificationArray;
    // The order matters. The plain task push runs first, while chat 1201 is still unknown to the
    // kit and its unread count reads -1; the chat push then makes it known with 1 unread.
    // openedScreens adds up over both rounds.
    const struct { QJsonObject payload; int unread; int screens; } cases[] = {
        {QJsonObject{{QStringLiteral("flag"), 2}, {QStringLiteral("job_id"), 1201}, {QStringLiteral("message"), QStringLiteral("Updated")}}, -1, 0},
        {chatPush(QStringLiteral("1201"), QStringLiteral("m1")), 1, 1},
    };
    for (const auto &c : cases) {
        queue.clear();
        queue.append(std::make_shared<NotificationDataObject>(c.payload));
        // Filled beforehand so that an empty value afterwards proves the tap cleared it, for
        // either kind of push.
        Singleton::shared().pushDataOfMurmo = {{QStringLiteral("kept"), 1}};
        PushBanner banner;
        banner.bannerTapAction();
        EXPECT_EQ(kit::ChatKit::shared().unreadCount(QStringLiteral("1201")), c.unread);
        EXPECT_EQ(openedScreens, c.screens);
        EXPECT_TRUE(Singleton::shared().pushDataOfMurmo.isEmpty());
    }
    // The queue belongs to the shared NetworkingHelper, so the last record must not stay in it.
    queue.clear();

    // The push intake asks the same test.
    const ChatPushHooks &hooks = ChatPushHooks::installed();
    EXPECT_TRUE(hooks.isChatPush(chatPush(QStringLiteral("1201"), QStringLiteral("m2"))));
    EXPECT_FALSE(hooks.isChatPush(QJsonObject{{QStringLiteral("flag"), 2}}));
    EXPECT_TRUE(hooks.acceptsPush(chatPush(QStringLiteral("1201"), QStringLiteral("m2"))));
}

TEST_F(ChatManager, LogOutClearsTheKit)
{
    signIn();
    Singleton::shared().selectedTaskDetails = task(4, QStringLiteral("559"));
    MurmoManager::shared().openPeerChatWithCustomer(QStringLiteral("1201"));
    ASSERT_TRUE(waitUntil([&] { return !relay.members(QStringLiteral("1201")).isEmpty(); }));
    const QString file = testHome() + QLatin1Char('/') + kit::ChatKitStore::fileName();
    // Shows that the store was written, so its absence after logging out means it was deleted.
    ASSERT_TRUE(QFileInfo::exists(file));

    // Nothing is awaited after this call: file, user, connection and count have to be gone when it
    // returns.
    Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(kit::ChatKit::shared().hasUser());
    EXPECT_FALSE(kit::ChatKit::shared().isConnected());
    EXPECT_EQ(Singleton::shared().countOfUnreadChats, 0);
    // The same kind of push was accepted while the agent was signed in; with no user it is
    // refused.
    EXPECT_FALSE(ChatPushHooks::installed().acceptsPush(chatPush(QStringLiteral("1201"), QStringLiteral("m3"))));
}
