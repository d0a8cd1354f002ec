/*
 * Carries a change of a table field either into the stored copy or to the platform. The two public
 * entry points build a Change and its request parameters and pass both to submit, which picks the
 * way. Offline, or while the job still has unsent work, the change is written to the task and the
 * store and marked waiting; otherwise it is sent, and the values are written after acceptance. A
 * mark taken before sending is compared when the reply comes, so a newer change is not
 * overwritten.
 */
#include "store/TableFieldChanges.h"

#include "net/ActionAnswer.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "store/SyncPass.h"

#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

namespace drovel {
namespace {

using Outcome = TableFieldChanges::Outcome;

// The returned pointer is borrowed from the field, which keeps owning the table. Null covers a
// missing field list, an index out of range, an empty entry and a field without a table.
TaskTableData *tableOf(TasksAssignedToDate &task, int fieldIndex)
{
    if (!task.customFieldArray || fieldIndex < 0 || fieldIndex >= task.customFieldArray->size())
        return nullptr;
    const CustomFieldsPtr &field = task.customFieldArray->at(fieldIndex);
    return field ? field->taskTableData.get() : nullptr;
}

// What one change writes on a table: a row's status, or the whole body with its display rows.
struct Change {
    bool body = false;
    int row = -1;
    QString status;
    QJsonArray rows;
    QList<QJsonArray> detailArray;
    std::optional<qint64> isReq;
};

// Has to hold before writeValues, because writeRowStatus indexes the status list unchecked. With
// three statuses, rows 0 to 2 pass; a body change needs no row.
bool reaches(const TaskTableData &t, const Change &c)
{
    return c.body || (c.row >= 0 && c.row < t.status.size());
}

void writeValues(TaskTableData &t, const Change &c)
{
    if (!c.body) {
        TableFieldChanges::writeRowStatus(t, c.row, c.status);
        return;
    }
    // The new rows go in before the loop below writes the statuses into them; the other way round,
    // the incoming body would overwrite those cells.
    t.body = c.rows;
    t.detailArray = c.detailArray;
    t.isReq = c.isReq;
    // The table's own row statuses stay, a row change still waiting among them.
    for (int row = 0; row < t.status.size(); ++row)
        TableFieldChanges::writeRowStatus(t, row, t.status.at(row));
}

void markWaiting(TaskTableData &t, const Change &c, const QString &stamp)
{
    if (c.body) {
        t.bodySyncStatus = 0;
        t.bodySyncTimeStamp = stamp;
        return;
    }
    // The stamp and flag lists can be shorter than the status list, so each is checked on its own
    // and a row beyond its end gets no mark there.
    if (c.row < t.timeStampArray.size())
        t.timeStampArray[c.row] = stamp;
    if (c.row < t.syncStatusArray.size())
        t.syncStatusArray[c.row] = QStringLiteral("0");
}

void markInStep(TaskTableData &t, const Change &c)
{
    if (c.body)
        t.bodySyncStatus = 1;
    else if (c.row < t.syncStatusArray.size())
        t.syncStatusArray[c.row] = QStringLiteral("1");
}

// The row's or the body's value, flag and stamp: a change made since a mark was taken shows in it.
QJsonArray markOf(const TaskTableData &t, const Change &c)
{
    if (c.body)
        return {t.body, t.bodySyncStatus ? QJsonValue(*t.bodySyncStatus) : QJsonValue(), t.bodySyncTimeStamp};
    const auto at = [&](const QStringList &list) { return c.row < list.size() ? list.at(c.row) : QString(); };
    return {at(t.status), at(t.syncStatusArray), at(t.timeStampArray)};
}

bool waitsInStore(const TaskTableData &t, const Change &c)
{
    // Only an explicit 0 counts as waiting: an unset body flag compares unequal to 0, and a row
    // past the end of the flag list is taken as not waiting.
    return c.body ? t.bodySyncStatus == 0
                  : c.row < t.syncStatusArray.size() && t.syncStatusArray.at(c.row) == QLatin1String("0");
}

// True while the stored copy holds changes of the job the sync pass has still to send.
bool jobWaitsForSync(qint64 jobId)
{
    DatabaseManager &store = DatabaseManager::shared();
    // Either source is enough: a task the store lists as unsynced, or a stored copy whose own
    // fields still hold unsent changes.
    if (!store.fetchUnsyncedTasks(jobId).isEmpty())
        return true;
    const auto stored = store.fetchTask(jobId);
    return stored && stored->task && OfflineDataModel::holdsUnsentChanges(*stored->task);
}

// Writes the change, waiting for the sync, into the stored copy: the copy is patched when there is
// one (what else it waits with stays), else the task is stored with it.
bool keepForSync(const TableFieldChanges::Target &target, const Change &c, const QString &stamp)
{
    DatabaseManager &store = DatabaseManager::shared();
    if (const auto stored = store.fetchTask(target.jobId); stored && stored->task) {
        TaskTableData *t = tableOf(*stored->task, target.fieldIndex);
        if (t && reaches(*t, c)) {
            // Only this change is written into the stored copy, not the whole in-memory task, so
            // other waiting edits in the copy survive. The final 0 stores the task as not yet
            // synced.
            writeValues(*t, c);
            markWaiting(*t, c, stamp);
            return store.updateTask(target.jobId, *stored->task, 0);
        }
        // The stored copy has no matching table or row to patch, so the in-memory task replaces
        // it. If that update fails, saving the task below is the last attempt.
        if (store.updateTask(target.jobId, *target.task, 0))
            return true;
    }
    return store.saveTask(*target.task, target.task->jobId.value_or(target.jobId),
                          NetworkingHelper::shared().currentDate.value_or(QString()), 0);
}

// Sends what waits, the folded change with it. A pass that had sent the job before the change was
// folded in leaves it waiting: one more pass sends it.
void sendWaiting(qint64 jobId, bool again)
{
    SyncPass::Caller caller;
    caller.model = OfflineDataModel::make();
    const auto ended = [jobId, again](OfflineDataModel &, const SyncPass::Outcome &outcome) {
        // The repeat passes again as false, so one change causes at most one extra pass. A job
        // that failed in this pass, or a lost connection, does not start another.
        if (again && !outcome.failedJobs.contains(jobId) && IJReachability::isConnectedToNetwork()
            && jobWaitsForSync(jobId))
            sendWaiting(jobId, false);
    };
    // Both callbacks get the same check, so the follow-up does not depend on which of the two the
    // pass calls.
    caller.noUpload = ended;
    caller.afterUpload = ended;
    SyncPass::start(std::move(caller));
}

void answer(const TableFieldChanges::Completion &completion, Outcome outcome, const QJsonObject &reply = {})
{
    // Queued even when already on the main thread, so the completion runs after the calling method
    // has returned; outcome and reply are captured by copy for that reason.
    if (completion)
        kit::Dispatch::main([completion, outcome, reply] { completion(outcome, reply); });
}

void submit(const TableFieldChanges::Target &target, const Change &c, QJsonObject parameters,
            TableFieldChanges::Completion completion)
{
    TaskTableData *t = target.task ? tableOf(*target.task, target.fieldIndex) : nullptr;
    // A target without a table, or a row outside the status list, ends here: nothing is written or
    // sent and the completion is not called.
    if (!t || !reaches(*t, c))
        return;
    const bool online = IJReachability::isConnectedToNetwork();
    // Being online is not enough to send directly. Earlier unsent changes of the job have to go
    // first, so the new one joins them in the store.
    if (!online || jobWaitsForSync(target.jobId)) {
        // The caching setting matters only offline; an online change that joins waiting work is
        // stored whatever the setting says.
        if (!online && kit::UserDefaults::standard().integer(keys::appCaching) != 1)
            return answer(completion, Outcome::noNetwork);
        // One stamp serves both the task and its stored copy, so their marks for this change
        // agree.
        const QString stamp = Auxillary::currentLocalDateString();
        writeValues(*t, c);
        markWaiting(*t, c, stamp);
        if (!keepForSync(target, c, stamp))
            return answer(completion, Outcome::notKept);
        if (online)
            sendWaiting(target.jobId, true);
        return answer(completion, Outcome::kept);
    }

    const auto [lat, lng] = NetworkingHelper::requestLocationText();
    parameters.insert(QStringLiteral("job_id"), target.jobId);
    parameters.insert(QStringLiteral("access_token"), Singleton::shared().getAccessToken());
    parameters.insert(QStringLiteral("lat"), lat);
    parameters.insert(QStringLiteral("lng"), lng);
    // Taken just before sending. If row 2 goes out while marked "1" and an offline edit flags it
    // "0" before the reply, the marks differ and the accepted older value is not written over the
    // edit.
    const QJsonArray sentMark = markOf(*t, c);
    // No context: what the platform took is settled whether or not the screen is still there.
    NetworkingHelper::shared().sendRequest(
        api::updateTbCustomField, parameters, http::post,
        [target, c, sentMark, completion](bool success, const QJsonObject &reply) {
            const ActionAnswer answer = ActionAnswer::read(success, reply);
            if (!answer.accepted()) {
                if (answer.sessionExpiredEvenRefused())
                    Singleton::shared().showLogoutAlert(answer.messageOr(somethingWrongTryAgainText()));
                if (completion)
                    completion(Outcome::refused, reply);
                return;
            }
            // A change made while the reply was on its way is later than the one the platform took.
            if (TaskTableData *t = tableOf(*target.task, target.fieldIndex); t && markOf(*t, c) == sentMark) {
                writeValues(*t, c);
                markInStep(*t, c);
            }
            DatabaseManager &store = DatabaseManager::shared();
            if (const auto stored = store.fetchTask(target.jobId); stored && stored->task) {
                TaskTableData *t = tableOf(*stored->task, target.fieldIndex);
                // A stored copy where this row or body waits is left alone, so the later value is
                // still there for the sync pass. Otherwise the accepted values are written and the
                // copy is stored with sync flag 1.
                if (t && reaches(*t, c) && !waitsInStore(*t, c)) {
                    writeValues(*t, c);
                    store.updateTask(target.jobId, *stored->task, 1);
                }
            }
            if (completion)
                completion(Outcome::accepted, reply);
        });
}

} // namespace

void TableFieldChanges::writeRowStatus(TaskTableData &t, int row, const QString &text)
{
    // The row must lie within the status list; nothing here checks it. The body cell is optional:
    // a missing column, a short body or a cell that is no object leaves the body unchanged.
    t.status[row] = text;
    const qint64 column = t.indexOfStatusType.value_or(-1);
    if (column < 0 || row >= t.body.size())
        return;
    // QJsonArray and QJsonObject hand out copies, so the changed cell is put back into its row and
    // the row into the body. With row 0, column 2 and text "1", body[0][2]["val"] becomes "1".
    QJsonArray cells = t.body.at(row).toArray();
    if (column >= cells.size() || !cells.at(column).isObject())
        return;
    QJsonObject cell = cells.at(column).toObject();
    cell.insert(QStringLiteral("val"), text);
    cells[column] = cell;
    t.body[row] = cells;
}

void TableFieldChanges::changeRowStatus(const Target &target, int row, int status, Completion completion)
{
    TaskTableData *t = target.task ? tableOf(*target.task, target.fieldIndex) : nullptr;
    if (!t)
        return;
    Change c;
    c.row = row;
    // The table keeps statuses as text, so the number is converted once and the same text goes
    // into the request and the table.
    c.status = QString::number(status);
    const QString label = target.task->customFieldArray->at(target.fieldIndex)->label;
    submit(target, c,
           {{QStringLiteral("custom_field_label"), label},
            {QStringLiteral("data"), c.status},
            {QStringLiteral("row"), row},
            {QStringLiteral("col"), t->indexOfStatusType.value_or(-1)}},
           std::move(completion));
}

void TableFieldChanges::changeBody(const Target &target, Completion completion)
{
    TaskTableData *t = target.task ? tableOf(*target.task, target.fieldIndex) : nullptr;
    if (!t)
        return;
    // The body sent carries the rows' statuses as the table holds them.
    Change c;
    c.body = true;
    c.detailArray = t->detailArray;
    // Reaches the table only through writeValues, so a refused body leaves isReq as it was.
    c.isReq = 0;
    c.rows = t->body;
    for (int row = 0; row < t->status.size(); ++row)
        TableFieldChanges::writeRowStatus(*t, row, t->status.at(row));
    // Has to follow the loop: a copied QJsonArray does not see later writes to its source, so an
    // earlier copy would lack the refreshed status cells.
    c.rows = t->body;
    const QString label = target.task->customFieldArray->at(target.fieldIndex)->label;
    submit(target, c,
           {{QStringLiteral("custom_field_label"), label},
            {QStringLiteral("data"), QString::fromUtf8(QJsonDocument(c.rows).toJson(QJsonDocument::Indented))},
            {QStringLiteral("flag"), 1}},
           std::move(completion));
}

} // namespace drovel
