/*
 * Turns the requests of the screens to send offline work into callers of a sync pass, and keeps
 * the folder of recorded files waiting for upload. Each entry point fills a SyncPass::Caller with
 * up to three reactions: one for a failed record, one for a pass that ends without uploads, one
 * for a pass that ends after them. SyncPass::start then takes the caller over, and the reactions
 * read hitFailStatus and hitFailMessage from the model they are handed. The handlers are captured
 * by value because the entry point has returned before they run, and each is tested first, as a
 * screen may leave it empty.
 */
#include "store/OfflineDataModel.h"

#include "store/DatabaseManager.h"
#include "store/Logging.h"
#include "store/SyncPass.h"

#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"


namespace drovel {
namespace {

// pendingFilePath and keepPendingFoldersPrivate both build on this name; files already kept on a
// device are found only while it stays the same.
const QString kAgentFolder = QStringLiteral("DrovelAgent");

// The shared pointer keeps the model alive for the pass. hasContext records that a context was
// given at all, so that one destroyed later can be told from none.
SyncPass::Caller callerOf(const std::shared_ptr<OfflineDataModel> &model, QObject *context)
{
    SyncPass::Caller caller;
    caller.model = model;
    caller.context = context;
    caller.hasContext = context != nullptr;
    return caller;
}

// An empty message counts like a missing one, so the agent is not shown an alert without text.
QString orSessionExpired(const std::optional<QString> &message)
{
    return message && !message->isEmpty() ? *message : sessionExpiredReloginText();
}

// The reactions the task detail's image, note and signature passes share.
SyncPass::Caller detailCaller(const std::shared_ptr<OfflineDataModel> &model, QObject *context,
                              OfflineDataModel::DetailHandlers h, const QString &kind)
{
    SyncPass::Caller caller = callerOf(model, context);
    // A caller the pass has not told of a failure hears of it as the pass ends unsynced (an upload's
    // failure is told to no one as it comes, a record's only to the callers the pass had then): its
    // item then is kept or tried again, never left unanswered. It hears once however many records
    // fail: each question settles the one item, so a second would keep or send it twice.
    auto told = std::make_shared<bool>(false);
    const auto fail = [h, kind, told](OfflineDataModel &m) {
        if (*told)
            return;
        *told = true;
        if (m.hitFailStatus == 101) { // the status the pass kept, not a reply
            if (h.showSessionExpiredAlert)
                h.showSessionExpiredAlert(orSessionExpired(m.hitFailMessage));
        } else if (h.showSyncInterruptedAlert) {
            h.showSyncInterruptedAlert(kind, m.hitFailMessage.value_or(QString()));
        }
    };
    caller.failureReaction = fail;
    caller.noUpload = [h, kind](OfflineDataModel &, const SyncPass::Outcome &) {
        if (h.addTaskDetail)
            h.addTaskDetail(kind);
    };
    // Uploads can fail without the failure reaction having run. With synced false and told false
    // the question is asked here and onDetailSynced is left out; with synced false and told true
    // the question was asked already, so onDetailSynced(false, kind) runs.
    caller.afterUpload = [h, kind, told, fail](OfflineDataModel &m, const SyncPass::Outcome &outcome) {
        if (!outcome.synced && !*told) {
            fail(m);
            return;
        }
        if (h.onDetailSynced)
            h.onDetailSynced(outcome.synced, kind);
    };
    return caller;
}

} // namespace

std::shared_ptr<OfflineDataModel> OfflineDataModel::make()
{
    return std::shared_ptr<OfflineDataModel>(new OfflineDataModel);
}

void OfflineDataModel::syncUnsyncedTasksFromJobDetail(QObject *context)
{
    SyncPass::start(callerOf(shared_from_this(), context));
}

void OfflineDataModel::syncUnsyncedTasksFromStatusChange(StatusChangeHandlers h, qint64 status, const QString &reason,
                                                         QObject *context)
{
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    // Taken as the pass is asked for, so that the job tested at its end is the one whose status is
    // changing, even if another task is selected by then. Without a selected task it is absent and
    // holds nothing back.
    const std::optional<qint64> ownJob = selected ? selected->jobId : std::nullopt;
    SyncPass::Caller caller = callerOf(shared_from_this(), context);
    caller.failureReaction = [h, status, reason](OfflineDataModel &) {
        if (h.handleOfflineSyncResult)
            h.handleOfflineSyncResult(false, status, reason);
    };
    // With ownJob 7 and failedJobs holding 7 the status is not sent; with failedJobs holding only
    // 9 it is, since another job's failure does not touch the order of this one's changes.
    caller.noUpload = [h, status, reason, ownJob](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        // The workflow has heard of the failure already; the status must not overtake the changes.
        if (ownJob && outcome.failedJobs.contains(*ownJob))
            return;
        if (h.sendStatusAfterSync)
            h.sendStatusAfterSync(status, reason, Singleton::shared().selectedTaskDetails);
    };
    caller.afterUpload = [h, status, reason](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        if (h.handleOfflineSyncResult)
            h.handleOfflineSyncResult(outcome.synced, status, reason);
    };
    SyncPass::start(std::move(caller));
}

void OfflineDataModel::syncUnsyncedTasksAfterImageUpload(DetailHandlers handlers, QObject *context)
{
    SyncPass::start(detailCaller(shared_from_this(), context, std::move(handlers), QStringLiteral("image_added")));
}

void OfflineDataModel::syncUnsyncedTasksAfterNote(DetailHandlers handlers, const QString &kind, QObject *context)
{
    SyncPass::start(detailCaller(shared_from_this(), context, std::move(handlers), kind));
}

void OfflineDataModel::syncUnsyncedTasksAfterSignature(DetailHandlers handlers, QObject *context)
{
    SyncPass::start(
        detailCaller(shared_from_this(), context, std::move(handlers), QStringLiteral("signature_image_added")));
}

void OfflineDataModel::syncUnsyncedTasksBeforeLogout(LogoutHandlers h, QObject *context)
{
    SyncPass::Caller caller = callerOf(shared_from_this(), context);
    caller.failureReaction = [h](OfflineDataModel &) {
        if (h.onLogoutSyncFinished)
            h.onLogoutSyncFinished(false);
    };
    caller.noUpload = [h](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        // Unsent work is discarded only at a log-out the agent confirms after hearing of the failure.
        if (outcome.synced && h.logout)
            h.logout();
    };
    // After uploads the log-out is not run from here, even when all went well: the handler gets
    // the result and decides.
    caller.afterUpload = [h](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        if (h.onLogoutSyncFinished)
            h.onLogoutSyncFinished(outcome.synced);
    };
    SyncPass::start(std::move(caller));
}

void OfflineDataModel::syncUnsyncedTasksFromHome(HomeHandlers h, const QString &date, QObject *context)
{
    SyncPass::Caller caller = callerOf(shared_from_this(), context);
    caller.failureReaction = [h, date](OfflineDataModel &m) {
        if (m.hitFailStatus == 101) { // the status the pass kept, not a reply
            if (h.showAlertMessage)
                h.showAlertMessage(orSessionExpired(m.hitFailMessage));
        } else if (h.showSyncFailedAlert) {
            h.showSyncFailedAlert(date, m.hitFailMessage.value_or(QString()));
        }
    };
    // The outcome is not looked at: the day is fetched after a failed record too, once the failure
    // reaction has spoken.
    caller.noUpload = [h, date](OfflineDataModel &, const SyncPass::Outcome &) {
        if (h.fetchTasksForDate)
            h.fetchTasksForDate(date);
    };
    caller.afterUpload = [h, date](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        if (h.onHomeSyncFinished)
            h.onHomeSyncFinished(outcome.synced, date);
    };
    SyncPass::start(std::move(caller));
}

int OfflineDataModel::unsyncedObjectCount()
{
    // A task counts once however many changes it holds, and each file counts by itself: two
    // changed tasks and three files give 5.
    auto &store = DatabaseManager::shared();
    return store.countTasksToSync() + store.countPendingImages();
}

bool OfflineDataModel::isSyncRunning()
{
    return SyncPass::isRunning();
}

QString OfflineDataModel::pendingFilePath(const QString &fileName)
{
    const QString folder = kit::Paths::documents() + QLatin1Char('/') + kAgentFolder;
    // Made for what its constructor does to the folder. If the folder cannot be opened, the reason
    // is logged and the path is returned all the same, so a caller has to check its own file
    // operation.
    kit::PrivateFolder agentFolder(folder, kit::PrivateFolder::Access::OwnerOnly);
    if (!agentFolder.isOpen())
        qCWarning(lcStore).noquote() << agentFolder.error();
    return folder + QLatin1Char('/') + Singleton::safeFileName(fileName);
}

void OfflineDataModel::keepPendingFoldersPrivate()
{
    for (const QString &name : {QStringLiteral("Image"), kAgentFolder}) {
        const QString folder = kit::Paths::documents() + QLatin1Char('/') + name;
        // Missing::Leave keeps this repair from creating folders that no recorded file has needed
        // yet.
        kit::PrivateFolder repaired(folder, kit::PrivateFolder::Access::OwnerOnly, kit::PrivateFolder::Temporaries::sweep,
                                    kit::PrivateFolder::Missing::Leave);
        // A folder that is not open but gives no error is passed over without a line in the log.
        if (!repaired.isOpen() && !repaired.error().isEmpty())
            qCWarning(lcStore).noquote() << repaired.error();
    }
}

void OfflineDataModel::removePendingFile(const QString &fileName)
{
    // Going through pendingFilePath gives the name the same treatment as when the file was kept,
    // so both lead to one path.
    Auxillary::removeFile(pendingFilePath(fileName));
}

} // namespace drovel
