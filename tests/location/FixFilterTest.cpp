/*
 * Feeds the location tracker made-up fixes and checks what follows: which fixes are queued, what
 * is posted and stored, when uploads and background tasks run, and when tracking starts or stops.
 * Most fixes go straight to the tracker through the fixture; one test sends them through the
 * location manager to include its own filter. Tracker, user defaults and Singleton are shared
 * objects, so tests that loop over cases reset them or compare with earlier counts. Delayed saves
 * run when kit::Clock is advanced.
 */
#include "TrackerFixture.h"

#include "location/BackgroundTaskManager.h"
#include "state/AgentPosition.h"
#include "state/SessionSecrets.h"
#include "store/AuxillarySession.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"

#include "kit/location/BackgroundTasks.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>

using namespace drovel;
using namespace drovel::test;

namespace {
// Both values count from the fixture's base place and time, not from the preceding step: {100, 2}
// followed by {160, 4} is 60 m in 2 s.
struct Step {
    double north; // metres
    double seconds;
    double accuracy = 5;
};
} // namespace

// A fix is queued if its accuracy is known and under 20 m and its speed from the preceding fix is
// plausible. In the 38 m/s case the third fix is 77.5 - 38 = 39.5 m further on after 1 s and is
// dropped. With no time between two fixes, the same place passes and another place does not.
TEST_F(TrackerTest, FilterKeepsAccurateSlowFixesOfASignedInAgentOnDuty)
{
    struct Case {
        const char *name;
        std::vector<Step> fixes;
        std::vector<int> queued; // indexes of the fixes that end in the queue
        // Runs after the fixture's own SetUp, so it can undo the signed-in, on-duty state for one
        // case.
        std::function<void()> setUp = [] {};
    };
    auto &defaults = kit::UserDefaults::standard();
    const std::vector<Case> cases = {
        {"19.9 m passes", {{0, 0, 19.9}}, {0}},
        {"20 m does not", {{0, 0, 20}}, {}},
        {"no accuracy reported", {{0, 0, -1}}, {}},
        // 100 m in 2 s is dropped; the next is measured from it (30 m/s), not from the first (40 m/s).
        {"50 m/s dropped, next measured from it", {{0, 0}, {100, 2}, {160, 4}}, {0, 2}},
        {"same time and place", {{0, 0}, {0, 0}}, {0, 1}},
        {"same time, another place", {{0, 0}, {50, 0}}, {0}},
        {"38 m/s passes, 39.5 does not", {{0, 0}, {38, 1}, {77.5, 2}}, {0, 1}},
        {"signed out", {{0, 0}}, {}, [] { SessionSecrets::clear(); }},
        {"off duty", {{0, 0}}, {}, [&] { defaults.setInteger(keys::userAvailableStatus, 0); }},
        {"batteryUsage 4: nothing queued", {{0, 0}}, {}, [&] { defaults.setInteger(keys::batteryUsage, 4); }},
        {"batteryUsage -1: nothing queued", {{0, 0}}, {}, [&] { defaults.setInteger(keys::batteryUsage, -1); }},
        {"batteryUsage 3: queued", {{0, 0}}, {0}, [&] { defaults.setInteger(keys::batteryUsage, 3); }},
    };
    for (const Case &c : cases) {
        // Empties the queue and forgets the last fix, which would otherwise count in the next
        // case's speed check; SetUp then restores session and defaults.
        tracker().stopAndClearForSessionEnd();
        TrackerTest::SetUp();
        c.setUp();
        QStringList expected;
        for (const Step &s : c.fixes)
            feed(fixAt(s.north, s.seconds, s.accuracy));
        // The stamp depends on the time alone, so the distance can be left at 0 here.
        for (int i : c.queued)
            expected << LocationPoint::timestampText(double(fixAt(0, c.fixes[i].seconds).timestamp.toMSecsSinceEpoch()));
        EXPECT_EQ(queuedStamps(), expected) << c.name;
    }
}

TEST_F(TrackerTest, APointCarriesTheFixTheHeadingAndTheBatteryWhenKnown)
{
    // The heading arrives apart from the fixes. The tracker remembers it and adds it to the next
    // point as bearing.
    tracker().didUpdateHeading(93.5);
    feed(fixAt(0, 0.25, 7.5));
    ASSERT_EQ(tracker().queue().size(), 1);
    EXPECT_EQ(tracker().queue().points().first().toJson(),
              (QJsonObject{{"lat", 30.7333}, {"lng", 76.7794}, {"bearing", 93.5}, {"tm_stmp", "1700000000250.0"},
                           {"bat_lvl", 80}, {"acc", 7.5}, {"d_acc", "1"}, {"gps", 1}}));

    // Unknown battery: the key is left out, never −100.
    QTemporaryDir noBattery;
    // The level is unset and the power supply folder is an empty directory, so the battery of the
    // machine running the test cannot supply a value.
    kit::Device::setBatteryLevel(std::nullopt);
    kit::Device::setPowerSupplyFolder(noBattery.path());
    feed(fixAt(30, 2));
    ASSERT_EQ(tracker().queue().size(), 2);
    EXPECT_FALSE(tracker().queue().points().last().toJson().contains("bat_lvl"));
}

// Feeds 1001 fixes, i from 0 to 1000, at 10 m/s so that the speed check passes them. The one at 0
// s is dropped, which leaves the stamps from 1 s to 1000 s.
TEST_F(TrackerTest, TheQueueKeepsTheNewestThousandAndCountsWhatItDrops)
{
    for (int i = 0; i <= 1000; ++i)
        feed(fixAt(i * 10.0, i));
    EXPECT_EQ(tracker().queue().size(), 1000);
    EXPECT_EQ(tracker().queue().droppedCount(), 1);
    EXPECT_EQ(queuedStamps().first(), "1700000001000.0");
    EXPECT_EQ(queuedStamps().last(), "1700001000000.0");
}

// With hasArrived absent or "1", two accepted fixes post one arrival; with "0" or "2" each of them
// posts one. The first-fix notification comes once per session in every case, whatever the
// accuracy.
TEST_F(TrackerTest, NotificationsForTheFirstFixAndForArrival)
{
    struct Case {
        std::optional<QString> hasArrived;
        int autoArrivals; // after two accepted fixes
    };
    const std::vector<Case> cases = {{std::nullopt, 1}, {"0", 2}, {"1", 1}, {"2", 2}};
    countPosts(notificationName::autoArrival);
    countPosts(notificationName::getCurentLocationCoordinates);
    int arrivalsBefore = 0;
    int firstFixesBefore = 0;
    for (const Case &c : cases) {
        // Ending the session makes the next fix a first fix again. The post counters keep running,
        // hence the subtraction of earlier totals below.
        tracker().stopAndClearForSessionEnd();
        if (c.hasArrived)
            kit::UserDefaults::standard().setString(keys::hasArrived, *c.hasArrived);
        else
            kit::UserDefaults::standard().remove(keys::hasArrived);
        feed(fixAt(0, 0, 50)); // inaccurate: still the first fix, but no arrival
        feed(fixAt(0, 1));
        feed(fixAt(20, 2));
        EXPECT_EQ(posted(notificationName::autoArrival) - arrivalsBefore, c.autoArrivals)
            << c.hasArrived.value_or("absent").toStdString();
        EXPECT_EQ(posted(notificationName::getCurentLocationCoordinates) - firstFixesBefore, 1);
        arrivalsBefore = posted(notificationName::autoArrival);
        firstFixesBefore = posted(notificationName::getCurentLocationCoordinates);
    }
}

// Negative coordinates must pass as valid and keep their signs in the queue, in AgentPosition and
// in the stored last location.
TEST_F(TrackerTest, AFixSouthOfTheEquatorAndWestOfGreenwichIsAFix)
{
    const QGeoCoordinate santiago(-33.4489, -70.6693);
    feed(fixAt(0, 0, 5, santiago));
    ASSERT_EQ(tracker().queue().size(), 1);
    EXPECT_EQ(tracker().queue().points().first().latitude, -33.4489);
    EXPECT_EQ(AgentPosition::currentFix(), santiago);
    tracker().saveQueue();
    EXPECT_EQ(LocationTracker::getLastUserLocation()->coordinate, santiago);
}

// The first fix is stored at once even at 50 m accuracy. The second waits for a delayed save, so
// the old place is still read until the clock has moved 1 s.
TEST_F(TrackerTest, LastUserLocationIsWrittenAtOnceForTheFirstFixThenWithinASecond)
{
    feed(fixAt(0, 0, 50));
    EXPECT_EQ(LocationTracker::getLastUserLocation()->coordinate, fixAt(0, 0).coordinate);
    feed(fixAt(40, 1));
    EXPECT_EQ(LocationTracker::getLastUserLocation()->coordinate, fixAt(0, 0).coordinate);
    kit::Clock::advance(1);
    EXPECT_EQ(LocationTracker::getLastUserLocation()->coordinate, fixAt(40, 1).coordinate);

    // A dictionary without a longitude, and then a plain string, both read back as no location
    // instead of a half-filled one.
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "30.5"}});
    EXPECT_FALSE(LocationTracker::getLastUserLocation());
    kit::UserDefaults::standard().setString(keys::lastUserLocation, "30.5,76.1");
    EXPECT_FALSE(LocationTracker::getLastUserLocation());
}

// An empty period means no upload timer, yet location updates still run in modes -1 and 4. Going
// through the modes without stopping also shows that a restart replaces the timer, or removes it
// as from 3 to 4.
TEST_F(TrackerTest, UploadPeriodsByBatteryUsage)
{
    const std::vector<std::pair<qint64, std::optional<double>>> periods = {
        {-1, std::nullopt}, {0, 30}, {1, 30}, {2, 5}, {3, 5}, {4, std::nullopt}};
    for (const auto &[mode, period] : periods) {
        kit::UserDefaults::standard().setInteger(keys::batteryUsage, mode);
        tracker().startLocationTracking();
        EXPECT_EQ(LocationTracker::uploadPeriod(mode), period) << mode;
        ASSERT_EQ(bool(tracker().locationUpdateTimer), bool(period)) << mode;
        if (period) {
            EXPECT_EQ(tracker().locationUpdateTimer->interval(), *period) << mode;
        }
        EXPECT_EQ(tracker().locationManager->allowsBackgroundLocationUpdates(), mode != 3) << mode;
        EXPECT_TRUE(tracker().locationManager->isUpdatingLocation());
    }
    tracker().stopLocationTracking();
    EXPECT_FALSE(tracker().locationUpdateTimer);
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingLocation());
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingHeading());
}

// Task 1 becomes the master and stays open. Each later batch opens its own task and ends the one
// before it: the third batch opens 3 and ends 2, leaving 1 and 3. At most two tasks are thus open
// after a batch, however many have come in.
TEST_F(TrackerTest, EachBatchBeginsABackgroundTaskKeepingTheMasterAndTheNewest)
{
    using kit::BackgroundTasks;
    auto &manager = BackgroundTaskManager::shared();
    struct Expect {
        BackgroundTasks::Identifier master;
        QList<BackgroundTasks::Identifier> list;
        QList<BackgroundTasks::Identifier> open;
    };
    // The device refuses the first: the invalid master stays, so the next task becomes it.
    BackgroundTasks::setCanBegin(false);
    feed(fixAt(0, 0));
    EXPECT_EQ(manager.masterTaskId, BackgroundTasks::invalid);
    BackgroundTasks::setCanBegin(true);
    const std::vector<Expect> batches = {
        {1, {}, {1}},
        {1, {2}, {1, 2}},
        {1, {3}, {1, 3}},
        {1, {4}, {1, 4}},
    };
    for (size_t i = 0; i < batches.size(); ++i) {
        tracker().didUpdateLocations({}); // an empty batch begins a task too
        EXPECT_EQ(manager.masterTaskId, batches[i].master) << i;
        EXPECT_EQ(manager.bgTaskIdList, batches[i].list) << i;
        EXPECT_EQ(BackgroundTasks::openTasks(), batches[i].open) << i;
    }
    // Expiry ends nothing.
    BackgroundTasks::expireAll();
    EXPECT_EQ(BackgroundTasks::openTasks(), (QList<BackgroundTasks::Identifier>{1, 4}));
}

// Refused background refresh fails the check without a post, while missing location access fails
// it and posts locationDisabled. An undetermined authorization counts as permitted, so tracking
// can start before the user has answered.
TEST_F(TrackerTest, PermissionCheck)
{
    using Refresh = kit::BackgroundTasks::RefreshStatus;
    using Auth = kit::LocationManager::Authorization;
    struct Case {
        const char *name;
        Refresh refresh;
        bool services;
        Auth authorization;
        bool permitted;
        bool disabledPosted;
    };
    const std::vector<Case> cases = {
        {"refresh denied", Refresh::denied, true, Auth::authorizedAlways, false, false},
        {"refresh restricted", Refresh::restricted, true, Auth::authorizedAlways, false, false},
        {"services off", Refresh::available, false, Auth::authorizedAlways, false, true},
        {"denied", Refresh::available, true, Auth::denied, false, true},
        {"restricted", Refresh::available, true, Auth::restricted, false, true},
        {"not determined", Refresh::available, true, Auth::notDetermined, true, false},
        {"when in use", Refresh::available, true, Auth::authorizedWhenInUse, true, false},
    };
    countPosts(notificationName::locationDisabled);
    for (const Case &c : cases) {
        const int before = posted(notificationName::locationDisabled);
        kit::BackgroundTasks::setRefreshStatus(c.refresh);
        kit::LocationManager::setLocationServicesEnabled(c.services);
        kit::LocationManager::shared().setAuthorizationStatus(c.authorization);
        // Set back for each row, so a false value found below comes from this row's check.
        Singleton::shared().isLocationEnabled = true;
        EXPECT_EQ(tracker().checkLocationPermission(), c.permitted) << c.name;
        EXPECT_EQ(posted(notificationName::locationDisabled) - before, c.disabledPosted ? 1 : 0) << c.name;
        if (!c.services) {
            EXPECT_FALSE(Singleton::shared().isLocationEnabled) << c.name;
        }
        // The duty rule starts tracking only when permitted.
        tracker().stopLocationTracking();
        tracker().updateTrackingForDutyStatus();
        EXPECT_EQ(kit::LocationManager::shared().isUpdatingLocation(), c.permitted) << c.name;
    }
    // The session's warning reads the same state through the sources the tracker installed.
    Singleton::shared().isLocationEnabled = false;
    kit::LocationManager::setLocationServicesEnabled(false);
    EXPECT_EQ(Singleton::shared().locationWarningMessage().first, "Background Location Access Disabled");
}

TEST_F(TrackerTest, SignedOutOrOffDutyTheDutyRuleStops)
{
    tracker().startLocationTracking();
    ASSERT_TRUE(kit::LocationManager::shared().isUpdatingLocation());
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
    tracker().updateTrackingForDutyStatus();
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingLocation());
    EXPECT_FALSE(tracker().locationUpdateTimer);

    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 1);
    tracker().restartLocationTracking();
    EXPECT_TRUE(kit::LocationManager::shared().isUpdatingLocation());

    // Significant changes replace standard updates only for modes 0 to 2.
    tracker().startSignificantLocationMonitoring();
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingLocation());
    EXPECT_TRUE(kit::LocationManager::shared().isMonitoringSignificantChanges());
    tracker().restartLocationTracking();
    EXPECT_FALSE(kit::LocationManager::shared().isMonitoringSignificantChanges());
    EXPECT_TRUE(kit::LocationManager::shared().isUpdatingLocation());
}

// Goes through the manager, so its distance filter applies: the fix at 10 m is held back and the
// one at 30 m is delivered, giving two batches. Were the tracker registered again at each restart,
// a single delivery would be handled several times and open more tasks.
TEST_F(TrackerTest, FixesFromTheManagerAreHandledOnceWhateverTheRestarts)
{
    for (int i = 0; i < 3; ++i) {
        tracker().startLocationTracking();
        tracker().restartLocationTracking();
    }
    auto &manager = kit::LocationManager::shared();
    manager.deliver(fixAt(0, 0));
    manager.deliver(fixAt(10, 1)); // inside the 20 m filter
    manager.deliver(fixAt(30, 2));
    EXPECT_EQ(tracker().queue().size(), 2);
    EXPECT_EQ(kit::BackgroundTasks::openTasks().size(), 2); // the master and the newest of two batches
}

// Two fixes are first saved for real, so there is something on disk to remove. The third leaves a
// save waiting, which must not write the old queue back after the session has ended.
TEST_F(TrackerTest, SessionEndStopsEmptiesAndNoLateSaveBringsTheQueueBack)
{
    tracker().startLocationTracking();
    feed(fixAt(0, 0));
    feed(fixAt(30, 1));
    kit::Clock::advance(1);
    tracker().queue().waitUntilWritten();
    EXPECT_EQ(LocationQueue::readStored().size(), 2);
    feed(fixAt(60, 2)); // a save is now pending
    Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut); // reaches the tracker through its hook
    EXPECT_FALSE(kit::LocationManager::shared().isUpdatingLocation());
    // Longer than the 1 s save delay, so a save that had outlived the session would have run by
    // now.
    kit::Clock::advance(5);
    tracker().queue().waitUntilWritten();
    EXPECT_TRUE(LocationQueue::readStored().isEmpty());
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::lastUserLocation));
    EXPECT_TRUE(tracker().queue().isEmpty());
    // Set again so that the next session announces its own first fix.
    EXPECT_TRUE(tracker().sendFirstTimeLocation);
}
