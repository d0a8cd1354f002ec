// The home screen over the generated day of 1,000 tasks, offscreen: the first paint (the screen made,
// its view loaded and shown, the list, markers and routes built from the day in memory, one frame
// painted; goal under 300 ms) and one scroll frame of the expanded list (the table moved by a
// row and painted; goal under 16 ms). Beside each, a bare QTableView painting the same rows' texts.
//
// Run with --benchmark_repetitions=7 and read the medians.
#include "RatioReporter.h"

#include "SimDayGenerator.h"

#include "entry/AllScenes.h"
#include "home/HomeBaseController.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListTable.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace drovel;

namespace {

const QDate kDay(2026, 3, 2);

qsizetype taskCount(const QList<QList<TaskPtr>> &groups)
{
    qsizetype count = 0;
    for (const auto &group : groups)
        count += group.size();
    return count;
}

// The generated day read into the session's lists, as a successful first page leaves them. The
// page is read on the home's reader and applied back on the main thread: the screen is kept until
// it has been.
bool loadDay()
{
    auto &net = NetworkingHelper::shared();
    net.currentDate = kDay.toString(QStringLiteral("yyyy-MM-dd"));
    kit::Window window;
    auto *home = new HomeBaseController;
    window.setRootViewController(new kit::NavigationController(home));
    home->core().handleDayTasksReply(true, sim::dayPageReply(sim::generateDay(kDay), 0, std::nullopt), *net.currentDate);
    QElapsedTimer waited;
    waited.start();
    while (net.dayTasksListArray.isEmpty() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    kit::Dispatch::drainMain();
    return taskCount(net.dayTasksListArray) >= 1000;
}

// The rows' texts as a plain list shows them: one line per task.
QStandardItemModel *bareModel(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const auto &task : group) {
            QList<QStandardItem *> row;
            row << new QStandardItem(task->customerUsername.value_or(QString()))
                << new QStandardItem(task->jobAddress.value_or(QString()))
                << new QStandardItem(task->jobPickupAddress.value_or(QString()));
            model->appendRow(row);
        }
    return model;
}

void HomeFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        kit::Window window;
        auto *home = new HomeBaseController;
        window.setRootViewController(new kit::NavigationController(home));
        window.makeKeyAndVisible();
        home->core().getFilterData();
        const QImage frame = kit::Screenshot::grab(&window);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        state.counters["tasks"] = double(taskCount(home->core().filteredTasksListArray));
        window.setRootViewController(nullptr);
        state.ResumeTiming();
    }
}

void BareTableFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        QTableView table;
        table.resize(375, 812);
        table.setModel(bareModel(&table));
        const QImage frame = table.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void HomeScrollFrame(benchmark::State &state)
{
    kit::Window window;
    auto *home = new HomeBaseController;
    window.setRootViewController(new kit::NavigationController(home));
    window.makeKeyAndVisible();
    home->core().getFilterData();
    if (!home->runningJobsView || !home->runningJobsView->taskListTable) {
        state.SkipWithError("the home screen has no list sheet");
        return;
    }
    kit::TableView &table = *home->runningJobsView->taskListTable;
    QScrollBar *bar = table.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * 97) % qMax(1, bar->maximum()));
        const QImage frame = table.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BareTableScrollFrame(benchmark::State &state)
{
    QTableView table;
    table.resize(375, 812);
    table.setModel(bareModel(&table));
    QScrollBar *bar = table.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * 97) % qMax(1, bar->maximum()));
        const QImage frame = table.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

BENCHMARK(HomeFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BareTableFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(HomeScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BareTableScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    registerAllScenes();
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{{"has_routing", 1}});
    // A signed-in install: a home that finds no version kept ends the session as it loads.
    kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    if (!loadDay()) {
        std::fprintf(stderr, "the generated day was not loaded\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        if (const auto t = r.time("HomeFirstPaint"))
            std::printf("home first paint: %.1f ms (goal: under 300 ms)\n", *t);
        if (const auto t = r.time("HomeScrollFrame"))
            std::printf("home list scroll frame: %.2f ms (goal: under 16 ms)\n", *t);
        r.printRatio("home first paint / bare table first paint", "HomeFirstPaint", "BareTableFirstPaint");
        r.printRatio("home scroll frame / bare table scroll frame", "HomeScrollFrame", "BareTableScrollFrame");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
