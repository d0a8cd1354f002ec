// The host interface: what each host handler hears for each reply, exactly once and truthfully,
// and what the log-out, the life-cycle hooks and the foreground fetch leave behind.
#include "HostFixture.h"

#include "location/LocationTracker.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QPointer>

using namespace drovel;
using test::HostTest;

namespace {

// The shared store serves both ways here: tests preset what the host interface reads and then
// check what it left behind.
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// What one host handler heard.
struct Heard {
    // A count rather than a flag, so that a second answer to the same operation shows up as 2.
    int calls = 0;
    bool success = false;
    QString text;
    QString fleetId;
    bool duringCall = false; // heard before the operation returned
};

// A null message leaves the key out of the body, while an empty but non-null one would be sent as
// "". The cases named "without a message" depend on that difference.
QJsonObject withStatus(int status, const QString &message = QString())
{
    QJsonObject body{{"status", status}};
    if (!message.isNull())
        body.insert("message", message);
    return body;
}

// A log-in reply of the stand-in's shape for one agent.
QJsonObject loginReply(qint64 fleetId, int available, const QJsonObject &popup = {})
{
    // The agent's record is the single element of an array. The popup is an empty object unless a
    // case fills it, as the forced update does.
    return QJsonObject{{"status", 200},
                       {"message", "Logged in"},
                       {"data", QJsonObject{{"fleet_info", QJsonArray{QJsonObject{{"fleet_id", fleetId},
                                                                                    {"access_token", "sim-access-token"},
                                                                                    {"is_available", available},
                                                                                    {"registration_status", 1},
                                                                                    {"battery_usage", 1}}}},
                                            {"popup", popup}}}};
}

class FleetStatus : public HostTest {
protected:
    // Runs one duty change and returns what its handler heard. The handler writes to locals by
    // reference, so the wait has to happen in here. The wait ends at the first answer, or after
    // five seconds with calls still 0. Draining the main queue afterwards lets work already queued
    // there run, so a repeated answer waiting in it is counted too.
    Heard change()
    {
        Heard heard;
        bool returned = false;
        host.changeFleetStatus([&](bool success, const QString &text, const QString &fleetId) {
            ++heard.calls;
            heard.success = success;
            heard.text = text;
            heard.fleetId = fleetId;
            heard.duringCall = !returned;
        });
        // Set only once the call is back, so the handler can tell an answer given inside the
        // operation from one that came later.
        returned = true;
        test::waitUntil([&] { return heard.calls > 0; }, 5000);
        kit::Dispatch::drainMain();
        return heard;
    }
};

} // namespace

// The cases run in order on one fixture, so each round first sets the fix, the duty and the reply
// it needs, and at its end undoes a failure or a lost session.
TEST_F(FleetStatus, EachReplyIsAnsweredOnceAndTruthfully)
{
    struct Case {
        const char *name;
        std::optional<QJsonObject> body; // absent: the platform answers with an HTML page
        bool success;
        QString text;
        qint64 dutyAfter;
        bool signedInAfter;
    };
    const QJsonObject ok{{"status", 200}, {"message", "Done"}, {"data", QJsonObject{}}};
    // On success the host hears the new duty, not the platform's "Done". On refusal it hears the
    // platform's message, or a fixed text when there is none. "Odd" is not passed on, because a
    // body without a status counts as unreadable. Only 101 ends the session; 201 refuses the
    // change and keeps the agent signed in.
    const Case cases[] = {
        {"200", ok, true, "On-Duty", 1, true},
        {"200 without data", withStatus(200), true, "On-Duty", 1, true},
        {"101", withStatus(101, "Session gone"), false, "Session gone", 0, false},
        {"101 without a message", withStatus(101), false, "Invalid Access Token", 0, false},
        {"201", withStatus(201, "Finish your task first"), false, "Finish your task first", 0, true},
        {"no status", QJsonObject{{"message", "Odd"}}, false, "Unable to process the request. Please try again", 0, true},
        {"not JSON", std::nullopt, false, "Unable to process the request. Please try again", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::HostTest::fixAt(30.7, 76.7);
        // Starting from 0 makes the outcome readable: a successful change must store 1 and a
        // refused one must leave 0. Without the reset, the second case would start on duty and
        // toggle to "Off-Duty".
        defaults().setInteger(keys::userAvailableStatus, 0);
        if (c.body)
            reply("change_fleet_status", *c.body);
        else
            sim.setFailure("change_fleet_status", sim::Failure::htmlBody);
        sim.clearRequests();

        const Heard heard = change();
        EXPECT_EQ(heard.calls, 1);
        EXPECT_FALSE(heard.duringCall);
        EXPECT_EQ(heard.success, c.success);
        EXPECT_EQ(heard.text, c.text);
        EXPECT_EQ(defaults().integer(keys::userAvailableStatus), c.dutyAfter);
        EXPECT_EQ(signedIn(), c.signedInAfter);
        // The id is compared only while the agent stays signed in, since the cases that end the
        // session do not settle what is reported in its place.
        if (c.signedInAfter)
            EXPECT_EQ(heard.fleetId, "4242");

        // The HTML failure is switched off again so that it cannot stand in for a later reply.
        sim.setFailure("change_fleet_status", std::nullopt);
        if (!signedIn()) {
            // The agent signs in again.
            SessionEpoch::begin();
            // The token and the fleet id go back in after the new epoch has begun. Without them
            // the case after a 101 would be refused before any request was sent.
            SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
            defaults().setString(keys::fleetID, "4242");
        }
    }
}

// The duty sent is the opposite of the stored one, and the stored one changes on success. From
// absent, the first change sends "1" and the second sends "0".
TEST_F(FleetStatus, SendsTheToggledDutyAndTheFix)
{
    // Both coordinates are exact in binary, so they can be compared with plain equality after the
    // trip through JSON.
    fixAt(30.5, 76.25);
    reply("change_fleet_status", withStatus(200));
    defaults().remove(keys::userAvailableStatus); // absent counts as off duty
    ASSERT_TRUE(change().success);
    auto sent = sim.requests("change_fleet_status");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject p = sent.first().parameters;
    EXPECT_EQ(p.value("is_available"), "1");
    EXPECT_EQ(p.value("latitude").toDouble(), 30.5);
    EXPECT_EQ(p.value("longitude").toDouble(), 76.25);
    EXPECT_EQ(p.value("from_agent_app").toInt(), 1);
    EXPECT_EQ(p.value("access_token"), sim::PlatformSim::defaultAccessToken);

    // On duty now: the next change goes off duty and stops tracking.
    EXPECT_EQ(change().text, "Off-Duty");
    EXPECT_EQ(sim.requests("change_fleet_status").last().parameters.value("is_available"), "0");
    EXPECT_EQ(defaults().integer(keys::userAvailableStatus), 0);
    EXPECT_FALSE(LocationTracker::shared().locationUpdateTimer);
}

// Each step takes away one requirement and gives back the one before it, so every refusal has a
// single cause: no fix, then no permission, then no token.
TEST_F(FleetStatus, RefusesWithTheReasonBeforeAnyRequest)
{
    // No fix yet.
    LocationTracker::shared().myLocation.reset();
    Heard heard = change();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.success);
    EXPECT_EQ(heard.text, "Location not available");

    // Location use not permitted: the warning shows and the host hears why.
    fixAt(30.7, 76.7);
    Singleton::shared().isLocationEnabled = false;
    heard = change();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.success);
    // The wording for this refusal is left open; the host just has to be given some reason.
    EXPECT_FALSE(heard.text.isEmpty());
    Singleton::shared().isLocationEnabled = true;

    // Signed out.
    SessionSecrets::setAccessToken(QString());
    heard = change();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.success);
    EXPECT_EQ(heard.text, "SDK not initialized properly");
    // The id argument carries a text here, so a host cannot take it for an id without looking at
    // the success flag.
    EXPECT_EQ(heard.fleetId, "No data found");

    // One check covers all three refusals, since none of them may reach the platform.
    EXPECT_TRUE(sim.requests("change_fleet_status").isEmpty());
}

// The pop-up needs both the active flag and a non-empty message. change() drains the main queue
// before returning, so an alert queued along with the answer is up by the time the window is
// inspected.
TEST_F(FleetStatus, AnActivePopUpWithAMessageFollowsTheAnswer)
{
    fixAt(30.7, 76.7);
    const auto popUp = [](const QJsonObject &message) {
        return QJsonObject{{"status", 200}, {"data", QJsonObject{{"pop_up_message", message}}}};
    };
    reply("change_fleet_status", popUp({{"is_active", 1}, {"message", ""}}));
    change();
    // The flag is active here and only the text is empty, so the missing alert is down to the
    // text.
    EXPECT_EQ(kit::AlertController::presentedAlert(window.get()), nullptr);

    reply("change_fleet_status", popUp({{"is_active", 1}, {"message", "Stay safe"}}));
    change();
    auto *alert = kit::AlertController::presentedAlert(window.get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Stay safe");
}

namespace {
// The counterpart of FleetStatus for job changes. This handler is given no fleet id, so
// Heard::fleetId stays empty.
class JobStatus : public HostTest {
protected:
    // Waits and drains as the duty version does. The defaults serve the tests for which the status
    // and the job do not matter.
    Heard change(int status = 2, const QString &job = "91")
    {
        Heard heard;
        bool returned = false;
        host.changeJobStatus(status, "reason", job, [&](bool success, const QString &message) {
            ++heard.calls;
            heard.success = success;
            heard.text = message;
            heard.duringCall = !returned;
        });
        returned = true;
        test::waitUntil([&] { return heard.calls > 0; }, 5000);
        kit::Dispatch::drainMain();
        return heard;
    }
};
} // namespace

// Follows the same pattern as the duty table, but success passes on the platform's own message.
TEST_F(JobStatus, EachReplyIsAnsweredOnceAndTruthfully)
{
    struct Case {
        const char *name;
        std::optional<QJsonObject> body;
        bool success;
        QString text;
        bool signedInAfter;
    };
    const QString generic = "Unable to process the request. Please try again";
    // 410 counts as success although the task is deleted, and its message reaches the host. A 304
    // without a message falls back to the generic text, and so does a body without a status, even
    // though that one carries a message.
    const Case cases[] = {
        {"200", withStatus(200, "Updated"), true, "Updated", true},
        {"410", withStatus(410, "Task deleted"), true, "Task deleted", true},
        {"101", withStatus(101, "Session gone"), false, "Session gone", false},
        {"201", withStatus(201, "Fill the fields"), false, "Fill the fields", true},
        {"304 without a message", withStatus(304), false, generic, true},
        {"no status", QJsonObject{{"message", "Odd"}}, false, generic, true},
        {"not JSON", std::nullopt, false, generic, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body)
            reply("change_job_status", *c.body);
        else
            sim.setFailure("change_job_status", sim::Failure::htmlBody);
        const Heard heard = change();
        EXPECT_EQ(heard.calls, 1);
        EXPECT_FALSE(heard.duringCall);
        EXPECT_EQ(heard.success, c.success);
        EXPECT_EQ(heard.text, c.text);
        EXPECT_EQ(signedIn(), c.signedInAfter);
        // Lifts the HTML failure so that the next request is answered normally.
        sim.setFailure("change_job_status", std::nullopt);
        if (!signedIn()) {
            // The agent signs in again.
            SessionEpoch::begin();
            // The token alone is restored; this test does not look at the fleet id, unlike the
            // duty test.
            SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        }
    }
}

// The fix is set before both requests, so the empty coordinates in the first come from the mode
// and not from a missing position.
TEST_F(JobStatus, SendsTheHostsValuesAndThePositionOnlyInModeThree)
{
    reply("change_job_status", withStatus(200));
    fixAt(30.5, 76.25);
    defaults().setInteger(keys::batteryUsage, 2);
    change(7, "91");
    QJsonObject p = sim.requests("change_job_status").last().parameters;
    EXPECT_EQ(p.value("job_id"), "91");
    EXPECT_EQ(p.value("job_status"), "7");
    EXPECT_EQ(p.value("reason"), "reason");
    // A missing key reads as undefined, which does not equal "". The request must therefore carry
    // both fields even when they are empty.
    EXPECT_EQ(p.value("lat"), "");
    EXPECT_EQ(p.value("lng"), "");

    defaults().setInteger(keys::batteryUsage, 3);
    change(7, "91");
    p = sim.requests("change_job_status").last().parameters;
    // The position travels as text here, while the duty request sends it as numbers.
    EXPECT_EQ(p.value("lat"), "30.5");
    EXPECT_EQ(p.value("lng"), "76.25");
}

// Both refusals must come from inside the call, before it returns, which is why duringCall is
// expected to be true here and false in the reply tables.
TEST_F(JobStatus, NoTokenOrNoNetworkAnswersFalseAtOnce)
{
    kit::Reachability::shared().force(false);
    Heard heard = change();
    EXPECT_TRUE(heard.duringCall);
    EXPECT_FALSE(heard.success);
    // The network has to be back before the token is removed, or the second refusal could still be
    // due to the first cause.
    kit::Reachability::shared().force(true);

    SessionSecrets::setAccessToken(QString());
    heard = change();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_TRUE(heard.duringCall);
    EXPECT_FALSE(heard.success);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
}

// Goes through three states in order: a failed request that keeps the session, an accepted one
// that ends it, and a log-out with no session left. The last relies on the second having ended the
// session.
TEST_F(HostTest, LogoutClearsTheSessionOnlyWhenThePlatformAgrees)
{
    sim.setFailure("fleet_logout", sim::Failure::serverError);
    host.logout();
    test::waitUntil([&] { return !sim.requests("fleet_logout").isEmpty(); });
    // The condition is never true, so this simply lets 200 ms of events pass. The request has
    // already been seen; the pause gives its failed reply time to do harm before the session is
    // checked.
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(signedIn());

    sim.setFailure("fleet_logout", std::nullopt);
    // Drops the failed attempt from the record, so the count of 1 below belongs to the second
    // log-out alone.
    sim.clearRequests();
    host.logout();
    ASSERT_TRUE(test::waitUntil([] { return !signedIn(); }));
    const auto sent = sim.requests("fleet_logout");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().parameters.value("access_token"), sim::PlatformSim::defaultAccessToken);
    EXPECT_FALSE(defaults().contains(keys::fleetID));

    // Nobody signed in: wiped at once, nothing sent.
    defaults().setString(keys::fleetID, "4242");
    host.logout();
    EXPECT_FALSE(defaults().contains(keys::fleetID));
    // Still the one request from the second log-out. The fleet id was planted by hand just before,
    // so its removal shows that the local wipe ran without the platform.
    EXPECT_EQ(sim.requests("fleet_logout").size(), 1);
}

// One handler call is expected for each log-in, and a fleet id may be stored only when the log-in
// succeeded. Logging in with is_available 1 must also start the location timer.
TEST_F(HostTest, LogInHandlersHearOnceAndTrackAnAgentOnDuty)
{
    struct Case {
        const char *name;
        std::optional<QJsonObject> body;
        bool success;
        QString text;
    };
    // The forced update arrives with status 200 and a complete agent record, yet the log-in must
    // fail and hand the host the pop-up's text.
    const Case cases[] = {
        {"200 on duty", loginReply(4243, 1), true, "4243"},
        {"forced update", loginReply(4243, 1, {{"is_force", "1"}, {"text", "Update now"}}), false, "Update now"},
        {"101", withStatus(101, "Bad key"), false, "Bad key"},
        {"not JSON", std::nullopt, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case may have left, so a stored id or a running timer found below
        // comes from this log-in.
        defaults().remove(keys::fleetID);
        LocationTracker::shared().stopLocationTracking();
        if (c.body)
            reply("v2/fleetLoginViaSdk", *c.body);
        else
            sim.setFailure("v2/fleetLoginViaSdk", sim::Failure::htmlBody);
        Heard heard;
        host.initialize("agent", SILENT_TYPE::hide, "3", "key", "push-token", [&](bool success, const QString &text) {
            ++heard.calls;
            heard.success = success;
            heard.text = text;
        });
        test::waitUntil([&] { return heard.calls > 0; });
        // The wait above ends at the first answer. These further 100 ms and the drain give a
        // second one the chance to arrive and be counted.
        test::waitUntil([] { return false; }, 100);
        kit::Dispatch::drainMain();
        EXPECT_EQ(heard.calls, 1);
        EXPECT_EQ(heard.success, c.success);
        // The text is left open for the HTML reply; there only the single answer and the failure
        // are settled.
        if (c.body)
            EXPECT_EQ(heard.text, c.text);
        // Only a fleet id is ever kept as one.
        EXPECT_EQ(defaults().string(keys::fleetID).value_or(""), c.success ? c.text : "");
        if (c.success)
            EXPECT_TRUE(LocationTracker::shared().locationUpdateTimer) << "an agent on duty is tracked";
        sim.setFailure("v2/fleetLoginViaSdk", std::nullopt);
        // Takes down an alert a refused log-in may have put up, so the next case starts with a
        // clear window.
        if (auto *alert = kit::AlertController::presentedAlert(window.get()))
            alert->dismiss(false);
    }
    // The push token must survive even though the last cases were refused.
    EXPECT_EQ(defaults().string(keys::deviceToken), "push-token");
}

// The framework's screens take the host's window and let the host's own screen be: the home's back
// action gives it back.
TEST_F(HostTest, TheHostsScreenOutlivesTheFrameworksScreens)
{
    // QPointer turns null when its object is destroyed, so it can be tested later without touching
    // a deleted screen.
    const QPointer<kit::ViewController> hostScreen = window->rootViewController();
    reply("v2/fleetLoginViaSdk", loginReply(4243, 1));
    int heard = 0;
    host.initialize("agent", SILENT_TYPE::show, "3", "key", "push-token", [&](bool, const QString &) { ++heard; });
    // The handler's answer and the change of the window's root screen may come in either order, so
    // both are awaited.
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0 && window->rootViewController() != hostScreen; }));
    // deleteLater takes effect only when its event is delivered. Forcing that now makes a wrongly
    // scheduled deletion of the host's screen show up in the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(hostScreen);
    EXPECT_EQ(Singleton::shared().parentAppWindow.data(), hostScreen.data());
    const QPointer<kit::ViewController> frameworks = window->rootViewController();
    // Puts the remembered host screen back as the root. The framework's screen must then be gone
    // once deferred deletions have run, while the host's is still the same object.
    window->setRootViewController(Singleton::shared().parentAppWindow);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->rootViewController(), hostScreen.data());
    EXPECT_FALSE(frameworks);
}

// A refusal must also remove what was there before it: the earlier token, the fleet id and the
// silent type.
TEST_F(HostTest, ARefusedLogInLeavesNoSessionStored)
{
    // An earlier agent's session, then a log-in the platform refuses with 101.
    SessionSecrets::setAccessToken(QStringLiteral("earlier-token"));
    defaults().setString(keys::fleetID, "4242");
    reply("v2/fleetLoginViaSdk", withStatus(101, "Bad key"));
    Heard heard;
    host.initialize("agent", SILENT_TYPE::hide, "3", "key", "push-token", [&](bool success, const QString &text) {
        ++heard.calls;
        heard.success = success;
        heard.text = text;
    });
    ASSERT_TRUE(test::waitUntil([&] { return heard.calls > 0; }));
    EXPECT_FALSE(heard.success);
    // A null QString equals an empty one, so either form of a cleared token passes.
    EXPECT_EQ(SessionSecrets::accessToken(), QString());
    EXPECT_FALSE(defaults().contains(keys::fleetID));
    EXPECT_FALSE(defaults().contains(keys::silentType));
    if (auto *alert = kit::AlertController::presentedAlert(window.get()))
        alert->dismiss(false);
}

// There is deliberately no wait here. The answer must already have been given when trigerDrovel
// returns, so the handler's record can be checked straight away.
TEST_F(HostTest, ResumingWithoutASessionAnswersFalseAtOnce)
{
    SessionSecrets::setAccessToken(QString());
    Heard heard;
    bool returned = false;
    host.trigerDrovel([&](bool success, const QString &text) {
        ++heard.calls;
        heard.success = success;
        heard.text = text;
        heard.duringCall = !returned;
    });
    returned = true;
    EXPECT_EQ(heard.calls, 1);
    EXPECT_TRUE(heard.duringCall);
    EXPECT_FALSE(heard.success);
    EXPECT_EQ(heard.text, "SDK not initialized properly");
    // A refused resume must not leave a delegate set on the host.
    EXPECT_EQ(host.delegate(), nullptr);
}

// The hook can run many times in the life of an app, so registering has to be repeatable. After
// two activations each keyboard notification still has one observer.
TEST_F(HostTest, KeyboardObserversAreRegisteredOnce)
{
    host.applicationDidBecomeActive();
    host.applicationDidBecomeActive();
    auto &center = kit::NotificationCenter::defaultCenter();
    EXPECT_EQ(center.observerCount(kit::Keyboard::willShowNotification), 1);
    EXPECT_EQ(center.observerCount(kit::Keyboard::willHideNotification), 1);

    // Shows that the single observers also work: the height follows the keyboard to 300 and
    // returns to 0 when it hides.
    kit::Keyboard::show(300);
    EXPECT_EQ(Singleton::shared().keyboardSize.height(), 300);
    kit::Keyboard::hide();
    EXPECT_EQ(Singleton::shared().keyboardSize.height(), 0);
}

namespace {
// Adds the signed-in agent's details to the host fixture; the fleet id 4242 set here is the one
// the fetch is expected to send.
class Foreground : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{{"fleet_id", 4242}});
    }
    // Drains the main queue so that a queued fetch can start, waits for its request to be
    // recorded, then allows 100 ms for the reply and drains again for what that queued. The waits
    // report nothing themselves, so each test must check the outcome.
    void enterForeground()
    {
        host.enteringInForeground();
        kit::Dispatch::drainMain();
        test::waitUntil([this] { return !sim.requests("view_all_push_notifications").isEmpty(); }, 3000);
        test::waitUntil([] { return false; }, 100);
        kit::Dispatch::drainMain();
    }
};
} // namespace

TEST_F(Foreground, UnreadNotificationsAreQueuedInListOrder)
{
    // An entry left from before the fetch. It must be gone afterwards: the list ends with the jobs
    // 5 and 6, so the fetch replaces the queue rather than adding to it.
    NetworkingHelper::shared().notificationArray.append(
        std::make_shared<NotificationDataObject>(QJsonObject{{"job_id", 1}}));
    // The middle element is text and no record. It must be skipped without losing the one after
    // it, so three elements give two notifications.
    reply("view_all_push_notifications",
          {{"status", 200},
           {"data", QJsonObject{{"count", 2},
                                {"server_time", "2024-03-01 10:00:00"},
                                {"data", QJsonArray{QJsonObject{{"job_id", 5}}, "not a record", QJsonObject{{"job_id", 6}}}}}}});
    enterForeground();

    const auto sent = sim.requests("view_all_push_notifications");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().parameters.value("fleet_id").toInt(), 4242);
    EXPECT_EQ(sent.first().parameters.value("flag"), "unread");
    const auto &net = NetworkingHelper::shared();
    EXPECT_EQ(net.notificationCount, 2);
    EXPECT_EQ(net.serverTime, "2024-03-01 10:00:00");
    // Has to stop the test on a wrong size, because at() below needs both positions to exist.
    ASSERT_EQ(net.notificationArray.size(), 2);
    EXPECT_EQ(net.notificationArray.at(0)->job_id, 5);
    EXPECT_EQ(net.notificationArray.at(1)->job_id, 6);
    EXPECT_EQ(defaults().string(keys::applicationMode), "Foreground");
    EXPECT_FALSE(Singleton::shared().fromSDK);
}

// A 101 to the background fetch must end the session just as it does for an operation the host
// asked for.
TEST_F(Foreground, ARefusedSessionEnds)
{
    reply("view_all_push_notifications", withStatus(101, "Session gone"));
    enterForeground();
    EXPECT_TRUE(test::waitUntil([] { return !signedIn(); }, 3000));
}

TEST_F(Foreground, NothingIsFetchedOverTheSignUpScreens)
{
    // The cast is unchecked, so it relies on the fixture's root screen being a navigation
    // controller.
    static_cast<kit::NavigationController *>(window->rootViewController())
        ->pushViewController(new test::OTPController, false);
    host.enteringInForeground();
    kit::Dispatch::drainMain();
    // Nothing is expected to happen, so there is no condition to wait for. The fixed 200 ms gives
    // an unwanted request time to show up before the record is checked.
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(sim.requests("view_all_push_notifications").isEmpty());
}
