#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/location/LocationManager.h"

#include <QDir>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kit::Location;
using kit::LocationManager;

namespace {

// A source that reports only what the test tells it to.
class ScriptedSource : public QGeoPositionInfoSource {
public:
    explicit ScriptedSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    void report(const QGeoPositionInfo &info) { Q_EMIT positionUpdated(info); }
    void fail(Error e) { Q_EMIT errorOccurred(e); }
    int starts = 0;
    int stops = 0;

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return NoError; }
    void startUpdates() override { ++starts; }
    void stopUpdates() override { ++stops; }
    void requestUpdate(int) override {}
};

struct Recorder : kit::LocationManagerDelegate {
    QList<Location> fixes;
    QList<double> headings;
    QStringList errors;
    void didUpdateLocations(const QList<Location> &l) override { fixes += l; }
    void didUpdateHeading(double h) override { headings << h; }
    void didFailWithError(const QString &e) override { errors << e; }
};

QGeoPositionInfo info(double metresNorth, int second, std::optional<double> direction = std::nullopt)
{
    const QGeoCoordinate origin(-12.0464, -77.0428);
    QGeoPositionInfo i(metresNorth ? origin.atDistanceAndAzimuth(metresNorth, 0) : origin,
                       QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + second * 1000, Qt::UTC));
    i.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 4);
    if (direction)
        i.setAttribute(QGeoPositionInfo::Direction, *direction);
    return i;
}

class LocationManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        LocationManager::setSourceFactory([this](QObject *parent) { return source = new ScriptedSource(parent); });
        manager().setDelegate(&recorder);
    }
    // The shared manager outlives the test, and a replayed log's source ticks on real time while the
    // test's work settles: it must not reach the test's recorder once that has gone.
    void TearDown() override { manager().setDelegate(nullptr); }
    LocationManager &manager() { return LocationManager::shared(); }

    ScriptedSource *source = nullptr;
    Recorder recorder;
};

} // namespace

TEST_F(LocationManagerTest, OneSourceConnectedOnceAcrossRestartsAndEachFixDeliveredOnce)
{
    manager().setDistanceFilter(20);
    for (int i = 0; i < 3; ++i) {
        manager().startUpdatingLocation();
        manager().stopUpdatingLocation();
    }
    manager().startUpdatingLocation();
    ASSERT_TRUE(source);
    EXPECT_EQ(manager().sourcesMade(), 1);
    EXPECT_EQ(source->starts, 4);

    source->report(info(0, 0));
    source->report(info(10, 1)); // inside the distance filter
    source->report(info(25, 2));
    ASSERT_EQ(recorder.fixes.size(), 2);
    EXPECT_EQ(recorder.fixes[1].horizontalAccuracy, 4);
    EXPECT_LT(recorder.fixes[1].coordinate.latitude(), 0); // south of the equator is a fix

    manager().stopUpdatingLocation();
    source->report(info(100, 3));
    EXPECT_EQ(recorder.fixes.size(), 2);
}

TEST_F(LocationManagerTest, HeadingComesFromTheFixDirectionWhileHeadingUpdatesRun)
{
    manager().startUpdatingLocation();
    source->report(info(0, 0, 270));
    manager().startUpdatingHeading();
    source->report(info(30, 1, 45.5));
    source->report(info(60, 2)); // no direction: no heading
    EXPECT_EQ(recorder.headings, QList<double>{45.5});
    EXPECT_EQ(recorder.fixes[1].course, 45.5);
    EXPECT_EQ(recorder.fixes[2].course, -1);
}

TEST_F(LocationManagerTest, SignificantChangesAreFixesFiveHundredMetresApart)
{
    manager().setDistanceFilter(20);
    manager().startUpdatingLocation();
    source->report(info(0, 0));
    manager().stopUpdatingLocation();
    manager().startMonitoringSignificantLocationChanges();
    source->report(info(300, 30));
    source->report(info(520, 60));
    source->report(info(900, 90));
    ASSERT_EQ(recorder.fixes.size(), 2);
    EXPECT_NEAR(recorder.fixes[1].distanceFrom(recorder.fixes[0]), 520, 1);
}

TEST_F(LocationManagerTest, ASourceThatFailsOrStaysSilentTurnsServicesOff)
{
    manager().startUpdatingLocation();
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    kit::Clock::advance(LocationManager::sourceSilenceLimit);
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(recorder.errors.size(), 1);

    // A fix after all: services are on again.
    source->report(info(0, 0));
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    source->fail(QGeoPositionInfoSource::AccessError);
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(recorder.errors.size(), 2);
}

TEST_F(LocationManagerTest, NoSourceOnThisSystemMeansServicesOff)
{
    LocationManager::setSourceFactory([](QObject *) { return nullptr; });
    manager().startUpdatingLocation();
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(recorder.errors.size(), 1);
    // Tests still deliver.
    manager().deliver(LocationManager::locationFrom(info(0, 0)));
    EXPECT_EQ(recorder.fixes.size(), 1);
}

TEST_F(LocationManagerTest, AuthorisationIsASettingTheDelegateHearsAbout)
{
    struct AuthRecorder : Recorder {
        QList<LocationManager::Authorization> changes;
        void didChangeAuthorization(LocationManager::Authorization a) override { changes << a; }
    } auth;
    manager().setDelegate(&auth);
    EXPECT_EQ(manager().authorizationStatus(), LocationManager::Authorization::notDetermined);
    manager().requestAlwaysAuthorization();
    EXPECT_EQ(manager().alwaysAuthorizationRequests(), 1);
    manager().setAuthorizationStatus(LocationManager::Authorization::denied);
    manager().setAuthorizationStatus(LocationManager::Authorization::denied);
    EXPECT_EQ(auth.changes, QList<LocationManager::Authorization>{LocationManager::Authorization::denied});
    manager().setDelegate(nullptr);
}

TEST(DeviceBattery, ReadsTheFirstBatteryOfThePowerSupplyClassOnceAMinute)
{
    QTemporaryDir sysfs;
    auto write = [&](const QString &path, const QByteArray &text) {
        QDir(sysfs.path()).mkpath(QFileInfo(sysfs.filePath(path)).path());
        QFile f(sysfs.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("AC/type", "Mains\n");
    kit::Device::setPowerSupplyFolder(sysfs.path());
    EXPECT_EQ(kit::Device::batteryLevel(), -1); // no battery: unknown

    write("BAT0/type", "Battery\n");
    write("BAT0/capacity", "57\n");
    EXPECT_EQ(kit::Device::batteryLevel(), -1); // still the reading of a moment ago
    kit::Clock::advance(60);
    EXPECT_DOUBLE_EQ(kit::Device::batteryLevel(), 0.57);
    write("BAT0/capacity", "garbage");
    kit::Clock::advance(60);
    EXPECT_EQ(kit::Device::batteryLevel(), -1);
}

TEST_F(LocationManagerTest, ANamedNmeaLogIsReplayedAtItsOwnPaceWithAccuracies)
{
    qputenv("DROVEL_NMEA_LOG", DROVEL_SOURCE_DIR "/tools/drive-log/drive.nmea");
    LocationManager::setSourceFactory(LocationManager::defaultSourceFactory());
    manager().startUpdatingLocation();
    kit::Clock::advance(0);
    const qsizetype atStart = recorder.fixes.size();
    for (int second = 0; second < 120; ++second)
        kit::Clock::advance(1);
    qunsetenv("DROVEL_NMEA_LOG");
    EXPECT_LE(atStart, 1);
    EXPECT_GT(recorder.fixes.size(), 60); // a fix a second, less the seconds the log has none
    for (const Location &fix : recorder.fixes) {
        EXPECT_GT(fix.horizontalAccuracy, 0);
        EXPECT_TRUE(fix.timestamp.isValid());
    }
    EXPECT_TRUE(LocationManager::locationServicesEnabled());

    qputenv("DROVEL_NMEA_LOG", "/nonexistent/drive.nmea");
    EXPECT_EQ(LocationManager::defaultSourceFactory()(nullptr), nullptr);
    qunsetenv("DROVEL_NMEA_LOG");
}
