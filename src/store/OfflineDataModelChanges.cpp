// The offline change request of one cached task: its change lists, and what the platform's answer
// does to the store, the day list and the screens.
#include "store/OfflineDataModel.h"

#include "net/ActionAnswer.h"
#include "store/DatabaseManager.h"
#include "store/Logging.h"
#include "store/TakenStatus.h"

#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

#include "kit/core/NotificationCenter.h"

#include <QSet>

namespace drovel {
namespace {

// These keys name the lists when a request is built and again when its sent entries are looked up,
// so both sides have to use the same constants.
const QString kStatuses = QStringLiteral("statuses");
const QString kCustomField = QStringLiteral("custom_field");
const QString kNotes = QStringLiteral("notes");
const QString kTableField = QStringLiteral("tb_custom_field");
const QString kBarcode = QStringLiteral("barcode");

// True when the change lists hold nothing but status changes.
bool onlyStatusChanges(const QJsonObject &changes)
{
    // The status list is left out on purpose. A list that is missing from the object reads as an
    // empty array and counts as holding nothing.
    for (const QString &list : {kCustomField, kNotes, kTableField, kBarcode})
        if (!changes.value(list).toArray().isEmpty())
            return false;
    return true;
}
const QString kLabel = QStringLiteral("custom_field_label");
const QString kTimestamp = QStringLiteral("timestamp");

// Builds one note or barcode entry, or nothing when it has no creation time or, if deleted, no id.
// The same function builds the entry again after the reply to find it among those sent, so equal
// input has to give an equal object: a field added here must not depend on the moment of the call.
std::optional<QJsonObject> historyEntry(const TaskHistory &entry, bool deleted)
{
    QJsonObject out;
    // A missing description goes as null, so the key is present in each entry.
    out.insert(replyKey::data, entry.taskDescription ? QJsonValue(*entry.taskDescription) : QJsonValue());
    if (entry.type)
        out.insert(QStringLiteral("type"), *entry.type);
    if (deleted) {
        if (!entry.IDs)
            return std::nullopt;
        out.insert(QStringLiteral("id"), *entry.IDs);
    }
    if (!entry.creationDatetime)
        return std::nullopt;
    out.insert(kTimestamp, Auxillary::utcToLocalDateString(*entry.creationDatetime));
    if (entry.latitude)
        out.insert(QStringLiteral("latitude"), *entry.latitude);
    if (entry.longitude)
        out.insert(QStringLiteral("longitude"), *entry.longitude);
    return out;
}

bool isUnsent(const TaskHistory &entry)
{
    // An id of 0 counts like a missing one: the platform has not numbered the entry yet.
    return entry.IDs.value_or(0) == 0;
}

QJsonObject plainFieldEntry(const CustomFields &field)
{
    QJsonObject out{{kLabel, field.label}, {replyKey::data, field.data}};
    // Left out when unset rather than sent empty; the later comparison with the sent entry relies
    // on the same choice.
    if (field.timestamp)
        out.insert(kTimestamp, *field.timestamp);
    return out;
}

bool sendsPlainEntry(const CustomFields &field)
{
    // Both values must be present and 0. A field whose sync mark is missing is not sent, and a
    // conditional choice goes through offlineConditinalData instead.
    return field.sync && *field.sync == 0 && field.isConditionalDropDown && *field.isConditionalDropDown == 0;
}

QJsonObject tableBodyEntry(const CustomFields &field, const TaskTableData &table)
{
    // The whole body travels as one JSON text, so changing a single cell while the request is on
    // its way makes the entry differ from the sent one, and the body stays waiting.
    return {{kLabel, field.label},
            {replyKey::data, jsonStringFromArray(table.body)},
            {kTimestamp, table.bodySyncTimeStamp},
            {QStringLiteral("flag"), 1}};
}

// The row's status cell; absent when the table's lists do not reach the row or no column holds the
// status.
std::optional<QJsonObject> tableCellEntry(const CustomFields &field, const TaskTableData &table, qsizetype row)
{
    // The row is checked against both lists read below, since the caller walks a third one,
    // syncStatusArray, which may be longer. With two statuses, row 2 gives nothing.
    if (!table.indexOfStatusType || row >= table.status.size() || row >= table.timeStampArray.size())
        return std::nullopt;
    return QJsonObject{{kLabel, field.label},
                       {replyKey::data, table.status.at(row)},
                       {kTimestamp, table.timeStampArray.at(row)},
                       {QStringLiteral("row"), row},
                       {QStringLiteral("col"), *table.indexOfStatusType}};
}

// The entry a conditional choice carries: the value under its one key, a map.
std::optional<QJsonObject> conditionalEntry(const QJsonObject &element)
{
    // The emptiness test comes first because begin() of an empty object has no value to read. An
    // element {"a": {"data": "x"}} gives {"data": "x"}.
    if (element.isEmpty() || !element.begin().value().isObject())
        return std::nullopt;
    return element.begin().value().toObject();
}

bool sentIn(const QJsonObject &sent, const QString &list, const QJsonObject &entry)
{
    // The entry has to be equal as a whole, timestamp included. That is what tells a value sent
    // from the same field edited again later.
    return sent.value(list).toArray().contains(entry);
}

// Removes the history entries found in the named list of the request. If note "a" was sent and
// note "b" was written before the reply came, "a" goes and "b" stays for the next pass.
void clearSentHistory(std::optional<QList<TaskHistoryPtr>> &added, QList<TaskHistoryPtr> &deleted,
                      const QJsonObject &sent, const QString &list)
{
    if (added)
        added->removeIf([&](const TaskHistoryPtr &entry) {
            // Entries already numbered by the platform were not part of the request and stay in
            // the list.
            if (!entry || !isUnsent(*entry))
                return false;
            const auto built = historyEntry(*entry, false);
            return built && sentIn(sent, list, *built);
        });
    deleted.removeIf([&](const TaskHistoryPtr &entry) {
        const auto built = entry ? historyEntry(*entry, true) : std::nullopt;
        return built && sentIn(sent, list, *built);
    });
}

// A table's body and rows that went in `sent` are in step; a change made since stays waiting.
void markSentTable(const CustomFields &field, const QJsonObject &sent)
{
    // The field is const, but its table is held by pointer, so the marks set below land in the
    // task's own table.
    TaskTableData *table = field.taskTableData.get();
    if (!table)
        return;
    // The mark 0 means waiting and 1 in step. Body and rows are settled apart, so a row changed
    // since does not hold the body back.
    if (table->bodySyncStatus == 0 && sentIn(sent, kTableField, tableBodyEntry(field, *table)))
        table->bodySyncStatus = 1;
    for (qsizetype row = 0; row < table->syncStatusArray.size(); ++row) {
        const auto cell = tableCellEntry(field, *table, row);
        if (table->syncStatusArray.at(row) == QLatin1String("0") && cell && sentIn(sent, kTableField, *cell))
            table->syncStatusArray[row] = QStringLiteral("1");
    }
}

// The fields, tables and conditional values that went in `sent` are in step; a change made since
// stays waiting.
void markSentFields(TasksAssignedToDate &task, const QJsonObject &sent)
{
    for (const CustomFieldsPtr &field : task.customFieldArray.value_or({})) {
        if (!field)
            continue;
        if (field->dataType == QLatin1String("Table"))
            markSentTable(*field, sent);
        else if (sendsPlainEntry(*field) && sentIn(sent, kCustomField, plainFieldEntry(*field)))
            field->sync = 1;
    }
    // Conditional values have no mark of their own: being in this list is what makes them waiting,
    // so a sent one is removed.
    task.offlineConditinalData.removeIf([&](const QJsonObject &element) {
        const auto entry = conditionalEntry(element);
        return entry && sentIn(sent, kCustomField, *entry);
    });
}

// The fields of the copies the screens hold follow what the platform took, as the stored copy
// does: a copy stored again later (a change kept whole) must not send them once more. Their notes
// and barcodes stay as shown.
void markSentOnHeldCopies(const QList<OfflineDataModel::SentRecord> &records)
{
    for (const OfflineDataModel::SentRecord &record : records)
        for (const TaskPtr &task : heldCopies(record.jobId))
            markSentFields(*task, record.changes);
}

std::optional<QString> messageOf(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message);
}

} // namespace

QJsonArray OfflineDataModel::statusChangeEntries(const QList<UnsyncedTaskRecord> &records)
{
    QJsonArray entries;
    for (const UnsyncedTaskRecord &r : records)
        entries.append(QJsonObject{{QStringLiteral("job_status"), r.job_status},
                                   {QStringLiteral("reason"), r.reason},
                                   {kTimestamp, r.timestamp},
                                   {QStringLiteral("latitude"), r.latitude},
                                   {QStringLiteral("longitude"), r.longitude}});
    return entries;
}

std::optional<QJsonArray> OfflineDataModel::historyEntries(const QList<TaskHistoryPtr> &added,
                                                           const QList<TaskHistoryPtr> &deleted)
{
    QJsonArray entries;
    for (const TaskHistoryPtr &entry : added) {
        // An entry that cannot be built makes the whole result absent, so the record is held back
        // rather than sent with a change silently missing.
        if (!entry)
            return std::nullopt;
        if (!isUnsent(*entry))
            continue;
        const auto built = historyEntry(*entry, false);
        if (!built)
            return std::nullopt;
        entries.append(*built);
    }
    // Added entries with ids 0 and 12 and a deleted one with id 9 give two entries: the first
    // added one without an id, then the deleted one with id 9.
    for (const TaskHistoryPtr &entry : deleted) {
        const auto built = entry ? historyEntry(*entry, true) : std::nullopt;
        if (!built)
            return std::nullopt;
        entries.append(*built);
    }
    return entries;
}

std::optional<QJsonObject> OfflineDataModel::changeLists(const QList<UnsyncedTaskRecord> &statusChanges,
                                                         const TasksAssignedToDate &task)
{
    const auto notes = historyEntries(task.addedNotesArray.value_or(QList<TaskHistoryPtr>()), task.deletedNotesArray);
    const auto barcodes =
        historyEntries(task.addedScannerArray.value_or(QList<TaskHistoryPtr>()), task.deletedScannerArray);
    // One unreadable note or barcode keeps back the task's other changes too, since they all
    // travel in one request.
    if (!notes || !barcodes)
        return std::nullopt;

    QJsonArray fields;
    QJsonArray tables;
    for (const CustomFieldsPtr &field : task.customFieldArray.value_or({})) {
        if (!field)
            return std::nullopt;
        if (field->dataType == QLatin1String("Table")) {
            const TaskTableDataPtr &table = field->taskTableData;
            // A table field without table data has nothing to send and is passed over, whereas a
            // null field above makes the task unreadable.
            if (!table)
                continue;
            if (table->bodySyncStatus && *table->bodySyncStatus == 0)
                tables.append(tableBodyEntry(*field, *table));
            for (qsizetype row = 0; row < table->syncStatusArray.size(); ++row) {
                // With marks "1", "0", "0" the cells of rows 1 and 2 are sent. A waiting row whose
                // cell cannot be built refuses the whole task.
                if (table->syncStatusArray.at(row) != QLatin1String("0"))
                    continue;
                const auto cell = tableCellEntry(*field, *table, row);
                if (!cell)
                    return std::nullopt;
                tables.append(*cell);
            }
        } else if (field->dataType != QLatin1String("Image") && sendsPlainEntry(*field)) {
            fields.append(plainFieldEntry(*field));
        }
    }
    for (const QJsonObject &element : task.offlineConditinalData) {
        const auto entry = conditionalEntry(element);
        if (!entry)
            return std::nullopt;
        fields.append(*entry);
    }
    // All five keys are present even when their lists are empty.
    return QJsonObject{{kStatuses, statusChangeEntries(statusChanges)},
                       {kCustomField, fields},
                       {kNotes, *notes},
                       {kTableField, tables},
                       {kBarcode, *barcodes}};
}

bool OfflineDataModel::clearSentChanges(TasksAssignedToDate &task, const QJsonObject &sent)
{
    // The sent entries are taken out first and the lists are then built again from what remains.
    // Testing before that would find the sent changes still waiting.
    clearSentHistory(task.addedNotesArray, task.deletedNotesArray, sent, kNotes);
    clearSentHistory(task.addedScannerArray, task.deletedScannerArray, sent, kBarcode);
    markSentFields(task, sent);

    // The status changes are passed as empty because the store keeps them apart from the task. If
    // the remaining task cannot be read as a change the answer is false, so it is not marked in
    // step.
    const auto left = changeLists({}, task);
    return left && onlyStatusChanges(*left);
}

bool OfflineDataModel::holdsUnsentChanges(const TasksAssignedToDate &task)
{
    // A task that cannot be read as a change has nothing the sync could send.
    const auto left = changeLists({}, task);
    return left && !onlyStatusChanges(*left);
}

namespace {
// Pairs each record with a function that the store applies to its stored copy of the task, so
// changes saved since the request was read are seen and kept. That function owns a copy of the
// change lists, as it may run on the writer after the caller's records are gone. When the request
// held only status changes, the task itself has nothing to clear.
QList<DatabaseManager::SentTask> sentTasks(const QList<OfflineDataModel::SentRecord> &records)
{
    QList<DatabaseManager::SentTask> sent;
    sent.reserve(records.size());
    for (const OfflineDataModel::SentRecord &record : records)
        sent << DatabaseManager::SentTask{record.jobId, record.statusIds, onlyStatusChanges(record.changes),
                                          record.version, [changes = record.changes](TasksAssignedToDate &task) {
                                              // 1 marks the task as in step, 0 as still holding
                                              // changes to send.
                                              return OfflineDataModel::clearSentChanges(task, changes) ? qint64(1)
                                                                                                       : qint64(0);
                                          }};
    return sent;
}
} // namespace

void OfflineDataModel::settleSentRecords(const QList<SentRecord> &records)
{
    markSentOnHeldCopies(records);
    DatabaseManager::shared().settleSentTasks(sentTasks(records));
}

void OfflineDataModel::settleSentRecords(const QList<SentRecord> &records, const QList<qint64> &thenRead,
                                         std::function<void(bool settled, QList<DatabaseManager::TaskToSync> read)> completion)
{
    // The copies held by the screens are marked before the writer is asked, not in the completion:
    // one of them stored again in the meantime then no longer carries the sent fields as waiting.
    markSentOnHeldCopies(records);
    DatabaseManager::shared().settleSentTasks(sentTasks(records), thenRead, std::move(completion));
}

// Sorts the reply without changing anything. The order of the tests matters: the job is checked
// before the status, so a 501 about another job cannot take this one off the day list.
OfflineDataModel::OfflineVerdict OfflineDataModel::judgeOfflineReply(const std::optional<QJsonObject> &reply,
                                                                     qint64 sentJobId)
{
    OfflineVerdict verdict;
    if (!reply) {
        // No message is set here, so applyVerdict leaves the one of an earlier failure in place.
        verdict.failStatus = 0;
        return verdict;
    }
    // Any reply object the pass got is an answer: the status alone judges it.
    const ActionAnswer answer = ActionAnswer::read(true, *reply);
    const auto message = messageOf(*reply);
    // An answer about another job says nothing about the one sent.
    const auto data = json::object(*reply, replyKey::data);
    const auto answeredJob = data ? json::numberOrTextKept(*data, QStringLiteral("job_id")) : std::nullopt;
    // An answer that names no job is accepted as being about the one sent. If job_id is there but
    // cannot be read as a number, answeredJob is absent, which differs from sentJobId, and the
    // record stays unsent.
    if (data && data->contains(QStringLiteral("job_id")) && answeredJob != sentJobId) {
        qCWarning(lcStore).noquote() << QStringLiteral("The answer to the offline changes of job %1 names job %2.")
                                            .arg(sentJobId)
                                            .arg(data->value(QStringLiteral("job_id")).toVariant().toString());
        verdict.failStatus = 0;
        verdict.failMessage = message.value_or(QString());
        return verdict;
    }

    if (answer.sessionExpired()) {
        verdict.failStatus = 101;
        verdict.failMessage = message.value_or(sessionExpiredReloginText());
        return verdict;
    }
    if (answer.status == 501) {
        // The task is gone from the agent, so sending its changes again would achieve nothing:
        // they are settled like accepted ones. failStatus stays unset, while the message is kept
        // for the screens.
        verdict.sent = true;
        verdict.taskGone = true;
        verdict.failMessage = message.value_or(QString());
        verdict.message = message;
        return verdict;
    }
    if (answer.accepted()) {
        verdict.sent = true;
        return verdict;
    }
    verdict.failMessage = message.value_or(QString());
    // Any other status leaves the changes waiting for a later pass, with 0 as the failure status.
    verdict.failStatus = 0;
    return verdict;
}

void OfflineDataModel::applyVerdict(const OfflineVerdict &verdict, qint64 sentJobId)
{
    // Absent values leave the model's fields alone, so a record that succeeds does not wipe out
    // the failure of an earlier one in the same pass.
    if (verdict.failStatus)
        hitFailStatus = *verdict.failStatus;
    if (verdict.failMessage)
        hitFailMessage = *verdict.failMessage;
    if (!verdict.taskGone)
        return;
    // The list is shortened before the notification is posted, so that whoever reads it on hearing
    // of the change no longer finds the task.
    removeFromDayList(sentJobId);
    kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
    Singleton::shared().showErrorMessage(verdict.message.value_or(taskNoLongerAvailableText()), ERROR_TYPE::error);
}

bool OfflineDataModel::handleOfflineReply(const std::optional<QJsonObject> &reply, qint64 sentJobId,
                                          const QList<qint64> &sentStatusIds, const QJsonObject &sentChanges,
                                          std::optional<qint64> sentVersion)
{
    const OfflineVerdict verdict = judgeOfflineReply(reply, sentJobId);
    // Settled before the verdict is applied, so the store is up to date when the screens are told.
    // A 501 passes here too, since its verdict counts as sent.
    if (verdict.sent)
        settleSentRecords({SentRecord{sentJobId, sentStatusIds, sentChanges, sentVersion}});
    applyVerdict(verdict, sentJobId);
    return verdict.sent;
}

// Removes one task and stops at the first group that holds the job. For job 7 the groups {}, {7,
// 8}, {7} become {8}, {7}: the empty one is dropped on the way, and the last is not reached.
void OfflineDataModel::removeFromDayList(qint64 jobId)
{
    auto &groups = NetworkingHelper::shared().dayTasksListArray;
    // Empty groups met on the way go too; they do not end the walk.
    for (qsizetype g = 0; g < groups.size();) {
        QList<TaskPtr> &group = groups[g];
        const auto at = std::find_if(group.begin(), group.end(),
                                     [jobId](const TaskPtr &task) { return task && task->jobId == jobId; });
        // Remembered before the erase, after which the iterator can no longer be compared.
        const bool found = at != group.end();
        if (found)
            group.erase(at);
        // When a group is removed the next one moves to index g, so g advances only if the group
        // stays.
        if (group.isEmpty())
            groups.removeAt(g);
        else
            ++g;
        if (found)
            return;
    }
}

} // namespace drovel
