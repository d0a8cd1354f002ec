/*
 * Builds the fixes, the signed-in agent and the simulated server that the tracker tests share. The
 * tracker, the defaults and the singletons are process-wide, so set-up writes the state a test
 * relies on into them. The upload fixture starts the server first, points the session at it, and
 * then lays the plain tracker set-up over the launch defaults.
 */
#include "TrackerFixture.h"

#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

namespace drovel::test {

kit::Location fixAt(double metresNorth, double seconds, double accuracy, QGeoCoordinate origin)
{
    kit::Location fix;
    // Zero returns the origin itself, with no rounding from the geodesy; a negative distance goes
    // south, so -30 is 30 m at azimuth 180.
    fix.coordinate = metresNorth == 0 ? origin : origin.atDistanceAndAzimuth(std::abs(metresNorth), metresNorth > 0 ? 0 : 180);
    fix.horizontalAccuracy = accuracy;
    // Second 1 becomes 1700000001000 ms, which the queue spells "1700000001000.0".
    fix.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(seconds * 1000), Qt::UTC);
    return fix;
}

QStringList queuedStamps()
{
    QStringList stamps;
    for (const LocationPoint &p : LocationTracker::shared().queue().points())
        stamps << p.tmStmp;
    return stamps;
}

void TrackerTest::SetUp()
{
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto &defaults = kit::UserDefaults::standard();
    defaults.setInteger(keys::userAvailableStatus, 1);
    defaults.setInteger(keys::batteryUsage, 0);
    kit::Device::setBatteryLevel(0.8);
}

void TrackerTest::TearDown()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void TrackerTest::countPosts(const QString &name)
{
    // The fixture's address is the observer key by which TearDown removes the block, which
    // captures this.
    kit::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this), name,
                                                         [this, name](const kit::Notification &) { ++m_posted[name]; });
}

void UploadTest::SetUp()
{
    ASSERT_TRUE(sim.start());
    prepareSession();
}

void UploadTest::prepareSession()
{
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    // Runs after the launch set-up so that its duty and battery values are the ones that stand.
    TrackerTest::SetUp();
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;
}

void UploadTest::TearDown()
{
    TrackerTest::TearDown();
    sim.stop();
}

bool UploadTest::settle()
{
    // False means the flag was still set when the wait gave up.
    const bool done = waitUntil([] { return !kit::UserDefaults::standard().boolValue(keys::isHitInProgress); });
    kit::Dispatch::drainMain();
    return done;
}

} // namespace drovel::test
