// The check of required steps and fields before a task moves on.
#include "detail/StatusModel.h"

#include "detail/StatusModelRoad.h"

#include "model/BarcodeVerification.h"
#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TaskTableData.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/CustomFieldTypes.h"
#include "util/Texts.h"
#include "util/UploadStates.h"

#include "kit/ui/AlertController.h"

#include <QJsonArray>

namespace drovel {
namespace {

// Looks only at the last entry and removes it when it has both an id of 0 and no text. An entry
// with id 0 and some text stays, and so does a blank one with another id.
void dropBlankLast(std::optional<QList<TaskHistoryPtr>> &list)
{
    if (!list || list->isEmpty())
        return;
    const TaskHistoryPtr &last = list->last();
    if (last && last->IDs == 0 && last->taskDescription.value_or(QString()).isEmpty())
        list->removeLast();
}

// Gives an empty string when the step is met or not demanded, so the callers' results can simply
// be joined. A rule with value 1 and required true, and a missing or empty list, gives "* text
// \n"; one added entry already satisfies it.
QString stepLine(const AppOptionalFieldsPtr &rule, const std::optional<QList<TaskHistoryPtr>> &added,
                 const QString &text)
{
    const bool demanded = rule && rule->value == 1 && rule->required.value_or(false);
    if (!demanded || (added && !added->isEmpty()))
        return QString();
    return QStringLiteral("* %1 \n").arg(text);
}

bool isTicked(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String("false") && value != QLatin1String("0");
}

// The removal marker is non-empty text but stands for no value, so a field holding it counts as
// not filled in.
bool isEntered(const QString &value)
{
    return !value.isEmpty() && value != uploadState::removal;
}

// An empty list stored as the text "[]" would pass an isEmpty test as a value. The string is
// changed in place, so the task's own field is altered.
void clearEmptyList(QString &value)
{
    if (value == QLatin1String("[]"))
        value.clear();
}

// The types that are filled in when either data or fleetData holds an entered value. The list is
// built once, on first use.
const QStringList &plainTypes()
{
    static const QStringList types = QStringList{QStringLiteral("Text"),      QStringLiteral("Number"),
                                                 QStringLiteral("Email"),     QStringLiteral("Telephone"),
                                                 QStringLiteral("URL"),       QStringLiteral("Barcode")}
                                     + fieldType::dateOnlyTypes() + fieldType::dateTimeTypes();
    return types;
}

// The lines of the custom fields, with the heading before the first.
class MissingList {
public:
    void add(const CustomFields &field, bool withLine)
    {
        // The heading depends on the number of calls, not on withLine. A call without a line
        // therefore still leaves the text non-empty, and the task is held back.
        if (m_count++ == 0)
            m_text += QLatin1Char('\n') + customFieldsText() + QLatin1Char('\n');
        if (withLine)
            m_text += QStringLiteral("- ") + field.displayLabelName + QLatin1Char('\n');
    }
    // Searches the text gathered so far by label, so two fields with the same label count as one.
    bool mentions(const CustomFields &field) const { return m_text.contains(field.displayLabelName); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    int m_count = 0;
};

// The cells of a table's rows: the first required cell still holding its options, or left empty,
// lists the field once.
void checkTableCells(const CustomFields &field, const TaskTableData &table, qsizetype rows, bool alwaysAddEmpty,
                     MissingList &missing)
{
    if (table.head.isEmpty())
        return;
    // The smaller of the two numbers is used, so asking for one row of a table without rows reads
    // nothing.
    for (qsizetype r = 0; r < qMin(rows, table.detailArray.size()); ++r) {
        const QJsonArray &row = table.detailArray.at(r);
        // Counts only the columns that own a cell. Status columns have none in the row: with the
        // head text, status, dropdown, the dropdown is read from cell 1 and not from cell 2.
        qsizetype position = 0;
        for (const QJsonValue &columnValue : table.head) {
            const QJsonObject column = columnValue.toObject();
            const QString type = json::nonBlankStringFromAny(column.value(QStringLiteral("type")));
            if (type == QLatin1String("status"))
                continue;
            const qsizetype p = position++;
            // A completely empty row is passed over, unlike a row that is merely too short, whose
            // absent cells are treated as empty.
            if (json::nonBlankStringFromAny(column.value(QStringLiteral("required"))) != QLatin1String("1")
                || row.isEmpty())
                continue;
            // A row shorter than its columns has those cells empty.
            const QString value = p < row.size() ? json::nonBlankStringFromAny(row.at(p)) : QString();
            // A dropdown cell keeps its comma-separated options until one is chosen: "Red,Blue"
            // splits into two parts and is missing, "Red" gives one part and is filled.
            if (type == QLatin1String("dropdown") && value.split(QLatin1Char(',')).size() > 1) {
                missing.add(field, true);
                return;
            }
            if (value.isEmpty()) {
                // The field is not listed twice unless alwaysAddEmpty asks for it. The return ends
                // the whole table, so one call adds at most one line.
                missing.add(field, alwaysAddEmpty || !missing.mentions(field));
                return;
            }
        }
    }
}

} // namespace

// Has to run before the step lines are built: stepLine only asks whether a list is empty, so a
// blank last note or scan would otherwise satisfy a required step.
void StatusModel::dropBlankAddedEntries(TasksAssignedToDate &task)
{
    dropBlankLast(task.addedScannerArray);
    dropBlankLast(task.addedNotesArray);
}

QString StatusModel::missingNotesLine(const TasksAssignedToDate &task)
{
    return stepLine(task.noteOptionalField, task.addedNotesArray, addNotesText());
}

QString StatusModel::missingImageLine(const TasksAssignedToDate &task)
{
    return stepLine(task.imageOptionalField, task.addedImagesArray, addImageText());
}

QString StatusModel::missingSignatureLine(const TasksAssignedToDate &task)
{
    return stepLine(task.signatureOptionalField, task.addedSignatureArray, addSignatureText());
}

QString StatusModel::missingBarcodeLine(const TasksAssignedToDate &task)
{
    return stepLine(task.scannerOptionalField, task.addedScannerArray, addBarcodeText());
}

// The index is a position in customFieldArray. An index out of range, a null field, and items
// without a check value all give false.
bool StatusModel::hasCheckedChecklistItem(qsizetype index, const TasksAssignedToDate &task)
{
    if (!task.customFieldArray || index < 0 || index >= task.customFieldArray->size())
        return false;
    const CustomFieldsPtr &field = task.customFieldArray->at(index);
    if (!field)
        return false;
    return std::any_of(field->checklistArray.cbegin(), field->checklistArray.cend(),
                       [](const ChecklistDataPtr &item) { return item && item->check.value_or(false); });
}

// True lets the change go on. The task is altered on the way: blank last entries are dropped here
// and "[]" texts are cleared by mandatoryFieldsMissing.
bool StatusModel::checkMandatoryFields(TasksAssignedToDate &task)
{
    dropBlankAddedEntries(task);
    if (task.imageUploadingStatus.value_or(false)) {
        Singleton::shared().showErrorMessage(imageUploadingText(), ERROR_TYPE::error);
        return false;
    }
    if (task.isAudioDownloading) {
        Singleton::shared().showErrorMessage(task.errorStringForAudio, ERROR_TYPE::error);
        return false;
    }
    const qint64 status = task.jobStatus.value_or(-1);
    QString text;
    // The four steps are due just before completion: at status 4, or already at 1 when the arrival
    // rule is 0 and no arrival follows. At status 1 with another arrival rule they are not asked
    // for yet.
    if (status == 4 || (status == 1 && ruleValue(task.arrivedOptionalField) == 0))
        text = missingNotesLine(task) + missingImageLine(task) + missingSignatureLine(task) + missingBarcodeLine(task);
    const QString missing = mandatoryFieldsMissing(task);
    // This value is a signal, not a list of fields. The upload message was already shown by
    // mandatoryFieldsMissing, so no alert follows.
    if (missing == uploadState::uploading)
        return false;
    text += missing;
    if (text.isEmpty())
        return true;
    StatusModelDelegate *screen = delegate();
    // Without a screen the alert is skipped, but the answer remains false and the task does not
    // move on.
    kit::ViewController *presenter = screen ? screen->statusViewController() : nullptr;
    if (presenter) {
        auto *alert = new kit::AlertController(fieldMandatoryText(), text);
        alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::cancel));
        presenter->present(alert, true);
    }
    return false;
}

QString StatusModel::mandatoryFieldsMissing(TasksAssignedToDate &task)
{
    MissingList missing;
    if (!task.customFieldArray)
        return QString();
    const qint64 status = task.jobStatus.value_or(-1);
    // With an accept rule of 2 an accepted change takes the task straight to 1 (see
    // statusAfterChange), so a task at status 0 is then already one step from its start.
    const bool startNext = status == 7 || (status == 0 && ruleValue(task.acceptOptionalField) == 2);
    const bool completionNext = status == 4 || (status == 1 && ruleValue(task.arrivedOptionalField) == 0);

    for (qsizetype index = 0; index < task.customFieldArray->size(); ++index) {
        const CustomFieldsPtr &fieldPtr = task.customFieldArray->at(index);
        if (!fieldPtr)
            continue;
        CustomFields &field = *fieldPtr;
        const QString &type = field.dataType;
        // Fields marked before_start are due at the start and all others at completion, so at any
        // one status only one of the two kinds can be asked for.
        const bool due = field.before_start ? startNext : completionNext;
        const bool required = field.required.value_or(false);

        if (type == QLatin1String("Table")) {
            const bool sideOk = field.appSide == QLatin1String("1") || field.appSide == QLatin1String("3");
            if (!required || !sideOk || !field.taskTableData)
                continue;
            const TaskTableData &table = *field.taskTableData;
            if (due) {
                checkTableCells(field, table, table.detailArray.size(), field.before_start && startNext, missing);
                // A "0" among the table's statuses also makes the field missing. If
                // checkTableCells has just listed it, the label is not repeated.
                if (table.status.contains(QStringLiteral("0")))
                    missing.add(field, !missing.mentions(field));
            } else if (field.before_start && status == 4) {
                // After arrival a before-start table is looked at once more, but only its first
                // row.
                checkTableCells(field, table, 1, false, missing);
            }
            continue;
        }

        // A type not named below keeps this true, so an unknown kind of field does not block the
        // task.
        bool hasValue = true;
        if (type == QLatin1String("Dropdown") || type == QLatin1String("Conditional-Dropdown")) {
            hasValue = !field.fleetData.isEmpty();
        } else if (type == QLatin1String("Image")) {
            hasValue = !field.imageArray.isEmpty();
            // Comes before the due and required tests, so an upload still running stops the check
            // even for an optional field. Lines gathered so far are discarded.
            if (hasValue && field.fleetData == uploadState::uploading) {
                Singleton::shared().showErrorMessage(imageUploadingText(), ERROR_TYPE::error);
                return uploadState::uploading;
            }
        } else if (type == QLatin1String("Document") || type == QLatin1String("DocumentWithExpiry")) {
            clearEmptyList(field.data);
            clearEmptyList(field.fleetData);
            hasValue = !field.data.isEmpty() || !field.fleetData.isEmpty();
            if (hasValue && field.fleetData == uploadState::docUploading) {
                Singleton::shared().showErrorMessage(documentUploadingText(), ERROR_TYPE::error);
                return uploadState::uploading;
            }
        } else if (type == QLatin1String("Checkbox") || type == QLatin1String("Conditional-Checkbox")) {
            hasValue = isTicked(field.data) || isTicked(field.fleetData);
        } else if (type == QLatin1String("Checklist")) {
            hasValue = !field.fleetData.isEmpty() && hasCheckedChecklistItem(index, task);
        } else if (type == QLatin1String("Signature")) {
            hasValue = !field.addedSignatureArray.isEmpty();
        } else if (plainTypes().contains(type)) {
            hasValue = isEntered(field.data) || isEntered(field.fleetData);
        } else if (type == QLatin1String("Audio")) {
            clearEmptyList(field.data);
            clearEmptyList(field.fleetData);
            hasValue = !field.addedAudioArray.isEmpty() || isEntered(field.fleetData);
        } else if (type == QLatin1String("BarcodeVerification")) {
            // Null entries pass, and with no barcodes at all the test is true, so an empty list
            // does not hold the task back.
            hasValue = std::all_of(field.barcodeArray.cbegin(), field.barcodeArray.cend(),
                                   [](const BarcodeVerificationPtr &b) { return !b || b->is_verified; });
        }
        if (hasValue || !due || !required)
            continue;
        // Side "3" is accepted only for a signature that is not before_start. Tables have their
        // own rule above, where "3" is accepted at both moments.
        const bool sideOk = field.appSide == QLatin1String("1")
            || (type == QLatin1String("Signature") && !field.before_start && field.appSide == QLatin1String("3"));
        if (sideOk)
            missing.add(field, true);
    }
    return missing.text();
}

} // namespace drovel
