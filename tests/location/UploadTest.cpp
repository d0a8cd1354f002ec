/*
 * Drives the tracker's upload triggers against the simulated server and checks what is sent, what
 * leaves the queue and what stays. Fixes enter through feed() or the location manager, an upload
 * carries the queued points as JSON text, and the reply decides whether they are removed. A flag
 * in the user defaults marks an upload in flight, so a test calls settle() before it looks at the
 * outcome. The manual clock moves the timers, and the last two tests cover the end of a session.
 */
#include "TrackerFixture.h"

#include "state/SessionSecrets.h"
#include "store/AuxillarySession.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>

using namespace drovel;
using namespace drovel::test;

namespace {
const QString kPath = QStringLiteral("update_fleet_location");

// The points travel as JSON text inside one string parameter, so they are parsed a second time
// here; text that is not a list yields an empty array.
QJsonArray sentPoints(const sim::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.parameters.value("location").toString().toUtf8()).array();
}

bool inFlight()
{
    return kit::UserDefaults::standard().boolValue(keys::isHitInProgress);
}
} // namespace

TEST_F(UploadTest, RepliesThatAcknowledgeAndRepliesThatRemoveNothing)
{
    struct Case {
        const char *name;
        QJsonObject reply;
        std::optional<sim::Failure> failure;
        int left; // of the three queued before the upload, plus one queued in flight
    };
    const QJsonObject ok{{"status", 200}, {"message", "Success"}, {"data", QJsonObject()}};
    const std::vector<Case> cases = {
        {"acknowledged", ok, std::nullopt, 1},
        {"data a list", {{"status", 200}, {"data", QJsonArray()}}, std::nullopt, 4},
        {"no data", {{"status", 200}, {"message", "Success"}}, std::nullopt, 4},
        {"status 500 in the body", {{"status", 500}, {"message", "no"}, {"data", QJsonObject()}}, std::nullopt, 4},
        {"HTTP 500", ok, sim::Failure::serverError, 4},
        {"HTML", ok, sim::Failure::htmlBody, 4},
        {"connection dropped", ok, sim::Failure::dropConnection, 4},
    };
    // Runs on across the cases so that no time or place repeats: the first case uses 0 to 3, the
    // second starts at 4, 120 m north.
    double t = 0;
    for (const Case &c : cases) {
        // Empties what the case before left queued, so each count starts from zero.
        tracker().stopAndClearForSessionEnd();
        for (int i = 0; i < 3; ++i)
            feed(fixAt(t * 30, t)), ++t;
        sim.setReply(kPath, sim::SimReply::json(c.reply));
        sim.setFailure(kPath, c.failure);
        // Three points are on their way here and a fourth is queued below. An acknowledgement
        // removes the three and leaves 1; a reply that does not count as one leaves 3 + 1 = 4.
        tracker().updateLocationToServer();
        EXPECT_TRUE(inFlight()) << c.name;
        feed(fixAt(t * 30, t)), ++t; // queued while the upload is in flight
        ASSERT_TRUE(settle()) << c.name;
        EXPECT_FALSE(inFlight()) << c.name;
        EXPECT_EQ(tracker().queue().size(), c.left) << c.name;
        // The clock has to move and the pending write has to end before the file can be compared
        // with the queue in memory.
        kit::Clock::advance(1);
        tracker().queue().waitUntilWritten();
        EXPECT_EQ(LocationQueue::readStored().size(), c.left) << c.name;
    }
    // One request per case: a failed upload is not repeated until something triggers it again.
    EXPECT_EQ(sim.requests(kPath).size(), int(cases.size()));
}

TEST_F(UploadTest, OnlyTheFirstOfTwoEqualStampsGoesAndNoTextThatIsNotAListRemovesAnything)
{
    feed(fixAt(0, 0));
    feed(fixAt(0, 0)); // same time and place: both queued
    feed(fixAt(30, 1));
    // The text holds a single point, whose stamp two queued points share. One acknowledgement
    // takes away one of them, so the twin stays queued for its own upload.
    const QString first = QJsonDocument(QJsonArray{tracker().queue().points().first().toJson()}).toJson();
    EXPECT_EQ(tracker().removeAcknowledgedLocations(first), 1);
    EXPECT_EQ(queuedStamps(), (QStringList{"1700000000000.0", "1700000001000.0"}));

    // In turn: no JSON, an object in place of a list, a list whose stamp is a number instead of
    // text, and a null string. None may match a queued point.
    for (const QString &malformed : {QStringLiteral("<html>"), QStringLiteral("{\"tm_stmp\":\"1700000000000.0\"}"),
                                     QStringLiteral("[{\"tm_stmp\":1700000000000}]"), QString()})
        EXPECT_EQ(tracker().removeAcknowledgedLocations(malformed), 0) << malformed.toStdString();
    EXPECT_EQ(tracker().queue().size(), 2);
}

TEST_F(UploadTest, TriggersSendNothingWhenTheyMayNot)
{
    // An empty queue: the timer sends nothing; the silent upload sends the battery alone.
    tracker().updateLocationToServer();
    EXPECT_FALSE(inFlight());
    tracker().uploadSavedLocations();
    ASSERT_TRUE(settle());
    ASSERT_EQ(sim.requests(kPath).size(), 1);
    // The battery level of 0.8 set by the fixture goes out as the whole percentage 80, in an entry
    // without coordinates.
    EXPECT_EQ(sentPoints(sim.requests(kPath).last()), (QJsonArray{QJsonObject{{"bat_lvl", 80}}}));

    // Unknown battery: no "bat_lvl" at all.
    QTemporaryDir noBattery;
    // With no level set and an empty power supply folder there is no reading to be had, so the
    // entry goes out as an empty object.
    kit::Device::setBatteryLevel(std::nullopt);
    kit::Device::setPowerSupplyFolder(noBattery.path());
    tracker().uploadSavedLocations();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentPoints(sim.requests(kPath).last()), (QJsonArray{QJsonObject()}));

    // Off duty: nothing is sent and the flag is left as it was.
    feed(fixAt(0, 0));
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
    // Calls the sending step directly, with a point queued, so that only the duty status can hold
    // it back.
    tracker().postLocations(tracker().locationsText());
    EXPECT_FALSE(inFlight());
    // Back on duty, so that the offline check below can fail only for its own reason.
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 1);

    // Offline: the timer sends nothing.
    kit::Reachability::shared().force(false);
    tracker().updateLocationToServer();
    EXPECT_FALSE(inFlight());
    kit::Reachability::shared().force(true);

    // In flight: no trigger starts a second upload.
    sim.setFailure(kPath, sim::Failure::timeout);
    tracker().updateLocationToServer();
    // The server holds the request unanswered, which keeps the flag set while the other triggers
    // are tried.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    tracker().updateLocationToServer();
    tracker().uploadSavedLocations();
    tracker().postLocations(tracker().locationsText());
    kit::Dispatch::drainMain();
    // The two battery uploads above and the held one; the three triggers tried since have added
    // nothing.
    EXPECT_EQ(sim.requests(kPath).size(), 3);
}

TEST_F(UploadTest, DirectUploadInTheBackgroundSendsTheQueueBeforeTheFixOnceItHoldsFive)
{
    kit::UserDefaults::standard().setString(keys::applicationMode, "Background");
    for (int i = 0; i < 5; ++i)
        feed(fixAt(i * 30.0, i));
    // The check looks at the queue before the new fix joins it: the fifth fix finds four and sends
    // nothing, the sixth finds five and sends those.
    EXPECT_TRUE(sim.requests(kPath).isEmpty()); // four were queued when the fifth came
    feed(fixAt(150, 5));
    ASSERT_TRUE(settle());
    ASSERT_EQ(sim.requests(kPath).size(), 1);
    const QJsonArray sent = sentPoints(sim.requests(kPath).first());
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent.last().toObject().value("tm_stmp"), "1700000004000.0");
    // The sixth fix was not part of the upload it set off, so the acknowledgement leaves it
    // queued.
    EXPECT_EQ(queuedStamps(), QStringList{"1700000005000.0"});
}

TEST_F(UploadTest, UploadsAreBatchedOnePerPeriod)
{
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 2);
    tracker().startLocationTracking();
    for (int second = 0; second < 60; ++second) {
        // Delivered through the location manager, not feed(), so the fixes take the road that
        // startLocationTracking() opened.
        kit::LocationManager::shared().deliver(fixAt(second * 25.0, second));
        kit::Clock::advance(1);
        // An upload still in flight would make the next trigger do nothing and spoil the count.
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(sim.requests(kPath).size(), 12); // every 5 s
    // Each of the 60 fixes is either accepted or still queued, so none is lost or sent twice
    // between batches.
    EXPECT_EQ(sim.acceptedLocationPoints().size(), 60 - tracker().queue().size());
}

TEST_F(UploadTest, ARefusedTokenEndsTheSession)
{
    int clearances = 0;
    // Stands in for the session's clean-up, counting its runs and stopping the tracker as the
    // checks below expect.
    Singleton::setUserSessionClearer([&] {
        ++clearances;
        tracker().stopAndClearForSessionEnd();
    });
    kit::Window window;
    auto *navigation = new kit::NavigationController(new kit::ViewController);
    window.setRootViewController(navigation);
    // With the root this makes three controllers on the stack; the refusal is expected to take off
    // one, leaving 2.
    navigation->pushViewController(new kit::ViewController, false);
    navigation->pushViewController(new kit::ViewController, false);
    Singleton::shared().appWindow = &window;

    tracker().startLocationTracking();
    feed(fixAt(0, 0));
    sim.revokeToken(sim::PlatformSim::defaultAccessToken);
    tracker().updateLocationToServer();
    ASSERT_TRUE(settle());
    kit::Dispatch::drainMain();
    EXPECT_EQ(clearances, 1);
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingLocation());
    EXPECT_FALSE(tracker().locationUpdateTimer);
    EXPECT_TRUE(tracker().queue().isEmpty());
    EXPECT_EQ(navigation->viewControllers().size(), 2);
    // The clearer captures a local counter by reference and the window lives on this stack, so
    // neither may stay registered after the test returns.
    Singleton::setUserSessionClearer(nullptr);
    Singleton::shared().appWindow = nullptr;
}

// Once a session has ended, no road of the tracker sends a point, neither one queued before the
// end nor one fixed after it; whatever was on its way when it ended changes nothing once answered.
TEST_F(UploadTest, NoRoadSendsAPointOnceItsSessionHasEnded)
{
    struct Road {
        const char *name;
        std::function<void()> go;
    };
    // The clock steps of 31 s go just past the 30 s upload period, so a timer still running would
    // fire.
    const std::vector<Road> roads = {
        {"the period's timer", [] { kit::Clock::advance(31), kit::Dispatch::drainMain(); }},
        {"a fix, then the timer",
         [this] { feed(fixAt(900, 40)), kit::Clock::advance(31), kit::Dispatch::drainMain(); }},
        {"the direct trigger", [this] { tracker().updateLocationToServer(); }},
        {"a push's silent upload", [this] { tracker().uploadSavedLocations(); }},
        {"tracking restarted", [this] { tracker().restartLocationTracking(), kit::Clock::advance(31); }},
        {"five fixes in the background",
         [this] {
             kit::UserDefaults::standard().setString(keys::applicationMode, "Background");
             // Six fixes, because the fifth would still find only four queued and send nothing
             // even in a live session.
             for (int i = 0; i < 6; ++i)
                 feed(fixAt(1000 + i * 30.0, 50 + i));
             // The mode outlives this road, and the next one must not start in the background.
             kit::UserDefaults::standard().setString(keys::applicationMode, "Foreground");
         }},
    };
    for (const auto end : {Auxillary::SessionEnd::expired, Auxillary::SessionEnd::loggedOut}) {
        for (const Road &road : roads) {
            const std::string name = std::string(road.name) + (end == Auxillary::SessionEnd::expired ? ", expired" : ", logged out");
            // The round before ended its session, so each of the twelve rounds signs in anew.
            prepareSession();
            tracker().startLocationTracking();
            ASSERT_TRUE(settle()) << name;
            for (int i = 0; i < 3; ++i)
                feed(fixAt(i * 30.0, i));
            sim.setFailure(kPath, sim::Failure::timeout);
            tracker().updateLocationToServer(); // on its way when the session ends
            ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; })) << name;
            // The held request is already counted, so any rise after this comes from the road
            // under test.
            const int before = sim.requests(kPath).size();
            Auxillary::clearUserSession(end);
            // The failure is lifted before the held request is answered, so its reply comes as the
            // normal route gives it, after the session has ended.
            sim.setFailure(kPath, std::nullopt);
            sim.answerHeldAsRoutes();
            road.go();
            ASSERT_TRUE(settle()) << name;
            kit::Dispatch::drainMain();
            EXPECT_EQ(sim.requests(kPath).size(), before) << name;
            EXPECT_TRUE(tracker().queue().isEmpty()) << name;
            EXPECT_FALSE(inFlight()) << name;
        }
    }
}
