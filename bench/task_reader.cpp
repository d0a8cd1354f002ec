// Reading a day's reply of 1,000 tasks into task records, side by side with a bare QJsonDocument
// parse of the same bytes. The goal: the records, read in place from the bytes, take no longer than
// the bare parse; the reading through QJsonDocument's values stays beside them for comparison.
#include "RatioReporter.h"
#include "TaskFixtures.h"

#include "model/TasksAssignedToDate.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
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

// What the records of a read day keep, by the allocator's own count, against the compact reply's
// bytes (goal: at most 2x).
void RecordsMemory(benchmark::State &state)
{
    const QByteArray &bytes = dayReply();
    double heldPerTask = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        const QList<drovel::TaskPtr> tasks = drovel::TasksAssignedToDate::listFromReply(bytes);
        heldPerTask = double(mallinfo2().uordblks - before) / double(tasks.size());
        benchmark::DoNotOptimize(tasks);
    }
    state.counters["heldPerTask"] = heldPerTask;
    state.counters["replyPerTask"] = double(bytes.size()) / 1000.0;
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
            std::printf("records' memory: %.0f bytes a task against %.0f of compact reply: %.2fx (goal: at most 2x)\n",
                        held, reply, held / reply);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
