// A fix through the tracker's filter into a full queue (1,000 points), beside a bare baseline: one
// distance between two coordinates and a prebuilt point appended to a list at its cap. The goal:
// under 5 µs per fix. The queue's save (at most once a second) is measured on its own, until the
// file is on the disk, beside the same points written by QSaveFile.
#include "RatioReporter.h"

#include "location/LocationTracker.h"
#include "state/SessionSecrets.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {
const QGeoCoordinate kOrigin(40.4168, -3.7038);

kit::Location fixAt(qint64 second)
{
    kit::Location fix;
    // Back and forth along 10 km at 10 m/s, so every fix passes the filter and none is a gap.
    const qint64 step = second % 2000;
    const double metres = double(step < 1000 ? step : 2000 - step) * 10;
    fix.coordinate = kOrigin.atDistanceAndAzimuth(metres, 0);
    fix.horizontalAccuracy = 5;
    fix.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + second * 1000, Qt::UTC);
    return fix;
}

void prepareSession()
{
    drovel::SessionSecrets::setAccessToken(QStringLiteral("bench-token"));
    auto &defaults = kit::UserDefaults::standard();
    defaults.setInteger(drovel::keys::userAvailableStatus, 1);
    defaults.setInteger(drovel::keys::batteryUsage, 0);
    kit::Device::setBatteryLevel(0.8);
}

void BareDistanceAndAppend(benchmark::State &state)
{
    QList<drovel::LocationPoint> queue(1000);
    drovel::LocationPoint point;
    point.tmStmp = QStringLiteral("1700000000000.0");
    const kit::Location a = fixAt(1);
    const kit::Location b = fixAt(2);
    for (auto _ : state) {
        double d = a.distanceFrom(b);
        benchmark::DoNotOptimize(d);
        queue.removeFirst();
        queue.append(point);
    }
}

void FilterPointAppend(benchmark::State &state)
{
    auto &tracker = drovel::LocationTracker::shared();
    qint64 second = 0;
    while (tracker.queue().size() < drovel::LocationQueue::capacity)
        tracker.didUpdateLocations({fixAt(second++)});
    // The same fixes each round, made beforehand: only the tracker's work is timed.
    QList<kit::Location> fixes;
    for (int i = 0; i < 4000; ++i) // two laps: the next round goes on from the last
        fixes.append(fixAt(second + i));
    qint64 i = 0;
    for (auto _ : state) {
        kit::Location fix = fixes[i % fixes.size()];
        fix.timestamp = fix.timestamp.addSecs((i / fixes.size()) * fixes.size());
        tracker.didUpdateLocations({fix});
        ++i;
    }
    state.counters["queued"] = double(tracker.queue().size());
}

void fillQueue()
{
    auto &tracker = drovel::LocationTracker::shared();
    for (qint64 second = 0; tracker.queue().size() < drovel::LocationQueue::capacity; ++second)
        tracker.didUpdateLocations({fixAt(second)});
}

// The save is timed until the file is on the disk, not only until it is handed to the writer.
void SaveFullQueue(benchmark::State &state)
{
    fillQueue();
    auto &tracker = drovel::LocationTracker::shared();
    for (auto _ : state) {
        tracker.saveQueue();
        tracker.queue().waitUntilWritten();
    }
}

// The same points as JSON, written whole in place of the file and flushed to the disk, on the
// caller's thread.
void BareSaveFile(benchmark::State &state)
{
    fillQueue();
    const QJsonArray points = drovel::LocationTracker::shared().queue().toJson();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.json"));
    for (auto _ : state) {
        QSaveFile file(path);
        const bool saved = file.open(QIODevice::WriteOnly)
            && file.write(QJsonDocument(points).toJson(QJsonDocument::Compact)) >= 0 && file.flush()
            && ::fsync(file.handle()) == 0 && file.commit();
        if (!saved) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
}

BENCHMARK(BareDistanceAndAppend);
BENCHMARK(FilterPointAppend);
BENCHMARK(SaveFullQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSaveFile)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("DROVEL_SECRETS", "file");
    qputenv("QT_LOGGING_RULES", "drovel.*.warning=false");
    QCoreApplication app(argc, argv);
    // Saves wait on a clock that never moves here, as between two seconds of a drive.
    kit::Clock::useManual();
    prepareSession();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("filter+point+append / bare", "FilterPointAppend", "BareDistanceAndAppend");
        if (const auto t = r.time("FilterPointAppend"))
            std::printf("per fix: %.2f µs (goal: under 5 µs)\n", *t / 1000.0);
        r.printRatio("queue saved to the disk / bare file write", "SaveFullQueue", "BareSaveFile");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
