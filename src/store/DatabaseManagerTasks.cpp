#include "store/DatabaseManagerPrivate.h"

#include "store/OfflineDataModel.h"

#include "model/TasksAssignedToDate.h"

#include <sqlite3.h>

#include <algorithm>

// The cached tasks (Task): their copies per job and date, and the reads of the sync pass.

namespace drovel {

namespace store {
const QString upsertTask = QStringLiteral(
    "INSERT INTO Task (task_object, job_id, timestamp, sync, version) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (job_id, timestamp) DO UPDATE SET task_object = excluded.task_object, sync = excluded.sync, "
    "version = excluded.version");
const QString taskColumns = QStringLiteral("SELECT id, task_object, job_id, timestamp, sync, version FROM Task ");
} // namespace store

using store::taskColumns;
using store::upsertTask;

bool DatabaseManager::saveTask(const TasksAssignedToDate &task, qint64 jobId, const QString &timestamp, qint64 sync)
{
    return saveTask(task.archivedData(), jobId, timestamp, sync);
}

bool DatabaseManager::saveTask(const QByteArray &taskObject, qint64 jobId, const QString &timestamp, qint64 sync)
{
    DROVEL_STORE_READY(false);
    if (sync == 0)
        DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] { return d->save(upsertTask, {taskObject, jobId, timestamp, sync, d->nextVersion()}); });
}

bool DatabaseManager::saveTasks(const QList<ArchivedTask> &tasks, const QString &timestamp, qint64 sync)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        return d->saveTogether([&](QSqlError &error) { return d->upsertTasks(tasks, timestamp, sync, error); });
    });
}

namespace {
QSqlError sqliteError(sqlite3 *handle, int code)
{
    return QSqlError(QStringLiteral("Unable to save the day's tasks"), QString::fromUtf8(sqlite3_errmsg(handle)),
                     QSqlError::StatementError, QString::number(code));
}

// Leaves the statement ready for the next call with nothing bound: no value of this call (nor a
// pointer to its bytes) is left for the next to inherit.
struct ClearedAfterUse {
    sqlite3_stmt *statement;
    ~ClearedAfterUse()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};
} // namespace

bool DatabaseManager::Private::upsertTasks(const QList<ArchivedTask> &tasks, const QString &timestamp, qint64 sync,
                                           QSqlError &error)
{
    // Straight through SQLite: Qt's binding of a value by position names it and looks the name up,
    // and with the values' copies that was about a sixth of a day's save. The values are
    // the ones Qt would bind: the archive as a blob (a null one as NULL), the date as text (a null
    // one as empty text), the numbers as 64-bit integers.
    sqlite3_stmt *&statement = writer.taskUpsert;
    if (!statement) {
        const QByteArray sql = upsertTask.toUtf8();
        const int code = sqlite3_prepare_v3(writerHandle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement, nullptr);
        if (code != SQLITE_OK) {
            error = sqliteError(writerHandle, code);
            sqlite3_finalize(std::exchange(statement, nullptr));
            return false;
        }
    }
    const ClearedAfterUse cleared{statement};
    // Bound once for every row: sqlite3_reset keeps the bindings.
    int bound = timestamp.isEmpty()
        ? sqlite3_bind_text(statement, 3, "", 0, SQLITE_STATIC)
        : sqlite3_bind_text16(statement, 3, timestamp.constData(), int(timestamp.size() * sizeof(QChar)), SQLITE_STATIC);
    if (bound == SQLITE_OK)
        bound = sqlite3_bind_int64(statement, 4, sync);
    if (bound != SQLITE_OK) {
        error = sqliteError(writerHandle, bound);
        return false;
    }
    for (const ArchivedTask &task : tasks) {
        int code = task.taskObject.isNull()
            ? sqlite3_bind_null(statement, 1)
            : sqlite3_bind_blob(statement, 1, task.taskObject.constData(), int(task.taskObject.size()), SQLITE_STATIC);
        if (code == SQLITE_OK)
            code = sqlite3_bind_int64(statement, 2, task.jobId);
        if (code == SQLITE_OK)
            code = sqlite3_bind_int64(statement, 5, nextVersion());
        if (code == SQLITE_OK)
            code = sqlite3_step(statement);
        if (code != SQLITE_DONE) {
            error = sqliteError(writerHandle, code);
            return false;
        }
        sqlite3_reset(statement);
    }
    return true;
}

bool DatabaseManager::updateTask(qint64 jobId, const TasksAssignedToDate &task, qint64 sync)
{
    DROVEL_STORE_READY(false);
    if (sync == 0)
        DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] {
        // A reply settles only what it acknowledged: while the copy still holds an offline change, or a
        // status change of the job waits, the sync pass must still find it.
        if (sync != 0 && OfflineDataModel::holdsUnsentChanges(task))
            sync = 0;
        int changed = 0;
        return d->save(QStringLiteral("UPDATE Task SET task_object = ?, version = ?, sync = CASE WHEN EXISTS "
                                      "(SELECT 1 FROM UnsyncedTask WHERE job_id = ?) THEN 0 ELSE ? END WHERE job_id = ?"),
                       {task.archivedData(), d->nextVersion(), jobId, sync, jobId}, &changed)
            && changed > 0;
    });
}

std::optional<TaskRecord> DatabaseManager::fetchTask(qint64 jobId)
{
    DROVEL_STORE_READY(std::nullopt);
    const auto found = d->tasks(taskColumns + QStringLiteral("WHERE job_id = ? ORDER BY timestamp DESC, id DESC"), {jobId});
    return found.isEmpty() ? std::nullopt : std::optional<TaskRecord>(found.first());
}

bool DatabaseManager::taskExists(qint64 jobId)
{
    DROVEL_STORE_READY(false);
    return d->count(QStringLiteral("SELECT COUNT(*) FROM Task WHERE job_id = ?"), {jobId}) > 0;
}

QList<TaskRecord> DatabaseManager::fetchTaskByTimestamp(const QString &timestamp)
{
    DROVEL_STORE_READY({});
    return d->tasks(taskColumns + QStringLiteral("WHERE timestamp = ? ORDER BY id"), {timestamp});
}

namespace {
// The unsent copies of each job, newest first, job by job.
const QString unsentCopies = QStringLiteral("WHERE sync = 0 ORDER BY job_id, timestamp DESC, id DESC");

// The copies of one job are kept alike (updateTask), so the latest stands for the job; jobs go in
// the order their latest copies were stored.
template<typename Row>
QList<Row> latestPerJob(const QList<Row> &newestFirst)
{
    QList<Row> latest;
    for (const Row &r : newestFirst)
        if (latest.isEmpty() || latest.last().job_id != r.job_id)
            latest << r;
    std::sort(latest.begin(), latest.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return latest;
}

struct JobRow {
    qint64 id;
    qint64 job_id;
};
} // namespace

QList<TaskRecord> DatabaseManager::fetchTasksToSync()
{
    DROVEL_STORE_READY({});
    return latestPerJob(d->tasks(taskColumns + unsentCopies, {}));
}

QList<qint64> DatabaseManager::fetchJobIdsToSync()
{
    DROVEL_STORE_READY({});
    QList<JobRow> rows;
    const Statement query = d->run(QStringLiteral("SELECT id, job_id FROM Task ") + unsentCopies, {});
    if (!query)
        return {};
    while (query->next())
        rows << JobRow{query->value(0).toLongLong(), query->value(1).toLongLong()};
    QList<qint64> jobs;
    for (const JobRow &row : latestPerJob(rows))
        jobs << row.job_id;
    return jobs;
}

std::optional<TaskRecord> DatabaseManager::fetchTaskToSync(qint64 jobId)
{
    DROVEL_STORE_READY(std::nullopt);
    const QList<TaskRecord> copies =
        d->tasks(taskColumns + QStringLiteral("WHERE job_id = ? AND sync = 0 ORDER BY timestamp DESC, id DESC"), {jobId});
    if (copies.isEmpty())
        return std::nullopt;
    return copies.first();
}

QList<DatabaseManager::TaskToSync> DatabaseManager::Private::tasksToSync(const QList<qint64> &jobIds)
{
    if (jobIds.isEmpty())
        return {};
    QString marks = QStringLiteral("?");
    QVariantList values{jobIds.first()};
    for (qsizetype i = 1; i < jobIds.size(); ++i) {
        marks += QStringLiteral(", ?");
        values << jobIds.at(i);
    }
    // One read transaction: the tasks and their status changes as one state of the file.
    QSqlDatabase database = db();
    const bool snapshot = database.transaction();
    struct Found {
        qint64 version = 0;
        TaskPtr changes;
        QList<UnsyncedTaskRecord> statusChanges;
    };
    QHash<qint64, Found> found;
    {
        // "+sync": found through the jobs' index; the flag's would walk every unsent copy. Of each
        // job only the latest copy that reads back is read, and of it only what its changes are
        // made of.
        const Statement copies =
            run(QStringLiteral("SELECT id, task_object, job_id, version FROM Task WHERE job_id IN (%1) AND +sync = 0 "
                               "ORDER BY job_id, timestamp DESC, id DESC")
                    .arg(marks),
                values);
        while (copies && copies->next()) {
            const auto jobId = store::wholeNumber(copies->value(2));
            if (jobId && found.contains(*jobId))
                continue;
            TaskPtr changes = jobId ? TasksAssignedToDate::unarchiveOfflineChanges(copies->value(1).toByteArray()) : nullptr;
            if (!changes) {
                // Only the row is named: the archive may hold the customer's details.
                qCWarning(lcStore) << "Cached task row" << copies->value(0).toLongLong() << "does not read back; it is left out";
                continue;
            }
            found.insert(*jobId, Found{copies->value(3).toLongLong(), std::move(changes), {}});
        }
    }
    if (!found.isEmpty()) {
        const Statement query = run(QStringLiteral("SELECT id, job_id, status, job_status, timestamp, latitude, longitude, "
                                                      "reason FROM UnsyncedTask WHERE job_id IN (%1) ORDER BY id")
                                           .arg(marks),
                                       values);
        while (query && query->next()) {
            const auto at = found.find(query->value(1).toLongLong());
            if (at == found.end())
                continue;
            at->statusChanges << UnsyncedTaskRecord{query->value(0).toLongLong(), query->value(1).toLongLong(),
                                                    query->value(2).toString(),   query->value(3).toLongLong(),
                                                    query->value(4).toString(),   query->value(5).toString(),
                                                    query->value(6).toString(),   query->value(7).toString()};
        }
    }
    if (snapshot)
        database.commit();
    QList<TaskToSync> out;
    for (const qint64 jobId : jobIds)
        if (const auto at = found.constFind(jobId); at != found.cend())
            out << TaskToSync{jobId, at->version, at->statusChanges,
                              OfflineDataModel::changeLists(at->statusChanges, *at->changes)};
    return out;
}

QList<DatabaseManager::TaskToSync> DatabaseManager::fetchTasksToSync(const QList<qint64> &jobIds)
{
    DROVEL_STORE_READY({});
    return d->tasksToSync(jobIds);
}

void DatabaseManager::fetchTasksToSync(QList<qint64> jobIds, std::function<void(QList<TaskToSync> read)> completion)
{
    settleSentTasks({}, std::move(jobIds), [completion](bool, QList<TaskToSync> read) {
        if (completion)
            completion(std::move(read));
    });
}

int DatabaseManager::countTasksToSync()
{
    DROVEL_STORE_READY(0);
    return d->count(QStringLiteral("SELECT COUNT(DISTINCT job_id) FROM Task WHERE sync = 0"));
}

void DatabaseManager::deleteAllTasks() { deleteAllRecords(StoreEntity::Task); }

void DatabaseManager::deleteSyncedTasks()
{
    DROVEL_STORE_READY();
    d->onWriter([&] {
        d->write(QStringLiteral("DELETE FROM Task WHERE sync != 0"), {});
    });
}

} // namespace drovel
