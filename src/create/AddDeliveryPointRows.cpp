// The point form's table: its sections by field kind, the cell of every row, heights, section
// headers with their actions, and room for the keyboard.
#include "create/AddDeliveryPoint.h"

#include "attachments/ImageTableCell.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "attachments/ScanView.h"
#include "widgets/DetailHeaderView.h"
#include "fields/ChecklistCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "fields/TaskTableController.h"
#include "state/FleetInfoDetails.h"
#include "state/SectionKinds.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/CustomFieldTypes.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/ErrorView.h"

#include "kit/media/ImagePicker.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

namespace {
// A moment of the form in the agent's display form; empty when it does not read.
QString displayMoment(const QString &text)
{
    // The agent's details may not be loaded; the clock then falls back to a twelve-hour pattern
    // with its am/pm mark.
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString clock = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    return changeDateFormatWithLocale(text, serverDateFormat, displayDateFormat(true) + QLatin1Char(' ') + clock);
}

// A collapsed field keeps its section and its rows, squeezed to 0.01 by the height methods below,
// so the numbers of later sections do not shift. A missing field does not count as collapsed.
bool collapsed(const CustomFieldsPtr &field) { return field && field->appSide == QLatin1String("2"); }
} // namespace

// ---- Sections ----

void AddDeliveryPoint::classifyCustomFields()
{
    if (!taskData || !taskData->customFieldArray)
        return;
    // A field without a section leaves the list with it, so each later section keeps its own field.
    customFieldsArray.append(keepFieldsWithSections(*taskData->customFieldArray));
}

bool AddDeliveryPoint::isCustomFieldRow(int section) const
{
    if (section >= customFieldsArray.size() || !taskData || !taskData->customFieldArray)
        return false;
    return section - countBeforeCustomFields < taskData->customFieldArray->size();
}

// Looks a field up by its place in the task's list and gives null for a missing task, a missing
// list or an index outside it. Callers can pass an unchecked index but must test the result.
CustomFieldsPtr AddDeliveryPoint::customField(int fieldIndex) const
{
    if (!taskData || !taskData->customFieldArray || fieldIndex < 0 || fieldIndex >= taskData->customFieldArray->size())
        return nullptr;
    return taskData->customFieldArray->at(fieldIndex);
}

// With countBeforeCustomFields at 1, section 3 gives field 2, while section 0 gives index -1 and
// so null.
CustomFieldsPtr AddDeliveryPoint::fieldOfSection(int section) const { return customField(section - countBeforeCustomFields); }

DETAIL_SECTION AddDeliveryPoint::sectionKind(int section) const
{
    // An unknown section reads as notes, a kind for which cellForRow has no case of its own, so it
    // ends in an empty widget and not in an access out of range.
    return section >= 0 && section < customFieldsArray.size() ? customFieldsArray.at(section) : DETAIL_SECTION::notes;
}

// Gives -1 when the form does not show the field; fixedRowCell takes that as no cell, so the
// result can be passed straight on.
int AddDeliveryPoint::rowOf(CREATE_TASK_FIELDS field) const { return int(createTaskFieldArray.indexOf(field)); }

CreateTaskCell *AddDeliveryPoint::fixedRowCell(int row) const
{
    if (row < 0 || !tableViewToCreateNewOrder)
        return nullptr;
    // The fixed rows all lie in section 0. The result is null when the table has no cell for the
    // row or the cell is of another class.
    return qobject_cast<CreateTaskCell *>(tableViewToCreateNewOrder->cellForRow({0, row}));
}

int AddDeliveryPoint::numberOfSections(kit::TableView &) { return int(customFieldsArray.size()); }

// The table's row count is worked out afresh from the fields at each call. Whoever inserts or
// deletes rows must therefore change the field first, as checklistHeaderTapAction does.
int AddDeliveryPoint::numberOfRows(kit::TableView &, int section)
{
    if (section < 0 || section >= customFieldsArray.size())
        return 0;
    const DETAIL_SECTION kind = customFieldsArray.at(section);
    if (kind == DETAIL_SECTION::jobDetails)
        return int(createTaskFieldArray.size());
    const CustomFieldsPtr field = fieldOfSection(section);
    if (!field)
        return 0;
    // The kinds that return 0 are shown by their header alone. Images, audio and documents use a
    // single row for the whole collection, and none when it is empty; a checklist has one row per
    // entry while it is open.
    switch (kind) {
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::table:
    case DETAIL_SECTION::barcodeVerification:
    case DETAIL_SECTION::conditionalCheckbox:
    case DETAIL_SECTION::Signature:
        return 0;
    case DETAIL_SECTION::customImage:
        return field->imageArray.isEmpty() ? 0 : 1;
    case DETAIL_SECTION::checklist:
        return field->showChecklistRows ? int(field->checklistArray.size()) : 0;
    case DETAIL_SECTION::audio:
        return field->addedAudioArray.isEmpty() ? 0 : 1;
    case DETAIL_SECTION::document:
        return field->addedDocumentArray.isEmpty() ? 0 : 1;
    default:
        return 1;
    }
}

// ---- Cells ----

QWidget *AddDeliveryPoint::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    // The job details are handled before the field lookup, because their section has no custom
    // field and would otherwise end in the empty widget below.
    const DETAIL_SECTION kind = sectionKind(path.section);
    if (kind == DETAIL_SECTION::jobDetails)
        return fixedRowCell(table, path);
    const CustomFieldsPtr field = fieldOfSection(path.section);
    const int fieldIndex = path.section - countBeforeCustomFields;
    if (!field)
        return new QWidget;
    switch (kind) {
    case DETAIL_SECTION::customImage:
    case DETAIL_SECTION::document: {
        auto *cell = qobject_cast<ImageTableCell *>(table.dequeueReusableCell(QStringLiteral("ImageTableCell"), path));
        if (!cell)
            return new QWidget;
        // The cell may come from another section, so its task, kind and tag are all set again, and
        // the collection is reloaded last to draw from the new values.
        cell->taskData = taskData;
        cell->isFromSignUp = false;
        cell->isFromEditTask = true;
        cell->delegate = this;
        cell->imageType = kind == DETAIL_SECTION::customImage ? ImageType::customFieldImage : ImageType::document;
        // The tag carries the field's index and not the section: with countBeforeCustomFields at
        // 1, section 3 is tagged 2.
        cell->setCollectionTag(fieldIndex);
        cell->reloadCollection();
        return cell;
    }
    case DETAIL_SECTION::checklist: {
        auto *cell = qobject_cast<ChecklistCell *>(table.dequeueReusableCell(QStringLiteral("ChecklistCell"), path));
        if (!cell)
            return new QWidget;
        // A row past the end or an empty entry gives a blank, unticked line; an entry without a
        // stored check counts as unticked too.
        const ChecklistDataPtr item = path.row < field->checklistArray.size() ? field->checklistArray.at(path.row) : nullptr;
        cell->checklistTitle->setText(item && item->value ? item->value->trimmed() : QString());
        cell->checklistButton->setSelected(item && item->check.value_or(false));
        return cell;
    }
    case DETAIL_SECTION::customBarcode: {
        auto *cell = qobject_cast<NotesCell *>(table.dequeueReusableCell(QStringLiteral("NotesCell"), path));
        if (!cell)
            return new QWidget;
        const QString value = Singleton::customFieldValue(*field);
        cell->actionButton->show();
        cell->delegate = this;
        cell->forEditTask = true;
        // Section and row are packed into one number, so section 3, row 0 becomes 30. The text
        // view further down uses a factor of 1000 and gets 3000 for the same row, so the two tags
        // must not be mixed.
        cell->sectionTag = path.section * 10 + path.row;
        cell->descriptionView->setPlainText(value);
        cell->placeholderLabel->setText(addText() + QLatin1Char(' ') + field->displayLabelName + QLatin1Char(' ') + hereText());
        cell->actionButton->tag = path.section;
        // A reused cell's button may still be connected from its last use. Without this, one tap
        // would call scanCustomBarcode several times, possibly for other sections.
        cell->actionButton->disconnect(this);
        // The section is copied for the handler, since path is a reference that need not outlive
        // this call.
        const int section = path.section;
        connect(cell->actionButton, &QPushButton::clicked, this, [this, section] { scanCustomBarcode(section); });
        cell->actionButton->normalImage = cell->actionButton->selectedImage = QStringLiteral("barcodeCamera");
        // Selected means that a code is stored, and scanCustomBarcode reads this state to decide
        // whether a tap scans at once. Both images are the same, so the selection does not change
        // the picture.
        cell->actionButton->setSelected(!value.isEmpty());
        cell->placeholderLabel->setVisible(value.isEmpty());
        cell->headerLabel->setText(barcodeText());
        cell->descriptionView->tag = path.section * 1000 + path.row;
        return cell;
    }
    case DETAIL_SECTION::audio: {
        auto *cell = qobject_cast<SavedAudioTableViewCell *>(
            table.dequeueReusableCell(QStringLiteral("SavedAudioTableViewCell"), path));
        if (!cell)
            return new QWidget;
        cell->sectionNo = fieldIndex;
        cell->delegate = this;
        cell->deleteButton->hide();
        return cell;
    }
    // These kinds share one cell. customFieldCell tells them apart by the field's dataType text,
    // not by the section kind.
    case DETAIL_SECTION::dropdown:
    case DETAIL_SECTION::text:
    case DETAIL_SECTION::number:
    case DETAIL_SECTION::telephone:
    case DETAIL_SECTION::email:
    case DETAIL_SECTION::url:
    case DETAIL_SECTION::conditionalDropdown:
    case DETAIL_SECTION::date:
    case DETAIL_SECTION::dateFuture:
    case DETAIL_SECTION::datePast:
    case DETAIL_SECTION::dateTime:
    case DETAIL_SECTION::dateTimeFuture:
    case DETAIL_SECTION::dateTimePast:
        return customFieldCell(table, path);
    default:
        return new QWidget;
    }
}

QWidget *AddDeliveryPoint::fixedRowCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<CreateTaskCell *>(table.dequeueReusableCell(CreateTaskCell::identifier, path));
    // Without a cell an empty widget is returned; with a row past the field list the cell goes
    // back as it was dequeued, before anything is read from the list.
    if (!cell || path.row >= createTaskFieldArray.size())
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    using F = CREATE_TASK_FIELDS;
    const F field = createTaskFieldArray.at(path.row);
    cell->delegate = this;
    cell->forCreateTask = true;
    // The last part of the tag is the field's enum value and not its row, so the tag names the
    // same field wherever it stands in createTaskFieldArray.
    cell->textViewCell->tag = path.section * 10 + int(field);
    // Reset first, because a reused cell may still carry the keyboard hints of the phone or email
    // row.
    cell->textViewCell->setInputMethodHints(Qt::ImhNone);
    QString icon, placeholder, text;
    switch (field) {
    case F::description:
        icon = QStringLiteral("details");
        placeholder = enterDescriptionText();
        text = descriptionOfTask;
        break;
    case F::phoneNO:
        icon = QStringLiteral("telephone");
        placeholder = phoneNumberText();
        text = phone;
        cell->textViewCell->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        break;
    case F::email:
        icon = QStringLiteral("customEmail");
        placeholder = emailText();
        text = email;
        cell->textViewCell->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case F::name:
        icon = QStringLiteral("user");
        placeholder = nameText();
        text = name;
        break;
    case F::date: {
        icon = QStringLiteral("customCalendar");
        const std::optional<qint64> type = taskData ? taskData->jobType : std::nullopt;
        // An existing task is labelled by its own job type: 1 is deliver before, 0 is pick up
        // before, and any other or missing type is a start time. A new one uses the start time
        // when layout() is not 0, and otherwise follows indicationOfType.
        if (editTask)
            placeholder = type == 1 ? deliverBeforeText() : type == 0 ? pickupBeforeText() : startTimeText();
        else if (layout() != 0)
            placeholder = startTimeText();
        else
            placeholder = indicationOfType == 1 ? deliverBeforeText() : pickupBeforeText();
        text = displayMoment(date);
        break;
    }
    case F::endDate:
        icon = QStringLiteral("customCalendar");
        placeholder = endTimeText();
        text = displayMoment(endDateOfDatePicker);
        break;
    case F::address:
        icon = QStringLiteral("blackPin");
        placeholder = addressText();
        text = address;
        break;
    case F::template_:
        placeholder = selectTemplateIOSText();
        text = template_;
        break;
    }
    cell->placeHolderLabel->setText(placeholder);
    cell->textViewCell->setPlainText(text);
    // Both branches set the icon's visibility, the arrow and the indent, because a reused cell may
    // last have shown the other sort of row. The template row has no icon, hence its negative
    // indent.
    if (field == F::template_) {
        cell->forEditTask = editTask;
        cell->imageHolder->hide();
        cell->leadingFromImageTOTextView = -12;
        cell->downArrowImage->show();
        if (editTask)
            cell->downArrowImage->setImage(Singleton::shared().imageFromBundle(QStringLiteral("customLock")));
    } else {
        cell->forEditTask = false;
        cell->downArrowImage->hide();
        cell->imageHolder->show();
        cell->imageHolder->setImage(Singleton::shared().imageFromBundle(icon));
        cell->leadingFromImageTOTextView = 14;
    }
    // This reads the text view, so it has to follow setPlainText: the placeholder's position
    // depends on whether the row now has text.
    cell->animatePlaceholder(!cell->textViewCell->toPlainText().isEmpty());
    return cell;
}

// Date types are finished in the first branch and return there. The others get common settings for
// an editable text row, and the chain on dataType then overrides what differs, so the order of the
// two steps matters.
QWidget *AddDeliveryPoint::customFieldCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<CustomFieldsCell *>(table.dequeueReusableCell(QStringLiteral("CustomFieldsCell"), path));
    const CustomFieldsPtr field = fieldOfSection(path.section);
    if (!cell || !field)
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    const int tag = path.section * 10 + path.row;
    const QString value = Singleton::customFieldValue(*field);
    const QString &type = field->dataType;
    cell->delegate = this;
    cell->actionButton->tag = tag;
    cell->detailView->tag = tag;
    // Back to black, since a reused cell may still have the theme colour given to a filled URL
    // field.
    cell->detailView->setTextColor(Qt::black);
    cell->setTakesTouches(true);
    if (fieldType::isDateType(type)) {
        cell->setIcon(QStringLiteral("customCalendar"));
        cell->placeholderLabel->setText(selectText() + QLatin1Char(' ') + field->displayLabelName);
        cell->actionButton->setEnabled(false);
        QString stored = value;
        // The date-only pattern is written with hyphens, so a value such as 2024/05/01 is turned
        // into 2024-05-01 before it is converted.
        stored.replace(QLatin1Char('/'), QLatin1Char('-'));
        const auto agent = Singleton::shared().fleetDetails.load();
        const QString clock = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
        QString shown = fieldType::dateOnlyTypes().contains(type)
                            ? changeDateFormat(stored, QStringLiteral("yyyy-MM-dd"), displayDateFormat(true))
                            : changeDateFormatWithLocale(stored, serverDateFormat, displayDateFormat(true) + QLatin1Char(' ') + clock);
        // When the conversion gives nothing, the stored text is shown with its hyphens, so a value
        // that cannot be read as a date does not vanish from the row.
        cell->detailView->setPlainText(shown.isEmpty() ? stored : shown);
        cell->placeholderLabel->setVisible(stored.isEmpty());
        cell->actionButton->hide();
        return cell;
    }
    cell->placeholderLabel->setText(addText() + QLatin1Char(' ') + field->displayLabelName + QLatin1Char(' ') + hereText());
    cell->actionButton->selectedImage = QStringLiteral("edit");
    cell->actionButton->normalImage = QStringLiteral("doneSmall");
    cell->actionButton->show();
    cell->actionButton->setEnabled(true);
    cell->actionButton->setSelected(true);
    cell->detailView->setPlainText(value);
    cell->setEditable(true);
    cell->placeholderLabel->setVisible(value.isEmpty());
    if (type == QLatin1String("Text")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::standard;
        cell->capitalizesWords = true;
        cell->setIcon(QStringLiteral("input"));
    } else if (type == QLatin1String("Number")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::decimalPad;
        cell->setIcon(QStringLiteral("numericInPut"));
    } else if (type == QLatin1String("Telephone")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::numberPad;
        cell->setIcon(QStringLiteral("telephone"));
    } else if (type == QLatin1String("Email")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::email;
        cell->capitalizesWords = false;
        cell->setIcon(QStringLiteral("customEmail"));
    } else if (type == QLatin1String("URL")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::url;
        cell->capitalizesWords = false;
        cell->setIcon(QStringLiteral("web"));
        if (!value.isEmpty())
            cell->detailView->setTextColor(colors::themeColor());
    } else if (type == QLatin1String("Dropdown")) {
        cell->setIcon(QStringLiteral("dropdownIcon"));
        cell->actionButton->setSelected(false);
        cell->actionButton->normalImage = QStringLiteral("down_arrow");
        // A value with a comma is shown as not chosen yet: "A,B" splits into two parts, so the
        // text is cleared and the select prompt appears, while "A" stays as it is. The field's own
        // value is not changed here.
        if (value.split(QLatin1Char(',')).size() > 1) {
            cell->detailView->setPlainText(QString());
            cell->placeholderLabel->setText(selectText());
            cell->placeholderLabel->show();
        }
    } else if (type == QLatin1String("Conditional-Dropdown")) {
        cell->setIcon(QStringLiteral("dropdownIcon"));
        // The row is locked: the button is disabled but stays visible, because it carries the lock
        // image.
        cell->actionButton->setEnabled(false);
        cell->actionButton->show();
        cell->actionButton->normalImage = QStringLiteral("customLock");
        // The same comma test as for Dropdown with the branches the other way round: fewer than
        // two parts shows the value, more shows the select prompt.
        if (value.split(QLatin1Char(',')).size() < 2) {
            cell->detailView->setPlainText(value);
            cell->placeholderLabel->hide();
        } else {
            cell->detailView->setPlainText(QString());
            cell->placeholderLabel->setText(selectText());
            cell->placeholderLabel->show();
        }
    }
    cell->actionButton->update();
    return cell;
}

// ---- Heights ----

double AddDeliveryPoint::heightForRow(kit::TableView &, const kit::IndexPath &path)
{
    const DETAIL_SECTION kind = sectionKind(path.section);
    if (kind == DETAIL_SECTION::jobDetails)
        return -1;
    const CustomFieldsPtr field = fieldOfSection(path.section);
    // numberOfRows still counts the rows of a collapsed field, so it is the height that hides
    // them. This is tested before the fixed height, so a collapsed document row shrinks as well.
    if (collapsed(field))
        return 0.01;
    return kind == DETAIL_SECTION::document ? 120 : -1;
}

double AddDeliveryPoint::heightForHeader(kit::TableView &, int section)
{
    if (sectionKind(section) == DETAIL_SECTION::jobDetails)
        return headerHeight;
    return collapsed(fieldOfSection(section)) ? 0.01 : 40;
}

double AddDeliveryPoint::heightForFooter(kit::TableView &, int section)
{
    // The last section is tested first, so it gets the form's closing space whatever its kind,
    // even when its field is collapsed.
    if (section == customFieldsArray.size() - 1)
        return footerHeight;
    if (sectionKind(section) == DETAIL_SECTION::jobDetails)
        return headerHeight;
    return collapsed(fieldOfSection(section)) ? 0.01 : 15;
}

QWidget *AddDeliveryPoint::viewForHeader(kit::TableView &table, int section)
{
    const DETAIL_SECTION kind = sectionKind(section);
    if (kind == DETAIL_SECTION::jobDetails) {
        auto *plain = new QWidget;
        plain->resize(view()->width(), int(headerHeight));
        kit::View::setBackgroundColor(plain, Qt::white);
        return plain;
    }
    (void)table;
    DetailHeaderView *header = DetailHeaderView::instanceFromNib();
    if (taskData) {
        // The header gets a copy because a status is written into it just below. On the form's own
        // task that would replace the real status, which openTableField reads.
        header->currentTask = taskData->copy();
        const bool attachmentKind = kind == DETAIL_SECTION::customImage || kind == DETAIL_SECTION::table
                                    || kind == DETAIL_SECTION::audio || kind == DETAIL_SECTION::document;
        header->currentTask->jobStatus = attachmentKind ? 2 : 4;
    }
    configureSectionHeader(section, header);
    return header;
}

QWidget *AddDeliveryPoint::viewForFooter(kit::TableView &, int)
{
    auto *footer = new QWidget;
    footer->resize(view()->width(), int(footerHeight));
    return footer;
}

// ---- Section headers ----

void AddDeliveryPoint::configureSectionHeader(int section, DetailHeaderView *header)
{
    // The header's setters take the field's index, while updateAddButtonState at the end takes the
    // section together with the offset.
    const int i = section - countBeforeCustomFields;
    const DETAIL_SECTION kind = sectionKind(section);
    header->addButton->show();
    QPointer<AddDeliveryPoint> self(this);
    switch (kind) {
    case DETAIL_SECTION::customImage:
        header->setCustomImageHeader(i);
        break;
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::conditionalCheckbox:
        header->setCheckboxHeader(i);
        // checkboxHeaderAction receives nothing but the button and reads the field's index back
        // from this property.
        header->addButton->setProperty("tag", i);
        // A conditional checkbox looks the same but gets no click handler here, so a tap on its
        // button does not change the field.
        if (kind == DETAIL_SECTION::checkbox) {
            QPushButton *button = header->addButton;
            connect(button, &QPushButton::clicked, this, [self, button] {
                if (self)
                    self->checkboxHeaderAction(button);
            });
        }
        break;
    case DETAIL_SECTION::checklist: {
        header->setChecklistHeader(i);
        header->setProperty("tag", i);
        new kit::TapGestureRecognizer(header, [self, i](kit::GestureRecognizer &gesture) {
            if (self && gesture.state() == kit::GestureRecognizer::State::ended)
                self->checklistHeaderTapAction(i);
        });
        // The arrow lets mouse events through to the header, whose tap recognizer opens and closes
        // the list. Otherwise a tap right on the arrow would be taken by the button, which has no
        // handler here.
        header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        const CustomFieldsPtr field = customField(i);
        // A header is built anew whenever the table asks for one, so the arrow's direction must be
        // restored from the field: turned by 180 degrees while the rows are open.
        const bool turned = field && field->showChecklistRows;
        header->addButton->setProperty("turned", turned);
        if (turned)
            kit::View::setTemplateImage(
                header->addButton,
                Singleton::shared().imageFromBundle(QStringLiteral("dropdownDown")).transformed(QTransform().rotate(180)),
                colors::themeColor());
        break;
    }
    case DETAIL_SECTION::table:
        header->setTableHeader(i);
        header->setProperty("tag", i);
        // Here the button keeps its own clicks, so both it and the rest of the header are wired to
        // open the table.
        connect(header->addButton, &QPushButton::clicked, this, [self, i] {
            if (self)
                self->openTableField(i);
        });
        new kit::TapGestureRecognizer(header, [self, i](kit::GestureRecognizer &gesture) {
            if (self && gesture.state() == kit::GestureRecognizer::State::ended)
                self->openTableField(i);
        });
        break;
    case DETAIL_SECTION::customBarcode:
        header->setCustomBarcodeHeader(i);
        break;
    case DETAIL_SECTION::audio:
        header->setAudioHeader(i);
        break;
    case DETAIL_SECTION::document:
        header->setDocumentHeader(i);
        break;
    case DETAIL_SECTION::Signature:
        header->setCustomSignatureHeader(i);
        header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        break;
    default:
        header->setCustomFieldHeader(i);
        break;
    }
    // A signature shows one fixed icon, so it skips the update that sets the button's state for
    // the other kinds.
    if (kind == DETAIL_SECTION::Signature) {
        header->addButton->setIcon(QIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("iconPasswordActive")))));
        header->addButtonImage = QStringLiteral("iconPasswordActive");
    } else {
        header->updateAddButtonState(customFieldsArray, section, countBeforeCustomFields, false);
    }
    // Hidden after all the setters above, so that none of them leaves the label showing on this
    // form.
    header->requiredLabel->hide();
}

void AddDeliveryPoint::checkboxHeaderAction(QAbstractButton *button)
{
    auto *header = qobject_cast<DetailHeaderView *>(button->parentWidget());
    // The new state is the opposite of the one shown: the header knows it, and without a header
    // around the button its checked state is used.
    const bool selected = header ? !header->isAddButtonSelected() : !button->isChecked();
    if (header)
        header->setAddButtonSelected(selected);
    const CustomFieldsPtr field = customField(button->property("tag").toInt());
    if (field) {
        const QString state = selected ? QStringLiteral("true") : QStringLiteral("false");
        // Both values are written together, as the text "true" or "false"; tapping an unselected
        // box stores "true" in each. The reload follows, so the table is redrawn from the changed
        // field.
        field->data = state;
        field->fleetData = state;
    }
    tableViewToCreateNewOrder->reloadData();
}

void AddDeliveryPoint::checklistHeaderTapAction(int fieldIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field)
        return;
    // The flag is flipped before the table is told, because numberOfRows depends on it and must
    // already give the new count when rows are inserted or deleted.
    field->showChecklistRows = !field->showChecklistRows;
    // As many rows as the section counts, so the table and its source never disagree.
    QList<kit::IndexPath> rows;
    // With countBeforeCustomFields at 1, field 2 and three entries, the rows are 0 to 2 of section
    // 3. An empty checklist gives an empty list.
    for (int row = 0; row < field->checklistArray.size(); ++row)
        rows.append({countBeforeCustomFields + fieldIndex, row});
    kit::Animation::performWithoutAnimation([&] {
        if (field->showChecklistRows)
            tableViewToCreateNewOrder->insertRows(rows);
        else
            tableViewToCreateNewOrder->deleteRows(rows);
    });
    auto *header = qobject_cast<DetailHeaderView *>(tableViewToCreateNewOrder->headerView(countBeforeCustomFields + fieldIndex));
    // Without a header view there is nothing to turn; configureSectionHeader sets the right arrow
    // from the flag when the header is next built.
    if (!header)
        return;
    // The header may be replaced before the animation runs, so it is held by a guarded pointer and
    // the direction is copied.
    QPointer<DetailHeaderView> turning(header);
    const bool turned = field->showChecklistRows;
    kit::animate(0.3, 0, [turning, turned] {
        if (!turning)
            return;
        turning->addButton->setProperty("turned", turned);
        const QImage arrow = Singleton::shared().imageFromBundle(QStringLiteral("dropdownDown"));
        kit::View::setTemplateImage(turning->addButton, turned ? arrow.transformed(QTransform().rotate(180)) : arrow,
                                    colors::themeColor());
    });
}

void AddDeliveryPoint::openTableField(int fieldIndex)
{
    kit::ViewController *scene = kit::Storyboard(QStringLiteral("Home")).hasScene(QStringLiteral("TaskTableController"))
                                     ? kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("TaskTableController"))
                                     : nullptr;
    auto *screen = qobject_cast<TaskTableController *>(scene);
    if (!screen || !taskData) {
        // The scene is not presented, so it is deleted here, also when it is of another class.
        // Deleting null does nothing.
        delete scene;
        return;
    }
    screen->selectedIndex = fieldIndex;
    screen->jobId = taskData->jobId;
    screen->jobStatus = 4;
    screen->appOptionalField = taskData->arrivedOptionalField ? taskData->arrivedOptionalField->value : std::nullopt;
    const qint64 status = taskData->jobStatus.value_or(-1);
    // True for the statuses 2, 3, 8 and 9. A task without a status counts as -1 and so gives
    // false.
    screen->taskStatus = status == 2 || status == 3 || status == 8 || status == 9;
    screen->currentTask = taskData;
    screen->forEditTask = true;
    present(screen, true);
}

// ---- Barcode fields ----

void AddDeliveryPoint::scanCustomBarcode(int section)
{
    auto *cell = qobject_cast<NotesCell *>(tableViewToCreateNewOrder->cellForRow({section, 0}));
    if (!cell)
        return;
    // Blanks are trimmed, so a field holding just spaces counts as empty and goes straight to the
    // scanner.
    const QString typed = cell->descriptionView->toPlainText().trimmed();
    // A stored code leaves the button selected, so a tap scans again. A code still being typed
    // over an empty field has it unselected: the first tap selects it, and a second one reaches
    // this branch.
    if (typed.isEmpty() || cell->actionButton->isSelected()) {
        requestScanner({section, 0});
        return;
    }
    // The agent is typing a code: the first tap only ends the typing, which saves it.
    cell->actionButton->setSelected(true);
    cell->descriptionView->resignFirstResponder();
}

void AddDeliveryPoint::requestScanner(const kit::IndexPath &path)
{
    // Typing is ended before the camera is asked for, whether the scanner opens at once or after
    // the permission answer.
    endEditing();
    if (kit::ImagePicker::authorizationStatus() == kit::ImagePicker::AuthorizationStatus::authorized) {
        openScanner(path);
        return;
    }
    QPointer<AddDeliveryPoint> self(this);
    // The answer may come after the form has closed, so the form is guarded, and the path is
    // copied because the caller's one is temporary.
    kit::ImagePicker::requestAccess([self, path](bool granted) {
        if (self)
            self->cameraAccessAnswered(granted, path);
    });
}

// ---- Keyboard ----

void AddDeliveryPoint::keyboardWillShow(const QSizeF &keyboard)
{
    Singleton::shared().keyboardSize = keyboard;
    // openAttachment reads this size and opens no image preview while its height is not 0.
    keyboardSize = keyboard;
    bottomConstraintOfTable = keyboard.height();
    // The table is shortened before the scroll below, so the row is brought into the part that
    // stays above the keyboard.
    layoutContent();
    // The reverse of section * 10 + row: tag 32 means section 3, row 2. The packing holds for rows
    // 0 to 9; row 12 of section 3 would give 42 and be read as section 4, row 2.
    const kit::IndexPath editing{currentTextFieldTag / 10, currentTextFieldTag % 10};
    // The tag may name a row that the table does not have, for example after a checklist was
    // closed, so both parts are compared with the present counts before scrolling.
    if (editing.section < customFieldsArray.size() && editing.row < tableViewToCreateNewOrder->numberOfRows(editing.section))
        tableViewToCreateNewOrder->scrollToRow(editing, kit::ItemListView::ScrollPosition::top);
    if (ErrorView *banner = Singleton::shared().errorMessageView) {
        // The banner can be dismissed before the animation runs, hence the guarded pointer and the
        // second test inside.
        QPointer<ErrorView> moving(banner);
        kit::animate(0.3, 0, [moving] {
            if (moving)
                ErrorView::slideUpAboveKeyboard(moving);
        });
    }
}

void AddDeliveryPoint::keyboardWillHide()
{
    // A zero height also lets openAttachment show image previews again.
    keyboardSize = QSizeF(0, 0);
    // bottomConstraint holds the table's resting distance; the layout must run after it is put
    // back for the table to regain its height.
    bottomConstraintOfTable = bottomConstraint;
    layoutContent();
    Singleton::shared().moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
