// 500 sequential GETs through NetworkingHelper::sendRequest to the platform stand-in on loopback,
// side by side with a bare QNetworkAccessManager loop of 500 GETs of the same address. The goal:
// sendRequest, with the analytics files on as in production, takes at most 1.2x the bare loop.
#include "PlatformSim.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/Analytics.h"
#include "kit/Reachability.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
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

void sendRequests(benchmark::State &state)
{
    auto &helper = drovel::NetworkingHelper::shared();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            QEventLoop loop;
            bool ok = false;
            helper.sendRequest(kPath, parameters(), QStringLiteral("GET"), [&](bool success, const QJsonObject &) {
                ok = success;
                loop.quit();
            });
            loop.exec();
            if (!ok) {
                state.SkipWithError("a request failed");
                return;
            }
        }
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
    const QUrl url(g_sim->baseUrl() + kPath + QLatin1Char('?') + drovel::NetworkingHelper::queryString(parameters()));
    QNetworkAccessManager manager;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            QEventLoop loop;
            std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            if (reply->error() != QNetworkReply::NoError) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
}

BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendRequestMemorySinks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then each sendRequest run against the bare loop, by the medians when
// repeated.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                m_seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (!m_seconds.count("BareLoop"))
            return;
        for (const char *name : {"SendRequest", "SendRequestMemorySinks"})
            if (m_seconds.count(name))
                std::printf("%s / bare loop: %.2fx (goal: at most 1.2x with the files on)\n", name,
                            m_seconds[name] / m_seconds["BareLoop"]);
    }

private:
    std::map<std::string, double> m_seconds;
};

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

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_sim->stop();
    g_sim.reset();
    return 0;
}
