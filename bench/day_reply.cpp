// The generated day of 1,000 tasks as "view_tasks_for_date" sends it: bytes read in place into the
// day's and the offers' task groups, beside a bare QJsonDocument parse of the same bytes (goal: at
// most 1.2x), today's cache written in one transaction, and what of that write is left on the main
// thread.
#include "RatioReporter.h"

#include "SimDayGenerator.h"

#include "home/DayTasksReply.h"
#include "model/TasksAssignedToDate.h"
#include "store/DatabaseManager.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
const QByteArray &dayReply()
{
    static const QByteArray bytes = QJsonDocument(
        drovel::sim::dayPageReply(drovel::sim::generateDay(QDate(2026, 3, 2)), 0, std::nullopt)).toJson(QJsonDocument::Compact);
    return bytes;
}

void BareParse(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void DayAndOfferLists(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    for (auto _ : state) {
        const drovel::DayTasksReply page = drovel::DayTasksReply::read(bytes, true);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The same page through QJsonDocument's values, for comparison.
void DayThroughQJsonDocument(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    for (auto _ : state) {
        const drovel::DayTasksReply page = drovel::DayTasksReply::read(QJsonDocument::fromJson(bytes).object(), true);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Archiving each task and the one write that replaces today's cache.
void CacheWrite(benchmark::State &state)
{
    const drovel::DayTasksReply page = drovel::DayTasksReply::read(dayReply(), true);
    auto &store = drovel::DatabaseManager::shared();
    for (auto _ : state) {
        drovel::DatabaseManager::DayPage cache;
        cache.replace = true;
        for (const auto &group : page.groups)
            for (const auto &task : group)
                cache.tasks.append({task->archivedData(), *task->jobId});
        for (const auto &task : page.routed)
            cache.tasks.append({task->archivedData(), *task->jobId});
        cache.polyline = QString::fromUtf8(QJsonDocument(*page.polylines).toJson(QJsonDocument::Compact));
        if (!store.cacheDayPage(cache, QStringLiteral("2026-03-02")))
            state.SkipWithError("the cache write failed");
    }
    state.counters["tasks"] = double(page.listedObjectCount + page.routed.size());
}

// What the main thread spends on the same cache now: the page (its archives made by the home's
// reader) handed to the store's writer; the write itself is not timed, only waited for.
void CacheWriteOnMainThread(benchmark::State &state)
{
    const drovel::DayTasksReply page = drovel::DayTasksReply::read(QJsonDocument::fromJson(dayReply()).object(), true);
    drovel::DatabaseManager::DayPage cache;
    cache.replace = true;
    for (const auto &group : page.groups)
        for (const auto &task : group)
            cache.tasks.append({task->archivedData(), *task->jobId});
    for (const auto &task : page.routed)
        cache.tasks.append({task->archivedData(), *task->jobId});
    cache.polyline = QString::fromUtf8(QJsonDocument(*page.polylines).toJson(QJsonDocument::Compact));
    auto &store = drovel::DatabaseManager::shared();
    for (auto _ : state) {
        store.cacheDayPage(cache, QStringLiteral("2026-03-02"), nullptr, {});
        state.PauseTiming();
        store.waitForQueuedWrites();
        state.ResumeTiming();
    }
}

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(DayAndOfferLists)->Unit(benchmark::kMillisecond);
BENCHMARK(DayThroughQJsonDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheWrite)->Unit(benchmark::kMillisecond);
// A fixed count: each iteration also waits, untimed, for a write of the whole page.
BENCHMARK(CacheWriteOnMainThread)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("day and offer lists / bare parse (goal: at most 1.2x)", "DayAndOfferLists", "BareParse");
        r.printRatio("the same through QJsonDocument / bare parse", "DayThroughQJsonDocument", "BareParse");
        r.printRatio("cache write / bare parse", "CacheWrite", "BareParse");
        r.printRatio("cache write on the main thread / bare parse (goal: off the main thread)",
                     "CacheWriteOnMainThread", "BareParse");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
