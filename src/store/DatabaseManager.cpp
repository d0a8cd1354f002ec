#include "store/DatabaseManager.h"

#include "store/Logging.h"
#include "store/OfflineDataModel.h"
#include "store/StoreSchema.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QPointer>
#include <functional>
#include <mutex>
#include <utility>

namespace drovel {
namespace {
const QString storeFileName = QStringLiteral("Drovel.sqlite");

QAtomicInteger<quint64> connectionSerial;

QString reasonOf(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// Every text column is NOT NULL: a null text is stored as an empty one, not as SQL's NULL.
QVariant bound(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QStringLiteral("");
    return v;
}

// The job id of a row; an older or foreign file may hold something that is not a whole number.
std::optional<qint64> wholeNumber(const QVariant &v)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A kept statement in use: finished when the handle goes, so no read stays open between calls.
class Statement {
public:
    Statement() = default;
    explicit Statement(QSqlQuery *query) : m_query(query) {}
    Statement(Statement &&other) noexcept : m_query(std::exchange(other.m_query, nullptr)) {}
    Statement &operator=(Statement &&) = delete;
    ~Statement()
    {
        if (m_query)
            m_query->finish();
    }
    explicit operator bool() const { return m_query != nullptr; }
    QSqlQuery *operator->() const { return m_query; }

private:
    QSqlQuery *m_query = nullptr;
};
} // namespace

// One SQLite connection and its kept statements; used on the thread that opened it only.
struct Connection {
    QString name;
    // The connection's statements by their text, each prepared once: the sync pass runs the same
    // few for every record.
    QHash<QString, QSqlQuery> kept;

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    void close()
    {
        kept.clear();
        if (QSqlDatabase::contains(name)) {
            db().close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

struct DatabaseManager::Private {
    enum class State { NotOpened, Open, Unavailable };
    State state = State::NotOpened;
    // Reads on the main thread; every write on the writer, with its own connection (the write-ahead
    // journal lets the reads go on meanwhile), so one write never waits for another connection.
    Connection reader{QStringLiteral("drovel.store.%1").arg(connectionSerial.fetchAndAddRelaxed(1)), {}};
    Connection writer{reader.name + QStringLiteral(".writer"), {}};
    bool writerOpen = false;
    // The last task version the writer gave; it starts past every version in the file.
    qint64 lastVersion = 0;
    qint64 nextVersion() { return ++lastVersion; }

    // Failed saves seen on the writer, shown in the banner from the main thread.
    std::mutex failuresMutex;
    QStringList failures;

    // Day pages waiting for the writer: a page that replaces the cache makes the ones queued before
    // it moot, so a burst of reloads writes the one in hand and the latest.
    struct QueuedPage {
        DayPage page;
        QString timestamp;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> done;
    };
    std::mutex pagesMutex;
    QList<QueuedPage> queuedPages;
    bool pagesDraining = false;

    // Last member: its thread ends before the connections go.
    std::unique_ptr<kit::SerialQueue> writerQueue;

    Connection &here() { return writerQueue && writerQueue->isCurrent() ? writer : reader; }
    QSqlDatabase db() { return here().db(); }

    bool open();
    // Empty when the file opened and is up to date, else why not.
    QString openFile();
    bool openWriter();
    void giveUp(const QString &reason);
    void close();
    // The stores open in the process. Qt's registry of connections and the SQLite driver go with
    // the application, before a shared instance ends, so the application closes them as it goes.
    static QList<Private *> &openStores();
    static void closeOpenStores();

    // Runs the writes on the writer while the caller waits; failed saves reach the banner after.
    void onWriter(const std::function<void()> &writes);
    void showFailures();
    QStringList takeFailures();
    bool settle(const QList<SentTask> &sent);
    QList<TaskToSync> tasksToSync(const QList<qint64> &jobIds);
    void drainPages();
    bool writePage(const DayPage &page, const QString &timestamp);

    // Runs the statement with its values bound in order; empty (error set) when it failed.
    Statement exec(const QString &sql, const QVariantList &values, QSqlError &error);
    // The same, logging a failure.
    Statement run(const QString &sql, const QVariantList &values);
    // Runs the steps in one transaction: all of them reach the file, or none (error tells why).
    bool together(const std::function<bool(QSqlError &)> &steps, QSqlError &error);
    // A statement that changes the store, committed at once; false when it did not reach the file.
    bool write(const QString &sql, const QVariantList &values, int *changed = nullptr);
    // A write of an insert or update: a failure is also shown in the message banner.
    bool save(const QString &sql, const QVariantList &values, int *changed = nullptr);
    // Logs and shows a failed save; answers false.
    bool saveFailed(const QSqlError &error);
    int count(const QString &sql, const QVariantList &values = {});
    void empty(StoreEntity entity);
    QList<TaskRecord> tasks(const QString &sql, const QVariantList &values);
};

QList<DatabaseManager::Private *> &DatabaseManager::Private::openStores()
{
    // Never destroyed: a shared instance may end after the process's other statics.
    static auto *stores = new QList<Private *>;
    return *stores;
}

void DatabaseManager::Private::closeOpenStores()
{
    for (Private *store : std::exchange(openStores(), {}))
        store->close();
}

void DatabaseManager::Private::close()
{
    openStores().removeOne(this);
    // Queued behind the writes in hand, so a clean stop keeps them.
    if (writerQueue)
        writerQueue->sync([this] {
            writer.close();
            writerOpen = false;
        });
    reader.close();
}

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

void DatabaseManager::Private::giveUp(const QString &reason)
{
    state = State::Unavailable;
    close();
    // The file is left as it is: what it still holds may be recovered by hand.
    qCWarning(lcStore).noquote() << "The offline store is unavailable:" << reason;
    Singleton::shared().showErrorMessage(offlineStoreUnavailableText(), ERROR_TYPE::error);
}

bool DatabaseManager::Private::open()
{
    if (state != State::NotOpened)
        return state == State::Open;
    const QString refused = openFile();
    if (!refused.isEmpty()) {
        giveUp(refused);
        return false;
    }
    state = State::Open;
    if (!writerQueue)
        writerQueue = std::make_unique<kit::SerialQueue>(QStringLiteral("drovelStore"));
    if (openStores().isEmpty()) {
        qRemovePostRoutine(closeOpenStores);
        qAddPostRoutine(closeOpenStores);
    }
    openStores() << this;
    return true;
}

QString DatabaseManager::Private::openFile()
{
    // SQLite makes its journals with the mode of the store file, so an owner-only store keeps them
    // owner-only; journals left by an earlier run are put right as well.
    kit::PrivateFolder folder(kit::Paths::documents(), kit::PrivateFolder::Access::AsItIs);
    if (!folder.keepPrivate(storeFileName, kit::PrivateFolder::Missing::Create)
        || !folder.keepPrivate(storeFileName + QStringLiteral("-wal"), kit::PrivateFolder::Missing::Leave)
        || !folder.keepPrivate(storeFileName + QStringLiteral("-shm"), kit::PrivateFolder::Missing::Leave))
        return folder.error();

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader.name);
    database.setDatabaseName(storePath());
    if (!database.open())
        return reasonOf(database.lastError());
    // SQLite reads a file lazily; a damaged or foreign one only shows when it is read through.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return reasonOf(query.lastError());
    if (query.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("the file is damaged");
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("the write-ahead journal cannot be used");
    // With the write-ahead journal a commit survives the process being killed at any moment; only
    // a power cut may take back the last commits before a checkpoint (docs/architecture.md).
    if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
        || !query.exec(QStringLiteral("PRAGMA busy_timeout=5000")))
        return reasonOf(query.lastError());
    query.finish();
    return store::migrate(database);
}

Statement DatabaseManager::Private::exec(const QString &sql, const QVariantList &values, QSqlError &error)
{
    auto &kept = here().kept;
    auto at = kept.find(sql);
    if (at == kept.end()) {
        QSqlQuery query(db());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            error = query.lastError();
            return {};
        }
        at = kept.insert(sql, query);
    }
    for (int i = 0; i < values.size(); ++i)
        at->bindValue(i, bound(values[i]));
    if (!at->exec()) {
        error = at->lastError();
        at->finish();
        return {};
    }
    return Statement(&*at);
}

Statement DatabaseManager::Private::run(const QString &sql, const QVariantList &values)
{
    QSqlError error;
    Statement statement = exec(sql, values, error);
    if (!statement)
        qCWarning(lcStore).noquote() << "A store query failed:" << reasonOf(error);
    return statement;
}

bool DatabaseManager::Private::together(const std::function<bool(QSqlError &)> &steps, QSqlError &error)
{
    QSqlDatabase database = db();
    if (!database.transaction()) {
        error = database.lastError();
        return false;
    }
    if (!steps(error)) {
        database.rollback();
        return false;
    }
    if (!database.commit()) {
        error = database.lastError();
        database.rollback();
        return false;
    }
    return true;
}

bool DatabaseManager::Private::write(const QString &sql, const QVariantList &values, int *changed)
{
    const Statement statement = run(sql, values);
    if (statement && changed)
        *changed = statement->numRowsAffected();
    return bool(statement);
}

bool DatabaseManager::Private::save(const QString &sql, const QVariantList &values, int *changed)
{
    QSqlError error;
    const Statement statement = exec(sql, values, error);
    if (!statement)
        return saveFailed(error);
    if (changed)
        *changed = statement->numRowsAffected();
    return true;
}

bool DatabaseManager::Private::saveFailed(const QSqlError &error)
{
    const QString reason = reasonOf(error);
    qCWarning(lcStore).noquote() << "Failure to save context:" << reason;
    if (writerQueue && writerQueue->isCurrent()) {
        std::lock_guard lock(failuresMutex);
        failures << reason;
        return false;
    }
    Singleton::shared().showErrorMessage(QStringLiteral("Failure to save context: ") + reason, ERROR_TYPE::error);
    return false;
}

int DatabaseManager::Private::count(const QString &sql, const QVariantList &values)
{
    const Statement query = run(sql, values);
    if (!query || !query->next())
        return 0;
    return query->value(0).toInt();
}

void DatabaseManager::Private::empty(StoreEntity entity)
{
    write(QStringLiteral("DELETE FROM \"%1\"").arg(store::tableName(entity)), {});
}

QList<TaskRecord> DatabaseManager::Private::tasks(const QString &sql, const QVariantList &values)
{
    QList<TaskRecord> out;
    const Statement query = run(sql, values);
    if (!query)
        return out;
    while (query->next()) {
        TaskRecord r;
        r.id = query->value(0).toLongLong();
        const auto jobId = wholeNumber(query->value(2));
        r.archive = query->value(1).toByteArray();
        r.task = jobId ? TasksAssignedToDate::unarchive(r.archive) : nullptr;
        if (!r.task) {
            // Only the row is named: the archive may hold the customer's details.
            qCWarning(lcStore) << "Cached task row" << r.id << "does not read back; it is left out";
            continue;
        }
        r.job_id = *jobId;
        r.timestamp = query->value(3).toString();
        r.sync = query->value(4).toLongLong();
        r.version = query->value(5).toLongLong();
        out << r;
    }
    return out;
}

// Every operation starts here: on the owner thread, with the store open.
#define DROVEL_STORE_READY(nothing)                                                                 \
    do {                                                                                            \
        if (!kit::Dispatch::isMainThread()) {                                                       \
            qCWarning(lcStore) << "The offline store was called off the main thread; refused";       \
            return nothing;                                                                         \
        }                                                                                           \
        if (!d->open())                                                                             \
            return nothing;                                                                         \
    } while (false)

DatabaseManager &DatabaseManager::shared()
{
    static kit::SharedInstance<DatabaseManager> instance([] { return new DatabaseManager; });
    return instance.get();
}

DatabaseManager::DatabaseManager() : d(std::make_unique<Private>()) {}

DatabaseManager::~DatabaseManager()
{
    // A store still open when the application went was closed with it.
    if (d->state == Private::State::Open && Private::openStores().contains(d.get()))
        d->close();
}

QString DatabaseManager::storePath() { return kit::Paths::documents() + QLatin1Char('/') + storeFileName; }

bool DatabaseManager::isAvailable()
{
    DROVEL_STORE_READY(false);
    return true;
}

// ---- UserInfo ----

bool DatabaseManager::saveUserInfo(const FleetInfoDetails &info, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            // One record at a time: the old one goes in the same write.
            QSqlError error;
            return d->together(
                       [&](QSqlError &error) {
                           return d->exec(QStringLiteral("DELETE FROM UserInfo"), {}, error)
                               && d->exec(QStringLiteral("INSERT INTO UserInfo (info, sync) VALUES (?, ?)"),
                                          {info.archivedData(), sync}, error);
                       },
                       error)
                || d->saveFailed(error);
        }();
    });
    return result;
}

void DatabaseManager::deleteUserInfo() { deleteAllRecords(StoreEntity::UserInfo); }

std::shared_ptr<FleetInfoDetails> DatabaseManager::fetchUserInfo()
{
    DROVEL_STORE_READY(nullptr);
    const Statement query = d->run(QStringLiteral("SELECT id, info FROM UserInfo ORDER BY id DESC LIMIT 1"), {});
    if (!query || !query->next())
        return nullptr;
    auto info = FleetInfoDetails::fromArchivedData(query->value(1).toByteArray());
    if (!info)
        qCWarning(lcStore) << "The cached agent record" << query->value(0).toLongLong() << "does not read back";
    return info;
}

// ---- Task ----

namespace {
// One copy per job and date: a second save replaces the first's archive and flag.
const QString upsertTask = QStringLiteral(
    "INSERT INTO Task (task_object, job_id, timestamp, sync, version) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (job_id, timestamp) DO UPDATE SET task_object = excluded.task_object, sync = excluded.sync, "
    "version = excluded.version");
const QString taskColumns = QStringLiteral("SELECT id, task_object, job_id, timestamp, sync, version FROM Task ");
} // namespace

bool DatabaseManager::saveTask(const TasksAssignedToDate &task, qint64 jobId, const QString &timestamp, qint64 sync)
{
    return saveTask(task.archivedData(), jobId, timestamp, sync);
}

bool DatabaseManager::saveTask(const QByteArray &taskObject, qint64 jobId, const QString &timestamp, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            return d->save(upsertTask, {taskObject, jobId, timestamp, sync, d->nextVersion()});
        }();
    });
    return result;
}

bool DatabaseManager::saveTasks(const QList<ArchivedTask> &tasks, const QString &timestamp, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            QSqlError error;
            return d->together(
                       [&](QSqlError &error) {
                           for (const ArchivedTask &task : tasks)
                               if (!d->exec(upsertTask, {task.taskObject, task.jobId, timestamp, sync, d->nextVersion()},
                                            error))
                                   return false;
                           return true;
                       },
                       error)
                || d->saveFailed(error);
        }();
    });
    return result;
}

bool DatabaseManager::Private::writePage(const DayPage &page, const QString &timestamp)
{
    // Never over a copy holding offline changes: the reload must not take back unsent work.
    static const QString keepingOfflineWork = upsertTask + QStringLiteral(" WHERE Task.sync != 0");
    static const QString offerUnlessCached = QStringLiteral(
        "INSERT INTO Task (task_object, job_id, timestamp, sync, version) SELECT ?, ?, ?, 1, ? "
        "WHERE NOT EXISTS (SELECT 1 FROM Task WHERE job_id = ?)");
    QSqlError error;
    return together(
               [&](QSqlError &error) {
                   if (page.replace
                       && !(exec(QStringLiteral("DELETE FROM Task WHERE sync != 0"), {}, error)
                            && exec(QStringLiteral("DELETE FROM Polyline"), {}, error)))
                       return false;
                   for (const ArchivedTask &task : page.tasks)
                       if (!exec(keepingOfflineWork, {task.taskObject, task.jobId, timestamp, 1, nextVersion()}, error))
                           return false;
                   for (const ArchivedTask &offer : page.offers)
                       if (!exec(offerUnlessCached, {offer.taskObject, offer.jobId, timestamp, nextVersion(), offer.jobId},
                                 error))
                           return false;
                   return !page.polyline
                       || exec(QStringLiteral("INSERT INTO Polyline (polyline, date, sync) VALUES (?, ?, 1)"),
                               {*page.polyline, timestamp}, error);
               },
               error)
        || saveFailed(error);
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

bool DatabaseManager::updateTask(qint64 jobId, const TasksAssignedToDate &task, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            // A reply settles only what it acknowledged: while the copy still holds an offline change, or a
            // status change of the job waits, the sync pass must still find it.
            if (sync != 0 && OfflineDataModel::holdsUnsentChanges(task))
                sync = 0;
            int changed = 0;
            return d->save(QStringLiteral("UPDATE Task SET task_object = ?, version = ?, sync = CASE WHEN EXISTS "
                                          "(SELECT 1 FROM UnsyncedTask WHERE job_id = ?) THEN 0 ELSE ? END WHERE job_id = ?"),
                           {task.archivedData(), d->nextVersion(), jobId, sync, jobId}, &changed)
                && changed > 0;
        }();
    });
    return result;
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
    QHash<qint64, TaskToSync> found;
    // "+sync": found through the jobs' index; the flag's would walk every unsent copy.
    for (const TaskRecord &copy :
         tasks(taskColumns + QStringLiteral("WHERE job_id IN (%1) AND +sync = 0 ORDER BY job_id, timestamp DESC, id DESC").arg(marks),
                  values))
        if (!found.contains(copy.job_id))
            found.insert(copy.job_id, TaskToSync{copy, {}});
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
            out << *at;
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

// ---- UnsyncedTask ----

bool DatabaseManager::saveUnsyncedTask(qint64 jobId, qint64 jobStatus, const QString &latitude,
                                       const QString &longitude, const QString &reason, const QString &status)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            return d->save(QStringLiteral("INSERT INTO UnsyncedTask (job_id, status, job_status, timestamp, latitude, "
                                          "longitude, reason) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {jobId, status, jobStatus, Auxillary::currentLocalDateString(), latitude, longitude, reason});
        }();
    });
    return result;
}

bool DatabaseManager::saveOfflineStatusChange(const TasksAssignedToDate &task, qint64 jobId,
                                              const std::optional<QString> &insertDate, qint64 sync,
                                              const UnsyncedTaskRecord &change)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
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
            if (error.isValid())
                d->saveFailed(error);
            return false;
        }();
    });
    return result;
}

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
    return d->count(QStringLiteral("SELECT COUNT(*) FROM UnsyncedTask"));
}

void DatabaseManager::deleteUnsyncedTask(qint64 jobId)
{
    DROVEL_STORE_READY();
    d->onWriter([&] {
        d->write(QStringLiteral("DELETE FROM UnsyncedTask WHERE job_id = ?"), {jobId});
    });
}

namespace {
const QString deleteStatusChange = QStringLiteral("DELETE FROM UnsyncedTask WHERE id = ?");
// A status change saved while the sent one was on its way keeps the task unsynced, so the next
// pass sends it.
const QString settledTask = QStringLiteral(
    "UPDATE Task SET task_object = ?, version = ?, sync = CASE WHEN EXISTS (SELECT 1 FROM UnsyncedTask WHERE job_id = ?) "
    "THEN 0 ELSE ? END WHERE job_id = ?");
} // namespace

bool DatabaseManager::deleteUnsyncedTasksById(const QList<qint64> &ids)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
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
        }();
    });
    return result;
}

bool DatabaseManager::settleSentTask(qint64 jobId, const QList<qint64> &sentStatusIds,
                                     const std::optional<QByteArray> &taskObject, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            QSqlError error;
            const auto steps = [&](QSqlError &error) {
                for (const qint64 id : sentStatusIds)
                    if (!d->exec(deleteStatusChange, {id}, error))
                        return false;
                return !taskObject || d->exec(settledTask, {*taskObject, d->nextVersion(), jobId, sync, jobId}, error);
            };
            return d->together(steps, error) || d->saveFailed(error);
        }();
    });
    return result;
}

bool DatabaseManager::Private::settle(const QList<SentTask> &sent)
{
    // Every copy of the job as it was read for the request: nothing to clear from it, only the flag.
    static const QString markedIfUnchanged = QStringLiteral(
        "UPDATE Task SET sync = CASE WHEN EXISTS (SELECT 1 FROM UnsyncedTask WHERE job_id = ?) THEN 0 ELSE 1 END "
        "WHERE job_id = ? AND NOT EXISTS (SELECT 1 FROM Task WHERE job_id = ? AND version != ?)");
    static const QString copiesNewestFirst =
        QStringLiteral("SELECT task_object FROM Task WHERE job_id = ? ORDER BY timestamp DESC, id DESC");
    QSqlError error;
    const auto steps = [&](QSqlError &error) {
        for (const SentTask &task : sent) {
            for (const qint64 id : task.statusIds)
                if (!exec(deleteStatusChange, {id}, error))
                    return false;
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
                const Statement copies = exec(copiesNewestFirst, {task.jobId}, error);
                if (!copies)
                    return false;
                while (!stored && copies->next())
                    stored = TasksAssignedToDate::unarchive(copies->value(0).toByteArray());
            }
            if (!stored)
                continue;
            const qint64 sync = task.clearSent ? task.clearSent(*stored) : 0;
            if (!exec(settledTask, {stored->archivedData(), nextVersion(), task.jobId, sync, task.jobId}, error))
                return false;
        }
        return true;
    };
    return together(steps, error) || saveFailed(error);
}

bool DatabaseManager::settleSentTasks(const QList<SentTask> &sent)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] { result = d->settle(sent); });
    return result;
}

void DatabaseManager::settleSentTasks(QList<SentTask> sent, QList<qint64> thenRead,
                                      std::function<void(bool settled, QList<TaskToSync> read)> completion)
{
    const auto answer = [completion](bool settled, QList<TaskToSync> read, const QStringList &failed) {
        kit::Dispatch::main([completion, settled, read = std::move(read), failed] {
            for (const QString &reason : failed)
                Singleton::shared().showErrorMessage(QStringLiteral("Failure to save context: ") + reason,
                                                     ERROR_TYPE::error);
            if (completion)
                completion(settled, read);
        });
    };
    if (!kit::Dispatch::isMainThread()) {
        qCWarning(lcStore) << "The offline store was called off the main thread; refused";
        return answer(false, {}, {});
    }
    if (!d->open())
        return answer(false, {}, {});
    d->writerQueue->async([p = d.get(), sent = std::move(sent), thenRead = std::move(thenRead), answer] {
        if (!p->openWriter())
            return answer(false, {}, p->takeFailures());
        const bool settled = sent.isEmpty() || p->settle(sent);
        // Read by the connection that wrote: what it holds is still in step with the file.
        QList<TaskToSync> read = p->tasksToSync(thenRead);
        answer(settled, std::move(read), p->takeFailures());
    });
}

void DatabaseManager::deleteAllUnsyncedTasks() { deleteAllRecords(StoreEntity::UnsyncedTask); }

// ---- PendingImages ----

namespace {
// The earliest record of an image text: the one the upload pass reaches first.
const QString earliestImage = QStringLiteral("(SELECT MIN(id) FROM PendingImages WHERE image = ?)");
const QString earliestImageOfJob =
    QStringLiteral("(SELECT MIN(id) FROM PendingImages WHERE job_id = ? AND image = ?)");
} // namespace

bool DatabaseManager::savePendingImage(qint64 jobId, const QString &image, const QString &caption,
                                       const QString &customLabel, qint64 type, const QString &conditionalData)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            return d->save(QStringLiteral("INSERT INTO PendingImages (job_id, image, caption, custom_label, type, "
                                          "conditionalData) VALUES (?, ?, ?, ?, ?, ?)"),
                           {jobId, image, caption, customLabel, type, conditionalData});
        }();
    });
    return result;
}

bool DatabaseManager::updatePendingImage(qint64 jobId, const QString &image, const QString &caption,
                                         const QString &newImage, const QString &conditionalData)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            int changed = 0;
            return d->write(QStringLiteral("UPDATE PendingImages SET image = ?, caption = ?, conditionalData = ? WHERE id = ")
                                + earliestImageOfJob,
                            {newImage, caption, conditionalData, jobId, image}, &changed)
                && changed > 0;
        }();
    });
    return result;
}

bool DatabaseManager::deletePendingImage(const QString &image)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            int changed = 0;
            return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ") + earliestImage, {image}, &changed)
                && changed > 0;
        }();
    });
    return result;
}

bool DatabaseManager::deletePendingImage(qint64 jobId, const QString &image)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            int changed = 0;
            return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ") + earliestImageOfJob, {jobId, image},
                            &changed)
                && changed > 0;
        }();
    });
    return result;
}

bool DatabaseManager::deletePendingImageById(qint64 id)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            int changed = 0;
            return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ?"), {id}, &changed) && changed > 0;
        }();
    });
    return result;
}

QList<PendingImageRecord> DatabaseManager::fetchPendingImages()
{
    DROVEL_STORE_READY({});
    QList<PendingImageRecord> out;
    const Statement query = d->run(QStringLiteral("SELECT id, job_id, image, caption, custom_label, type, "
                                                  "conditionalData FROM PendingImages ORDER BY id"),
                                   {});
    if (!query)
        return out;
    while (query->next()) {
        out << PendingImageRecord{query->value(0).toLongLong(), query->value(1).toLongLong(),
                                  query->value(2).toString(),   query->value(3).toString(),
                                  query->value(4).toString(),   query->value(5).toLongLong(),
                                  query->value(6).toString()};
    }
    return out;
}

int DatabaseManager::countPendingImages()
{
    DROVEL_STORE_READY(0);
    return d->count(QStringLiteral("SELECT COUNT(*) FROM PendingImages"));
}

void DatabaseManager::deleteAllPendingImages() { deleteAllRecords(StoreEntity::PendingImages); }

// ---- Polyline ----

bool DatabaseManager::savePolyline(const QString &polyline, const QString &date, qint64 sync)
{
    DROVEL_STORE_READY(false);
    bool result = false;
    d->onWriter([&] {
        result = [&]() -> bool {
            return d->save(QStringLiteral("INSERT INTO Polyline (polyline, date, sync) VALUES (?, ?, ?)"), {polyline, date, sync});
        }();
    });
    return result;
}

std::optional<QString> DatabaseManager::fetchPolyline(const QString &date)
{
    DROVEL_STORE_READY(std::nullopt);
    const Statement query = d->run(QStringLiteral("SELECT polyline FROM Polyline WHERE date = ? ORDER BY id DESC LIMIT 1"), {date});
    if (!query || !query->next())
        return std::nullopt;
    const QVariant v = query->value(0);
    if (v.isNull() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void DatabaseManager::deleteAllPolylines() { deleteAllRecords(StoreEntity::Polyline); }

// ---- Notification, PendingDocs and the generic emptying ----

void DatabaseManager::deleteAllNotifications() { deleteAllRecords(StoreEntity::Notification); }
void DatabaseManager::deleteAllPendingDocs() { deleteAllRecords(StoreEntity::PendingDocs); }

void DatabaseManager::deleteAllRecords(StoreEntity entity)
{
    DROVEL_STORE_READY();
    d->onWriter([&] {
        d->empty(entity);
    });
}

} // namespace drovel
