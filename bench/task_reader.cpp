// Reading a day's reply of 1,000 tasks into task records, side by side with a bare QJsonDocument
// parse of the same bytes. The goal: the records, read in place from the bytes, take no longer than
// the bare parse; the reading through QJsonDocument's values stays beside them for comparison. And
// what the records of the generated day hold against its reply's bytes.
#include "RatioReporter.h"
#include "TaskFixtures.h"

#include "SimDayGenerator.h"

#include "model/TasksAssignedToDate.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <malloc.h>

namespace {
// A day reply built from the task fixtures, each task with its own id and time.
const QByteArray &dayReply()
{
    static const QByteArray bytes = [] {
        const QList<QJsonObject> kinds = bench::taskKinds();
        QJsonArray tasks;
        for (int i = 0; i < 1000; ++i) {
            QJsonObject t = kinds[i % kinds.size()];
            t.insert("job_id", 100000 + i);
            t.insert("job_time", QStringLiteral("2024-05-01 %1:%2:00")
                                     .arg(6 + (i / 60) % 14, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0')));
            tasks.append(t);
        }
        return QJsonDocument(QJsonObject{{"status", 200}, {"message", "Success"}, {"data", tasks}}).toJson(QJsonDocument::Compact);
    }();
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

void ReadIntoRecords(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    for (auto _ : state) {
        const QList<drovel::TaskPtr> tasks = drovel::TasksAssignedToDate::listFromReply(bytes);
        benchmark::DoNotOptimize(tasks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void ReadThroughQJsonDocument(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    for (auto _ : state) {
        const QJsonArray data = QJsonDocument::fromJson(bytes).object().value("data").toArray();
        QList<drovel::TaskPtr> tasks;
        tasks.reserve(data.size());
        for (const auto &t : data)
            tasks << drovel::TasksAssignedToDate::initWithJSON(t.toObject());
        benchmark::DoNotOptimize(tasks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The generated day's 1,000 tasks (each with its own customer, addresses, phones, times and order
// id) as one compact reply's "data" list.
const QByteArray &generatedDayReply()
{
    static const QByteArray bytes = [] {
        const drovel::sim::GeneratedDay day = drovel::sim::generateDay(QDate(2026, 3, 2));
        QJsonArray tasks;
        for (const QJsonArray &groups : {day.tasks, day.routedTasks})
            for (const QJsonValue &group : groups)
                for (const QJsonValue &task : group.toArray())
                    tasks.append(task);
        return QJsonDocument(QJsonObject{{"status", 200}, {"message", "Success"}, {"data", tasks}}).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

// What the records of the generated day keep, by the allocator's own count, against the compact
// reply's bytes (goal: at most 2x).
void RecordsMemory(benchmark::State &state)
{
    const QByteArray &bytes = generatedDayReply();
    double held = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        const QList<drovel::TaskPtr> tasks = drovel::TasksAssignedToDate::listFromReply(bytes);
        held = double(mallinfo2().uordblks - before);
        count = tasks.size();
        benchmark::DoNotOptimize(tasks);
    }
    state.counters["tasks"] = double(count);
    state.counters["heldPerTask"] = held / double(std::max<qsizetype>(1, count));
    state.counters["replyPerTask"] = double(bytes.size()) / double(std::max<qsizetype>(1, count));
}

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadThroughQJsonDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordsMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the usual table, then the ratio of the two: of the medians when the runs are repeated.
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("records / bare parse (goal: at most 1x)", "ReadIntoRecords", "BareParse");
        r.printRatio("records through QJsonDocument / bare parse", "ReadThroughQJsonDocument", "BareParse");
        const double held = r.counter("RecordsMemory", "heldPerTask").value_or(0);
        const double reply = r.counter("RecordsMemory", "replyPerTask").value_or(0);
        if (reply > 0)
            std::printf("records' memory, the generated day: %.0f bytes a task against %.0f of compact reply: %.2fx "
                        "(goal: at most 2x)\n",
                        held, reply, held / reply);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
