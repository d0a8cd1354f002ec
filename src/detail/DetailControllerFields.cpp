// Custom-field values typed, ticked, picked or chosen on the sheet: checked, written into the
// task at once and sent, or kept for the next sync; conditional fields swap the rows of their groups.
#include "detail/DetailController.h"
#include "detail/Logging.h"

#include "detail/ConditionalFieldData.h"
#include "detail/ConditionalGroups.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "model/CustomFields.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskTableScreen.h"
#include "util/CustomFieldTypes.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CellButton.h"
#include "widgets/TemplateController.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Nib.h"

#include <QLabel>

namespace drovel {

namespace {
// Takes a custom field's new value from the sheet into the task and on to the platform. The entry
// points for each kind of field find the field and the selected task, check the value or the
// connection, write data and fleetData, and meet in updateCustomField, which sends the value or
// has the model keep it. Conditional checkboxes and drop-downs also exchange the rows of their
// groups, which changes the model's sections. Pickers work in two halves: opening stores the
// picker in a member, and closing clears it so that another can open.
const QString conditionalCheckbox = QStringLiteral("Conditional-Checkbox");
const QString conditionalDropdown = QStringLiteral("Conditional-Dropdown");
// The kind sent for plain and conditional drop-downs alike; the conditional name only steers the
// code here.
const QString dropdownKind = QStringLiteral("Dropdown");

// The date as the cell shows it: the agent's date format, with the agent's clock for a date-time.
QString shownDate(const QString &dateText, const QString &dataType)
{
    // The stored text has no time part for these types, for example "2024-03-05", so it is read
    // with the shorter pattern and shown without a clock.
    if (fieldType::dateOnlyTypes().contains(dataType))
        return changeDateFormat(dateText, QStringLiteral("yyyy-MM-dd"), displayDateFormat());
    const auto agent = Singleton::shared().fleetDetails.load();
    // Before the agent's details are loaded, the clock format comes from details built on an empty
    // object, that is, from their default.
    const QString clock = agent ? agent->timeFormat : FleetInfoDetails(QJsonObject{}).timeFormat;
    return changeDateFormatWithLocale(dateText, QStringLiteral("yyyy-MM-dd hh:mm a"),
                                      displayDateFormat() + QLatin1Char(' ') + clock,
                                      Singleton::shared().getLanguageCode());
}
} // namespace

// ---- Send or keep ----

void DetailController::updateCustomField(const QString &label, qint64 jobId, const QString &value, int fieldIndex,
                                         std::optional<int> rowIndex, const QString &kind,
                                         const ConditionalData &conditional, const ConditionalData &)
{
    if (!model)
        return;
    // Offline, the model keeps the value and nothing is sent. Whether keeping is allowed at all is
    // for the callers to check first, as saveEditedField, saveDateField and applyDropdownChoice
    // do.
    if (!IJReachability::isConnectedToNetwork()) {
        model->saveCustomFieldOffline(label, value, fieldIndex, conditional);
        return;
    }
    // The reply may arrive after the model is gone, so the closure holds a guarded pointer and
    // hands it to a static function rather than calling through it.
    QPointer<DetailModel> target = model;
    // Everything the reply needs is captured now: the task as selected at sending, so a later
    // selection does not stand in for it, and -1 where the field has no row.
    const DetailModel::UpdateContext context{fieldIndex, kind, rowIndex.value_or(-1), label, value,
                                             Singleton::shared().selectedTaskDetails};
    NetworkingHelper::shared().updateCustomField(
        label, jobId, value, QString(), QString(), 0, conditional,
        [target, context](bool success, const QJsonObject &reply) {
            DetailModel::answerCustomFieldUpdate(target, success, reply, context);
        });
}

// ---- Checkboxes ----

void DetailController::toggleCheckboxField(int fieldIndex, bool selected)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !model)
        return;
    logDetailEvent(QStringLiteral("custom_field_checkbox"));
    const QString state = selected ? QStringLiteral("true") : QStringLiteral("false");
    // Both copies of the value change before anything is reloaded or sent, because the request
    // below reads fleetData.
    field->data = state;
    field->fleetData = state;
    // Stays 1 for a plain checkbox and for a conditional one without child items, which have no
    // rows to exchange.
    int group = 1;
    if (field->dataType == conditionalCheckbox && !field->chliditems.isEmpty())
        group = exchangeCheckboxRows(fieldIndex, state);
    // Looked up after the exchange, since the rows may have moved; the reload and the conditional
    // data then both describe the sheet as it now stands.
    const int section = sectionOf(fieldIndex);
    model->reloadCustomFieldSections(section, group);
    updateCustomField(field->label, task->jobId.value_or(0), field->fleetData, fieldIndex, std::nullopt,
                      QStringLiteral("Checkbox"), conditionalFieldData(section), {});
}

// Exchanges the rows tied to a conditional checkbox and returns the group to reload, or 1 when
// there is nothing to exchange. It works on the task's own field array and the model's sections,
// so the table must be reloaded afterwards, as toggleCheckboxField does.
int DetailController::exchangeCheckboxRows(int fieldIndex, const QString &state)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model || field->chliditems.isEmpty())
        return 1;
    return conditionalGroups::exchangeCheckboxRows(*task->customFieldArray, model->sections, *field, fieldIndex,
                                                   sectionOf(fieldIndex), state);
}

// ---- Typed values ----

void DetailController::saveTextCustomField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                                           const QString &kind)
{
    // Null while an edit is already ending, so the nested call that endEditing sets off stops here
    // instead of saving twice.
    auto *cell = qobject_cast<CustomFieldsCell *>(editedFieldCell(fieldIndex));
    if (!cell)
        return;
    // The selected button marks an accepted value, so a refused one takes the mark away.
    if (!saveEditedField(fieldIndex, value, rowIndex, kind)) {
        cell->actionButton->setSelected(false);
        return;
    }
    cell->detailView->setReadOnly(false);
    cell->actionButton->setSelected(true);
}

void DetailController::saveNotesCustomField(int fieldIndex, const QString &value)
{
    auto *cell = qobject_cast<NotesCell *>(editedFieldCell(fieldIndex));
    if (!cell)
        return;
    // The value goes out with the kind "Barcode". A refused value leaves the text view as it was.
    if (saveEditedField(fieldIndex, value, std::nullopt, QStringLiteral("Barcode")))
        cell->descriptionView->setReadOnly(false);
}

// Ending the edit calls back into the savers; that second call finds the edit already ending.
QWidget *DetailController::editedFieldCell(int fieldIndex) const
{
    // Also stands guard for saveEditedField, which uses the field, the task and the model without
    // testing them; call that one only after this has returned a cell.
    if (m_endingFieldEdit || !customField(fieldIndex) || !Singleton::shared().selectedTaskDetails || !model
        || !jobDetailsView || !jobDetailsView->detailsTable)
        return nullptr;
    return jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0});
}

// Validates, ends the edit, then stores and sends. The result says that the value passed
// validation, not that it was sent: an unchanged value also gives true.
bool DetailController::saveEditedField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                                       const QString &kind)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // An empty message means the value is accepted; any other text is the reason shown to the
    // agent.
    const QString message = model->validateFieldValue(fieldIndex, value, *task);
    if (!message.isEmpty()) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return false;
    }
    // The flag has to surround endEditing closely: set later, the callback would save a second
    // time; left set, every later save would find no cell.
    m_endingFieldEdit = true;
    endEditing();
    m_endingFieldEdit = false;
    // Without a connection the value can only be kept, and that needs caching switched on for the
    // task's user.
    if (!IJReachability::isConnectedToNetwork() && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        showNoInternetView();
    } else if (field->fleetData.trimmed() != value) {
        // Reached only for a real change. The stored text is trimmed for the comparison, so a
        // stored "abc " and a new "abc" count as equal and nothing is sent.
        field->data = value;
        field->fleetData = value;
        updateCustomField(field->label, task->jobId.value_or(0), value, fieldIndex, rowIndex, kind,
                          conditionalFieldData(sectionOf(fieldIndex)), {});
    }
    return true;
}

// Sends the field's fleetData as it stands, so the caller must have put the new state there first.
// The row travels along in the update's context for the reply.
void DetailController::updateChecklistField(int fieldIndex, int row)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task)
        return;
    // A checklist goes without conditional keys.
    updateCustomField(field->label, task->jobId.value_or(0), field->fleetData, fieldIndex, row,
                      QStringLiteral("Checklist"), {}, {});
}

// ---- Dates ----

void DetailController::showCustomDatePicker(CustomFields &field, int fieldIndex)
{
    // One picker at a time. The member is cleared in saveDateField, after a date as well as after
    // a cancel.
    if (customPicker)
        return;
    auto *picker = CustomDatePicker::present(view(), this, fieldIndex);
    customPicker = picker;
    picker->fitToDataType(field.dataType);
}

void DetailController::pickerDone(const QString &dateText)
{
    if (!customPicker)
        return;
    logDetailEvent(QStringLiteral("custom_field_date"));
    endEditing();
    // The picker's tag property names the field the date belongs to, so nothing else has to
    // remember it.
    saveDateField(dateText, customPicker->property("tag").toInt());
}

void DetailController::pickerCancelled()
{
    // Cancelling clears the field.
    if (customPicker)
        saveDateField(QString(), customPicker->property("tag").toInt());
}

// Shared by a chosen date and by a cancel, which passes an empty text. Each branch falls through
// to clearing customPicker; leaving early would keep the next picker from opening.
void DetailController::saveDateField(const QString &dateText, int fieldIndex)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    auto *cell = jobDetailsView && jobDetailsView->detailsTable
                     ? qobject_cast<CustomFieldsCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}))
                     : nullptr;
    if (!IJReachability::isConnectedToNetwork() && !appCachingOn()) {
        showNoInternetView();
    } else if (cell && field && task && model) {
        cell->placeholderLabel->setVisible(dateText.isEmpty());
        // Only the cell gets the agent's format. The field and the request keep the text as it
        // came from the picker, in the pattern shownDate reads.
        cell->detailView->setPlainText(shownDate(dateText, field->dataType));
        cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        field->data = dateText;
        field->fleetData = dateText;
        const int section = sectionOf(fieldIndex);
        updateCustomField(field->label, task->jobId.value_or(0), dateText, fieldIndex, std::nullopt,
                          QStringLiteral("Date"), conditionalFieldData(section), {});
        model->reloadCustomFieldSections(section, -1);
    }
    // The sheet slides away and removes itself.
    customPicker = nullptr;
}

// ---- Table fields ----

void DetailController::presentTaskTableController(int fieldIndex)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    kit::ViewController *screen = task ? sceneOrNone(QStringLiteral("TaskTableController")) : nullptr;
    // The scene is created by name, so its type is tested. One that is not a table screen is
    // deleted here because it was never presented, and deleting null does no harm.
    auto *table = dynamic_cast<TaskTableScreen *>(screen);
    if (!table) {
        delete screen;
        return;
    }
    QPointer<DetailController> self(this);
    // The callback reloads the whole details table, and does so only while this screen and its
    // table still exist.
    table->showTableField(fieldIndex, task->jobId.value_or(0), task->jobStatus,
                          task->arrivedOptionalField ? task->arrivedOptionalField->value : std::nullopt,
                          isFinished(task), [self] {
                              if (self && self->jobDetailsView && self->jobDetailsView->detailsTable)
                                  self->jobDetailsView->detailsTable->reloadData();
                          });
    present(screen, true);
}

// ---- Drop-downs ----

void DetailController::openDropdownFieldAfterDelay(int fieldIndex)
{
    // The screen may be closed within the half second, so the delayed call goes through a guarded
    // pointer.
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(0.5, [self, fieldIndex] {
        if (self)
            self->openDropdownField(fieldIndex);
    });
}

void DetailController::openDropdownField(int fieldIndex)
{
    endEditing();
    const CustomFieldsPtr field = customField(fieldIndex);
    // An open drop-down blocks a second one until didSelectItem clears drowDownWithSearch.
    if (!field || drowDownWithSearch)
        return;
    // A conditional drop-down's options come from its groups, but it is offered only with options.
    if (field->dropdown.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    auto *picker = new TemplateController;
    picker->itemArray = field->dataType == conditionalDropdown ? field->chliditems : field->dropdown;
    picker->placeholderValue = field->displayLabelName;
    picker->setDelegate(this);
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // The tag comes back in didSelectItem as the index of the field.
    picker->tag = fieldIndex;
    drowDownWithSearch = picker;
    // Keyboard changes are not followed while the picker is up; didSelectItem starts observing
    // again.
    stopObservingKeyboard();
    present(picker, false);
}

// Closes what openDropdownField began, for a choice and for a cancel alike. Only the choice is
// applied; the cell's touches, the keyboard observer and the picker member are restored in both
// cases.
void DetailController::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int index)
{
    const int fieldIndex = int(tag);
    if (!isCancelled) {
        // The picker reports the row it showed; after a search that is not the option's place.
        int position = index;
        if (const CustomFieldsPtr field = customField(fieldIndex)) {
            const QStringList &options = field->dataType == conditionalDropdown ? field->chliditems : field->dropdown;
            // With the options A, B and C and a search that leaves only C, the picker reports row
            // 0 but the position becomes 2. A value not in the list keeps the reported row, and of
            // equal options the first one counts.
            if (const qsizetype at = options.indexOf(value); at >= 0)
                position = int(at);
        }
        applyDropdownChoice(value, fieldIndex, position);
    }
    if (jobDetailsView && jobDetailsView->detailsTable)
        if (auto *cell = qobject_cast<CustomFieldsCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0})))
            cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    observeKeyboard();
    endEditing();
    drowDownWithSearch = nullptr;
}

void DetailController::applyDropdownChoice(const QString &value, int fieldIndex, int position)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !model)
        return;
    // Refused before anything is written, so the field keeps its old value when the new one could
    // be neither sent nor kept.
    if (!IJReachability::isConnectedToNetwork() && !appCachingOn()) {
        showNoInternetView();
        return;
    }
    if (value.isEmpty())
        return;
    const int section = sectionOf(fieldIndex);
    auto *cell = jobDetailsView && jobDetailsView->detailsTable
                     ? qobject_cast<CustomFieldsCell *>(jobDetailsView->detailsTable->cellForRow({section, 0}))
                     : nullptr;
    if (!cell) {
        model->reloadCustomFieldSections(section, position);
        return;
    }
    // The text lands after this pass, once the rows and sections have changed.
    QPointer<FieldTextView> text(cell->detailView);
    kit::Dispatch::main([text, value] {
        if (text)
            text->setPlainText(value);
    });
    cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Choosing the same option again refreshes the text but sends nothing and leaves the rows
    // alone.
    if (field->data == value)
        return;
    field->data = value;
    field->fleetData = value;
    // Sent before the rows are exchanged, so dropdownConditionalData reads the groups as they
    // stood before this choice. A checkbox does it the other way round, so the two orders are not
    // interchangeable.
    updateCustomField(field->label, task->jobId.value_or(0), value, fieldIndex, std::nullopt, dropdownKind,
                      dropdownConditionalData(fieldIndex), {});
    // Only a conditional drop-down with item data has rows to exchange. It needs the option's
    // place among all the options, which is why didSelectItem corrects the position.
    if (field->dataType == conditionalDropdown && field->itemsData && !field->itemsData->isEmpty())
        exchangeDropdownRows(fieldIndex, position);
    cell->placeholderLabel->hide();
    model->reloadCustomFieldSections(section, position);
}

DetailController::ConditionalData DetailController::dropdownConditionalData(int fieldIndex) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    // Without a field or model the answer is a pair of empty texts rather than an empty value.
    if (!field || !model)
        return ConditionalData{{QString(), QString()}};
    // Only reads the groups; the rows are changed in exchangeDropdownRows. An unknown count of
    // sections before the custom fields is taken as 0.
    return conditionalGroups::dropdownData(*task->customFieldArray, model->sections, *field, fieldIndex,
                                           sectionOf(fieldIndex), model->countBeforeCustomFields.value_or(0));
}

void DetailController::exchangeDropdownRows(int fieldIndex, int position)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model)
        return;
    // What the exchange returns is added to innderConditionalIndex, not put in its place, so
    // entries from earlier choices remain.
    innderConditionalIndex << conditionalGroups::exchangeDropdownRows(*task->customFieldArray, model->sections, *field,
                                                                      fieldIndex, sectionOf(fieldIndex), position);
}

} // namespace drovel
