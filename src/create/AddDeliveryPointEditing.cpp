// What the point form does with each edit: typed fixed rows, the address and template pickers,
// times, custom-field values by type, drop-down choices, checklists and barcodes.
#include "create/AddDeliveryPoint.h"

#include "attachments/ScanView.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "location/AddressController.h"
#include "model/ChecklistJson.h"
#include "state/FieldValueCheck.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/CustomFieldTypes.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/TemplateController.h"
#include "widgets/ScannerOverlay.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Nib.h"

#include <QLabel>

namespace drovel {

namespace {
// What the time wheels hand back for a moment.
const QString pickedMoment = QStringLiteral("yyyy-MM-dd hh:mm a");
// Used wherever a picked moment is turned into serverDateFormat, so the stored text does not vary
// with the device's language settings.
const QString posix = QStringLiteral("en_US_POSIX");

// The pattern for showing a moment to the agent: the display date, a space, then the agent's own
// time format. Until agent details are loaded the 12-hour format stands in.
QString momentPattern()
{
    // Loaded once into a local, so the null test and the read of timeFormat work on the same
    // details.
    const auto agent = Singleton::shared().fleetDetails.load();
    return displayDateFormat(true) + QLatin1Char(' ') + (agent ? agent->timeFormat : QStringLiteral("hh:mm a"));
}
} // namespace

// ---- Fixed rows ----

void AddDeliveryPoint::storeFixedRowText(FieldTextView *textView, int tag)
{
    // For fixed rows the tag is the index into createTaskFieldArray, so a tag outside the list
    // matches no field and is dropped.
    if (!textView || tag < 0 || tag >= createTaskFieldArray.size())
        return;
    const QString text = textView->toPlainText();
    switch (createTaskFieldArray.at(tag)) {
    case CREATE_TASK_FIELDS::description: descriptionOfTask = text; break;
    case CREATE_TASK_FIELDS::phoneNO: phone = text; break;
    case CREATE_TASK_FIELDS::email: email = text; break;
    case CREATE_TASK_FIELDS::name: name = text; break;
    case CREATE_TASK_FIELDS::date: date = text; break;
    case CREATE_TASK_FIELDS::endDate: endDate = text; break;
    case CREATE_TASK_FIELDS::address: address = text; break;
    // Typed text is not taken for the template; template_ is set from the list choice in
    // didSelectItem.
    case CREATE_TASK_FIELDS::template_: break;
    }
}

// Moves the cursor to the given fixed row. If that row has no cell, nothing happens and the
// current field keeps the focus.
void AddDeliveryPoint::focusNextRow(int row)
{
    CreateTaskCell *next = fixedRowCell(row);
    if (!next)
        return;
    // From the fifth row on, the row above gives up the focus explicitly before the next one takes
    // it: for row 4 that is row 3.
    if (row >= 4)
        if (CreateTaskCell *previous = fixedRowCell(row - 1))
            previous->textViewCell->resignFirstResponder();
    next->textViewCell->becomeFirstResponder();
}

// Opens the searchable template list over the form. The choice comes back through didSelectItem,
// which also undoes the state set here: it clears drowDownWithSearch and observes the keyboard
// again.
void AddDeliveryPoint::openTemplatePicker(FieldTextView *textView)
{
    endEditing();
    selectedField = textView;
    if (templateArray.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    // One list at a time: the pointer stays set until didSelectItem clears it, so a second tap
    // does not stack another list.
    if (drowDownWithSearch)
        return;
    auto *picker = new TemplateController;
    picker->placeholderValue = templateText();
    // didSelectItem divides this tag by 10 to find the section. A fixed row's tag is its row
    // index, so 7 gives section 0, the one with the fixed rows.
    picker->tag = textView ? textView->tag : 0;
    picker->itemArray = templateArray;
    picker->setDelegate(this);
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    drowDownWithSearch = picker;
    stopObservingKeyboard();
    present(picker, false);
}

void AddDeliveryPoint::presentAddressPicker(FieldTextView *textView)
{
    selectedField = textView;
    auto *picker = new AddressController;
    picker->setDelegate(this);
    picker->createTaskAddressView = textView;
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    present(picker, true);
}

// Takes the picked place into the address row and the point. Without a cell for that row nothing
// is stored at all, so the text, pickupLocation and the two coordinate strings change together or
// not at all.
void AddDeliveryPoint::applyPickedAddress(const QGeoCoordinate &location, const QString &picked)
{
    CreateTaskCell *cell = fixedRowCell(rowOf(CREATE_TASK_FIELDS::address));
    if (!cell)
        return;
    cell->animatePlaceholder(true);
    cell->textViewCell->setPlainText(picked);
    pickupLocation = location;
    address = picked;
    // The shortest form that still reads back as the same double, so no precision is lost: 52.5
    // becomes "52.5". QString::number writes a decimal point whatever the language.
    latitude = QString::number(location.latitude(), 'g', QLocale::FloatingPointShortest);
    longitude = QString::number(location.longitude(), 'g', QLocale::FloatingPointShortest);
}

// Asks the table to lay itself out again after a text changed height, without animation so the
// rows do not jump while the user types.
void AddDeliveryPoint::refreshRowHeights()
{
    kit::Animation::performWithoutAnimation([this] {
        tableViewToCreateNewOrder->updateGeometry();
        tableViewToCreateNewOrder->update();
    });
}

// ---- Times ----

void AddDeliveryPoint::pickerDidSelectDate(const QString &picked)
{
    // The tag of the open sheet says which field the date is for, so without a sheet there is
    // nowhere to put it.
    if (!customPicker)
        return;
    endEditing();
    applyPickedDate(picked, customPicker->property("tag").toInt());
}

void AddDeliveryPoint::pickerDidCancel()
{
    // Cancelling empties the field.
    if (customPicker)
        applyPickedDate(QString(), customPicker->property("tag").toInt());
}

// Stores a picked date, or an empty text on cancel, in the field the tag names. The tag is section
// times 10 plus row: 32 means section 3, row 2. This holds only while rows stay below 10.
void AddDeliveryPoint::applyPickedDate(const QString &text, int tag)
{
    const int section = tag / 10;
    const int row = tag - section * 10;
    const DETAIL_SECTION kind = sectionKind(section);
    switch (kind) {
    case DETAIL_SECTION::date:
    case DETAIL_SECTION::dateFuture:
    case DETAIL_SECTION::datePast:
    case DETAIL_SECTION::dateTime:
    case DETAIL_SECTION::dateTimeFuture:
    case DETAIL_SECTION::dateTimePast: {
        auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, row}));
        const CustomFieldsPtr field = fieldOfSection(section);
        // Leaves the switch rather than the method, so customPicker is still cleared below and
        // another sheet can be opened.
        if (!cell || !field)
            break;
        cell->placeholderLabel->setVisible(text.isEmpty());
        QString value, shown;
        if (fieldType::dateOnlyTypes().contains(field->dataType)) {
            // A date without a time is stored just as picked, in yyyy-MM-dd; only the shown text
            // is converted.
            value = text;
            shown = changeDateFormat(text, QStringLiteral("yyyy-MM-dd"), displayDateFormat(true));
        } else {
            // What the platform reads is never in the app language's digits or calendar.
            value = changeDateFormatWithLocale(text, pickedMoment, serverDateFormat, posix);
            // Built from the stored value, not from the picked text, so the agent sees what was
            // actually kept.
            shown = changeDateFormatWithLocale(value, serverDateFormat, momentPattern());
        }
        cell->detailView->setPlainText(shown);
        cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        field->data = value;
        field->fleetData = value;
        break;
    }
    case DETAIL_SECTION::jobDetails: {
        CreateTaskCell *cell = fixedRowCell(row);
        if (!cell)
            break;
        const QString value = changeDateFormatWithLocale(text, pickedMoment, serverDateFormat, posix);
        // The placeholder follows the converted value, so an empty result is treated as an empty
        // field.
        cell->animatePlaceholder(!value.isEmpty());
        cell->textViewCell->setPlainText(changeDateFormatWithLocale(value, serverDateFormat, momentPattern()));
        // Assigned after the text is set, so the member ends with the platform's form even if
        // setting the text runs storeFixedRowText. Any row other than the start time counts as the
        // end time.
        if (row == rowOf(CREATE_TASK_FIELDS::date)) {
            date = value;
        } else {
            endDate = value;
            endDateOfDatePicker = value;
        }
        break;
    }
    default:
        break;
    }
    // The sheet slides away and removes itself.
    customPicker = nullptr;
}

void AddDeliveryPoint::showCustomFieldDatePicker(const CustomFields &field, int tag)
{
    // No sheet is returned while one is already open; that one keeps its own tag and data type.
    if (CustomDatePicker *picker = openDatePickerSheet(tag))
        picker->fitToDataType(field.dataType);
}

// ---- Custom-field text cells ----

bool AddDeliveryPoint::shouldBeginCustomFieldEditing(FieldTextView &textView)
{
    // Decides how a custom field is edited when its text view is touched. Dates and drop-downs
    // return false, which keeps the cursor out, and get their value from a sheet or list; other
    // types are typed in place.
    currentTextFieldTag = textView.tag;
    const int section = textView.tag / 10;
    const CustomFieldsPtr field = fieldOfSection(section);
    if (!field)
        return true;
    const QString &type = field->dataType;
    if (fieldType::isDateType(type)) {
        showCustomFieldDatePicker(*field, textView.tag);
        return false;
    }
    if (type == QLatin1String("Dropdown") || type == QLatin1String("Conditional-Dropdown")) {
        textView.setAttribute(Qt::WA_TransparentForMouseEvents, true);
        openDropdownPicker(*field, textView.tag);
        return false;
    }
    static const QStringList typed{QStringLiteral("URL"), QStringLiteral("Telephone"), QStringLiteral("Email"),
                                   QStringLiteral("Number"), QStringLiteral("Text")};
    if (typed.contains(type)) {
        auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, 0}));
        if (!cell)
            return false;
        // customFieldActionTapped flips this state and commits when it becomes selected. Clearing
        // it here means the next tap on the button, or the end of editing, saves the text instead
        // of starting another edit.
        cell->actionButton->setSelected(false);
    }
    return true;
}

void AddDeliveryPoint::openDropdownPicker(const CustomFields &field, int tag)
{
    endEditing();
    if (field.dataType == QLatin1String("Conditional-Dropdown"))
        return;
    if (field.dropdown.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    if (drowDownWithSearch)
        return;
    auto *picker = new TemplateController;
    picker->itemArray = field.dropdown;
    picker->placeholderValue = field.displayLabelName;
    picker->setDelegate(this);
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // Carries section and row through the list, so didSelectItem can find the field again without
    // keeping a pointer to it.
    picker->tag = tag;
    drowDownWithSearch = picker;
    stopObservingKeyboard();
    present(picker, false);
}

bool AddDeliveryPoint::customFieldShouldEndEditing(FieldTextView &textView)
{
    // Leaving the field counts as a tap on its button. The result is always true, so a refused
    // text shows its message but does not hold the cursor in the field.
    customFieldActionTapped(textView.tag);
    return true;
}

void AddDeliveryPoint::customFieldEditButtonTapped(CellButton &button) { customFieldActionTapped(button.tag); }

void AddDeliveryPoint::customFieldActionTapped(int tag)
{
    const int section = tag / 10;
    const int row = tag - section * 10;
    const CustomFieldsPtr field = fieldOfSection(section);
    if (!field)
        return;
    if (field->dataType == QLatin1String("Dropdown")) {
        openDropdownPicker(*field, tag);
        return;
    }
    auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, row}));
    if (!cell)
        return;
    // The button is a two-state switch: turning it on commits the text, turning it off opens the
    // field for typing.
    cell->actionButton->setSelected(!cell->actionButton->isSelected());
    if (cell->actionButton->isSelected()) {
        const QString text = cell->detailView->toPlainText();
        // Only Text values lose their outer spaces here; other types reach the check exactly as
        // typed.
        commitCustomFieldText(section, field->dataType == QLatin1String("Text") ? text.trimmed() : text);
    } else {
        cell->setEditable(true);
        cell->detailView->becomeFirstResponder();
    }
}

bool AddDeliveryPoint::takeFieldText(int section, CustomFields &field, const QString &text)
{
    // The check wants the position among the custom fields, not the table section: with one
    // section before them, section 3 is field 2.
    const QString message = fieldValueError(section - countBeforeCustomFields, text, *taskData);
    if (!message.isEmpty()) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return false;
    }
    endEditing();
    // The stored value is compared without its outer spaces, so an unchanged text is not written
    // again: a stored " 12 " stays as it is when "12" comes in.
    if (field.fleetData.trimmed() != text) {
        field.data = text;
        field.fleetData = text;
    }
    return true;
}

void AddDeliveryPoint::commitCustomFieldText(int section, const QString &text)
{
    auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, 0}));
    const CustomFieldsPtr field = fieldOfSection(section);
    // takeFieldText dereferences taskData, so it must be set before the call.
    if (!cell || !field || !taskData)
        return;
    if (!takeFieldText(section, *field, text)) {
        // The tap had already switched the button on. Switching it back lets the next tap try to
        // commit the corrected text.
        cell->actionButton->setSelected(false);
        return;
    }
    cell->setEditable(true);
    cell->actionButton->setSelected(true);
}

// ---- List choices ----

void AddDeliveryPoint::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int)
{
    // A cancelled list changes no value, but the clean-up after this block still runs, as the list
    // was opened with keyboard observing stopped.
    if (!isCancelled) {
        const int section = int(tag / 10);
        switch (sectionKind(section)) {
        case DETAIL_SECTION::dropdown: {
            storeDropdownChoice(value, int(tag));
            if (auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, int(tag % 10)})))
                cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            endEditing();
            break;
        }
        // A choice for the fixed rows can only be the template. It is kept in template_ even when
        // its row has no cell to show it.
        case DETAIL_SECTION::jobDetails:
            template_ = value;
            if (CreateTaskCell *cell = fixedRowCell(rowOf(CREATE_TASK_FIELDS::template_))) {
                cell->textViewCell->setPlainText(value);
                cell->animatePlaceholder(true);
            }
            break;
        default:
            break;
        }
    }
    observeKeyboard();
    drowDownWithSearch = nullptr;
}

void AddDeliveryPoint::storeDropdownChoice(const QString &value, int tag)
{
    const int section = tag / 10;
    const int row = tag - section * 10;
    auto *cell = qobject_cast<CustomFieldsCell *>(tableViewToCreateNewOrder->cellForRow({section, row}));
    const CustomFieldsPtr field = fieldOfSection(section);
    if (!cell || !field)
        return;
    QPointer<CustomFieldsCell> shown(cell);
    // The block holds a guarded pointer, so a cell deleted before it runs is skipped. The field's
    // value is set below and does not depend on it.
    kit::Dispatch::main([shown, value] {
        if (shown)
            shown->detailView->setPlainText(value);
    });
    cell->detailView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    field->data = value;
    field->fleetData = value;
    if (!value.isEmpty())
        cell->placeholderLabel->hide();
}

// ---- Checklists ----

void AddDeliveryPoint::didSelectRow(kit::TableView &table, const kit::IndexPath &path)
{
    // Taps matter only on checklist rows; other custom fields are edited through their own cells.
    if (!isCustomFieldRow(path.section) || sectionKind(path.section) != DETAIL_SECTION::checklist)
        return;
    const int fieldIndex = path.section - countBeforeCustomFields;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || path.row < 0 || path.row >= field->checklistArray.size())
        return;
    ChecklistData &item = *field->checklistArray[path.row];
    // An item never answered counts as unticked, so its first tap ticks it.
    item.check = !item.check.value_or(false);
    storeChecklist(fieldIndex);
    // Collapsed rows are not in the table, so there is nothing to reload; the new tick is stored
    // either way.
    if (field->showChecklistRows) {
        kit::Animation::performWithoutAnimation([&table, path] { table.reloadRows({path}); });
    }
}

// Writes the whole list back as JSON, not just the changed item, so the ticks in checklistArray
// and the field's text stay in step. Call it after each change to an item.
void AddDeliveryPoint::storeChecklist(int fieldIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field)
        return;
    const QString json = checklistJsonText(field->checklistArray);
    field->data = json;
    field->fleetData = json;
}

// ---- Barcodes ----

void AddDeliveryPoint::cameraAccessAnswered(bool granted, const kit::IndexPath &path)
{
    if (granted)
        openScanner(path);
    else
        Singleton::shared().showErrorMessage(permissionToOpenCameraText(), ERROR_TYPE::error);
}

void AddDeliveryPoint::openScanner(const kit::IndexPath &path)
{
    kit::Analytics::logEvent(QStringLiteral("barcode_add_scan"), {});
    kit::CrashReports::logCustomEvent(QStringLiteral("barcode_add_scan"), {});
    auto *scanner = layScannerOver<ScanView>(view(), this, scanView);
    if (!scanner)
        return;
    // The path tells which row the scan is for; storeScannedBarcode needs one to find the field.
    scanner->setIndexPath(path);
    scanner->setScanView();
}

void AddDeliveryPoint::storeScannedBarcode(const QString &code, const kit::IndexPath &path)
{
    // Checks the section again when the code arrives, so a code is stored only in a barcode field.
    if (sectionKind(path.section) != DETAIL_SECTION::customBarcode)
        return;
    const CustomFieldsPtr field = fieldOfSection(path.section);
    if (!field)
        return;
    field->data = code;
    field->fleetData = code;
    tableViewToCreateNewOrder->reloadData();
}

void AddDeliveryPoint::closeScanner()
{
    // Deletion waits for the event loop, because this can run from the scanner's own callback. The
    // pointer is cleared by hand, since it would otherwise stay set until then.
    if (scanView)
        scanView->deleteLater();
    scanView = nullptr;
}

// The section argument is in fact a tag, section times 10 plus row, hence the division: 40 means
// section 4. The text is trimmed before it is checked and stored.
void AddDeliveryPoint::notesDidEndEditing(int, int section)
{
    auto *cell = qobject_cast<NotesCell *>(tableViewToCreateNewOrder->cellForRow({section / 10, 0}));
    if (cell)
        saveBarcodeText(section / 10, cell->descriptionView->toPlainText().trimmed());
}

void AddDeliveryPoint::saveBarcodeText(int section, const QString &text)
{
    auto *cell = qobject_cast<NotesCell *>(tableViewToCreateNewOrder->cellForRow({section, 0}));
    const CustomFieldsPtr field = fieldOfSection(section);
    if (!cell || !field || !taskData)
        return;
    // A refused text leaves the button and the stored value as they were; the message has already
    // been shown.
    if (!takeFieldText(section, *field, text))
        return;
    cell->actionButton->setSelected(!cell->actionButton->isSelected());
    cell->descriptionView->setReadOnly(false);
}

} // namespace drovel
