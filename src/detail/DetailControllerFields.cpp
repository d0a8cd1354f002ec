// Custom-field values typed, ticked, picked or chosen on the sheet: checked, written into the
// task at once and sent, or kept for the next sync; conditional fields swap the rows of their groups.
#include "detail/DetailController.h"
#include "detail/Logging.h"

#include "detail/ConditionalFieldData.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "model/CustomFields.h"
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
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Nib.h"

#include <QLabel>

namespace drovel {

namespace {
const QString conditionalCheckbox = QStringLiteral("Conditional-Checkbox");
const QString conditionalDropdown = QStringLiteral("Conditional-Dropdown");
const QString dropdownKind = QStringLiteral("Dropdown");

bool hasOnePart(const CustomFields &field) { return field.data.split(QLatin1Char(',')).size() == 1; }

// Takes the field out of the task's list; false when it was not there.
bool takeOut(QList<CustomFieldsPtr> &fields, const CustomFieldsPtr &field)
{
    const qsizetype at = fields.indexOf(field);
    if (at < 0)
        return false;
    fields.removeAt(at);
    return true;
}

void removeSection(QList<DETAIL_SECTION> &sections, int at)
{
    if (at >= 0 && at < sections.size())
        sections.removeAt(at);
}

// Puts the group in right after the position, in its own order.
void insertGroup(QList<CustomFieldsPtr> &fields, int after, const QList<CustomFieldsPtr> &group)
{
    for (auto it = group.crbegin(); it != group.crend(); ++it)
        fields.insert(std::min<qsizetype>(after + 1, fields.size()), *it);
}

const QList<CustomFieldsPtr> *groupAt(const CustomFields &field, qint64 position)
{
    if (!field.itemsData || position < 0 || position >= field.itemsData->size())
        return nullptr;
    return &field.itemsData->at(position);
}

// The date as the cell shows it: the agent's date format, with the agent's clock for a date-time.
QString shownDate(const QString &dateText, const QString &dataType)
{
    if (fieldType::dateOnlyTypes().contains(dataType))
        return changeDateFormat(dateText, QStringLiteral("yyyy-MM-dd"), displayDateFormat());
    const auto agent = Singleton::shared().fleetDetails.load();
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
    if (!IJReachability::isConnectedToNetwork()) {
        model->saveCustomFieldOffline(label, value, fieldIndex, conditional);
        return;
    }
    QPointer<DetailModel> target = model;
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
    field->data = state;
    field->fleetData = state;
    int group = 1;
    if (field->dataType == conditionalCheckbox && !field->chliditems.isEmpty())
        group = exchangeCheckboxRows(fieldIndex, state);
    const int section = sectionOf(fieldIndex);
    model->reloadCustomFieldSections(section, group);
    updateCustomField(field->label, task->jobId.value_or(0), field->fleetData, fieldIndex, std::nullopt,
                      QStringLiteral("Checkbox"), conditionalFieldData(section), {});
}

int DetailController::exchangeCheckboxRows(int fieldIndex, const QString &state)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model || field->chliditems.isEmpty())
        return 1;
    QList<CustomFieldsPtr> &fields = *task->customFieldArray;
    QList<DETAIL_SECTION> &sections = model->sections;
    const int section = sectionOf(fieldIndex);
    const int shown = field->chliditems.first() == state ? 0 : 1;

    // The other group goes completely, with one level of nested rows.
    if (const QList<CustomFieldsPtr> *previous = groupAt(*field, 1 - shown)) {
        for (const CustomFieldsPtr &member : *previous) {
            if (!fields.contains(member))
                continue;
            const QList<CustomFieldsPtr> *nested = conditionalData::currentGroup(*member);
            if (nested && member->dataType == conditionalDropdown) {
                for (auto it = nested->crbegin(); it != nested->crend(); ++it)
                    if (takeOut(fields, *it))
                        removeSection(sections, section + 2);
            } else if (nested && member->dataType == conditionalCheckbox) {
                for (const CustomFieldsPtr &child : *nested)
                    if (takeOut(fields, child))
                        removeSection(sections, section + 2);
            }
            takeOut(fields, member);
            removeSection(sections, section + 1);
        }
    }
    if (const QList<CustomFieldsPtr> *next = groupAt(*field, shown)) {
        for (auto it = next->crbegin(); it != next->crend(); ++it) {
            fields.insert(std::min<qsizetype>(fieldIndex + 1, fields.size()), *it);
            const CustomFields &member = **it;
            if (member.dataType == conditionalDropdown || member.dataType == conditionalCheckbox)
                if (const QList<CustomFieldsPtr> *nested = conditionalData::currentGroup(member))
                    insertGroup(fields, fieldIndex + 1, *nested);
        }
    }
    return shown;
}

// ---- Typed values ----

void DetailController::saveTextCustomField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                                           const QString &kind)
{
    auto *cell = qobject_cast<CustomFieldsCell *>(editedFieldCell(fieldIndex));
    if (!cell)
        return;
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
    if (saveEditedField(fieldIndex, value, std::nullopt, QStringLiteral("Barcode")))
        cell->descriptionView->setReadOnly(false);
}

// Ending the edit calls back into the savers; that second call finds the edit already ending.
QWidget *DetailController::editedFieldCell(int fieldIndex) const
{
    if (m_endingFieldEdit || !customField(fieldIndex) || !Singleton::shared().selectedTaskDetails || !model
        || !jobDetailsView || !jobDetailsView->detailsTable)
        return nullptr;
    return jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0});
}

bool DetailController::saveEditedField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                                       const QString &kind)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const QString message = model->validateFieldValue(fieldIndex, value, *task);
    if (!message.isEmpty()) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return false;
    }
    m_endingFieldEdit = true;
    endEditing();
    m_endingFieldEdit = false;
    if (!IJReachability::isConnectedToNetwork() && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        showNoInternetView();
    } else if (field->fleetData.trimmed() != value) {
        field->data = value;
        field->fleetData = value;
        updateCustomField(field->label, task->jobId.value_or(0), value, fieldIndex, rowIndex, kind,
                          conditionalFieldData(sectionOf(fieldIndex)), {});
    }
    return true;
}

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
    if (customPicker)
        return;
    auto *picker = CustomDatePicker::present(view(), this, fieldIndex);
    customPicker = picker;
    kit::DatePicker &wheels = *picker->datePicker;
    wheels.setDatePickerMode(kit::DatePicker::Mode::dateAndTime);
    const QString &type = field.dataType;
    const QDateTime now = kit::Clock::now();
    if (fieldType::dateOnlyTypes().contains(type))
        wheels.setDatePickerMode(kit::DatePicker::Mode::date);
    if (type == QLatin1String("Date-Past") || type == QLatin1String("Datetime-Past"))
        wheels.setMaximumDate(now);
    else if (type == QLatin1String("Date-Future") || type == QLatin1String("Datetime-Future"))
        wheels.setMinimumDate(now);
}

void DetailController::pickerDone(const QString &dateText)
{
    if (!customPicker)
        return;
    logDetailEvent(QStringLiteral("custom_field_date"));
    endEditing();
    saveDateField(dateText, customPicker->property("tag").toInt());
}

void DetailController::pickerCancelled()
{
    // Cancelling clears the field.
    if (customPicker)
        saveDateField(QString(), customPicker->property("tag").toInt());
}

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
    auto *table = dynamic_cast<TaskTableScreen *>(screen);
    if (!table) {
        delete screen;
        return;
    }
    QPointer<DetailController> self(this);
    table->showTableField(fieldIndex, task->jobId.value_or(0), task->jobStatus,
                          task->arrivedOptionalField ? task->arrivedOptionalField->value : std::nullopt,
                          isFinished(task), [self] {
                              if (self && self->jobDetailsView && self->jobDetailsView->detailsTable)
                                  self->jobDetailsView->detailsTable->reloadData();
                          });
    present(screen, true);
}

// ---- Voice notes ----

void DetailController::settleAudioFieldDeleted(const QJsonObject &reply, const FieldTarget &target)
{
    if (target.task)
        target.task->isAudioDownloading = false;
    ActivityIndicator::hide();
    if (json::wholeNumber(reply, replyKey::status) != 200 || !target.field)
        return;
    target.field->data.clear();
    target.field->fleetData.clear();
    target.field->addedAudioArray.clear();
    target.field->addedLocalAudioArray.clear();
}

void DetailController::audioFieldDeleted(const QJsonObject &reply, const FieldTarget &target)
{
    settleAudioFieldDeleted(reply, target);
    const std::optional<qint64> status = json::wholeNumber(reply, replyKey::status);
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (status == 200) {
        if (target.field && shows(target))
            reloadDetailTable();
    } else if (status == 101) {
        showSessionExpiredAlert(message.isEmpty() ? invalidAccessTokenText() : message);
    } else {
        Singleton::shared().showErrorMessage(message.isEmpty() ? somethingWrongTryAgainText() : message,
                                             ERROR_TYPE::error);
    }
}

// ---- Drop-downs ----

void DetailController::openDropdownFieldAfterDelay(int fieldIndex)
{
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
    picker->tag = fieldIndex;
    drowDownWithSearch = picker;
    stopObservingKeyboard();
    present(picker, false);
}

void DetailController::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int index)
{
    const int fieldIndex = int(tag);
    if (!isCancelled) {
        // The picker reports the row it showed; after a search that is not the option's place.
        int position = index;
        if (const CustomFieldsPtr field = customField(fieldIndex)) {
            const QStringList &options = field->dataType == conditionalDropdown ? field->chliditems : field->dropdown;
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
    if (field->data == value)
        return;
    field->data = value;
    field->fleetData = value;
    updateCustomField(field->label, task->jobId.value_or(0), value, fieldIndex, std::nullopt, dropdownKind,
                      dropdownConditionalData(fieldIndex), {});
    if (field->dataType == conditionalDropdown && field->itemsData && !field->itemsData->isEmpty())
        exchangeDropdownRows(fieldIndex, position);
    cell->placeholderLabel->hide();
    model->reloadCustomFieldSections(section, position);
}

DetailController::ConditionalData DetailController::dropdownConditionalData(int fieldIndex) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    const int section = sectionOf(fieldIndex);
    ConditionalData context{{QString(), QString()}};
    if (!field || !model)
        return context;
    const QList<CustomFieldsPtr> &fields = *task->customFieldArray;
    QList<int> parents, checkboxes, parentSections;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->dataType == conditionalDropdown)
            parents << i;
        else if (fields.at(i)->dataType == conditionalCheckbox)
            checkboxes << i;
    }
    for (int k = 0; k < model->sections.size(); ++k)
        if (model->sections.at(k) == DETAIL_SECTION::conditionalDropdown)
            parentSections << k;
    const auto shownGroup = [](const CustomFields &parent) {
        return groupAt(parent, std::max<qint64>(parent.previosSelecDRPDUnderCondDropDIndex, 0));
    };

    if (field->dataType == conditionalDropdown) {
        const qsizetype i = parents.indexOf(fieldIndex);
        if (i < 0 || i >= parentSections.size())
            return context;
        const int first = parentSections.at(i);
        const QList<CustomFieldsPtr> *before = shownGroup(*field);
        const int size = before ? int(before->size()) : 0;
        if (first <= section && section <= first + size) {
            // A parent on its own is sent with its own label only.
            context = field->isNestedConditional
                          ? conditionalFieldData(section)
                          : ConditionalData{{QStringLiteral("child_label"), field->label},
                                            {QStringLiteral("custom_field_label"), field->data},
                                            {QStringLiteral("isCC"), QStringLiteral("1")}};
        }
        return context;
    }
    if (field->dataType != dropdownKind)
        return conditionalFieldData(section);

    // The conditional drop-down whose shown rows hold this field, and the nested one within it.
    std::optional<int> memberRow, lastRow;
    for (qsizetype i = 0; i < parents.size() && i < parentSections.size(); ++i) {
        const CustomFields &parent = *fields.at(parents.at(i));
        const int first = parentSections.at(i);
        int span = 0;
        if (parent.itemsData && !parent.itemsData->isEmpty() && hasOnePart(parent))
            if (const QList<CustomFieldsPtr> *group = shownGroup(parent))
                for (const CustomFieldsPtr &member : *group) {
                    ++span;
                    const QList<CustomFieldsPtr> *nested = conditionalData::currentGroup(*member);
                    if (!nested)
                        continue;
                    if (member->dataType == conditionalDropdown && !nested->isEmpty()) {
                        memberRow = span;
                        lastRow = span + int(nested->size());
                    }
                    span += int(nested->size());
                }
        if (section <= first || section > first + span)
            continue;
        if (parent.isNestedConditional) {
            const int above = parents.at(i) - 1;
            const CustomFieldsPtr outer = above >= 0 ? fields.at(above) : nullptr;
            context = ConditionalData{{QStringLiteral("child_label"), outer ? outer->label : QString()},
                                      {QStringLiteral("custom_field_label"), outer ? outer->data : QString()},
                                      {QStringLiteral("isNestedCondHeader"), QStringLiteral("0")},
                                      {QStringLiteral("data"), parent.data},
                                      {QStringLiteral("item_label"), parent.label}};
            break;
        }
        context = ConditionalData{{QStringLiteral("child_label"), parent.label},
                                  {QStringLiteral("custom_field_label"), parent.data}};
        if (!memberRow || section < first + *memberRow)
            break;
        if (section <= first + *lastRow)
            continue;
        break;
    }
    if (!checkboxes.isEmpty())
        context = conditionalFieldData(section);
    return context;
}

void DetailController::exchangeDropdownRows(int fieldIndex, int position)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model)
        return;
    QList<CustomFieldsPtr> &fields = *task->customFieldArray;
    QList<DETAIL_SECTION> &sections = model->sections;
    const int section = sectionOf(fieldIndex);

    if (field->previosSelecDRPDUnderCondDropDIndex != -1) {
        if (const QList<CustomFieldsPtr> *previous = groupAt(*field, field->previosSelecDRPDUnderCondDropDIndex)) {
            int rows = 0;
            for (const CustomFieldsPtr &member : *previous) {
                const bool nestedShown = member->dataType == conditionalCheckbox
                                         || (member->dataType == conditionalDropdown && hasOnePart(*member));
                const QList<CustomFieldsPtr> *nested = nestedShown ? conditionalData::currentGroup(*member) : nullptr;
                if (nested)
                    for (const CustomFieldsPtr &child : *nested)
                        takeOut(fields, child);
                rows += 1 + (nested ? int(nested->size()) : 0);
                takeOut(fields, member);
            }
            for (int k = 0; k < rows && section + 1 < sections.size(); ++k)
                sections.removeAt(section + 1);
        }
    }
    field->previosSelecDRPDUnderCondDropDIndex = position;
    const QList<CustomFieldsPtr> *next = groupAt(*field, position);
    if (!next)
        return;
    for (auto it = next->crbegin(); it != next->crend(); ++it) {
        const CustomFields &member = **it;
        const bool nestedShown =
            (member.dataType == conditionalDropdown && member.itemsData && !member.itemsData->isEmpty() && hasOnePart(member))
            || (member.dataType == conditionalCheckbox && !member.chliditems.isEmpty());
        if (nestedShown)
            if (const QList<CustomFieldsPtr> *nested = conditionalData::currentGroup(member)) {
                insertGroup(fields, fieldIndex, *nested);
                innderConditionalIndex << fieldIndex + 1;
            }
        fields.insert(std::min<qsizetype>(fieldIndex + 1, fields.size()), *it);
    }
}

} // namespace drovel
