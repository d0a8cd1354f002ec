// 500 sequential GETs through NetworkingHelper::sendRequest to the platform stand-in on loopback,
// side by side with a bare QNetworkAccessManager loop of 500 GETs of the same address, each reply read as
// a JSON object as sendRequest reads it. The goal: sendRequest, with the analytics files on as in
// production, takes at most 1.2x the bare loop.
#include "RatioReporter.h"

#include "PlatformSim.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Analytics.h"
#include "kit/core/Reachability.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace {

constexpr int kRequests = 500;
const QString kPath = QStringLiteral("ostrel/get_languages");

std::unique_ptr<drovel::sim::PlatformSim> g_sim;

QJsonObject parameters()
{
    return {{"access_token", drovel::sim::PlatformSim::defaultAccessToken}, {"offering", 1}};
}

QUrl sameAddress()
{
    return QUrl(g_sim->baseUrl() + kPath + QLatin1Char('?') + drovel::NetworkingHelper::queryString(parameters()));
}

bool helperGets(int count)
{
    auto &helper = drovel::NetworkingHelper::shared();
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        bool ok = false;
        helper.sendRequest(kPath, parameters(), QStringLiteral("GET"), [&](bool success, const QJsonObject &) {
            ok = success;
            loop.quit();
        });
        loop.exec();
        if (!ok)
            return false;
    }
    return true;
}

bool bareGets(QNetworkAccessManager &manager, const QUrl &url, int count)
{
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // sendRequest hands its caller the reply read as a JSON object: the same here.
        benchmark::DoNotOptimize(QJsonDocument::fromJson(reply->readAll()).object());
        if (reply->error() != QNetworkReply::NoError)
            return false;
    }
    return true;
}

void sendRequests(benchmark::State &state)
{
    for (auto _ : state)
        if (!helperGets(kRequests)) {
            state.SkipWithError("a request failed");
            return;
        }
}

// As in production: events go to the analytics and crash-report files.
void SendRequest(benchmark::State &state)
{
    kit::Analytics::setMemoryOnly(false);
    sendRequests(state);
    kit::Analytics::flush();
}

// For comparison: the sinks only in memory, as in the tests.
void SendRequestMemorySinks(benchmark::State &state)
{
    kit::Analytics::setMemoryOnly(true);
    sendRequests(state);
    kit::Analytics::setMemoryOnly(false);
}

void BareLoop(benchmark::State &state)
{
    const QUrl url = sameAddress();
    QNetworkAccessManager manager;
    for (auto _ : state)
        if (!bareGets(manager, url, kRequests)) {
            state.SkipWithError("a request failed");
            return;
        }
}

// The CPU time of every thread of the process, the stand-in's included (the same work for both).
qint64 processCpuNSecs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Both loops in alternating blocks of one run, files on, so other work on a busy machine weighs on
// both alike. "ratio" is sendRequest's time over the bare loop's; "cpuRatio" the same for the
// process's CPU time, which that other work disturbs less.
void Paired(benchmark::State &state)
{
    constexpr int kBlock = 50;
    kit::Analytics::setMemoryOnly(false);
    const QUrl url = sameAddress();
    QNetworkAccessManager manager;
    qint64 bareNSecs = 0;
    qint64 helperNSecs = 0;
    qint64 bareCpu = 0;
    qint64 helperCpu = 0;
    for (auto _ : state) {
        for (int done = 0; done < kRequests; done += kBlock) {
            QElapsedTimer timer;
            timer.start();
            qint64 cpu = processCpuNSecs();
            const bool bareOk = bareGets(manager, url, kBlock);
            bareNSecs += timer.nsecsElapsed();
            bareCpu += processCpuNSecs() - cpu;
            timer.restart();
            cpu = processCpuNSecs();
            const bool helperOk = helperGets(kBlock);
            helperNSecs += timer.nsecsElapsed();
            helperCpu += processCpuNSecs() - cpu;
            if (!bareOk || !helperOk) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
    kit::Analytics::flush();
    state.counters["ratio"] = double(helperNSecs) / double(std::max<qint64>(1, bareNSecs));
    state.counters["cpuRatio"] = double(helperCpu) / double(std::max<qint64>(1, bareCpu));
}

BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendRequestMemorySinks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Paired)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then sendRequest against the bare loop: each run's median time over the
// bare loop's, and the paired runs' median ratio.

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    kit::Reachability::shared().force(true);
    g_sim = std::make_unique<drovel::sim::PlatformSim>();
    if (!g_sim->start() || !drovel::ServerSettings::setLoopbackOverride(g_sim->baseUrl())) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    drovel::Singleton::shared().setUpOnLaunch();

    RatioReporter reporter([](const RatioReporter &r) {
        std::printf("goal: sendRequest with the files on takes at most 1.2x the bare loop\n");
        r.printRatio("SendRequest / BareLoop", "SendRequest", "BareLoop");
        r.printRatio("SendRequestMemorySinks / BareLoop", "SendRequestMemorySinks", "BareLoop");
        const auto paired = r.counter("Paired", "ratio");
        const auto pairedCpu = r.counter("Paired", "cpuRatio");
        if (paired && pairedCpu)
            std::printf("Paired (files on): %.2fx; process CPU time: %.2fx\n", *paired, *pairedCpu);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_sim->stop();
    g_sim.reset();
    return 0;
}
