// A burst of 1,000 forwarded pushes while the home screen shows the generated day of 1,000 tasks,
// offscreen, against the stand-in on loopback: each push queues its banner and asks the home to
// reload the day. A heartbeat timer on the main thread measures the longest stall (goal: under
// 100 ms), and the allocator's count says what the burst left behind (goal: bounded, not growing
// with the pushes). Counters: longestStallMs, dayRequests, heldGrowthMB.
//
// Run with --benchmark_repetitions=5 and read the medians.
#include "RatioReporter.h"

#include "PlatformSim.h"
#include "SimDayGenerator.h"

#include "entry/AllScenes.h"
#include "entry/DrovelInitiate.h"
#include "home/HomeBaseController.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace drovel;

namespace {
constexpr int kPushes = 1000;

sim::PlatformSim &standIn()
{
    // Built on the first call, which main makes once the QApplication exists. The benchmark gets
    // this same running instance, so the route it adds is served at the address main has already
    // set.
    static sim::PlatformSim sim;
    return sim;
}

qsizetype listedTasks()
{
    // The day is kept as a list of groups, so the groups' sizes are added up. The sum reaching the
    // generated day's task count is the sign that the load is done.
    qsizetype count = 0;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        count += group.size();
    return count;
}

void PushBurst(benchmark::State &state)
{
    auto &sim = standIn();
    const sim::GeneratedDay day = sim::generateDay(QDate::currentDate());
    const int dayTasks = day.taskCount();
    // The handler keeps its own copy of the day and ignores both arguments, so whatever a request
    // asks for, the answer is the same.
    sim.addRoute(sim::dayTasksRoute([day](const QString &, const QString &) { return day; }));
    kit::Window window;
    auto *home = new HomeBaseController;
    window.setRootViewController(new kit::NavigationController(home));
    window.makeKeyAndVisible();
    DrovelInitiate host;
    double longest = 0;
    qsizetype requests = 0;
    double growthMB = 0;
    for (auto _ : state) {
        // The day on screen first (all its tasks read and listed, then painted), and the memory it
        // takes.
        NetworkingHelper::shared().dayTasksListArray.clear();
        // The list has just been emptied, so tasks left from an earlier repetition cannot satisfy
        // the wait below.
        home->core().updateCurrentDayTaskList({});
        QElapsedTimer settle;
        settle.start();
        // The reply is handled on this thread, so the wait must keep processing events. The 60
        // seconds bound a load that never completes.
        while (listedTasks() < dayTasks && settle.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (listedTasks() < dayTasks) {
            state.SkipWithError("the day did not reach the screen");
            break;
        }
        // Half a second more of events lets late painting finish before the baseline is read;
        // otherwise its memory would count as the burst's.
        settle.restart();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const size_t before = mallinfo2().uordblks;
        // Drops the requests of the first load, so that dayRequests counts only those made during
        // the burst.
        sim.clearRequests();

        QElapsedTimer beat;
        beat.start();
        longest = 0;
        QTimer heartbeat;
        // restart() returns the milliseconds since the last tick and begins the next gap. An idle
        // thread gives about 5; a handler that blocks for 80 ms delays the tick and gives at least
        // 80.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, double(beat.restart()));
        });
        heartbeat.start(5);
        int sent = 0;
        QTimer pusher;
        // One push a tick, for jobs 100000 to 100999. The count goes up after the send, so the
        // timer stops itself right after the 1,000th.
        QObject::connect(&pusher, &QTimer::timeout, [&] {
            host.didReceivedRemoteNotificationData(QJsonObject{
                {"flag", 2}, {"job_id", 100000 + sent}, {"message", QStringLiteral("Task %1 changed").arg(sent)},
                {"job_type", 1}, {"cust_name", "Customer"}});
            if (++sent == kPushes)
                pusher.stop();
        });
        pusher.start(1);
        QElapsedTimer run;
        run.start();
        // Runs on until every push is sent and 5,000 ms plus one per push have passed since the
        // start: with all 1,000 sent, 6,000 ms. If the last push goes out at 1,500 ms, 4,500
        // remain for the reloads it set off.
        while (sent < kPushes || run.elapsed() < qint64(sent) + 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        heartbeat.stop();
        requests = sim.requests(QStringLiteral("view_tasks_for_date")).size();
        // Both readings are unsigned, so they become doubles before the subtraction: memory that
        // shrank gives a negative figure instead of wrapping round. The notifications still queued
        // are part of the figure, as they are cleared only afterwards.
        growthMB = (double(mallinfo2().uordblks) - double(before)) / (1024.0 * 1024.0);
        NetworkingHelper::shared().notificationArray.clear();
    }
    state.counters["longestStallMs"] = longest;
    state.counters["dayRequests"] = double(requests);
    state.counters["heldGrowthMB"] = growthMB;
    window.setRootViewController(nullptr);
}

// The single iteration is fixed because each one includes the load, the settling and the closing
// wait. The time in the table covers all of these, so the result is in the counters.
BENCHMARK(PushBurst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when the QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    registerAllScenes();
    auto &sim = standIn();
    if (!sim.start() || !ServerSettings::setLoopbackOverride(sim.baseUrl()))
        return 1;
    kit::Reachability::shared().force(true);
    kit::Application::setApplicationState(kit::Application::State::active);
    Singleton::shared().setUpOnLaunch();
    Singleton::shared().fromSDK = true;
    kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->userId = 300;
    agent->pagination_default_limit = 1000;
    Singleton::shared().fleetDetails = agent;
    NetworkingHelper::shared().currentDate = Auxillary::todayDateString();
    benchmark::Initialize(&argc, argv);
    // A counter that is not found prints as -1 for the stall and the requests, a value neither can
    // have when measured.
    RatioReporter reporter([](const RatioReporter &r) {
        std::printf("longest main-thread stall during 1,000 pushes: %.0f ms (goal: under 100 ms); "
                    "day requests: %.0f; memory kept: %.1f MB\n",
                    r.counter("PushBurst", "longestStallMs").value_or(-1),
                    r.counter("PushBurst", "dayRequests").value_or(-1),
                    r.counter("PushBurst", "heldGrowthMB").value_or(0));
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
