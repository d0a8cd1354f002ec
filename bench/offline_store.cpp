// The offline store with a day of 1,000 tasks. Saving the day's archives through the store, side by
// side with a bare Qt Sql insert of the same blobs in one transaction (goal: at most 1.3x); loading
// the cached day back into task records, side by side with reading the same tasks from their JSON
// through QJsonDocument (goal: at most 1.5x).
#include "RatioReporter.h"
#include "TaskFixtures.h"

#include "model/TasksAssignedToDate.h"
#include "store/DatabaseManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
const QString day = QStringLiteral("2024-05-01");

// The day's tasks as the platform sends them, each with its own id.
const QJsonArray &dayJson()
{
    static const QJsonArray tasks = [] {
        const QList<QJsonObject> kinds = bench::taskKinds();
        QJsonArray out;
        for (int i = 0; i < 1000; ++i) {
            QJsonObject t = kinds[i % kinds.size()];
            t.insert("job_id", 100000 + i);
            out.append(t);
        }
        return out;
    }();
    return tasks;
}

const QList<drovel::DatabaseManager::ArchivedTask> &dayArchives()
{
    static const auto archives = [] {
        QList<drovel::DatabaseManager::ArchivedTask> out;
        for (const auto &t : dayJson()) {
            const auto task = drovel::TasksAssignedToDate::initWithJSON(t.toObject());
            out << drovel::DatabaseManager::ArchivedTask{task->archivedData(), *task->jobId};
        }
        return out;
    }();
    return archives;
}

drovel::DatabaseManager &store() { return drovel::DatabaseManager::shared(); }

// Both sides are timed alike: the save as its caller waits for it, with the log's checkpoints kept
// out. The store runs its checkpoints on a thread of their own; the bare insert's are turned off and
// run between the timed saves. Each timed save starts on an empty table and an empty log.
void SaveDayThroughStore(benchmark::State &state)
{
    const auto &archives = dayArchives();
    for (auto _ : state) {
        state.PauseTiming();
        store().deleteAllTasks();
        // Waits for the checkpoint the last save asked for, then empties the log.
        store().truncateLog();
        state.ResumeTiming();
        if (!store().saveTasks(archives, day, 1))
            state.SkipWithError("the store refused the day");
    }
}

// The same blobs into a plain table beside the store, in the store's journal mode and durability.
void SaveDayBareInsert(benchmark::State &state)
{
    const auto &archives = dayArchives();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(QFileInfo(drovel::DatabaseManager::storePath()).path() + QStringLiteral("/bare.sqlite"));
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Task (id INTEGER PRIMARY KEY, task_object BLOB, job_id INTEGER, "
                          "timestamp TEXT, sync INTEGER)"));
    for (auto _ : state) {
        state.PauseTiming();
        q.exec(QStringLiteral("DELETE FROM Task"));
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Its result row left open would hold the log: the next checkpoint would find it locked.
        q.finish();
        state.ResumeTiming();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, ?, ?, ?)"));
        for (const auto &a : archives) {
            insert.bindValue(0, a.taskObject);
            insert.bindValue(1, a.jobId);
            insert.bindValue(2, day);
            insert.bindValue(3, 1);
            insert.exec();
        }
        db.commit();
    }
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

void LoadDayFromStore(benchmark::State &state)
{
    store().deleteAllTasks();
    store().saveTasks(dayArchives(), day, 1);
    for (auto _ : state) {
        const auto records = store().fetchTaskByTimestamp(day);
        if (records.size() != 1000)
            state.SkipWithError("the day did not load whole");
        benchmark::DoNotOptimize(records);
    }
}

// The day's tasks as JSON text, as a reply brings them.
const QByteArray &dayJsonText()
{
    static const QByteArray bytes = QJsonDocument(dayJson()).toJson(QJsonDocument::Compact);
    return bytes;
}

void ReadDayFromJson(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonArray tasks = QJsonDocument::fromJson(dayJsonText()).array();
        QList<drovel::TaskPtr> records;
        records.reserve(tasks.size());
        for (const auto &t : tasks)
            records << drovel::TasksAssignedToDate::initWithJSON(t.toObject());
        benchmark::DoNotOptimize(records);
    }
}

BENCHMARK(SaveDayBareInsert)->Unit(benchmark::kMillisecond);
// The store writes on its own thread: the main thread's CPU time would miss the save and make the
// run count climb.
BENCHMARK(SaveDayThroughStore)->Unit(benchmark::kMillisecond)->UseRealTime();
// The archive reader alone, on the same bytes: what the store adds to it is the rest of the load.
void ReadDayFromArchives(benchmark::State &state)
{
    for (auto _ : state) {
        QList<drovel::TaskPtr> records;
        records.reserve(dayArchives().size());
        for (const auto &a : dayArchives())
            records << drovel::TasksAssignedToDate::unarchive(a.taskObject);
        benchmark::DoNotOptimize(records);
    }
}

BENCHMARK(ReadDayFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDayFromArchives)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDayFromStore)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dayArchives(); // made once, outside every measurement
    dayJsonText();
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("store save / bare insert (goal: at most 1.3x)", "SaveDayThroughStore", "SaveDayBareInsert");
        r.printRatio("store load / JSON read (goal: at most 1.5x)", "LoadDayFromStore", "ReadDayFromJson");
        r.printRatio("store load / archive reader alone", "LoadDayFromStore", "ReadDayFromArchives");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
