// Typing into the detail table: whether a tapped field takes the keyboard or opens its picker or
// link, what is saved when typing ends, and the toolbar's walk from field to field.
#include "detail/JobDetailView.h"

#include "detail/DetailModel.h"
#include "detail/JobDetailsDelegate.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "net/IJReachability.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "util/CustomFieldTypes.h"
#include "util/DefaultsKeys.h"
#include "widgets/CellButton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Keyboard.h"

#include <QScrollBar>
#include <QUrl>

namespace drovel {

namespace {
constexpr double kSyncDelay = 1.0;
// These two arrive as the section argument of the notes callbacks in place of a real section
// index. A value other than these two is taken there as the index of a custom barcode's own
// section.
constexpr int kNotesTag = 1000;
constexpr int kBarcodeTag = 3000;

// Kinds that are custom fields with one row for the cursor. Notes and barcode are left out because
// they hold a list of rows, which the toolbar walks separately.
bool isTypedKind(DETAIL_SECTION kind)
{
    using S = DETAIL_SECTION;
    return kind == S::text || kind == S::number || kind == S::telephone || kind == S::email || kind == S::url
        || kind == S::customBarcode;
}

// The agent-side fleetData wins; data is the fallback when that is empty.
QString shownValue(const CustomFields &field) { return field.fleetData.isEmpty() ? field.data : field.fleetData; }

// Offline changes are sent before anything typed online, so the platform sees them in order.
bool waitsForSync() { return IJReachability::isConnectedToNetwork() && OfflineDataModel::unsyncedObjectCount() >= 1; }
} // namespace

void JobDetailView::uploadUnsyncTask()
{
    if (offlineModel)
        offlineModel->syncUnsyncedTasksFromJobDetail(this);
}

void JobDetailView::endEditing()
{
    // The search is recursive, so editors inside table cells are found too. A view counts when it
    // either reports editing or merely holds the focus.
    for (FieldTextView *view : findChildren<FieldTextView *>())
        if (view->isEditing() || view->hasFocus())
            view->resignFirstResponder();
}

bool JobDetailView::isOpenForEditing(const CustomFields &field) const
{
    // The view's own task comes first and the shared selection is the fallback; with neither,
    // nothing is editable.
    const TaskPtr &task = currentTask ? currentTask : Singleton::shared().selectedTaskDetails;
    return task && isCustomFieldEditable(*task, field.before_start);
}

// Follows the field's link; false when it has none (or it cannot be opened).
bool JobDetailView::openLink(const CustomFields &field, const QString &text, int tag)
{
    if (field.dataType == QStringLiteral("URL")) {
        // A lone dash counts as no value, just like an empty text.
        if (text.isEmpty() || text == QStringLiteral("-"))
            return false;
        // A text that names no scheme gets the plain http one in front before it is parsed, so a
        // bare host name can still be opened.
        const bool hasScheme = text.contains(QStringLiteral("http://")) || text.contains(QStringLiteral("https://"));
        const QUrl address(hasScheme ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
        // Only web addresses: a field's text must not start another application.
        const QString scheme = address.scheme().toLower();
        if (!address.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
            || !kit::Application::canOpenURL(address))
            return false;
        kit::Application::openURL(address);
        return true;
    }
    // Web links above work without a delegate; calls and mails are handed to it, so without one
    // they report that nothing was opened.
    if (!delegate)
        return false;
    if (field.dataType == QStringLiteral("Telephone")) {
        // The length is counted in characters, 9 to 12 inclusive, with signs and inner spaces
        // included. A text of 8 gives false, which lets an editable field fall through to typing.
        if (text.size() < 9 || text.size() > 12)
            return false;
        delegate->callTelephoneField(text, tag);
        return true;
    }
    if (field.dataType == QStringLiteral("Email") && !text.isEmpty()) {
        delegate->composeMail(text);
        return true;
    }
    return false;
}

// The result goes straight back as the answer to whether the keyboard may open: true means type,
// false means a link was followed or nothing can be done. The caller must already have checked
// that a task is selected, since the task is used here without a test.
bool JobDetailView::followsLinkOrEdits(FieldTextView &textView, const CustomFields &field, int section)
{
    auto *cell = qobject_cast<CustomFieldsCell *>(detailsTable->cellForRow({section, 0}));
    if (!cell)
        return false;
    // The text is read from the cell, not from the field, so the link follows what is on screen.
    const QString text = cell->detailView->toPlainText().trimmed();
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // A URL field with this side value is link-only, whatever the status of the task.
    if (field.dataType == QStringLiteral("URL") && field.appSide == QStringLiteral("0")) {
        openLink(field, text, textView.tag);
        return false;
    }
    // A finished task still lets its links be followed, but no longer takes typing.
    if (TaskDataModel::isFinishedStatus(task->jobStatus)) {
        openLink(field, text, textView.tag);
        return false;
    }
    if (isOpenForEditing(field)) {
        // A selected button means the value is settled, so a tap tries the link first. If that
        // fails, as with a telephone text of 5 characters, the tap turns into editing and the
        // button is cleared.
        if (cell->actionButton->isSelected() && openLink(field, text, textView.tag))
            return false;
        cell->actionButton->setSelected(false);
        currentIndexPath = kit::IndexPath{section, 0};
        return true;
    }
    openLink(field, text, textView.tag);
    return false;
}

// The checks run in a fixed order: pending sync, then network, then task and tag, then the field's
// type. True is returned only when the keyboard should open; pickers, dropdowns and links are
// started from here and answer false.
bool JobDetailView::customFieldShouldBeginEditing(FieldTextView &textView)
{
    if (waitsForSync()) {
        // The view may be gone by the time the delay ends, so the callback holds a guarded pointer
        // instead of the bare this.
        QPointer<JobDetailView> self(this);
        kit::Dispatch::mainAfter(kSyncDelay, [self] {
            if (self)
                self->uploadUnsyncTask();
        });
        // The tap is refused and other editors are closed as well, so the field has to be tapped
        // again to be edited.
        endEditing();
        return false;
    }
    // Without a network, editing goes on only when caching is switched on with the value 1.
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        if (delegate)
            delegate->showNoInternetView();
        return false;
    }
    kit::Keyboard::setInputAccessoryView(&textView, keyboardToolbar);
    keyboardToolbar->currentTextField = &textView;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!model || !task || !task->customFieldArray || !model->countBeforeCustomFields)
        return false;
    const int tag = textView.tag;
    if (tag < 0 || tag >= task->customFieldArray->size())
        return false;
    const CustomFieldsPtr field = task->customFieldArray->at(tag);
    // A custom field's tag is its index in customFieldArray, and its section follows the fixed
    // ones: tag 2 with 4 sections before gives section 6.
    const int section = tag + *model->countBeforeCustomFields;
    const bool finished = TaskDataModel::isFinishedStatus(task->jobStatus);
    const QString &type = field->dataType;
    if (fieldType::isDateType(type)) {
        if (!finished) {
            // Any open editor is closed before the picker is asked for. On a finished task the tap
            // does nothing.
            endEditing();
            if (delegate)
                delegate->showCustomDatePicker(*field, tag);
        }
        return false;
    }
    if (type == QStringLiteral("Dropdown") || type == QStringLiteral("Conditional-Dropdown")) {
        if (!finished) {
            // The dropdown opens after a delay, and until then a second tap must not reach this
            // view. This method does not switch mouse events back on.
            textView.setAttribute(Qt::WA_TransparentForMouseEvents, true);
            if (delegate)
                delegate->openDropdownFieldAfterDelay(tag);
        }
        return false;
    }
    if (type == QStringLiteral("URL") || type == QStringLiteral("Telephone") || type == QStringLiteral("Email"))
        return followsLinkOrEdits(textView, *field, section);
    if (type == QStringLiteral("Number") || type == QStringLiteral("Text")) {
        auto *cell = qobject_cast<CustomFieldsCell *>(detailsTable->cellForRow({section, 0}));
        if (!cell)
            return false;
        // Clearing the button makes its next tap select it, which is the state in which
        // customFieldEditButtonTapped saves the text.
        cell->actionButton->setSelected(false);
        currentIndexPath = kit::IndexPath{section, 0};
        return true;
    }
    // Remaining types take the keyboard without changing currentIndexPath.
    return true;
}

// Editing is allowed to end in either case; the answer never holds the focus back. The text goes
// to the delegate only when no earlier offline changes are waiting to be sent.
bool JobDetailView::customFieldShouldEndEditing(FieldTextView &textView)
{
    if (waitsForSync())
        return true;
    if (delegate)
        delegate->saveTextCustomField(textView.tag, textView.toPlainText(), std::nullopt, QStringLiteral("Text"));
    return true;
}

void JobDetailView::customFieldEditButtonTapped(CellButton &button)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!model || !task || !task->customFieldArray || !model->countBeforeCustomFields
        || TaskDataModel::isFinishedStatus(task->jobStatus))
        return;
    const int tag = button.tag;
    if (tag < 0 || tag >= task->customFieldArray->size())
        return;
    const CustomFieldsPtr field = task->customFieldArray->at(tag);
    if (field->dataType == QStringLiteral("Dropdown")) {
        if (delegate)
            delegate->openDropdownFieldAfterDelay(tag);
        return;
    }
    auto *cell = qobject_cast<CustomFieldsCell *>(detailsTable->cellForRow({tag + *model->countBeforeCustomFields, 0}));
    if (!cell)
        return;
    // The state flips first and the new one decides: selected saves the text, cleared opens the
    // field for typing.
    button.setSelected(!button.isSelected());
    if (button.isSelected()) {
        QString text = cell->detailView->toPlainText();
        // Only Text fields lose their outer spaces here; other types are saved exactly as typed.
        if (field->dataType == QStringLiteral("Text"))
            text = text.trimmed();
        if (delegate)
            delegate->saveTextCustomField(tag, text, std::nullopt, QStringLiteral("Text"));
        return;
    }
    // Read-only is lifted before the focus is given, because a read-only text view accepts no
    // typed characters.
    cell->detailView->setReadOnly(false);
    cell->detailView->becomeFirstResponder();
}

void JobDetailView::customFieldTextNeedsHeight(const QString &)
{
    // Read before the reload and put back through the main queue, so that a growing row does not
    // move the table under the user.
    const int offset = detailsTable->verticalScrollBar()->value();
    kit::Animation::performWithoutAnimation([&] {
        // An empty update: the rows take their new heights.
        detailsTable->reloadRows({});
        QPointer<JobDetailView> self(this);
        kit::Dispatch::main([self, offset] {
            if (self)
                self->detailsTable->verticalScrollBar()->setValue(offset);
        });
    });
}

DETAIL_SECTION JobDetailView::notesKindFor(int sectionTag) const
{
    if (sectionTag == kNotesTag)
        return DETAIL_SECTION::notes;
    if (sectionTag == kBarcodeTag)
        return DETAIL_SECTION::barcode;
    return DETAIL_SECTION::customBarcode;
}

// With several sections of one kind, such as custom barcodes, this finds just the first. Empty
// when there is no model or the kind is not listed.
std::optional<int> JobDetailView::firstSectionOf(DETAIL_SECTION kind) const
{
    if (!model)
        return std::nullopt;
    const qsizetype at = model->sections.indexOf(kind);
    return at < 0 ? std::nullopt : std::optional<int>(int(at));
}

void JobDetailView::notesTextChanged(const QString &, int section, int)
{
    const std::optional<int> at = firstSectionOf(notesKindFor(section));
    // The index comes from the model, so it is checked against the table's own counts before the
    // heights are refreshed.
    if (!at || *at >= detailsTable->numberOfSections() || detailsTable->numberOfRows(*at) < 1)
        return;
    kit::Animation::performWithoutAnimation([&] {
        detailsTable->reloadRows({});
    });
}

void JobDetailView::notesDidEndEditing(int tag, int section)
{
    if (!model)
        return;
    // Row tags are the section times 1000 plus the row, so 3002 means row 2. This tag is separate
    // from the section argument, which picks the kind.
    const int row = tag % 1000;
    if (section == kBarcodeTag) {
        model->submitBarcodeText(row);
        return;
    }
    if (section == kNotesTag) {
        model->saveNote(row);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Past this point the section must be a real index of a custom barcode, and a finished task no
    // longer saves.
    if (section < 0 || section >= model->sections.size() || model->sections[section] != DETAIL_SECTION::customBarcode
        || !task || TaskDataModel::isFinishedStatus(task->jobStatus) || !model->countBeforeCustomFields)
        return;
    auto *cell = qobject_cast<NotesCell *>(detailsTable->cellForRow({section, 0}));
    // Subtracting the fixed sections turns the section back into a field index: section 6 with 4
    // before is field 2.
    if (cell && delegate)
        delegate->saveNotesCustomField(section - *model->countBeforeCustomFields,
                                       cell->descriptionView->toPlainText().trimmed());
}

void JobDetailView::rememberEditedRow(FieldTextView &textView, int sectionTag)
{
    kit::Keyboard::setInputAccessoryView(&textView, keyboardToolbar);
    keyboardToolbar->currentTextField = &textView;
    // If the kind has no section, currentIndexPath keeps its earlier value.
    if (const std::optional<int> at = firstSectionOf(notesKindFor(sectionTag)))
        currentIndexPath = kit::IndexPath{*at, textView.tag % 1000};
}

void JobDetailView::notesWillBeginEditingEmpty(FieldTextView &textView, int section)
{
    // Unlike notesWillBeginEditing, this leaves the model's row states alone.
    rememberEditedRow(textView, section);
}

void JobDetailView::notesWillBeginEditing(FieldTextView &textView, int section)
{
    const int row = textView.tag % 1000;
    if (section == kNotesTag || section == kBarcodeTag) {
        rememberEditedRow(textView, section);
        if (model) {
            if (section == kNotesTag)
                model->deselectNoteCell(row);
            else
                model->markCellDone(row);
        }
        return;
    }
    kit::Keyboard::setInputAccessoryView(&textView, keyboardToolbar);
    keyboardToolbar->currentTextField = &textView;
    // A second custom barcode field keeps its own row: the keyboard scroll finds it the same way.
    currentIndexPath = kit::IndexPath{textView.tag / 1000, row};
}

// ---- The toolbar ----

void JobDetailView::focusNotesRow(int section, int row)
{
    // Scrolling comes first so the row is in view when its cell is asked for. Without a cell,
    // nothing takes the focus.
    detailsTable->scrollToRow({section, row}, kit::ItemListView::ScrollPosition::middle);
    if (auto *cell = qobject_cast<NotesCell *>(detailsTable->cellForRow({section, row})))
        cell->descriptionView->becomeFirstResponder();
}

void JobDetailView::focusInputSection(int start, int end, int step)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!model || !task || step == 0)
        return;
    using S = DETAIL_SECTION;
    // The end is excluded in both directions: from 5 to 0 by -1 visits 5 down to 1. A step of 0
    // was turned away above because the loop would never advance.
    for (int s = start; step > 0 ? s < end : s > end; s += step) {
        if (s < 0 || s >= model->sections.size())
            continue;
        const S kind = model->sections[s];
        if (kind == S::notes || kind == S::barcode) {
            const auto &list = kind == S::notes ? task->addedNotesArray : task->addedScannerArray;
            // A section without entries has no row to focus, so the walk passes over it. Otherwise
            // the first entry is chosen, even when walking backwards.
            if (!list || list->isEmpty())
                continue;
            focusNotesRow(s, 0);
            return;
        }
        if (!isTypedKind(kind))
            continue;
        const CustomFieldsPtr field = fieldOf(s);
        // Only fields with side value 1 are stops for the cursor.
        if (!field || field->appSide != QStringLiteral("1"))
            continue;
        // Custom barcodes are shown in a NotesCell, so they need the notes way of focusing.
        if (kind == S::customBarcode) {
            focusNotesRow(s, 0);
            return;
        }
        // Once filled, these fields may answer a tap with their link, so the walk stops at them
        // only while they are empty.
        if ((kind == S::telephone || kind == S::email || kind == S::url) && !shownValue(*field).isEmpty())
            continue;
        detailsTable->scrollToRow({s, 0}, kit::ItemListView::ScrollPosition::middle);
        if (auto *cell = qobject_cast<CustomFieldsCell *>(detailsTable->cellForRow({s, 0})))
            cell->detailView->becomeFirstResponder();
        return;
    }
}

void JobDetailView::moveToNextField(QWidget *current)
{
    auto *input = qobject_cast<FieldTextView *>(current);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!input || !model || !task || !model->countBeforeCustomFields)
        return;
    const int t = input->tag;
    // Tags from 1000 up carry section and row; smaller ones are custom field indexes. So 4002 is
    // section 4, and 3 with 5 sections before is section 8.
    const int s = t >= 1000 ? t / 1000 : t + *model->countBeforeCustomFields;
    const int count = int(model->sections.size());
    // There is no section to move on to, so the keyboard closes. Together with the next test this
    // keeps the index into the model's sections in range.
    if (s + 1 >= count) {
        endEditing();
        return;
    }
    if (s < 0)
        return;
    using S = DETAIL_SECTION;
    const S kind = model->sections[s];
    if (isTypedKind(kind)) {
        focusInputSection(s + 1, count, 1);
        return;
    }
    if (kind == S::notes || kind == S::barcode) {
        const auto &list = kind == S::notes ? task->addedNotesArray : task->addedScannerArray;
        const int entries = list ? int(list->size()) : 0;
        const int row = t % 1000;
        // With 3 entries, row 1 moves to row 2, while row 2 leaves for the following sections. A
        // missing list counts as 0 entries and leaves at once.
        if (row < entries - 1)
            focusNotesRow(s, row + 1);
        else
            focusInputSection(s + 1, count, 1);
    }
}

void JobDetailView::moveToPreviousField(QWidget *current)
{
    auto *input = qobject_cast<FieldTextView *>(current);
    if (!input || !model || !model->countBeforeCustomFields)
        return;
    const int t = input->tag;
    const int s = t >= 1000 ? t / 1000 : t + *model->countBeforeCustomFields;
    // Unlike moving forward, a position out of range leaves the keyboard as it is.
    if (s < 0 || s >= model->sections.size())
        return;
    using S = DETAIL_SECTION;
    const S kind = model->sections[s];
    // Section 0 holds the task's own rows: never a place for the cursor.
    if (isTypedKind(kind)) {
        // From section 1 the range is already empty, so the cursor stays where it is.
        focusInputSection(s - 1, 0, -1);
        return;
    }
    if (kind == S::notes || kind == S::barcode) {
        const int row = t % 1000;
        // Earlier entries of the same list come first; only row 0 leaves the section.
        if (row > 0)
            focusNotesRow(s, row - 1);
        else
            focusInputSection(s - 1, 0, -1);
    }
}

} // namespace drovel
