// The template's rows: which cell each field kind uses and how it is set, typing, taps, the
// keyboard toolbar, the list and date pickers and their answers, barcodes and checklists.
#include "signup/SignupTemplateController.h"

#include "attachments/ImageTableCell.h"
#include "attachments/ScanView.h"
#include "widgets/DetailHeaderView.h"
#include "fields/ChecklistCell.h"
#include "model/ChecklistData.h"
#include "model/ChecklistJson.h"
#include "model/CustomFields.h"
#include "net/IJReachability.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/CustomFieldTypes.h"
#include "util/DefaultsKeys.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "widgets/TemplateController.h"
#include "widgets/ScannerOverlay.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/media/ImagePicker.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QLineEdit>

namespace drovel {
namespace {

// A row's title: the text in the colour, and a red " *" when the field is required.
QString fieldTitle(const QString &text, bool required, const QColor &colour)
{
    // The escaped text goes in last, so a "%1" inside a label is not taken for a place marker by a
    // later arg call. Escaping also turns a label such as "A<B" into "A&lt;B", which the rich text
    // shows as typed instead of reading it as a tag.
    QString title = QStringLiteral("<span style=\"color: rgba(%1,%2,%3,%4)\">%5</span>")
                        .arg(colour.red())
                        .arg(colour.green())
                        .arg(colour.blue())
                        .arg(colour.alpha())
                        .arg(text.toHtmlEscaped());
    // Added after the escaping, because the star is markup itself; it keeps its red whatever
    // colour the caller passes.
    if (required)
        title += QStringLiteral("<span style=\"color: red; font-weight: bold\"> *</span>");
    return title;
}

// Works on a copy, since replace changes a string in place and the field must keep its own label.
// "first_name" is shown as "first name".
QString shownLabel(const CustomFields &field) { return QString(field.label).replace(QLatin1Char('_'), QLatin1Char(' ')); }

// Black at alpha 128 of 255, about half opaque. The checkbox row uses full black instead, as its
// title stands where other rows show their value.
const QColor dimText(0, 0, 0, 128);

void setRichTitle(QLabel *label, const QString &html)
{
    // Set outright, so that QLabel does not guess the format from the text. The teams row sets
    // plain text on the same label of its cell.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

// Both the drawing of a row and the tap on it ask this in their default branch, so a date kind
// added here must also get a case in cellForRow, or its row stays blank.
bool isDateKind(DETAIL_SECTION kind)
{
    return kind == DETAIL_SECTION::date || kind == DETAIL_SECTION::dateFuture || kind == DETAIL_SECTION::datePast
           || kind == DETAIL_SECTION::dateTime || kind == DETAIL_SECTION::dateTimeFuture
           || kind == DETAIL_SECTION::dateTimePast;
}

} // namespace

// Turns the stored value into the text the row shows; the field itself is left as it was.
QString SignupTemplateController::displayedDate(const CustomFields &field)
{
    QString value = Singleton::customFieldValue(field);
    // The input patterns below are written with dashes, so "2024/03/05" must become "2024-03-05"
    // before it is parsed.
    value.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString &type = field.dataType;
    if (fieldType::dateOnlyTypes().contains(type))
        return changeDateFormat(value, QStringLiteral("yyyy-MM-dd"), displayDateFormat(true));
    // The time part follows the loaded details' own format; with no details loaded it falls back
    // to a 12-hour clock. The stored value is read with the fixed "hh:mm a" pattern either way.
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString time = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    return changeDateFormatWithLocale(value, QStringLiteral("yyyy-MM-dd hh:mm a"), displayDateFormat(true) + QLatin1Char(' ') + time);
}

QWidget *SignupTemplateController::cellForRow(kit::TableView &, const kit::IndexPath &path)
{
    // A section past the end of the model gets a blank widget, so the table still has something to
    // lay out.
    if (path.section >= signupModel.sections.size())
        return new QWidget;
    const DETAIL_SECTION kind = signupModel.sections.at(path.section);
    const int fieldIndex = fieldIndexOf(path.section);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    // This writes to the shared field, not to a copy, and lasts after the row is drawn. It must
    // come before the configure calls, which read appSide, and it also keeps focusField from
    // giving the row the keyboard, since that asks for "1".
    if (isReadOnly() && field)
        field->appSide = QStringLiteral("0");
    // The configure methods below use the field without a check of their own, so this test has to
    // stay ahead of them. The teams row is let through because its value lives in the fleet
    // details and not in a field.
    if (!field && kind != DETAIL_SECTION::teams)
        return new QWidget;
    // The kinds each cell takes are the form's own; the detail's and the new task's lists differ.
    switch (kind) {
    case DETAIL_SECTION::customImage: return configureImageRow(fieldIndex);
    case DETAIL_SECTION::checklist: return configureChecklistRow(fieldIndex, path.row);
    case DETAIL_SECTION::customBarcode: return configureBarcodeRow(fieldIndex);
    case DETAIL_SECTION::document: return configureDocumentRow(fieldIndex);
    case DETAIL_SECTION::text:
    case DETAIL_SECTION::number:
    case DETAIL_SECTION::telephone:
    case DETAIL_SECTION::email:
    case DETAIL_SECTION::url:
    case DETAIL_SECTION::dropdown:
    case DETAIL_SECTION::date:
    case DETAIL_SECTION::dateFuture:
    case DETAIL_SECTION::datePast:
    case DETAIL_SECTION::dateTime:
    case DETAIL_SECTION::dateTimeFuture:
    case DETAIL_SECTION::dateTimePast:
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::teams:
    // Teams passes -1, which becomes the tag of the row's text view; shouldBeginEditingField looks
    // for a negative tag to find the teams section.
    case DETAIL_SECTION::Signature: return configureTextRow(kind == DETAIL_SECTION::teams ? -1 : fieldIndex, kind);
    default: return new QWidget;
    }
}

// Works in three steps: put the cell back to a neutral state, fill it by kind, then apply the
// lock. The lock comes last because it overrides the icon and the touch settings chosen by kind.
QWidget *SignupTemplateController::configureTextRow(int fieldIndex, DETAIL_SECTION kind)
{
    auto *cell = kit::Nib::loadOrMake<SignupTemplateCell>(QStringLiteral("SignupTemplateCell"));
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    cell->delegate = this;
    FieldTextView *text = cell->detailTextView;
    // Besides allowing typing, this brings back the full editing flags in a text edit, which the
    // locked url branch below narrows to selecting and following links.
    text->setReadOnly(false);
    text->tag = fieldIndex;
    if (field)
        setRichTitle(cell->placeholderLabel, fieldTitle(shownLabel(*field), field->required.value_or(false), dimText));
    CellButton *button = cell->actionButton;
    button->show();
    // The button is mere decoration for most kinds: clicks pass through it to what lies beneath.
    // The checkbox case turns this round.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    button->tag = fieldIndex;
    button->setSelected(false);
    // Old click handlers go before the checkbox case connects a new one. Two handlers on one
    // button would run checkAction twice and flip the tick straight back.
    button->removeActions();
    text->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    text->setPlainText(QString());
    cell->placeholderLabel->show();
    const auto lockIcon = [button] { button->setNormalImage(QStringLiteral("iconPasswordActive")); };
    Qt::InputMethodHints keyboard = Qt::ImhNone;
    switch (kind) {
    case DETAIL_SECTION::text:
    case DETAIL_SECTION::number:
        button->hide();
        text->setPlainText(Singleton::customFieldValue(*field));
        if (kind == DETAIL_SECTION::number)
            keyboard = Qt::ImhDigitsOnly;
        break;
    case DETAIL_SECTION::telephone:
        button->setNormalImage(QStringLiteral("telephone"));
        text->setPlainText(Singleton::customFieldValue(*field));
        keyboard = Qt::ImhDialableCharactersOnly;
        break;
    case DETAIL_SECTION::email:
        button->setNormalImage(QStringLiteral("customEmail"));
        text->setPlainText(Singleton::customFieldValue(*field));
        keyboard = Qt::ImhEmailCharactersOnly;
        break;
    case DETAIL_SECTION::url:
        button->setNormalImage(QStringLiteral("web"));
        text->setPlainText(Singleton::customFieldValue(*field));
        keyboard = Qt::ImhUrlCharactersOnly;
        break;
    case DETAIL_SECTION::dropdown: {
        button->setNormalImage(QStringLiteral("smallDownArrow"));
        const QString value = Singleton::customFieldValue(*field);
        // A value with a comma is shown as the select prompt, not as a choice: "Red" appears as
        // "Red", while "Red,Blue" appears as the prompt.
        text->setPlainText(value.contains(QLatin1Char(',')) ? selectText() : value);
        break;
    }
    case DETAIL_SECTION::checkbox: {
        // Replaces the "0" that cellForRow has just written for a read-only form. It has to happen
        // before isLocked is asked further down.
        if (isReadOnly())
            field->appSide = QStringLiteral("3");
        button->setNormalImage(QStringLiteral("checkboxEmpty"));
        button->setSelectedImage(QStringLiteral("checkboxTicked"));
        // The title moves into the text view, so the placeholder would repeat it. For the same
        // reason placeTitle is skipped for this kind at the end.
        cell->placeholderLabel->hide();
        text->setReadOnly(true);
        text->document()->setHtml(fieldTitle(shownLabel(*field), field->required.value_or(false), Qt::black));
        // Text and button swap roles here: the text lets clicks through and the button takes them.
        text->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        button->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        connect(button, &QPushButton::clicked, this, [this, button] { checkAction(button); });
        const QString value = Singleton::customFieldValue(*field);
        // An empty value, "false" and "0" leave the box clear; another value, such as "true" or
        // "1", ticks it.
        button->setSelected(!(value.isEmpty() || value == QLatin1String("false") || value == QLatin1String("0")));
        break;
    }
    case DETAIL_SECTION::teams: {
        button->setNormalImage(QStringLiteral("smallDownArrow"));
        const auto agent = Singleton::shared().fleetDetails.load();
        const std::shared_ptr<AssignedTeamDetails> team = agent ? agent->teams : nullptr;
        // Three outcomes: no team or no name gives an empty text, a name that is present but empty
        // gives the select prompt, and otherwise the name itself is shown.
        text->setPlainText(!team || !team->teamName ? QString() : team->teamName->isEmpty() ? selectText() : *team->teamName);
        text->setTextColor(Qt::black);
        cell->placeholderLabel->setTextFormat(Qt::PlainText);
        cell->placeholderLabel->setText(teamText());
        // Opened from the profile, the whole row lets clicks through and carries the lock icon,
        // whether or not the form is being edited.
        if (fromProfileVC) {
            cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            lockIcon();
        } else {
            cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
        cell->placeTitle(!text->toPlainText().isEmpty());
        // Returns here because there is no field for this row, and the lock code after the switch
        // reads one.
        return cell;
    }
    case DETAIL_SECTION::Signature: button->setNormalImage(QStringLiteral("customSignature")); break;
    default:
        if (isDateKind(kind)) {
            button->setNormalImage(QStringLiteral("customCalendar"));
            text->setPlainText(displayedDate(*field));
        }
        break;
    }
    text->setInputMethodHints(keyboard);
    const bool locked = isLocked(*field);
    // A locked url normally still lets its link be opened. The exception is the profile while it
    // is not being edited, where the url falls to the next branch and is closed like the other
    // kinds.
    if (kind == DETAIL_SECTION::url && locked && !(fromProfileVC && !isEditingEnabled)) {
        // Locked by the platform only: its links stay usable.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        text->setReadOnly(true);
        // Must follow setReadOnly, which resets the interaction flags of a text edit and would
        // take the link access away again.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        button->show();
        lockIcon();
    } else if (locked) {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // These two kinds hid their button above, so it has to be shown again to carry the lock
        // icon.
        if (kind == DETAIL_SECTION::text || kind == DETAIL_SECTION::number)
            button->show();
        lockIcon();
    } else {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // A read-only form closes the checkbox whatever isLocked answered for the appSide value set
    // above.
    if (kind == DETAIL_SECTION::checkbox && isReadOnly())
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The title takes its filled position when there is text to show. A signature row has no text
    // of its own, so it is passed false.
    if (kind != DETAIL_SECTION::checkbox)
        cell->placeTitle(kind != DETAIL_SECTION::Signature && !text->toPlainText().isEmpty());
    return cell;
}

QWidget *SignupTemplateController::configureImageRow(int fieldIndex)
{
    auto *cell = kit::Nib::loadOrMake<SignupImageCell>(QStringLiteral("SignupImageCell"));
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    cell->delegate = this;
    cell->collectionTag = fieldIndex;
    setRichTitle(cell->titleLabel, fieldTitle(shownLabel(*field), field->required.value_or(false), dimText));
    cell->actionButton->tag = fieldIndex;
    cell->actionButton->removeActions();
    // The index is captured by value, so the handler does not depend on the cell's tag at the time
    // of the click.
    connect(cell->actionButton, &QPushButton::clicked, this, [this, fieldIndex] { addImageAction(fieldIndex, false); });
    const bool locked = isLocked(*field);
    // Set, like the tag and the delegate above, before the collection is reloaded further down, so
    // the reload sees this row's settings.
    cell->previewMode = locked;
    cell->actionButton->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    cell->actionButton->setNormalImage(locked ? QStringLiteral("iconPasswordActive") : QStringLiteral("add"));
    cell->imageCollectionView->reloadData();
    const bool empty = field->imageArray.isEmpty();
    cell->imageCollectionView->setVisible(!empty);
    cell->placeholderLabel->setVisible(empty);
    cell->placeholderLabel->setText(noText() + QLatin1Char(' ') + imageText());
    // The button shows for 0 to 5 images and goes at 6: with 5 there is still room for one more.
    // As the lock icon sits on the same button, it goes as well.
    cell->actionButton->setVisible(field->imageArray.size() <= 5);
    return cell;
}

QWidget *SignupTemplateController::configureDocumentRow(int fieldIndex)
{
    auto *cell = kit::Nib::loadOrMake<ImageTableCell>(QStringLiteral("ImageTableCell"));
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    cell->isFromSignUp = true;
    // True just while the profile is being viewed; once editing starts the cell is treated as on
    // the sign-up form.
    cell->isFromProfileVC = fromProfileVC && !isEditingEnabled;
    cell->imageType = ImageType::document;
    cell->setCollectionTag(fieldIndex);
    cell->delegate = this;
    cell->topOfCollectionView = 0;
    // Kept as a dynamic property, the same way the date picker carries its field index.
    cell->expiryDate->setProperty("tag", fieldIndex);
    const bool plainOrLocked = field->appSide == QLatin1String("0") || field->appSide == QLatin1String("Read Only")
                               || field->dataType == QLatin1String("Document");
    // The expiry line is hidden when the date is present but empty and the field is locked or a
    // plain document. A date that is not set at all takes the other branch and shows as blank
    // text.
    if (plainOrLocked && field->expiryDate && field->expiryDate->isEmpty()) {
        cell->expiryDate->hide();
        // The height goes with the visibility: 0 when hidden, 30 when shown, so the two must be
        // changed together.
        cell->heightOfExpiryDate = 0;
    } else {
        cell->expiryDate->show();
        cell->heightOfExpiryDate = 30;
        cell->expiryDate->setText(field->expiryDate.value_or(QString()));
    }
    cell->expiryDate->setAttribute(Qt::WA_TransparentForMouseEvents, fromProfileVC && !isEditingEnabled);
    // Comes last, once the image type, tag, delegate and heights are in place.
    cell->reloadCollection();
    return cell;
}

QWidget *SignupTemplateController::configureChecklistRow(int fieldIndex, int row)
{
    auto *cell = kit::Nib::loadOrMake<ChecklistCell>(QStringLiteral("ChecklistCell"));
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    // Asking for a row past the end gives a null pointer rather than a failure, and the lines
    // below then show an empty, unticked row.
    const ChecklistDataPtr item = field->checklistArray.value(row);
    cell->checklistTitle->setText(item && item->value ? item->value->trimmed() : QString());
    cell->setTakesTouches(!isLocked(*field));
    cell->checklistButton->setSelected(item && item->check.value_or(false));
    return cell;
}

QWidget *SignupTemplateController::configureBarcodeRow(int fieldIndex)
{
    auto *cell = kit::Nib::loadOrMake<CustomBarCodeCell>(QStringLiteral("CustomBarCodeCell"));
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    cell->delegate = this;
    const QString value = Singleton::customFieldValue(*field);
    cell->descriptionView->setPlainText(value);
    cell->descriptionView->tag = fieldIndex;
    cell->placeholderLabel->setText(addText() + QLatin1Char(' ') + barcodeText() + QLatin1Char(' ') + hereText());
    CellButton *button = cell->actionButton;
    // The button's selected state is also its mode. Selected shows the camera and a tap scans; not
    // selected shows the done mark and a tap ends typing. scanCustomBarcode reads this state, so
    // image and state must stay in step.
    button->setSelectedImage(QStringLiteral("barcodeCamera"));
    button->setNormalImage(QStringLiteral("doneSmall"));
    button->setTint(QColor(70, 149, 246));
    cell->actionButtonTrailing = 0;
    button->tag = fieldIndex;
    button->removeActions();
    connect(button, &QPushButton::clicked, this, [this, button] { scanCustomBarcode(button); });
    button->setSelected(true);
    setRichTitle(cell->headerLabel, fieldTitle(field->displayLabelName, field->required.value_or(false), dimText));
    cell->placeholderLabel->setVisible(value.isEmpty());
    if (isLocked(*field)) {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        button->setNormalImage(QStringLiteral("iconPasswordActive"));
        button->setTint(Qt::black);
        // The lock was put in the normal image, which shows when the button is not selected; left
        // selected, it would still show the camera.
        button->setSelected(false);
        cell->actionButtonTrailing = -10;
    } else {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    return cell;
}

// ---- taps ----

void SignupTemplateController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    // An unknown section falls back to the table kind, which matches neither branch below.
    const DETAIL_SECTION kind = signupModel.sections.value(path.section, DETAIL_SECTION::table);
    const int fieldIndex = fieldIndexOf(path.section);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    if (kind == DETAIL_SECTION::checkbox) {
        // Holds the new state, not the old one: an empty or "false" value becomes "true", and the
        // next tap makes it "false".
        const bool ticked = field->fleetData.isEmpty() || field->fleetData == QLatin1String("false");
        field->fleetData = ticked ? QStringLiteral("true") : QStringLiteral("false");
        reloadField(fieldIndex);
    } else if (kind == DETAIL_SECTION::checklist) {
        // Guards against a tap on a row that is no longer in the list, and against a null entry in
        // it.
        if (path.row < 0 || path.row >= field->checklistArray.size() || !field->checklistArray.at(path.row))
            return;
        ChecklistData &item = *field->checklistArray[path.row];
        // A check that was not set counts as false, so the first tap ticks the item. The item is
        // shared with the list, so the JSON written next already holds the change.
        item.check = !item.check.value_or(false);
        storeChecklist(*field);
        signupTable->reloadRows({path});
    }
}

void SignupTemplateController::checkAction(CellButton *button)
{
    button->setSelected(!button->isSelected());
    // The button has already flipped, and the field takes its value from it; didSelectRow works
    // the other way round, from the stored value.
    if (const std::shared_ptr<CustomFields> field = fieldAt(button->tag)) {
        field->fleetData = button->isSelected() ? QStringLiteral("true") : QStringLiteral("false");
        reloadField(button->tag);
    }
}

// Writes the whole list again after a change to one item, and keeps data and fleetData equal.
void SignupTemplateController::storeChecklist(CustomFields &field)
{
    const QString json = checklistJsonText(field.checklistArray);
    field.data = json;
    field.fleetData = json;
}

void SignupTemplateController::toggleChecklistRows(int fieldIndex)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // With nothing to unfold, the user gets a message and the flag stays as it was.
    if (field->checklistArray.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    // The flag changes before the table is told of the new rows, so the choice between inserting
    // and deleting follows the new state.
    field->showChecklistRows = !field->showChecklistRows;
    const int section = sectionOf(fieldIndex);
    // One path for each item: a list of 3 in section 4 gives rows 0, 1 and 2 of section 4.
    QList<kit::IndexPath> rows;
    for (int row = 0; row < field->checklistArray.size(); ++row)
        rows << kit::IndexPath{section, row};
    if (field->showChecklistRows)
        signupTable->insertRows(rows);
    else
        signupTable->deleteRows(rows);
    // The header's arrow follows.
    signupTable->reloadSections({section});
}

// ---- typing ----

bool SignupTemplateController::shouldBeginEditingField(FieldTextView *view)
{
    // The toolbar is told first, even for the kinds that refuse the keyboard below.
    if (keyboardToolbar)
        keyboardToolbar->currentTextField = view;
    const int fieldIndex = view->tag;
    // A negative tag means the teams row. If the form has no teams section, -1 goes on to the
    // lookup, which gives the table kind, and editing is refused.
    const int section = fieldIndex < 0 ? signupModel.teamsSection().value_or(-1) : sectionOf(fieldIndex);
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    switch (kind) {
    case DETAIL_SECTION::text:
    case DETAIL_SECTION::number:
    case DETAIL_SECTION::telephone:
    case DETAIL_SECTION::email:
    case DETAIL_SECTION::url: return true;
    // From here on the answer is false: the row opens a list, pad or picker of its own, and the
    // keyboard must not come up beside it.
    case DETAIL_SECTION::dropdown: showDropdownList(fieldIndex); return false;
    case DETAIL_SECTION::teams: showTeamPicker(); return false;
    case DETAIL_SECTION::Signature: showSignaturePad(fieldIndex); return false;
    default:
        if (isDateKind(kind))
            if (const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex))
                showDatePicker(*field, fieldIndex);
        return false;
    }
}

void SignupTemplateController::fieldTextChanged(FieldTextView *)
{
    // The row grows with its text; a reload would take the keyboard away.
    kit::Animation::performWithoutAnimation([&] {
        signupTable->beginUpdates();
        signupTable->endUpdates();
    });
}

void SignupTemplateController::storeFieldText(FieldTextView *view)
{
    // The text goes into the field as typed; a view whose tag matches no field stores nothing.
    if (const std::shared_ptr<CustomFields> field = fieldAt(view->tag))
        field->fleetData = view->toPlainText();
}

// ---- lists ----

void SignupTemplateController::showDropdownList(int fieldIndex)
{
    endEditing();
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // Leaves before the keyboard observers are stopped, since with no list opened there would be
    // no answer to bring them back.
    if (field->dropdown.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    auto *picker = new TemplateController;
    // Remembered so that didSelectItem can tell that an answer belongs to an open list.
    drowDownWithSearch = picker;
    picker->itemArray = field->dropdown;
    picker->placeholderValue = field->displayLabelName;
    picker->setDelegate(this);
    // Comes back with the answer and tells applyListChoice which field to fill.
    picker->tag = fieldIndex;
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    kit::Keyboard::stopObserving(this);
    present(picker, false);
}

void SignupTemplateController::showTeamPicker()
{
    endEditing();
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without loaded details or a list of teams the tap has no effect.
    if (!agent || !agent->teamsArray)
        return;
    auto *picker = new TemplateController;
    drowDownWithSearch = picker;
    picker->itemArray = *agent->teamsArray;
    picker->placeholderValue = teamText();
    picker->setDelegate(this);
    // There is no field to name, so -1 sends the answer to the team branch of applyListChoice.
    picker->tag = -1;
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    kit::Keyboard::stopObserving(this);
    present(picker, false);
}

void SignupTemplateController::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int)
{
    // An answer with no list open is ignored, and so is a second one, as the pointer is cleared
    // after the first. A cancelled list changes no value but is still cleared here.
    if (drowDownWithSearch) {
        if (!isCancelled)
            applyListChoice(value, int(tag));
        drowDownWithSearch = nullptr;
    }
    // Both observers the opener stopped come back.
    observeKeyboard(true, true);
}

void SignupTemplateController::applyListChoice(const QString &value, int tag)
{
    // The choice is refused when there is no network and the appCaching setting is not 1. The old
    // value then stays in place.
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    if (tag < 0) {
        const auto current = Singleton::shared().fleetDetails.load();
        if (current && current->teams) {
            // Changes a copy and then swaps it in, so code still holding the earlier details does
            // not see them change. The team is copied separately, because copying the details
            // copies just the pointer to it.
            auto agent = std::make_shared<FleetInfoDetails>(*current);
            agent->teams = std::make_shared<AssignedTeamDetails>(*current->teams);
            agent->teams->teamName = value;
            Singleton::shared().fleetDetails = agent;
        }
        // Reloads even if there was no team to rename, so the row shows what is really stored.
        if (const std::optional<int> section = signupModel.teamsSection()) {
            kit::Animation::performWithoutAnimation([&] {
                signupTable->reloadSections({*section});
            });
        }
        return;
    }
    if (const std::shared_ptr<CustomFields> field = fieldAt(tag))
        field->fleetData = value;
    reloadField(tag);
}

// ---- dates ----

void SignupTemplateController::pickerDidCancel()
{
    if (customPicker)
        applyPickedDate(QString(), customPicker->property("tag").toInt());
}

void SignupTemplateController::pickerDidSelectDate(const QString &date)
{
    endEditing();
    // The picker carries its field index as a property. applyPickedDate clears the picker, so a
    // further answer from it does nothing.
    if (customPicker)
        applyPickedDate(date, customPicker->property("tag").toInt());
}

void SignupTemplateController::applyPickedDate(const QString &text, int fieldIndex)
{
    if (IJReachability::isConnectedToNetwork()) {
        if (const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex)) {
            // A document's own content stays in fleetData, so its date goes to expiryDate; for
            // other types the date is the value itself.
            if (field->dataType == QLatin1String("DocumentWithExpiry"))
                field->expiryDate = text;
            else
                field->fleetData = text;
        }
        reloadField(fieldIndex);
    } else {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
    }
    // Cleared whether or not the date was stored, so the picker counts as closed offline too.
    customPicker = nullptr;
}

// ---- keyboard toolbar ----

void SignupTemplateController::doneTapped() { endEditing(); }

// Shared by the toolbar's next and previous. It scrolls to the row first and then, if the field
// can be edited, gives it the keyboard.
void SignupTemplateController::focusField(int fieldIndex, bool forward)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    const int section = sectionOf(fieldIndex);
    if (!field || section < 0) {
        endEditing();
        return;
    }
    signupTable->scrollToRow({section, 0}, kit::ItemListView::ScrollPosition::middle);
    // A field whose appSide is not "1" is scrolled into view, but the keyboard is closed.
    if (field->appSide != QLatin1String("1")) {
        endEditing();
        return;
    }
    // The controller may be gone when the delay ends, so the task holds a guarded pointer and
    // checks it first.
    QPointer<SignupTemplateController> self(this);
    kit::Dispatch::mainAfter(0.2, [self, section, forward] {
        if (!self)
            return;
        // The cell is looked up after the delay, when the scroll has had time to bring the row in.
        // A row of another kind, such as images, is left without focus.
        QWidget *row = self->signupTable->cellForRow({section, 0});
        if (auto *text = qobject_cast<SignupTemplateCell *>(row))
            text->detailTextView->becomeFirstResponder();
        else if (auto *barcode = qobject_cast<CustomBarCodeCell *>(row); barcode && forward)
            barcode->descriptionView->becomeFirstResponder();
    });
}

void SignupTemplateController::focusNextField(QWidget *current)
{
    auto *view = qobject_cast<FieldTextView *>(current);
    const int next = view ? view->tag + 1 : -1;
    // With 5 fields, tag 3 moves on to 4, while tag 4 gives 5 and ends editing. The teams row has
    // tag -1 and ends here too; without the sign test its next would be field 0.
    if (!view || view->tag < 0 || next >= SignupModel::templateFields().size()) {
        endEditing();
        return;
    }
    focusField(next, true);
}

void SignupTemplateController::focusPreviousField(QWidget *current)
{
    auto *view = qobject_cast<FieldTextView *>(current);
    // Tag 1 goes back to field 0; tag 0 and the teams row's -1 end editing.
    if (!view || view->tag - 1 < 0) {
        endEditing();
        return;
    }
    focusField(view->tag - 1, false);
}

// ---- barcodes ----

void SignupTemplateController::barcodeEditingBegan(int tag) { currentBarCodeIndex = tag; }

void SignupTemplateController::barcodeTextChanged(FieldTextView *view)
{
    // The text is then stored under the index that barcodeEditingBegan or the scanner set, not
    // under the view's tag, so that index must be set before typing arrives.
    fieldTextChanged(view);
    storeScannedBarcode(view->toPlainText());
}

void SignupTemplateController::scanCustomBarcode(CellButton *button)
{
    const int section = sectionOf(button->tag);
    if (!qobject_cast<CustomBarCodeCell *>(signupTable->cellForRow({section, 0})))
        return;
    // Selected is the camera mode, so the tap scans. Otherwise the tap means typing is done, and
    // the button goes back to camera mode.
    if (button->isSelected()) {
        scanBarcodeWithCameraCheck(button->tag);
        return;
    }
    endEditing();
    button->setSelected(true);
}

void SignupTemplateController::scanBarcodeWithCameraCheck(int fieldIndex)
{
    endEditing();
    if (kit::ImagePicker::authorizationStatus() == kit::ImagePicker::AuthorizationStatus::authorized) {
        openBarcodeScanner(fieldIndex);
        return;
    }
    // The user may leave the form while the permission question is open, hence the guarded
    // pointer. The answer is moved to the main queue before the form is touched.
    QPointer<SignupTemplateController> self(this);
    kit::ImagePicker::requestAccess([self, fieldIndex](bool granted) {
        kit::Dispatch::main([self, fieldIndex, granted] {
            if (!self)
                return;
            if (granted)
                self->openBarcodeScanner(fieldIndex);
            else
                Singleton::shared().showErrorMessage(permissionToOpenCameraText(), ERROR_TYPE::error);
        });
    });
}

void SignupTemplateController::openBarcodeScanner(int fieldIndex)
{
    kit::Analytics::logEvent(QStringLiteral("Signup_Barcode_Scan"), {});
    kit::CrashReports::logCustomEvent(QStringLiteral("Signup_Barcode_Scan"), {});
    auto *scanner = layScannerOver<ScanView>(view(), this, scanView);
    if (!scanner)
        return;
    // Set after the scanner is known to exist, so a failed opening leaves the earlier index alone.
    // storeScannedBarcode uses it to find the field for the code.
    currentBarCodeIndex = fieldIndex;
    endEditing();
    scanner->setScanView();
}

void SignupTemplateController::storeScannedBarcode(const QString &code)
{
    // Tests whether an index was set at all; index 0 is a valid field and passes.
    if (!currentBarCodeIndex)
        return;
    auto *cell = qobject_cast<CustomBarCodeCell *>(signupTable->cellForRow({sectionOf(*currentBarCodeIndex), 0}));
    const std::shared_ptr<CustomFields> field = fieldAt(*currentBarCodeIndex);
    if (!cell || !field)
        return;
    // While the user types, the view already holds this text. Setting it again would move the
    // cursor to the start, so it is written just when it differs, as after a scan.
    if (cell->descriptionView->toPlainText() != code)
        cell->descriptionView->setPlainText(code);
    field->data = code;
    field->fleetData = code;
    cell->placeholderLabel->setVisible(code.isEmpty());
    // An empty code brings the camera back; a code such as "A12" shows the done mark, and the next
    // tap ends typing.
    cell->actionButton->setSelected(code.isEmpty());
}

void SignupTemplateController::closeScanner()
{
    if (scanView) {
        scanView->hide();
        // Deleted once control is back in the event loop, so this can be called from the scanner's
        // own handler; hiding it first takes it off the screen at once.
        scanView->deleteLater();
    }
    scanView = nullptr;
}

} // namespace drovel
