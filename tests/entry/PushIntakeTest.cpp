// Push intake: what each flag does while the application is in front and while it is not, silent
// pushes, chat-kit routing, what is kept of a payload, and a tapped action's status change.
#include "HostFixture.h"

#include "location/LocationTracker.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "notify/ChatPushHooks.h"
#include "notify/NotificationDataObject.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/ui/Application.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

using namespace drovel;

namespace {

namespace name = notificationName;

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

QList<std::shared_ptr<NotificationDataObject>> &queue()
{
    return NetworkingHelper::shared().notificationArray;
}

// Feeds payloads to the host interface and reads the effects from the notifications posted, the
// shared queue, the user defaults and the messages shown. The application state decides much of
// the outcome, so a test sets it before the payload goes in.
class PushIntake : public test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        kit::Application::setApplicationState(kit::Application::State::active);
        // Duty is kept twice, in the fleet details and in the user defaults, and both start at 1
        // so that a push to off duty can be seen in either.
        Singleton::shared().fleetDetails =
            std::make_shared<FleetInfoDetails>(QJsonObject{{"fleet_id", 4242}, {"is_available", 1}});
        defaults().setInteger(keys::userAvailableStatus, 1);
        // Names must be registered here to be counted; one missing from this list would read as
        // never posted in postedNames.
        countPosts({name::pushNotification, name::pushNotificationCount, name::getAllNotification, name::getNewTasks,
                    name::putOffDuty, name::signupVerificationPushReceived, name::endVideoCall});
    }
    void TearDown() override
    {
        // The application state is shared by the whole process, so it goes back to active even
        // after a background test.
        kit::Application::setApplicationState(kit::Application::State::active);
        HostTest::TearDown();
    }

    // Between the cases of a table: nothing queued, posted or shown yet, the agent on duty.
    void startOver()
    {
        queue().clear();
        clearPosts();
        messages.clear();
        kit::Application::setApplicationState(kit::Application::State::active);
        defaults().setInteger(keys::userAvailableStatus, 1);
    }
    void receive(const QJsonObject &payload)
    {
        host.didReceivedRemoteNotificationData(payload);
        kit::Dispatch::drainMain();
    }
    // The names posted, in a fixed order, with their counts.
    QString postedNames() const
    {
        // Joins the names posted at least once, in the order of the list below and not of posting.
        // How often a name was posted does not show, and nothing posted gives an empty string.
        QStringList seen;
        for (const QString &n : {name::pushNotificationCount, name::pushNotification, name::getAllNotification,
                                 name::getNewTasks, name::putOffDuty, name::signupVerificationPushReceived,
                                 name::endVideoCall})
            if (posted(n))
                seen << n;
        return seen.join(' ');
    }
};

struct FlagCase {
    const char *payload;
    const char *posted;
    int queued;
};

} // namespace

TEST_F(PushIntake, FlagsWhileActive)
{
    // Posting and queueing are separate: 2 and 16 do both, 11 and 27 queue with the count alone, 8
    // posts without queueing. Flags 20 and 21 and a payload with no flag do nothing here.
    const FlagCase cases[] = {
        {R"({"flag": 2, "job_id": 5})", "pushNotificationCount PushNotification getAllNotification", 1},
        {R"({"flag": 16, "job_id": 5})", "pushNotificationCount PushNotification getAllNotification", 1},
        {R"({"flag": 1, "accept_button": 2, "job_id": 5})", "pushNotificationCount PushNotification getAllNotification", 1},
        {R"({"flag": 11})", "pushNotificationCount", 1},
        {R"({"flag": 27})", "pushNotificationCount", 1},
        {R"({"flag": 8})", "PushNotification getNewTasks", 0},
        {R"({"flag": 7, "isAvailable": 0, "message": "Off you go"})", "putOffDuty", 0},
        {R"({"flag": 15, "registration_status": 3})", "signupVerificationPushReceived", 1},
        {R"({"flag": 21})", "", 0},
        {R"({"flag": 20})", "", 0},
        {R"({"message": "no flag"})", "", 0},
    };
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.payload);
        startOver();
        receive(QJsonDocument::fromJson(c.payload).object());
        EXPECT_EQ(postedNames(), c.posted);
        EXPECT_EQ(queue().size(), c.queued);
    }
}

TEST_F(PushIntake, DutyPushAndMessagePushReachTheAgent)
{
    receive(QJsonDocument::fromJson(R"({"flag": 7, "isAvailable": 0, "message": "Off you go"})").object());
    EXPECT_EQ(defaults().integer(keys::userAvailableStatus), 0);
    EXPECT_EQ(Singleton::shared().fleetDetails->isAvailable, 0);
    receive(QJsonDocument::fromJson(R"({"flag": 13, "message": "Call the office"})").object());
    EXPECT_EQ(messages, QStringList({"Off you go", "Call the office"}));
}

TEST_F(PushIntake, FlagsInTheBackground)
{
    // Compared with the active table, 2 and 8 fall silent, 20 now ends the video call, and 15 acts
    // the same in both states.
    const FlagCase cases[] = {
        {R"({"flag": 2, "job_id": 5, "aps": {}})", "", 0},
        {R"({"flag": 8, "aps": {}})", "", 0},
        {R"({"flag": 15, "registration_status": 3})", "signupVerificationPushReceived", 1},
        {R"({"flag": 20, "aps": {}})", "endVideoCall", 0},
    };
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.payload);
        startOver();
        // Must follow startOver, which sets the state to active.
        kit::Application::setApplicationState(kit::Application::State::background);
        receive(QJsonDocument::fromJson(c.payload).object());
        EXPECT_EQ(postedNames(), c.posted);
        EXPECT_EQ(queue().size(), c.queued);
    }
}

TEST_F(PushIntake, SilentPushSetsTheModeThenUploadsOrRestarts)
{
    kit::Application::setApplicationState(kit::Application::State::background);
    // The mode comes as text here and as a number in the next push; both are stored as whole
    // numbers.
    receive(QJsonDocument::fromJson(R"({"aps": {"content-available": 1}, "battery_usage": "2"})").object());
    EXPECT_EQ(defaults().integer(keys::batteryUsage), 2);
    EXPECT_TRUE(test::waitUntil([this] { return !sim.requests("update_fleet_location").isEmpty(); }, 5000));

    // With tracking stopped, the next silent push has to start it again, which the timer shows.
    LocationTracker::shared().stopLocationTracking();
    receive(QJsonDocument::fromJson(R"({"aps": {"content-available": 1}, "battery_usage": 3})").object());
    EXPECT_EQ(defaults().integer(keys::batteryUsage), 3);
    EXPECT_TRUE(LocationTracker::shared().locationUpdateTimer) << "tracking restarted";

    // A mode that is no whole number leaves the stored one.
    receive(QJsonDocument::fromJson(R"({"aps": {"content-available": 1}, "battery_usage": "fast"})").object());
    EXPECT_EQ(defaults().integer(keys::batteryUsage), 3);
}

TEST_F(PushIntake, TrackingModePushWithoutAModeRemovesIt)
{
    // A mode is stored first, so that its absence afterwards shows a removal.
    defaults().setInteger(keys::batteryUsage, 1);
    receive(QJsonDocument::fromJson(R"({"flag": 14})").object());
    EXPECT_FALSE(defaults().contains(keys::batteryUsage));
}

TEST_F(PushIntake, WithoutASessionNothingHappensOrIsKept)
{
    SessionSecrets::setAccessToken(QString());
    receive(QJsonDocument::fromJson(R"({"flag": 2, "job_id": 5})").object());
    EXPECT_TRUE(postedNames().isEmpty());
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(defaults().contains(keys::notificationData));
}

TEST_F(PushIntake, OnlyTheRoutingKeysOfAPayloadAreKept)
{
    // The payload mixes routing keys with personal data and a token, placed at the top level and
    // inside aps, so a copy of either level would be caught.
    receive(QJsonDocument::fromJson(R"({"flag": 2, "job_id": 5, "cust_name": "Ada Lovelace",
        "message": "Deliver to 12 Elm Street", "access_token": "secret",
        "aps": {"content-available": 0, "alert": "Deliver to 12 Elm Street"}})")
                .object());
    const QVariantMap kept = defaults().dictionary(keys::notificationData).value_or(QVariantMap());
    EXPECT_EQ(kept.value("flag").toInt(), 2);
    EXPECT_EQ(kept.value("job_id").toInt(), 5);
    // The kept map is turned into text as a whole, so the search also finds values in nested
    // objects.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(kept)).toJson());
    EXPECT_FALSE(text.contains("Ada"));
    EXPECT_FALSE(text.contains("Elm"));
    EXPECT_FALSE(text.contains("secret"));
}

TEST_F(PushIntake, ChatPushesGoToTheChatKit)
{
    QList<QJsonObject> handedOver;
    // The hooks are given by position: the first picks chat payloads by their chat key, the third
    // records what is handed over, and the fourth is left empty.
    ChatPushHooks::install({[](const QJsonObject &p) { return p.contains("chat"); },
                            [](const QJsonObject &) { return true; },
                            [&](const QJsonObject &p) { handedOver << p; },
                            {}});
    // A task push is queued beforehand: the chat push replaces it, so the size stays 1 and the
    // first entry holds the chat's title and text.
    queue().append(std::make_shared<NotificationDataObject>(QJsonObject{{"flag", 2}}));
    receive(QJsonDocument::fromJson(R"({"chat": 1, "is_announcement_push": 0, "aps": {"alert": "Hello"}})").object());
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue().first()->murmoTitle, "DROVEL AGENT");
    EXPECT_EQ(queue().first()->murmoBody, "Hello");
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_FALSE(Singleton::shared().pushDataOfMurmo.isEmpty());

    // In front the payload was kept and not handed over; in the background it goes straight to the
    // chat kit with no notification posted.
    kit::Application::setApplicationState(kit::Application::State::background);
    receive(QJsonDocument::fromJson(R"({"chat": 1, "is_announcement_push": 0})").object());
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_TRUE(postedNames().isEmpty());
}

namespace {
class TappedAction : public PushIntake {
protected:
    void SetUp() override
    {
        PushIntake::SetUp();
        auto task = [](qint64 id) { return std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", id}}); };
        // Two offers of one task apiece, with ids 1 and 2, so a test can tell which offer an
        // action removed.
        NetworkingHelper::shared().newTaskListArray = {{task(1)}, {task(2)}};
        reply("change_job_status", {{"status", 200}, {"message", "ok"}});
    }
    void tap(const QString &action, qint64 jobId)
    {
        host.backgroundNotificationTapped(action, QJsonObject{{"flag", 2}, {"job_id", jobId}});
        // The result is ignored because some taps must send nothing; those wait the full 2000 ms.
        test::waitUntil([this] { return !sim.requests("change_job_status").isEmpty(); }, 2000);
        // A condition that is never true simply lets 50 ms pass, giving the reply, or a second
        // request sent by mistake, time to land.
        test::waitUntil([] { return false; }, 50);
        kit::Dispatch::drainMain();
    }
};
} // namespace

TEST_F(TappedAction, AnswersTheTaskTheNotificationWasAbout)
{
    tap("Decline", 2);
    const auto sent = sim.requests("change_job_status");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().parameters.value("job_id").toInt(), 2);
    EXPECT_EQ(sent.first().parameters.value("job_status").toInt(), 8);
    const auto &offers = NetworkingHelper::shared().newTaskListArray;
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().first()->jobId, 1);
}

TEST_F(TappedAction, ActionsMapToStatuses)
{
    const QPair<QString, int> cases[] = {{"Accept", 7}, {"Acknowledge", 7}, {"Open", 7}, {"OK", 12}};
    for (const auto &[action, status] : cases) {
        SCOPED_TRACE(action.toStdString());
        // Needed for tap as well as for the count: an old request would end its wait at once.
        sim.clearRequests();
        tap(action, 1);
        const auto sent = sim.requests("change_job_status");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().parameters.value("job_status").toInt(), status);
    }
    sim.clearRequests();
    tap(QString(), 1); // a plain tap on the notification
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
}

TEST_F(TappedAction, ARefusedSessionEndsAndOfflineSendsNothing)
{
    kit::Reachability::shared().force(false);
    tap("Accept", 1);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
    EXPECT_EQ(messages.size(), 1);
    // The network must be back before the second half, or the tap would stop there again and the
    // 101 never arrive.
    kit::Reachability::shared().force(true);

    reply("change_job_status", {{"status", 101}, {"message", "Session gone"}});
    tap("Accept", 1);
    EXPECT_TRUE(test::waitUntil([] { return Singleton::shared().getAccessToken().isEmpty(); }, 3000));
}

TEST_F(TappedAction, AnEmptyTokenIsToldAndAMissingOneIsQuiet)
{
    // An empty stored token and a cleared store are different cases: the first shows the
    // invalid-token text, the second adds no message, so the count stays at 1.
    SessionSecrets::setAccessToken(QString());
    tap("Accept", 1);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), invalidAccessTokenText());

    SessionSecrets::clear();
    tap("Accept", 1);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
    EXPECT_EQ(messages.size(), 1);
}
