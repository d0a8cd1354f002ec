/*
 * Keeps status changes as UnsyncedTask rows until they are sent, then deletes them by id and
 * updates the job's Task copies to match. The sync flag ties the two tables together: 0 marks a
 * job still to be sent, and settling writes 0 again while a row of that job is left. Each rewrite
 * of a task's content takes a new version, by which settle tells whether a copy changed since it
 * was read. Changes that must agree share one transaction on the writer's thread.
 */
#include "store/DatabaseManagerPrivate.h"

#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"

// The status changes made offline (UnsyncedTask) and the settling of what the platform took.

namespace drovel {

using store::reasonOf;
using store::upsertTask;

bool DatabaseManager::saveUnsyncedTask(qint64 jobId, qint64 jobStatus, const QString &latitude,
                                       const QString &longitude, const QString &reason, const QString &status)
{
    DROVEL_STORE_READY(false);
    DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] {
        // The columns take status before job_status, the reverse of this method's parameters. Only
        // the row is added; the job's Task copies keep their flag.
        return d->save(QStringLiteral("INSERT INTO UnsyncedTask (job_id, status, job_status, timestamp, latitude, "
                                      "longitude, reason) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {jobId, status, jobStatus, Auxillary::currentLocalDateString(), latitude, longitude, reason});
    });
}

// The changed copy and its status row are committed together or not at all. The UPDATE reaches the
// job's copies under every date; insertDate matters only when there are none.
bool DatabaseManager::saveOfflineStatusChange(const TasksAssignedToDate &task, qint64 jobId,
                                              const std::optional<QString> &insertDate, qint64 sync,
                                              const UnsyncedTaskRecord &change)
{
    DROVEL_STORE_READY(false);
    DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] {
        const QByteArray archive = task.archivedData();
        QSqlError error;
        const bool saved = d->together(
            [&](QSqlError &error) {
                const Statement updated =
                    d->exec(QStringLiteral("UPDATE Task SET task_object = ?, sync = ?, version = ? WHERE job_id = ?"),
                            {archive, sync, d->nextVersion(), jobId}, error);
                if (!updated)
                    return false;
                if (updated->numRowsAffected() == 0) {
                    if (!insertDate)
                        return false;
                    // The UPDATE that matched nothing has already used a version: after 41 it took
                    // 42 and this row gets 43. Gaps do no harm, as versions are only compared.
                    if (!d->exec(upsertTask, {archive, jobId, *insertDate, sync, d->nextVersion()}, error))
                        return false;
                }
                return bool(d->exec(QStringLiteral("INSERT INTO UnsyncedTask (job_id, status, job_status, timestamp, "
                                                   "latitude, longitude, reason) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                    {jobId, change.status, change.job_status, Auxillary::currentLocalDateString(),
                                     change.latitude, change.longitude, change.reason},
                                    error));
            },
            error);
        if (saved)
            return true;
        // With no copy and no insertDate the steps fail without an SQL error, so the caller gets
        // false and the banner has nothing to show.
        if (error.isValid())
            d->saveFailed(error);
        return false;
    });
}

// Ordered by id, so changes come back in the order they were saved. A failed query gives the same
// empty list as a job without changes.
QList<UnsyncedTaskRecord> DatabaseManager::fetchUnsyncedTasks(qint64 jobId)
{
    DROVEL_STORE_READY({});
    QList<UnsyncedTaskRecord> out;
    const Statement query = d->run(QStringLiteral("SELECT id, job_id, status, job_status, timestamp, latitude, "
                                                  "longitude, reason FROM UnsyncedTask WHERE job_id = ? ORDER BY id"),
                                   {jobId});
    if (!query)
        return out;
    while (query->next()) {
        out << UnsyncedTaskRecord{query->value(0).toLongLong(), query->value(1).toLongLong(),
                                  query->value(2).toString(),   query->value(3).toLongLong(),
                                  query->value(4).toString(),   query->value(5).toString(),
                                  query->value(6).toString(),   query->value(7).toString()};
    }
    return out;
}

int DatabaseManager::countUnsyncedTasks()
{
    DROVEL_STORE_READY(0);
    // Counts rows, not jobs: three changes of one job count as 3.
    return d->count(QStringLiteral("SELECT COUNT(*) FROM UnsyncedTask"));
}

void DatabaseManager::deleteUnsyncedTask(qint64 jobId)
{
    DROVEL_STORE_READY();
    d->onWriter([&] {
        // Takes every waiting change of the job, whereas the settling methods delete only the ids
        // they were given.
        d->write(QStringLiteral("DELETE FROM UnsyncedTask WHERE job_id = ?"), {jobId});
    });
}

namespace {
// Deleting an id that is already gone matches no row and is no failure.
const QString deleteStatusChange = QStringLiteral("DELETE FROM UnsyncedTask WHERE id = ?");
// A status change saved while the sent one was on its way keeps the task unsynced, so the next
// pass sends it.
const QString settledTask = QStringLiteral(
    "UPDATE Task SET task_object = ?, version = ?, sync = CASE WHEN EXISTS (SELECT 1 FROM UnsyncedTask WHERE job_id = ?) "
    "THEN 0 ELSE ? END WHERE job_id = ?");
} // namespace
// One failed id keeps them all. The failure is only logged, not shown in the banner, and the Task
// flags stay as they are.
bool DatabaseManager::deleteUnsyncedTasksById(const QList<qint64> &ids)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        QSqlError error;
        const auto steps = [&](QSqlError &error) {
            for (const qint64 id : ids)
                if (!d->exec(deleteStatusChange, {id}, error))
                    return false;
            return true;
        };
        if (d->together(steps, error))
            return true;
        qCWarning(lcStore).noquote() << "Status changes stayed:" << reasonOf(error);
        return false;
    });
}

bool DatabaseManager::settleSentTask(qint64 jobId, const QList<qint64> &sentStatusIds,
                                     const std::optional<QByteArray> &taskObject, qint64 sync)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        return d->saveTogether([&](QSqlError &error) {
            // The deletions must come first, because settledTask looks at the rows that are left.
            // With rows 11 and 12 and only 11 sent, 12 remains and the flag becomes 0; with both
            // sent it becomes sync.
            for (const qint64 id : sentStatusIds)
                if (!d->exec(deleteStatusChange, {id}, error))
                    return false;
            // Without a taskObject only the status rows go, and the job's copies keep their
            // content and flag.
            return !taskObject || d->exec(settledTask, {*taskObject, d->nextVersion(), jobId, sync, jobId}, error);
        });
    });
}

bool DatabaseManager::Private::settle(const QList<SentTask> &sent)
{
    // Every copy of the job as it was read for the request: nothing to clear from it, only the flag.
    static const QString markedIfUnchanged = QStringLiteral(
        "UPDATE Task SET sync = CASE WHEN EXISTS (SELECT 1 FROM UnsyncedTask WHERE job_id = ?) THEN 0 ELSE 1 END "
        "WHERE job_id = ? AND NOT EXISTS (SELECT 1 FROM Task WHERE job_id = ? AND version != ?)");
    static const QString copiesNewestFirst =
        QStringLiteral("SELECT task_object FROM Task WHERE job_id = ? ORDER BY timestamp DESC, id DESC");
    // One transaction for the whole batch: a failure at any task brings back the status rows
    // deleted for the earlier ones.
    return saveTogether([&](QSqlError &error) {
        for (const SentTask &task : sent) {
            for (const qint64 id : task.statusIds)
                if (!exec(deleteStatusChange, {id}, error))
                    return false;
            // The quick way changes only the flag, and only if all the job's copies still have the
            // version that was read. With copies at versions 8 and 9 and 9 read, it matches no row
            // and the copy is rewritten below.
            if (task.statusOnly && task.version) {
                const Statement marked = exec(markedIfUnchanged, {task.jobId, task.jobId, task.jobId, *task.version}, error);
                if (!marked)
                    return false;
                if (marked->numRowsAffected() > 0)
                    continue;
            }
            // Changed since it was read (or more than status changes went): what was sent is
            // cleared from the copy as it is now, in this same transaction.
            TaskPtr stored;
            {
                // The inner scope finishes this read before the UPDATE below changes the same
                // rows.
                const Statement copies = exec(copiesNewestFirst, {task.jobId}, error);
                if (!copies)
                    return false;
                // A copy that does not read back is passed over for the next older one.
                while (!stored && copies->next())
                    stored = TasksAssignedToDate::unarchive(copies->value(0).toByteArray());
            }
            // No readable copy is not a failure: the status rows stay deleted and the batch goes
            // on.
            if (!stored)
                continue;
            // Runs before archivedData() below, so that the archive holds the cleared copy.
            // Without clearSent the flag is 0 and the job stays to be sent.
            const qint64 sync = task.clearSent ? task.clearSent(*stored) : 0;
            if (!exec(settledTask, {stored->archivedData(), nextVersion(), task.jobId, sync, task.jobId}, error))
                return false;
        }
        return true;
    });
}

bool DatabaseManager::settleSentTasks(const QList<SentTask> &sent)
{
    DROVEL_STORE_READY(false);
    // Stays the answer if the writes never run.
    bool result = false;
    d->onWriter([&] { result = d->settle(sent); });
    return result;
}

void DatabaseManager::settleSentTasks(QList<SentTask> sent, QList<qint64> thenRead,
                                      std::function<void(bool settled, QList<TaskToSync> read)> completion)
{
    const auto answer = [completion](bool settled, QList<TaskToSync> read, const QStringList &failed) {
        // Failures are shown before the completion runs, both on the main thread.
        kit::Dispatch::main([completion, settled, read = std::move(read), failed] {
            for (const QString &reason : failed)
                Singleton::shared().showErrorMessage(QStringLiteral("Failure to save context: ") + reason,
                                                     ERROR_TYPE::error);
            if (completion)
                completion(settled, read);
        });
    };
    // DROVEL_STORE_READY would return without calling the completion, so the same checks are
    // written out here and answer it.
    if (!kit::Dispatch::isMainThread()) {
        qCWarning(lcStore) << "The offline store was called off the main thread; refused";
        return answer(false, {}, {});
    }
    if (!d->open())
        return answer(false, {}, {});
    d->writerQueue->async([p = d.get(), sent = std::move(sent), thenRead = std::move(thenRead), answer] {
        if (!p->openWriter())
            return answer(false, {}, p->takeFailures());
        // An empty list counts as settled without a transaction, which lets fetchTasksToSync use
        // this method just to read. The read follows even when settling failed.
        const bool settled = sent.isEmpty() || p->settle(sent);
        // Read by the connection that wrote: what it holds is still in step with the file.
        QList<TaskToSync> read = p->tasksToSync(thenRead);
        answer(settled, std::move(read), p->takeFailures());
    });
}

void DatabaseManager::deleteAllUnsyncedTasks() { deleteAllRecords(StoreEntity::UnsyncedTask); }

} // namespace drovel
