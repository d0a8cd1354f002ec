/*
 * Settles custom field edits after the platform answers, and keeps them on the device when they
 * cannot be sent. A reply enters through onCustomFieldsUpdated and is handled on the main thread,
 * where its verdict leads to one of four ends: stored locally, session-expired alert, offline save
 * or error message. Status 999 joins the same offline path that other callers reach directly
 * through saveCustomFieldOffline. The task object is the shared state: it is changed first and
 * then written to the database.
 */
#include "detail/DetailModel.h"
#include "detail/NotesModelDelegate.h"
#include "net/ActionAnswer.h"
#include "state/FieldValueCheck.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"


namespace drovel {

// The namespace qualifier is required: without it the name would resolve to this member, which
// would call itself without end.
bool DetailModel::isFieldValueValid(const CustomFields &field, const QString &value)
{
    return drovel::isFieldValueValid(field, value);
}

QString DetailModel::validateFieldValue(int index, const QString &value, const TasksAssignedToDate &task) const
{
    return fieldValueError(index, value, task);
}

void DetailModel::onCustomFieldsUpdated(bool success, const QJsonObject &reply, const UpdateContext &context)
{
    answerCustomFieldUpdate(this, success, reply, context);
}

void DetailModel::answerCustomFieldUpdate(QPointer<DetailModel> self, bool success, const QJsonObject &reply,
                                          const UpdateContext &context)
{
    // Everything is captured by value, so nothing depends on the caller's references staying
    // alive. self is a QPointer and reads as null once the model is destroyed, so each use of it
    // is guarded.
    kit::Dispatch::main([self, success, reply, context] {
        // The task recorded with the request wins over the selected one, so an answer still
        // reaches the right task after the user has opened another.
        const TaskPtr task = context.task ? context.task : Singleton::shared().selectedTaskDetails;
        if (!task)
            return;
        // Sections may be redrawn only while the answered task is still the selected one. The
        // task's data and the database are updated either way.
        const bool drawn = self && Singleton::shared().selectedTaskDetails == task;
        const std::optional<qint64> replyJob = json::wholeNumber(reply, QStringLiteral("jobId"));
        // A reply without a jobId is accepted as belonging to this task; only a jobId that is
        // present and different counts as another job.
        const bool otherJob = replyJob && replyJob != task->jobId;
        // An answered request carries the platform's reply under "response"; a refusal carries its
        // status itself.
        const QJsonValue response = reply.value(QStringLiteral("response"));
        const QJsonObject answer = success && response.isObject() ? response.toObject() : reply;
        const ActionAnswer verdict = ActionAnswer::read(success, answer);
        // Only the platform's 200 means the value is stored there; the request operation also
        // answers success for 210 and 101, which store nothing.
        if (verdict.accepted()) {
            // A reply for another job, or an index outside the field list, ends here before
            // anything is changed or written.
            if (otherJob || !task->customFieldArray || context.fieldIndex < 0
                || context.fieldIndex >= task->customFieldArray->size())
                return;
            const CustomFieldsPtr field = task->customFieldArray->at(context.fieldIndex);
            // Custom fields follow the fixed sections, so field 2 with 4 sections before it is
            // section 6. When the task is not drawn the offset is 0, but the value is then not
            // used.
            const int section = context.fieldIndex + (drawn ? self->countBeforeCustomFields.value_or(0) : 0);
            if (context.dataType == QLatin1String("Checklist")) {
                // The row was chosen when the request was made, so it is checked against the list
                // as it is now.
                if (context.rowIndex < 0 || context.rowIndex >= field->checklistArray.size())
                    return;
                field->checklistArray[context.rowIndex]->uploading = false;
                if (drawn && field->showChecklistRows)
                    self->reloadCustomFieldSections(section, -1);
            } else if (context.dataType == QLatin1String("BarcodeVerification")) {
                if (context.rowIndex < 0 || context.rowIndex >= field->barcodeArray.size())
                    return;
                if (drawn)
                    self->reloadCustomFieldSections(section, -1);
            }
            // Other data types come straight here without a redraw. The last argument is 1 for an
            // accepted value, where saveCustomFieldOffline passes 0.
            DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
            return;
        }
        if (verdict.sessionExpiredEvenRefused()) {
            // The session is over: nothing was stored, and the agent must sign in again.
            if (self && self->notesDelegate)
                self->notesDelegate->showSessionExpiredAlert(verdict.messageOr(invalidAccessTokenText()));
            return;
        }
        if (verdict.status == 999) {
            if (otherJob)
                return;
            // With the model gone the screen is null and the no-internet view is skipped, but the
            // save still goes ahead. The empty conditional leaves offlineConditinalData as it is.
            saveCustomFieldOffline(task, self ? self->notesDelegate : nullptr, context.label, context.data,
                                   context.fieldIndex, {});
            return;
        }
        // Not stored: the platform's words, or the generic failure text.
        const QString message = json::text(answer, QStringLiteral("message")).value_or(QString());
        // An empty message is treated like an absent one, so the user does not get a blank alert.
        Singleton::shared().showErrorMessage(message.isEmpty() ? requestUnprocessedText() : message, ERROR_TYPE::error);
    });
}

// Builds one of three shapes for a conditional entry. The labels change keys on the way: with
// custom_field_label "A" and child_label "B", the flat shape carries "A" under child_label and "B"
// under custom_field_label.
QJsonObject DetailModel::conditionalOfflinePayload(const QString &label, const QString &data,
                                                   const NetworkingHelper::ConditionalData &conditional, const QString &now)
{
    const QString fieldLabel = conditional.value(QStringLiteral("custom_field_label"));
    const QString childLabel = conditional.value(QStringLiteral("child_label"));
    // Tested first, so isCC wins whatever the number of entries. This shape carries the field
    // label as its data and uses neither label nor data from the arguments.
    if (conditional.value(QStringLiteral("isCC")) == QLatin1String("1"))
        return {{"data", fieldLabel}, {"custom_field_label", childLabel}, {"timestamp", now}};
    if (conditional.size() == 2 || conditional.size() == 3
        || conditional.value(QStringLiteral("isNestedCondHeader")) == QLatin1String("1"))
        return {{"child_label", fieldLabel},
                {"item_label", label},
                {"custom_field_label", childLabel},
                {"data", data},
                {"timestamp", now}};
    // Larger conditionals nest the chosen value: label and data move into an inner object, and the
    // conditional's own "data" becomes that object's child_label.
    return {{"child_label", fieldLabel},
            {"item_label", conditional.value(QStringLiteral("item_label"))},
            {"custom_field_label", childLabel},
            {"data", QJsonObject{{"data", data}, {"item_label", label}, {"child_label", conditional.value(QStringLiteral("data"))}}},
            {"timestamp", now}};
}

void DetailModel::saveCustomFieldOffline(const QString &label, const QString &data, int fieldIndex,
                                         const NetworkingHelper::ConditionalData &conditional)
{
    saveCustomFieldOffline(Singleton::shared().selectedTaskDetails, notesDelegate, label, data, fieldIndex, conditional);
}

// Must stay static, because answerCustomFieldUpdate calls it from a lambda that captures no this.
// label and data are used only for a conditional payload; otherwise what gets stored is whatever
// the field already holds.
void DetailModel::saveCustomFieldOffline(const TaskPtr &task, NotesModelDelegate *screen, const QString &label,
                                         const QString &data, int fieldIndex,
                                         const NetworkingHelper::ConditionalData &conditional)
{
    Singleton &session = Singleton::shared();
    if (!task)
        return;
    // Checked before the task is touched, so a user without caching keeps an unchanged task.
    if (!session.isAppCachingEnabled(task->userId)) {
        if (screen)
            screen->showNoInternetView();
        return;
    }
    if (!task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size()) {
        session.showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        return;
    }
    const CustomFieldsPtr field = task->customFieldArray->at(fieldIndex);
    const QString now = localTimestamp(kit::Clock::now());
    // A conditional with fewer than two entries is treated as a plain field and adds no payload.
    if (conditional.size() >= 2) {
        field->isConditionalDropDown = 1;
        // The key joins index and label, so field 3 with label "Size" gives "3Size". Two labels of
        // the same field therefore keep separate entries.
        const QString key = QString::number(fieldIndex) + conditional.value(QStringLiteral("custom_field_label"));
        const QJsonObject element{{key, conditionalOfflinePayload(label, data, conditional, now)}};
        bool replaced = false;
        // A repeated edit overwrites the earlier entry under the same key, so the list holds the
        // latest value instead of growing with each change.
        for (QJsonObject &existing : task->offlineConditinalData) {
            if (existing.contains(key)) {
                existing = element;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            task->offlineConditinalData.append(element);
    }
    // Set before the write below, so that the stored task carries the cleared sync mark and the
    // time of the edit.
    field->sync = 0;
    field->timestamp = now;
    DatabaseManager &store = DatabaseManager::shared();
    const qint64 jobId = task->jobId.value_or(0);
    // saveTask runs only when updateTask reports failure, and the user sees an error only when
    // both fail.
    if (!store.updateTask(jobId, *task, 0)
        && !store.saveTask(*task, jobId, NetworkingHelper::shared().currentDate.value_or(QString()), 0))
        session.showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
}

} // namespace drovel
