// A sync pass of 500 tasks, each with one status change made offline, to the platform stand-in on
// loopback, side by side with a bare QNetworkAccessManager loop posting the same 500 bodies to the
// same path with as many requests in flight as the pass keeps (SyncPass::recordsInFlight), each
// answer read as a JSON object. The
// goal: the pass takes at most 1.3x the bare loop. The pass also reads and writes the store for
// each task (the changes fetched, the sent ones deleted, the task marked in step), with
// the store's own durability settings, in a home folder on the machine's disk.
#include "RatioReporter.h"

#include "PlatformSim.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "store/SyncPass.h"

#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>

using namespace drovel;

namespace {

constexpr int kTasks = 500;
std::unique_ptr<sim::PlatformSim> g_sim;

void prepareStore()
{
    auto &store = DatabaseManager::shared();
    store.deleteAllTasks();
    store.deleteAllUnsyncedTasks();
    QList<DatabaseManager::ArchivedTask> tasks;
    for (int job = 1; job <= kTasks; ++job)
        tasks << DatabaseManager::ArchivedTask{TasksAssignedToDate::initWithJSON({{"job_id", job}})->archivedData(), job};
    store.saveTasks(tasks, QStringLiteral("2024-03-01"), 0);
    for (int job = 1; job <= kTasks; ++job)
        store.saveUnsyncedTask(job, 1, QStringLiteral("30.5"), QStringLiteral("76.25"), QStringLiteral("late"),
                               QStringLiteral("Started"));
}

// The body the pass sends for one task.
QByteArray body(int job)
{
    const QJsonObject status{{"job_status", 1}, {"reason", "late"}, {"timestamp", "2024-03-01 10:00:00"},
                             {"latitude", "30.5"}, {"longitude", "76.25"}};
    const QJsonObject data{{"statuses", QJsonArray{status}}, {"custom_field", QJsonArray()}, {"notes", QJsonArray()},
                           {"tb_custom_field", QJsonArray()}, {"barcode", QJsonArray()}};
    return QJsonDocument(QJsonObject{{"access_token", sim::PlatformSim::defaultAccessToken},
                                     {"fleet_id", 77},
                                     {"job_id", job},
                                     {"data", data}})
        .toJson(QJsonDocument::Compact);
}

void SyncPass(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        prepareStore();
        state.ResumeTiming();
        QEventLoop loop;
        OfflineDataModel::HomeHandlers home;
        home.fetchTasksForDate = [&loop](const QString &) { loop.quit(); };
        OfflineDataModel::make()->syncUnsyncedTasksFromHome(home, QStringLiteral("2024-03-01"));
        loop.exec();
        if (OfflineDataModel::unsyncedObjectCount() != 0) {
            state.SkipWithError("the pass left changes unsent");
            return;
        }
    }
}

// The same 500 bodies with as many requests in flight as the pass keeps: a reply's slot takes the
// next body.
void BareLoop(benchmark::State &state)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(g_sim->baseUrl() + QStringLiteral("update_offline_data")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (auto _ : state) {
        QEventLoop loop;
        int next = 1;
        int inFlight = 0;
        bool failed = false;
        std::function<void()> send = [&] {
            while (!failed && inFlight < SyncPass::recordsInFlight && next <= kTasks) {
                QNetworkReply *reply = manager.post(request, body(next++));
                ++inFlight;
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                    // The pass reads each answer as a JSON object to judge it: the same here.
                    benchmark::DoNotOptimize(QJsonDocument::fromJson(reply->readAll()).object());
                    failed = failed || reply->error() != QNetworkReply::NoError;
                    reply->deleteLater();
                    --inFlight;
                    send();
                    if (inFlight == 0)
                        loop.quit();
                });
            }
        };
        send();
        loop.exec();
        if (failed) {
            state.SkipWithError("a request failed");
            return;
        }
    }
}

BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SyncPass)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "drovel.*=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    kit::Reachability::shared().force(true);
    g_sim = std::make_unique<sim::PlatformSim>();
    if (!g_sim->start() || !ServerSettings::setLoopbackOverride(g_sim->baseUrl())) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;

    RatioReporter reporter([](const RatioReporter &r) {
        std::printf("goal: a sync pass of %d status changes takes at most 1.3x the bare loop\n", kTasks);
        r.printRatio("SyncPass / BareLoop", "SyncPass", "BareLoop");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_sim->stop();
    g_sim.reset();
    kit::Shared::resetAllForTests();
    return 0;
}
