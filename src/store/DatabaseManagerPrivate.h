#pragma once
// Shared by the units of DatabaseManager only.
#include "store/AuxillarySession.h"
#include "store/DatabaseManager.h"
#include "store/Logging.h"

#include "kit/core/Dispatch.h"

#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace drovel {
namespace store {

QString reasonOf(const QSqlError &error);

// Every text column is NOT NULL: a null text is stored as an empty one, not as SQL's NULL.
QVariant bound(const QVariant &v);

// The job id of a row; an older or foreign file may hold something that is not a whole number.
std::optional<qint64> wholeNumber(const QVariant &v);

// Sets up a connection of the store (durability, waiting for the others, secure deletion); empty
// when it took, else why not.
QString tune(const QSqlDatabase &database);

// One copy per job and date: a second save replaces the first's archive and flag.
extern const QString upsertTask;
extern const QString taskColumns;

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

} // namespace store

using store::Statement;

// One SQLite connection and its kept statements; used on the thread that opened it only.
struct Connection {
    QString name;
    // The connection's statements by their text, each prepared once: the sync pass runs the same
    // few for every record.
    QHash<QString, QSqlQuery> kept;
    // The day's upsert, run through SQLite itself (Private::upsertTasks); the writer's only.
    sqlite3_stmt *taskUpsert = nullptr;

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    // Finalizes the statements first: Qt's driver does not close a connection that has any left.
    void close();
};

struct DatabaseManager::Private {
    enum class State { NotOpened, Open, Unavailable };
    State state = State::NotOpened;
    // Reads on the main thread; every write on the writer, with its own connection (the write-ahead
    // journal lets the reads go on meanwhile), so one write never waits for another connection.
    Connection reader{newConnectionName(), {}};
    Connection writer{reader.name + QStringLiteral(".writer"), {}};
    bool writerOpen = false;
    // Checkpoints run on their own connection and thread, never on the writer (see askForCheckpoint).
    Connection checkpointer{reader.name + QStringLiteral(".checkpoints"), {}};
    bool checkpointerOpen = false;
    std::atomic<bool> checkpointAsked{false};
    // The log's length at the writer's last ask; the writer's thread only.
    int pagesAtLastAsk = 0;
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

    // Last members: their threads end before the connections go, the writer's first, as its commits
    // ask for checkpoints.
    std::unique_ptr<kit::SerialQueue> checkpointQueue;
    std::unique_ptr<kit::SerialQueue> writerQueue;

    Connection &here() { return writerQueue && writerQueue->isCurrent() ? writer : reader; }
    QSqlDatabase db() { return here().db(); }

    // A name no other store of the process has used.
    static QString newConnectionName();
    bool open();
    // Empty when the file opened and is up to date, else why not.
    QString openFile();
    bool openWriter();
    // The writer's SQLite handle, while it is open.
    sqlite3 *writerHandle = nullptr;
    // SQLite checkpoints the log on the committing connection once it passes 1000 pages: on the
    // writer, a sync pass's settle would wait for the checkpoint's fdatasync calls. The writer's
    // commits only ask (logGrew, its log hook), and a passive checkpoint runs on the checkpoint
    // thread, the writer going on meanwhile. Durability is SQLite's own: a commit is in the log.
    static constexpr int checkpointAfterPages = 1000;
    static int logGrew(void *store, sqlite3 *, const char *, int pages);
    void askForCheckpoint();
    // On the checkpoint thread; false when its connection would not open.
    bool openCheckpointer();
    // Copies the log into the file and, with truncate, empties the log as well, waiting for the
    // writer and the readers; false when the log could not be emptied (or copied).
    bool checkpoint(bool truncate);
    void giveUp(const QString &reason);
    void close();
    // The stores open in the process. Qt's registry of connections and the SQLite driver go with
    // the application, before a shared instance ends, so the application closes them as it goes.
    static QList<Private *> &openStores();
    static void closeOpenStores();

    // Runs the writes on the writer while the caller waits; failed saves reach the banner after.
    void onWriter(const std::function<void()> &writes);
    // The same for writes that answer whether they reached the file (false when the writer would
    // not open).
    bool answerOnWriter(const std::function<bool()> &writes);
    void showFailures();
    QStringList takeFailures();
    bool settle(const QList<SentTask> &sent);
    QList<TaskToSync> tasksToSync(const QList<qint64> &jobIds);
    void drainPages();
    bool writePage(const DayPage &page, const QString &timestamp);
    // Each task replaces its job's copy under the date, on the writer, inside a transaction the
    // caller holds; false (error set) at the first that fails.
    bool upsertTasks(const QList<ArchivedTask> &tasks, const QString &timestamp, qint64 sync, QSqlError &error);

    // Runs the statement with its values bound in order; empty (error set) when it failed.
    Statement exec(const QString &sql, const QVariantList &values, QSqlError &error);
    // The same, logging a failure.
    Statement run(const QString &sql, const QVariantList &values);
    // Runs the steps in one transaction: all of them reach the file, or none (error tells why).
    bool together(const std::function<bool(QSqlError &)> &steps, QSqlError &error);
    // The same as a save: a failure is logged and shown as a failed save's is.
    bool saveTogether(const std::function<bool(QSqlError &)> &steps);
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

// Offline work (a changed copy, a status change, a pending file) is kept only in a session, whose
// agent owns it; with none the agent is told to sign in and nothing is written.
#define DROVEL_KEEPING_WORK(nothing)                                                                \
    do {                                                                                            \
        if (!Auxillary::keepsOfflineWork())                                                         \
            return nothing;                                                                         \
    } while (false)

} // namespace drovel
