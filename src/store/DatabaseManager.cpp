#include "store/DatabaseManagerPrivate.h"

#include "store/StoreSchema.h"

#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"

#include <QAtomicInteger>
#include <QCoreApplication>

// The store's opening, its connections and statements, and the emptying of a table; the writer and
// the day pages are in DatabaseManagerWriter.cpp, each entity's SQL in a unit of its own.

namespace drovel {
namespace {
const QString storeFileName = QStringLiteral("Drovel.sqlite");

QAtomicInteger<quint64> connectionSerial;
} // namespace

namespace store {
QString reasonOf(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QVariant bound(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QStringLiteral("");
    return v;
}

std::optional<qint64> wholeNumber(const QVariant &v)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString tune(const QSqlDatabase &database)
{
    // With the write-ahead journal a commit survives the process being killed at any moment; only
    // a power cut may take back the last commits before a checkpoint (docs/architecture.md).
    // Deleted records are overwritten, not only unlinked: an agent's tasks and details must not
    // stay in the file's free space for the next agent.
    QSqlQuery query(database);
    for (const char *pragma : {"PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000", "PRAGMA secure_delete=ON"})
        if (!query.exec(QLatin1String(pragma)))
            return reasonOf(query.lastError());
    return {};
}
} // namespace store

using store::bound;
using store::reasonOf;

QString DatabaseManager::Private::newConnectionName()
{
    return QStringLiteral("drovel.store.%1").arg(connectionSerial.fetchAndAddRelaxed(1));
}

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
            writerHandle = nullptr;
        });
    if (checkpointQueue)
        checkpointQueue->sync([this] {
            checkpointer.close();
            checkpointerOpen = false;
        });
    reader.close();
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
    if (!writerQueue) {
        checkpointQueue = std::make_unique<kit::SerialQueue>(QStringLiteral("drovelCheckpoints"));
        writerQueue = std::make_unique<kit::SerialQueue>(QStringLiteral("drovelStore"));
    }
    if (openStores().isEmpty()) {
        qRemovePostRoutine(closeOpenStores);
        qAddPostRoutine(closeOpenStores);
    }
    openStores() << this;
    Auxillary::setKeptFilesSource([] { return DatabaseManager::shared().pendingFiles(); });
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
    query.finish();
    if (const QString refused = store::tune(database); !refused.isEmpty())
        return refused;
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

bool DatabaseManager::Private::saveTogether(const std::function<bool(QSqlError &)> &steps)
{
    QSqlError error;
    return together(steps, error) || saveFailed(error);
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
        const auto jobId = store::wholeNumber(query->value(2));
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
