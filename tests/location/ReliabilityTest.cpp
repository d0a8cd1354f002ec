#include "TrackerFixture.h"

#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <cstdio>

using namespace drovel;
using namespace drovel::test;

namespace {
const QString kPath = QStringLiteral("update_fleet_location");
const char *kChildHome = "DROVEL_TRACKER_CHILD_HOME";
constexpr int kChildFixes = 12;
} // namespace

// Eight hours at 25 m/s, one fix a second, uploads every 30 s, the stand-in refusing 15 % and
// dropping the connection of 15 %, and an hour without network in the middle.
TEST_F(UploadTest, AnEightHourDriveDeliversEveryKeptFixOnce)
{
    sim.setFailureShare(kPath, sim::Failure::serverError, 0.15, 20240501);
    sim.setFailureShare(kPath, sim::Failure::dropConnection, 0.15, 20240501);
    tracker().startLocationTracking();
    constexpr int period = 30;
    constexpr int hours = 8;
    QStringList fed;
    for (int second = 0; second < hours * 3600; second += period) {
        const bool outage = second >= 4 * 3600 && second < 5 * 3600;
        kit::Reachability::shared().force(!outage);
        for (int s = second; s < second + period; ++s) {
            const kit::Location fix = fixAt(s * 25.0, s);
            kit::LocationManager::shared().deliver(fix);
            fed << LocationPoint::timestampText(double(fix.timestamp.toMSecsSinceEpoch()));
        }
        kit::Clock::advance(period);
        ASSERT_TRUE(settle());
    }
    kit::Reachability::shared().force(true);
    sim.setFailureShare(kPath, sim::Failure::serverError, 0);
    sim.setFailureShare(kPath, sim::Failure::dropConnection, 0);
    tracker().updateLocationToServer();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(tracker().queue().isEmpty());

    // Only the cap dropped points: the oldest of the backlog the outage left, one run, counted.
    QStringList arrived;
    for (const QJsonObject &p : sim.acceptedLocationPoints())
        arrived << p.value("tm_stmp").toString();
    EXPECT_EQ(QSet<QString>(arrived.begin(), arrived.end()).size(), arrived.size()) << "a point accepted twice";
    const qint64 dropped = tracker().queue().droppedCount();
    EXPECT_GE(dropped, 3600 - 1000);
    EXPECT_LE(dropped, 3600 + 3 * period - 1000);
    const QSet<QString> delivered(arrived.begin(), arrived.end());
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < fed.size(); ++i)
        if (!delivered.contains(fed[i]))
            missing << i;
    ASSERT_EQ(missing.size(), dropped);
    EXPECT_EQ(missing.last() - missing.first() + 1, dropped) << "the dropped points are not one run";
    EXPECT_GE(missing.first(), 4 * 3600 - 3 * period);
    QStringList kept = fed;
    kept.remove(missing.first(), dropped);
    EXPECT_EQ(arrived, kept);
    const int requests = sim.requests(kPath).size();
    EXPECT_GT(requests, hours * 3600 / period * 8 / 10); // about one per period outside the outage
    EXPECT_LE(requests, hours * 3600 / period);
    std::printf("drive: %lld fixes, %lld kept, %d requests, %lld dropped by the cap\n", qlonglong(fed.size()),
                qlonglong(kept.size()), requests, qlonglong(dropped));
}

// Run by the next test in a child process, which it kills: fixes queued one a second.
TEST_F(TrackerTest, KilledChild)
{
    const QByteArray home = qgetenv(kChildHome);
    if (home.isEmpty())
        GTEST_SKIP() << "run by KilledProcessLosesAtMostTheLastSecond";
    qputenv("DROVEL_HOME", home);
    kit::Shared::resetAllForTests();
    kit::Clock::useManual();
    TrackerTest::SetUp();
    for (int i = 0; i < kChildFixes; ++i) {
        feed(fixAt(i * 25.0, i));
        if (i < kChildFixes - 1)
            kit::Clock::advance(1);
    }
    // The last save's write takes real time too: the second it stands for has passed.
    tracker().queue().waitUntilWritten();
    std::printf("queued-all\n");
    std::fflush(stdout);
    QEventLoop().exec(); // until killed
}

TEST_F(UploadTest, KilledProcessLosesAtMostTheLastSecond)
{
    // What this process holds goes to the file before the child shares it.
    kit::UserDefaults::standard().synchronize();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildHome, testHome());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TrackerTest.KilledChild"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("queued-all") && child.waitForReadyRead(30000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("queued-all")) << out.toStdString();
    child.kill();
    child.waitForFinished();

    // This process now reads what the killed one left.
    kit::Shared::resetAllForTests();
    kit::Clock::useManual();
    kit::Reachability::shared().force(true);
    prepareSession();
    EXPECT_EQ(tracker().queue().size(), kChildFixes - 1);
    tracker().updateLocationToServer();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim.acceptedLocationPoints().size(), kChildFixes - 1);
    EXPECT_TRUE(tracker().queue().isEmpty());
}

// An earlier version kept the queue in the settings: it moves to the queue's file once, and a later
// settings value of that name (the session's clean-up writes an empty one) brings nothing back.
TEST_F(TrackerTest, AQueueLeftInTheSettingsMovesToItsOwnFileOnce)
{
    auto &defaults = kit::UserDefaults::standard();
    defaults.setArray(keys::locationArray, {QVariantMap{{"lat", 51.45}, {"lng", -2.58}, {"tm_stmp", "1714550401000.0"}},
                                            QVariantMap{{"lat", 51.46}, {"lng", -2.59}, {"tm_stmp", "1714550402000.0"}},
                                            QVariantMap{{"lat", 51.47}}});
    EXPECT_EQ(queuedStamps(), (QStringList{"1714550401000.0", "1714550402000.0"}));
    EXPECT_FALSE(defaults.contains(keys::locationArray));
    EXPECT_EQ(LocationQueue::readStored().size(), 2) << "on the disk before the settings forget it";
    const auto mode = QFile::permissions(LocationQueue::filePath());
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    defaults.setArray(keys::locationArray, {QVariantMap{{"lat", 1.0}, {"lng", 2.0}, {"tm_stmp", "1.0"}}});
    kit::Shared::resetAllForTests(); // a new run, same home
    kit::Clock::useManual();
    TrackerTest::SetUp();
    EXPECT_EQ(queuedStamps(), (QStringList{"1714550401000.0", "1714550402000.0"}));
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::locationArray));
}

// The queue's file cannot take the points (a link planted at its name): the old settings value keeps
// them, and the queue still holds them, until a later start moves them.
TEST_F(TrackerTest, TheOldQueueStaysUntilItsPointsAreInTheFile)
{
    const QString victim = kit::Paths::home() + "/elsewhere.json";
    QFile other(victim);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[]");
    other.close();
    QFile::remove(LocationQueue::filePath());
    ASSERT_TRUE(QFile::link(victim, LocationQueue::filePath()));
    auto &defaults = kit::UserDefaults::standard();
    const QVariantList old{QVariantMap{{"lat", 51.45}, {"lng", -2.58}, {"tm_stmp", "1714550401000.0"}}};
    defaults.setArray(keys::locationArray, old);
    kit::Shared::resetAllForTests(); // a new run, same home
    kit::Clock::useManual();
    TrackerTest::SetUp();
    EXPECT_EQ(queuedStamps(), QStringList{"1714550401000.0"});
    EXPECT_EQ(kit::UserDefaults::standard().array(keys::locationArray), old);
    EXPECT_EQ(QFileInfo(victim).size(), 2) << "nothing written through the link";

    QFile::remove(LocationQueue::filePath());
    kit::Shared::resetAllForTests();
    kit::Clock::useManual();
    TrackerTest::SetUp();
    EXPECT_EQ(queuedStamps(), QStringList{"1714550401000.0"});
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::locationArray));
    EXPECT_EQ(LocationQueue::readStored().size(), 1);
}
