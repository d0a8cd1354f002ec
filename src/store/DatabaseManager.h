#pragma once
#include "store/StoreRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace drovel {

class FleetInfoDetails;
class TasksAssignedToDate;

// The offline store: "Drovel.sqlite" in the documents folder, one SQLite table per entity. It is
// opened on the first call. It is called from the main thread: a call from any other thread is
// refused (logged, answered as "nothing stored"), so a worker hands its store calls to the main
// thread. Reads run there on their own connection; every write runs on the store's writer thread
// ("drovelStore") with its own connection, in the order the calls came: a write the caller waits for
// returns when it is in the file, a queued one (a day page, a sync pass's settled replies) answers
// later on the main thread, with what the writer read after it where asked.
//
// Nothing here ends the process or throws. A store that cannot be opened (a damaged file, a file that
// is not a database) stays closed for the rest of the process: the agent is told once, and every
// operation answers as when nothing is stored. Writes answer false when they did not reach the file;
// a failed save of an insert or of `updateTask` also shows "Failure to save context: " and the reason
// in the message banner. Every value reaches SQL as a bound parameter; a null text is stored as an
// empty one, as every text column holds text.
//
// Where several rows match, the answer never depends on the order the file keeps them in: each
// operation says which row it takes.
class DatabaseManager {
public:
    static DatabaseManager &shared();
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager &) = delete;
    DatabaseManager &operator=(const DatabaseManager &) = delete;

    // Where the store lives.
    static QString storePath();
    // Opens the store when it is not open yet; false when it is unavailable.
    bool isAvailable();

    // ---- Agent record (UserInfo) ----
    // Replaces the stored record. The archive holds no session secret.
    bool saveUserInfo(const FleetInfoDetails &info, qint64 sync);
    void deleteUserInfo();
    // Null when none is stored or it does not read back.
    std::shared_ptr<FleetInfoDetails> fetchUserInfo();

    // ---- Cached tasks (Task) ----
    // One copy per job and day-list date: a save for a job already cached under that date replaces
    // the copy (archive and sync flag).
    bool saveTask(const TasksAssignedToDate &task, qint64 jobId, const QString &timestamp, qint64 sync);
    // The same, from an archive already made (TasksAssignedToDate::archivedData()).
    bool saveTask(const QByteArray &taskObject, qint64 jobId, const QString &timestamp, qint64 sync);
    // A day's list in one write: each element replaces its job's copy under the date. False (and
    // nothing written) when any of it fails.
    struct ArchivedTask {
        QByteArray taskObject;
        qint64 jobId = 0;
    };
    bool saveTasks(const QList<ArchivedTask> &tasks, const QString &timestamp, qint64 sync);
    // A page of a day's list cached in one write, so a process killed meanwhile leaves the cache as
    // it was or with the whole page. With replace, the copies in step with the platform and every
    // polyline go first (copies holding offline changes stay). Each listed task is saved as in step
    // (sync 1) unless its copy under the date holds offline changes; each offer only when the job
    // has no copy at all. False, with nothing written, when any of it fails.
    struct DayPage {
        QList<ArchivedTask> tasks;
        QList<ArchivedTask> offers;
        std::optional<QString> polyline;
        bool replace = false;
    };
    bool cacheDayPage(const DayPage &page, const QString &timestamp);
    // The same on the store's writer, the caller going on at once: the completion answers on the
    // main thread after the call returns (dropped when the context went first). A page that replaces
    // the cache makes the pages still waiting moot: they answer true unwritten.
    void cacheDayPage(DayPage page, const QString &timestamp, QObject *context,
                      std::function<void(bool cached)> completion);
    // Runs then on the main thread once the writes queued so far have reached the file (a read that
    // must see them).
    void afterQueuedWrites(QObject *context, std::function<void()> then);
    // Blocks until the writes queued so far have reached the file, and the checkpoints they asked
    // for have run (tests, a clean stop).
    void waitForQueuedWrites();
    // Once the writes queued so far are in, copies the write-ahead log into the file and empties it.
    // Deleted records are overwritten in the file, so after this nothing of them is left in the
    // store's files (the log included) while the process runs on.
    void truncateLog();
    // Replaces the archive and sync flag of every cached copy of the job (copies under several
    // dates stay alike); the dates stay. A copy asked to be in step stays unsynced while the task
    // holds an offline change or a status change of the job waits. False when the job has none:
    // nothing is inserted.
    bool updateTask(qint64 jobId, const TasksAssignedToDate &task, qint64 sync);
    // The job's copy under the latest day-list date; nothing when none reads back.
    std::optional<TaskRecord> fetchTask(qint64 jobId);
    bool taskExists(qint64 jobId);
    // The copies cached under the date, in the order they were first saved.
    QList<TaskRecord> fetchTaskByTimestamp(const QString &timestamp);
    // The tasks holding offline changes (sync 0): one record per job, its latest copy, in the order
    // they were first saved.
    QList<TaskRecord> fetchTasksToSync();
    // The jobs fetchTasksToSync would answer, in its order, read without their archives; and one
    // job's record as it would give it. A sync pass reads each task only when it is its turn.
    QList<qint64> fetchJobIdsToSync();
    std::optional<TaskRecord> fetchTaskToSync(qint64 jobId);
    // Several jobs' offline changes, read together from one state of the file: of the copy
    // fetchTaskToSync gives, its version and what is sent for it (OfflineDataModel::changeLists of
    // its status changes, in the order they were made, and of the copy; absent when the copy's
    // changes cannot be read), nothing else of the record. In the order asked, jobs with nothing
    // left to send left out.
    struct TaskToSync {
        qint64 jobId = 0;
        qint64 version = 0;
        QList<UnsyncedTaskRecord> statusChanges;
        std::optional<QJsonObject> changes;
    };
    QList<TaskToSync> fetchTasksToSync(const QList<qint64> &jobIds);
    // The same read on the store's writer, behind the writes queued so far, the caller going on at
    // once; the completion answers on the main thread.
    void fetchTasksToSync(QList<qint64> jobIds, std::function<void(QList<TaskToSync> read)> completion);
    int countTasksToSync();
    void deleteAllTasks();
    // Every copy in step with the platform (sync other than 0); the ones holding offline changes stay.
    void deleteSyncedTasks();

    // ---- Status changes made offline (UnsyncedTask) ----
    // Stamped with the local time of the call.
    bool saveUnsyncedTask(qint64 jobId, qint64 jobStatus, const QString &latitude, const QString &longitude,
                          const QString &reason, const QString &status);
    // A status change kept offline, in one write: every cached copy of the job takes the task and
    // the sync flag (a copy is inserted under insertDate when the job has none and a date is given),
    // and the change is added, stamped now. False, with nothing written, when any of it fails or the
    // job has no copy and no date is given.
    bool saveOfflineStatusChange(const TasksAssignedToDate &task, qint64 jobId, const std::optional<QString> &insertDate,
                                 qint64 sync, const UnsyncedTaskRecord &change);
    // The job's changes in the order they were made.
    QList<UnsyncedTaskRecord> fetchUnsyncedTasks(qint64 jobId);
    int countUnsyncedTasks();
    // Every change of the job.
    void deleteUnsyncedTask(qint64 jobId);
    // The changes of these rows and no others; ids no row has are passed over. False when the store
    // kept any of them.
    bool deleteUnsyncedTasksById(const QList<qint64> &ids);
    void deleteAllUnsyncedTasks();

    // A task whose offline changes the platform took, settled in one write: its status changes that
    // were sent go (by row id), and when taskObject is given every cached copy of the job takes it and
    // the sync flag. False, with nothing written, when any of it fails.
    bool settleSentTask(qint64 jobId, const QList<qint64> &sentStatusIds, const std::optional<QByteArray> &taskObject,
                        qint64 sync);
    // Replies the platform took, settled together in one write: for each, its sent status changes go
    // (by row id); when only status changes went and every copy of the job is still at `version`
    // (the one the request was read from), the task is in step unless a status change came since;
    // otherwise the job's latest copy is read, `clearSent` takes out of it what went and answers its
    // sync flag, and every copy takes it. False, with nothing written, when any of it fails.
    struct SentTask {
        qint64 jobId = 0;
        QList<qint64> statusIds;
        bool statusOnly = false;
        std::optional<qint64> version;
        std::function<qint64(TasksAssignedToDate &)> clearSent;
    };
    bool settleSentTasks(const QList<SentTask> &sent);
    // The same on the store's writer, the caller going on at once, which then reads the jobs of
    // thenRead as fetchTasksToSync would: the completion answers on the main thread once the write
    // has reached the file (settled) or failed, with what was read after it.
    void settleSentTasks(QList<SentTask> sent, QList<qint64> thenRead,
                         std::function<void(bool settled, QList<TaskToSync> read)> completion);

    // ---- Files waiting for upload (PendingImages) ----
    bool savePendingImage(qint64 jobId, const QString &image, const QString &caption, const QString &customLabel,
                          qint64 type, const QString &conditionalData);
    // Sets image, caption and conditional data of the job's earliest record of that image text;
    // false when there is none. Another job's record of the same text is not this one.
    bool updatePendingImage(qint64 jobId, const QString &image, const QString &caption, const QString &newImage,
                            const QString &conditionalData);
    // Deletes the earliest record of that image text (of the job, when one is given); false when there
    // is none or it stayed.
    bool deletePendingImage(const QString &image);
    bool deletePendingImage(qint64 jobId, const QString &image);
    // Deletes the record of that row, whatever its text; false when there is none or it stayed.
    bool deletePendingImageById(qint64 id);
    // Every record, in the order they were saved.
    QList<PendingImageRecord> fetchPendingImages();
    int countPendingImages();
    // Each file the records name, as written (an image folder file by its name, any other by its
    // path); nullopt when the store cannot tell.
    std::optional<QSet<QString>> pendingFiles();
    void deleteAllPendingImages();

    // ---- Route polylines (Polyline) ----
    bool savePolyline(const QString &polyline, const QString &date, qint64 sync);
    // The polyline saved last for the date.
    std::optional<QString> fetchPolyline(const QString &date);
    void deleteAllPolylines();

    // ---- Notification and PendingDocs: declared, emptied, nothing reads or writes their rows ----
    void deleteAllNotifications();
    void deleteAllPendingDocs();

    // Empties one entity's table.
    void deleteAllRecords(StoreEntity entity);

private:
    DatabaseManager();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace drovel
