#pragma once
#include "store/DatabaseManager.h"
#include "store/StoreRecords.h"

#include "model/TaskHistory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace drovel {

class TasksAssignedToDate;

// Sends what the agent changed without a network: each cached task holding offline changes with
// one "update_offline_data" request, then each file waiting for upload, in one sync pass.
//
// A screen or model starts a pass from the main thread through one of the seven entry points and
// names what runs afterwards; everything it names runs on the main thread. One pass runs at a time
// in the process: a pass started while another runs joins it, and its continuation runs when the
// running pass ends, with that pass's result. The store stays on the main thread; the requests
// answer there, and the pass's worker ("drovelAgent") makes the blocking upload requests
// (docs/architecture.md, "The sync pass").
//
// Made through make(): a pass keeps its model alive until its continuation has run. A context
// given to an entry point (usually the asking screen) drops the pass's callbacks once destroyed.
class OfflineDataModel : public std::enable_shared_from_this<OfflineDataModel> {
public:
    static std::shared_ptr<OfflineDataModel> make();

    // 101 after a reply with status 101, 0 after any other failure. Both are reset when a pass
    // starts, so a reaction reads the values of this pass's failure.
    qint64 hitFailStatus = 0;
    // The message of the last failure reply (101, 501 or another status).
    std::optional<QString> hitFailMessage;

    // What each entry point's caller runs. Any of them may be left empty. A failure reaction runs
    // after each record that fails; one of the two endings runs when the pass ends: the first when
    // no file was waiting for upload, the second (with the pass's result) after the uploads.
    struct StatusChangeHandlers {
        std::function<void(bool synced, qint64 status, const QString &reason)> handleOfflineSyncResult;
        // Not run when the selected task's own offline changes failed to sync: its status would
        // overtake them.
        std::function<void(qint64 status, const QString &reason, const TaskPtr &selected)> sendStatusAfterSync;
    };
    // The task detail's image, note or barcode, and signature; the detail that waits is the
    // caller's to keep in these closures.
    struct DetailHandlers {
        std::function<void(const QString &message)> showSessionExpiredAlert;
        std::function<void(const QString &kind, const QString &message)> showSyncInterruptedAlert;
        std::function<void(const QString &kind)> addTaskDetail;
        std::function<void(bool synced, const QString &kind)> onDetailSynced;
    };
    struct LogoutHandlers {
        std::function<void(bool synced)> onLogoutSyncFinished;
        std::function<void()> logout;
    };
    struct HomeHandlers {
        std::function<void(const QString &message)> showAlertMessage;
        std::function<void(const QString &date, const QString &message)> showSyncFailedAlert;
        std::function<void(const QString &date)> fetchTasksForDate;
        std::function<void(bool synced, const QString &date)> onHomeSyncFinished;
    };

    // The entry points; main thread. Each returns before its pass has ended.
    void syncUnsyncedTasksFromJobDetail(QObject *context = nullptr);
    void syncUnsyncedTasksFromStatusChange(StatusChangeHandlers handlers, qint64 status, const QString &reason,
                                           QObject *context = nullptr);
    void syncUnsyncedTasksAfterImageUpload(DetailHandlers handlers, QObject *context = nullptr);
    // kind: "text_added" or "barcode_added".
    void syncUnsyncedTasksAfterNote(DetailHandlers handlers, const QString &kind, QObject *context = nullptr);
    void syncUnsyncedTasksAfterSignature(DetailHandlers handlers, QObject *context = nullptr);
    void syncUnsyncedTasksBeforeLogout(LogoutHandlers handlers, QObject *context = nullptr);
    void syncUnsyncedTasksFromHome(HomeHandlers handlers, const QString &date, QObject *context = nullptr);

    // Tasks holding offline changes plus files waiting for upload; main thread.
    static int unsyncedObjectCount();
    static bool isSyncRunning();

    // ---- The offline change request of one cached task ----
    // The five change lists ("statuses", "custom_field", "notes", "tb_custom_field", "barcode") of
    // the task and its status changes; absent when the stored task cannot be read as a change (the
    // record is then not sent). Any thread: it reads values only.
    static std::optional<QJsonObject> changeLists(const QList<UnsyncedTaskRecord> &statusChanges,
                                                  const TasksAssignedToDate &task);
    static QJsonArray statusChangeEntries(const QList<UnsyncedTaskRecord> &records);
    // Entries of the added list not yet numbered by the platform, then every entry of the deleted
    // list with its "id"; absent when a deleted entry has no id.
    static std::optional<QJsonArray> historyEntries(const QList<TaskHistoryPtr> &added,
                                                    const QList<TaskHistoryPtr> &deleted);
    // Takes out of the task what the change lists held, so it is not sent again; changes made
    // since stay. True when nothing is left to send.
    static bool clearSentChanges(TasksAssignedToDate &task, const QJsonObject &sent);
    // True while the task holds a change the offline sync can still send (status changes are kept
    // apart, in the store).
    static bool holdsUnsentChanges(const TasksAssignedToDate &task);
    // Judges the reply to the request sent for sentJobId, writing hitFailStatus and hitFailMessage,
    // and applies it to the store, the day list and the screens; main thread. True when the record
    // counts as sent: then the sent status changes go and the cached task is cleared of
    // sentChanges (the change lists sent) and marked in step when nothing is left, in one write.
    // sentVersion, when given, is the version of the stored task the changes were read from.
    bool handleOfflineReply(const std::optional<QJsonObject> &reply, qint64 sentJobId,
                            const QList<qint64> &sentStatusIds, const QJsonObject &sentChanges,
                            std::optional<qint64> sentVersion = std::nullopt);
    // The same in three steps, so that a sync pass settles several replies in one write: the
    // judgement (nothing changed yet), the settling of the records the platform took, then the
    // verdict's failure values and its effect on the day list and the screens, reply by reply.
    struct OfflineVerdict {
        bool sent = false;     // the platform took the changes
        bool taskGone = false; // and took the task from the agent
        std::optional<qint64> failStatus;
        std::optional<QString> failMessage;
        std::optional<QString> message;
    };
    struct SentRecord {
        qint64 jobId = 0;
        QList<qint64> statusIds;
        QJsonObject changes;
        std::optional<qint64> version;
    };
    static OfflineVerdict judgeOfflineReply(const std::optional<QJsonObject> &reply, qint64 sentJobId);
    // Only what was sent is settled: a change saved while a request was on its way stays for the
    // next pass.
    static void settleSentRecords(const QList<SentRecord> &records);
    // The same on the store's writer, which then reads the records of thenRead to send
    // (DatabaseManager::fetchTasksToSync); the completion answers on the main thread.
    static void settleSentRecords(const QList<SentRecord> &records, const QList<qint64> &thenRead,
                                  std::function<void(bool settled, QList<DatabaseManager::TaskToSync> read)> completion);
    void applyVerdict(const OfflineVerdict &verdict, qint64 sentJobId);
    // Takes the job's first task out of each group of the day list, dropping groups left empty.
    static void removeFromDayList(qint64 jobId);

    // ---- Recorded files kept for upload ----
    // The file's path in the owner-only folder "DrovelAgent" of the documents folder.
    static QString pendingFilePath(const QString &fileName);
    static void removePendingFile(const QString &fileName);
    // The folders of files waiting for upload ("Image", "DrovelAgent") made owner-only when they
    // were made otherwise.
    static void keepPendingFoldersPrivate();

    OfflineDataModel(const OfflineDataModel &) = delete;
    OfflineDataModel &operator=(const OfflineDataModel &) = delete;

private:
    OfflineDataModel() = default;
};

} // namespace drovel
