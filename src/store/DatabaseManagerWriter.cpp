#include "store/DatabaseManagerPrivate.h"

#include "state/Singleton.h"

// The store's writer thread ("drovelStore"): its connection, the writes the main thread waits for,
// the failed saves it hands back, and the day pages queued for it.

namespace drovel {

using store::reasonOf;

bool DatabaseManager::Private::openWriter()
{
    if (writerOpen)
        return true;
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer.name);
    database.setDatabaseName(storePath());
    QSqlQuery query(database);
    const bool opened = database.open() && query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
        && query.exec(QStringLiteral("PRAGMA busy_timeout=5000"))
        && query.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM Task")) && query.next();
    if (!opened) {
        const QString reason = reasonOf(database.isOpen() ? query.lastError() : database.lastError());
        query = QSqlQuery();
        database = QSqlDatabase();
        writer.close();
        std::lock_guard lock(failuresMutex);
        failures << reason;
        qCWarning(lcStore).noquote() << "Failure to save context:" << reason;
        return false;
    }
    lastVersion = std::max(lastVersion, query.value(0).toLongLong());
    writerOpen = true;
    return true;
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
    if (d->writerQueue && !d->writerQueue->isCurrent())
        d->writerQueue->waitUntilIdle();
}

} // namespace drovel
