#include "store/DatabaseManagerPrivate.h"

#include "state/Singleton.h"

#include <QSqlDriver>
#include <sqlite3.h>

// The store's writer thread ("drovelStore"): its connection, the writes the main thread waits for,
// the failed saves it hands back, and the day pages queued for it; and the checkpoints of its log.

namespace drovel {

using store::reasonOf;

namespace {
sqlite3 *handleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
} // namespace

void Connection::close()
{
    sqlite3_finalize(std::exchange(taskUpsert, nullptr));
    kept.clear();
    if (QSqlDatabase::contains(name)) {
        db().close();
        QSqlDatabase::removeDatabase(name);
    }
}

bool DatabaseManager::Private::openWriter()
{
    if (writerOpen)
        return true;
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer.name);
    database.setDatabaseName(storePath());
    QString refused = database.open() ? store::tune(database) : reasonOf(database.lastError());
    QSqlQuery query(database);
    if (refused.isEmpty() && !(query.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM Task")) && query.next()))
        refused = reasonOf(query.lastError());
    sqlite3 *handle = refused.isEmpty() ? handleOf(database) : nullptr;
    if (refused.isEmpty() && !handle)
        refused = QStringLiteral("the store's driver is not SQLite's");
    if (!refused.isEmpty()) {
        query = QSqlQuery();
        database = QSqlDatabase();
        writer.close();
        std::lock_guard lock(failuresMutex);
        failures << refused;
        qCWarning(lcStore).noquote() << "Failure to save context:" << refused;
        return false;
    }
    // Takes the place of SQLite's automatic checkpoint on this connection.
    sqlite3_wal_hook(handle, &Private::logGrew, this);
    writerHandle = handle;
    lastVersion = std::max(lastVersion, query.value(0).toLongLong());
    writerOpen = true;
    return true;
}

int DatabaseManager::Private::logGrew(void *store, sqlite3 *, const char *, int pages)
{
    auto *p = static_cast<Private *>(store);
    // Once per 1000 pages: the log keeps its length until a write finds all of it copied and starts
    // it again, and every commit until then must not ask for another checkpoint.
    if (pages < p->pagesAtLastAsk)
        p->pagesAtLastAsk = 0;
    if (pages - p->pagesAtLastAsk >= checkpointAfterPages) {
        p->pagesAtLastAsk = pages;
        p->askForCheckpoint();
    }
    return SQLITE_OK;
}

void DatabaseManager::Private::askForCheckpoint()
{
    // One at a time: the commits made while it runs are taken by it or ask again.
    if (checkpointAsked.exchange(true))
        return;
    checkpointQueue->async([this] {
        checkpointAsked = false;
        checkpoint(false);
    });
}

bool DatabaseManager::Private::openCheckpointer()
{
    if (checkpointerOpen)
        return true;
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), checkpointer.name);
    database.setDatabaseName(storePath());
    const QString refused = database.open() ? store::tune(database) : reasonOf(database.lastError());
    if (!refused.isEmpty()) {
        database = QSqlDatabase();
        checkpointer.close();
        qCWarning(lcStore).noquote() << "The store's log cannot be checkpointed:" << refused;
        return false;
    }
    checkpointerOpen = true;
    return true;
}

bool DatabaseManager::Private::checkpoint(bool truncate)
{
    if (!openCheckpointer())
        return false;
    QSqlQuery query(checkpointer.db());
    // A passive checkpoint copies what no reader still needs and waits for nobody; a truncating one
    // waits for the writer and the readers (busy_timeout), then empties the log.
    if (!query.exec(truncate ? QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)") : QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))
        || !query.next()) {
        qCWarning(lcStore).noquote() << "The store's log was not checkpointed:" << reasonOf(query.lastError());
        return false;
    }
    // The first column is 1 when another connection kept the checkpoint from finishing.
    return query.value(0).toInt() == 0;
}

void DatabaseManager::Private::onWriter(const std::function<void()> &writes)
{
    writerQueue->sync([&] {
        if (openWriter())
            writes();
    });
    showFailures();
}

bool DatabaseManager::Private::answerOnWriter(const std::function<bool()> &writes)
{
    bool result = false;
    onWriter([&] { result = writes(); });
    return result;
}

QStringList DatabaseManager::Private::takeFailures()
{
    std::lock_guard lock(failuresMutex);
    return std::exchange(failures, {});
}

void DatabaseManager::Private::showFailures()
{
    const QStringList shown = takeFailures();
    for (const QString &reason : shown)
        Singleton::shared().showErrorMessage(QStringLiteral("Failure to save context: ") + reason, ERROR_TYPE::error);
}

bool DatabaseManager::Private::writePage(const DayPage &page, const QString &timestamp)
{
    // Never over a copy holding offline changes: the reload must not take back unsent work.
    static const QString keepingOfflineWork = store::upsertTask + QStringLiteral(" WHERE Task.sync != 0");
    static const QString offerUnlessCached = QStringLiteral(
        "INSERT INTO Task (task_object, job_id, timestamp, sync, version) SELECT ?, ?, ?, 1, ? "
        "WHERE NOT EXISTS (SELECT 1 FROM Task WHERE job_id = ?)");
    return saveTogether([&](QSqlError &error) {
        if (page.replace
            && !(exec(QStringLiteral("DELETE FROM Task WHERE sync != 0"), {}, error)
                 && exec(QStringLiteral("DELETE FROM Polyline"), {}, error)))
            return false;
        for (const ArchivedTask &task : page.tasks)
            if (!exec(keepingOfflineWork, {task.taskObject, task.jobId, timestamp, 1, nextVersion()}, error))
                return false;
        for (const ArchivedTask &offer : page.offers)
            if (!exec(offerUnlessCached, {offer.taskObject, offer.jobId, timestamp, nextVersion(), offer.jobId}, error))
                return false;
        return !page.polyline
            || exec(QStringLiteral("INSERT INTO Polyline (polyline, date, sync) VALUES (?, ?, 1)"),
                    {*page.polyline, timestamp}, error);
    });
}

void DatabaseManager::Private::drainPages()
{
    for (;;) {
        QueuedPage next;
        {
            std::lock_guard lock(pagesMutex);
            if (queuedPages.isEmpty()) {
                pagesDraining = false;
                return;
            }
            next = queuedPages.takeFirst();
        }
        const bool cached = openWriter() && writePage(next.page, next.timestamp);
        const QStringList failed = takeFailures();
        kit::Dispatch::main([next, cached, failed] {
            for (const QString &reason : failed)
                Singleton::shared().showErrorMessage(QStringLiteral("Failure to save context: ") + reason,
                                                     ERROR_TYPE::error);
            if (next.done && (!next.hasContext || next.context))
                next.done(cached);
        });
    }
}

bool DatabaseManager::cacheDayPage(const DayPage &page, const QString &timestamp)
{
    DROVEL_STORE_READY(false);
    bool cached = false;
    d->onWriter([&] { cached = d->writePage(page, timestamp); });
    return cached;
}

void DatabaseManager::cacheDayPage(DayPage page, const QString &timestamp, QObject *context,
                                   std::function<void(bool cached)> completion)
{
    const auto answer = [context = QPointer<QObject>(context), hasContext = context != nullptr,
                         completion](bool cached) {
        kit::Dispatch::main([=] {
            if (completion && (!hasContext || context))
                completion(cached);
        });
    };
    if (!kit::Dispatch::isMainThread()) {
        qCWarning(lcStore) << "The offline store was called off the main thread; refused";
        return answer(false);
    }
    if (!d->open())
        return answer(false);
    std::lock_guard lock(d->pagesMutex);
    if (page.replace) {
        // Replaced before it was written: what it would have cached goes with the new page anyway.
        for (const Private::QueuedPage &moot : std::exchange(d->queuedPages, {}))
            kit::Dispatch::main([moot] {
                if (moot.done && (!moot.hasContext || moot.context))
                    moot.done(true);
            });
    }
    d->queuedPages << Private::QueuedPage{std::move(page), timestamp, context, context != nullptr, std::move(completion)};
    if (!std::exchange(d->pagesDraining, true))
        d->writerQueue->async([p = d.get()] { p->drainPages(); });
}

void DatabaseManager::afterQueuedWrites(QObject *context, std::function<void()> then)
{
    const auto run = [context = QPointer<QObject>(context), hasContext = context != nullptr, then] {
        if (then && (!hasContext || context))
            then();
    };
    // The writes the main thread waits for are in already; only queued pages may be on their way.
    if (!kit::Dispatch::isMainThread() || !d->writerQueue)
        return kit::Dispatch::main(run);
    std::lock_guard lock(d->pagesMutex);
    if (!d->pagesDraining)
        return kit::Dispatch::main(run);
    d->writerQueue->async([run] { kit::Dispatch::main(run); });
}

void DatabaseManager::waitForQueuedWrites()
{
    if (d->writerQueue && !d->writerQueue->isCurrent()) {
        d->writerQueue->waitUntilIdle();
        d->checkpointQueue->waitUntilIdle();
    }
}

void DatabaseManager::truncateLog()
{
    DROVEL_STORE_READY();
    waitForQueuedWrites();
    bool emptied = false;
    d->checkpointQueue->sync([&] { emptied = d->checkpoint(true); });
    if (!emptied)
        qCWarning(lcStore) << "The store's log still holds what was deleted";
}

} // namespace drovel
