/*
 * Runs the table of a task's detail sheet: it supplies heights, headers and footers, while the
 * model supplies the section list, the rows and the cells. The first customStart() sections belong
 * to the task itself, and from there on a section stands for the custom field at section minus
 * customStart(). setUpTable has to run after model is set, as it connects the table to its source.
 * Taps on headers and reports from cells are checked here and mostly passed on to the delegate;
 * without one they end quietly.
 */
#include "detail/JobDetailView.h"

#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "attachments/SignatureView.h"
#include "widgets/InvoiceModel.h"
#include "detail/JobDetailsDelegate.h"
#include "detail/StatusModel.h"
#include "fields/CustomFieldsCell.h"
#include "fields/NotesCell.h"
#include "fields/FieldTextView.h"
#include "location/LocationTracker.h"
#include "model/TaskHistory.h"
#include "model/ChecklistData.h"
#include "model/ChecklistJson.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "net/IJReachability.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"
#include "widgets/KeyboardToolbar.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTransform>

namespace drovel {

namespace {
// A task without the rule counts as having it off.
bool ruleIsOn(const AppOptionalFieldsPtr &rule) { return rule && rule->value == 1; }

// Notes, the signature and images show while the task's rule for them is on; none for the others.
std::optional<bool> taskSectionRuleOn(DETAIL_SECTION kind, const TasksAssignedToDate &task)
{
    switch (kind) {
    case DETAIL_SECTION::notes:
        return ruleIsOn(task.noteOptionalField);
    case DETAIL_SECTION::signature:
        return ruleIsOn(task.signatureOptionalField);
    case DETAIL_SECTION::image:
        return ruleIsOn(task.imageOptionalField);
    default:
        return std::nullopt;
    }
}
} // namespace

JobDetailView::JobDetailView(QWidget *parent)
    : QWidget(parent), detailsTable(new kit::TableView(this)), slideButton(new QPushButton(this)),
      keyboardToolbar(new KeyboardToolbar(this)), currentTask(Singleton::shared().selectedTaskDetails),
      m_titleFont(DetailHeaderView::titleFont())
{
    kit::View::setBackgroundColor(this, Qt::white);
    slideButton->setFlat(true);
    kit::View::setTemplateImage(slideButton, Singleton::shared().imageFromBundle(QStringLiteral("downArrow")), Qt::gray);
    keyboardToolbar->hide();
    keyboardToolbar->setupButtons();
    keyboardToolbar->keyboardDelegate = this;
    headerHeight = kit::Device::isPad() ? 32 : 34;
}

JobDetailView::~JobDetailView()
{
    // A field still being edited ends its editing as its cell goes, and must not ask this sheet,
    // which is no longer one by then.
    for (CustomFieldsCell *cell : findChildren<CustomFieldsCell *>())
        cell->delegate = nullptr;
    // Child widgets are deleted after this body, by the base class, so the cells can still be
    // found here.
    for (NotesCell *cell : findChildren<NotesCell *>())
        cell->delegate = nullptr;
}

void JobDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTable();
}

// The top 24 hold the slide button, centred: in a width of 400 it starts at 178. With a height of
// 600 and a bottom space of 50 the table gets 526, and in a very low sheet 0 rather than a
// negative height.
void JobDetailView::layoutTable()
{
    slideButton->setGeometry((width() - 44) / 2, 0, 44, 24);
    detailsTable->setGeometry(0, 24, width(), std::max(0, height() - 24 - int(bottomConstraintOfDetailTable)));
}

// The task is taken again, since numberOfSections shows nothing without one. The model gets its
// sections, table and host before the reload asks for rows.
void JobDetailView::setUpTable()
{
    currentTask = Singleton::shared().selectedTaskDetails;
    if (!model)
        return;
    model->setUpSections();
    detailsTable->setDataSource(this);
    detailsTable->setDelegate(this);
    model->detailsTable = detailsTable;
    // The cells' owner is the table's parent: this sheet.
    model->hostView = this;
    model->registerCells(*detailsTable);
    // Rows of automatic height take what their cells ask for.
    detailsTable->automaticRowHeights = true;
    detailsTable->rowHeight = automaticRowEstimate;
    detailsTable->reloadData();
}

// When the model gives no count, the number of sections is used, so that no section can pass as a
// custom field: the last of 6 gives 5 - 6 = -1, which fieldOf answers with null.
int JobDetailView::customStart() const { return model ? model->countBeforeCustomFields.value_or(int(model->sections.size())) : 0; }

// With customStart() at 4, section 6 is field 2 and section 3 gives -1, thus no field. Callers
// have to expect null.
CustomFieldsPtr JobDetailView::fieldOf(int section) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const int index = section - customStart();
    if (!task || !task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return nullptr;
    return task->customFieldArray->at(index);
}

// Passing this test also means that the model, the task and its field array exist, and callers
// build on that. The task's own sections pass with a negative difference; with customStart() at 4
// and 2 fields, sections 0 to 5 pass and 6 fails, even if the model lists it.
bool JobDetailView::isSectionInRange(int section) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!model || section < 0 || section >= model->sections.size() || !task || !task->customFieldArray)
        return false;
    return section - customStart() < task->customFieldArray->size();
}

int JobDetailView::numberOfSections(kit::TableView &) { return model && currentTask ? int(model->sections.size()) : 0; }

int JobDetailView::numberOfRows(kit::TableView &, int section) { return model ? model->numberOfRows(section) : 0; }

QWidget *JobDetailView::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    return model ? model->cellForRow(table, path) : nullptr;
}

// A height of -1 leaves the row to automatic sizing by its cell, and 0 hides it. Fields whose
// appSide is "2" are hidden here, in the header and in the footer alike, so the three methods have
// to agree.
double JobDetailView::rowHeight(const kit::IndexPath &path) const
{
    if (!isSectionInRange(path.section))
        return 0;
    switch (model->sections[path.section]) {
    case DETAIL_SECTION::jobDetails:
    case DETAIL_SECTION::notes:
    case DETAIL_SECTION::signature:
    case DETAIL_SECTION::image:
    case DETAIL_SECTION::barcode:
    case DETAIL_SECTION::invoice:
    case DETAIL_SECTION::earnings:
        return -1;
    case DETAIL_SECTION::document:
        return 100;
    default: {
        const CustomFieldsPtr field = fieldOf(path.section);
        return field && field->appSide == QLatin1String("2") ? 0 : -1;
    }
    }
}

double JobDetailView::titleHeaderHeight(const QString &title) const
{
    // Before the first layout the table has no width, so the screen's width less 10 stands in for
    // it.
    const double width = DetailHeaderView::titleWidth(detailsTable->width() > 0 ? detailsTable->width() : constants::screenWidth() - 10);
    const double h = textBoundingRect(title, m_titleFont, width).height();
    // A title lower than normalHeaderHeight gets 43 with the phone's headerHeight of 34, and 41
    // with the iPad's 32.
    if (h < normalHeaderHeight)
        return headerHeight + 9;
    if (h > 58)
        return 55;
    return h + normalHeaderHeight;
}

// The task's rules for notes, signature and images are asked first; the switch decides only the
// other kinds.
double JobDetailView::sectionHeaderHeight(int section) const
{
    if (!isSectionInRange(section))
        return hiddenHeight;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const auto shownIf = [this](bool shown) { return shown ? headerHeight : hiddenHeight; };
    const DETAIL_SECTION kind = model->sections[section];
    if (const std::optional<bool> on = task ? taskSectionRuleOn(kind, *task) : std::nullopt)
        return shownIf(*on);
    switch (kind) {
    case DETAIL_SECTION::jobDetails:
        return hiddenHeight;
    case DETAIL_SECTION::barcode:
        return shownIf(ruleIsOn(task->scannerOptionalField));
    // Either the task or the agent's settings can ask for this check; one of them is enough.
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess: {
        const auto agent = Singleton::shared().fleetDetails.load();
        return shownIf(task->verifyBarecodeAtDelivery == 1 || (agent && agent->automaticBarcode == 1));
    }
    case DETAIL_SECTION::invoice:
    case DETAIL_SECTION::earnings:
        return headerHeight;
    default: {
        const CustomFieldsPtr field = fieldOf(section);
        if (!field || field->appSide == QLatin1String("2"))
            return hiddenHeight;
        return titleHeaderHeight(field->displayLabelName);
    }
    }
}

// Checks the section against the model only, so the task's own sections keep their footers even
// when the task has no custom field array.
double JobDetailView::sectionFooterHeight(int section) const
{
    if (!model || section < 0 || section >= model->sections.size())
        return hiddenHeight;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return hiddenHeight;
    const auto shownIf = [](bool shown) { return shown ? footerHeight : hiddenHeight; };
    const DETAIL_SECTION kind = model->sections[section];
    if (const std::optional<bool> on = taskSectionRuleOn(kind, *task))
        return shownIf(*on);
    switch (kind) {
    // Wider than the header's test: the footer also shows when only a verification setting is on.
    case DETAIL_SECTION::barcode: {
        const auto agent = Singleton::shared().fleetDetails.load();
        return shownIf(ruleIsOn(task->scannerOptionalField) || task->verifyBarecodeAtDelivery == 1
                       || (agent && agent->automaticBarcode == 1));
    }
    case DETAIL_SECTION::jobDetails:
    case DETAIL_SECTION::invoice:
    case DETAIL_SECTION::earnings:
        return footerHeight;
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess:
        return 0.09;
    case DETAIL_SECTION::audio:
        return hiddenHeight;
    default: {
        const CustomFieldsPtr field = fieldOf(section);
        return !field || field->appSide == QLatin1String("2") ? hiddenHeight : footerHeight;
    }
    }
}

// The model fills the header first, then its button gets the action for the kind of section. Some
// actions take the section number and others the field index, so the pairing in the switch
// matters: with customStart() at 4, section 6 is passed as 6 to the barcode scans and as 2 to the
// checklist.
QWidget *JobDetailView::viewForHeader(kit::TableView &, int section)
{
    if (!isSectionInRange(section))
        return nullptr;
    DetailHeaderView *header = DetailHeaderView::instanceFromNib();
    header->currentTask = Singleton::shared().selectedTaskDetails;
    model->headerView(section, header);
    currentSection = section;
    // Worked out once, when the header is made. The actions that capture it keep this number, so a
    // header has to be made anew when sections shift.
    const int index = section - customStart();
    QPushButton *button = header->addButton;
    const auto tap = [header](std::function<void()> action) {
        new kit::TapGestureRecognizer(header, [action](kit::GestureRecognizer &g) {
            if (g.state() == kit::GestureRecognizer::State::ended)
                action();
        });
    };
    // The button carries the number its action is for.
    const auto wireTagged = [this, button](int tag, void (JobDetailView::*action)(int)) {
        button->setProperty("tag", tag);
        wire(button, [this, action, tag] { (this->*action)(tag); });
    };
    switch (model->sections[section]) {
    case DETAIL_SECTION::notes:
        // The offset sets this tag apart from the plain field indexes on other headers: section 2
        // gives 1002 here and 3002 for barcode.
        header->setProperty("tag", section + 1000);
        wire(button, [this] { notesHeaderAction(); });
        break;
    case DETAIL_SECTION::barcode:
        header->setProperty("tag", section + 3000);
        wire(button, [this] { barcodeHeaderAction(); });
        break;
    case DETAIL_SECTION::signature:
        wire(button, [this] { signatureHeaderAction(); });
        break;
    case DETAIL_SECTION::image:
    case DETAIL_SECTION::customImage:
        // The tag is read at the tap, not now, so the action gets the number the button carries at
        // that moment.
        wire(button, [this, button] { imageHeaderAction(button->property("tag").toInt()); });
        break;
    // The button and the rest of the header do the same thing.
    case DETAIL_SECTION::invoice:
        wire(button, [this] { viewInvoiceAction(); });
        tap([this] { viewInvoiceAction(); });
        break;
    case DETAIL_SECTION::earnings:
        wire(button, [this] { earningAction(); });
        tap([this] { earningAction(); });
        break;
    case DETAIL_SECTION::audio:
        wire(button, [this, index] { audioHeaderAction(index); });
        break;
    case DETAIL_SECTION::document:
        wire(button, [this, index] { documentHeaderAction(index); });
        break;
    case DETAIL_SECTION::checklist: {
        header->setProperty("tag", index);
        // The button lets the mouse through, so a tap on the arrow reaches the header, whose
        // recognizer does the toggling.
        header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        const CustomFieldsPtr field = fieldOf(section);
        // The arrow turns half a turn while the rows show.
        header->addButton->setProperty("turned", field && field->showChecklistRows);
        if (field && field->showChecklistRows)
            kit::View::setTemplateImage(header->addButton,
                                        Singleton::shared().imageFromBundle(QStringLiteral("dropdownDown")).transformed(QTransform().rotate(180)),
                                        colors::themeColor());
        new kit::TapGestureRecognizer(header, [this, index](kit::GestureRecognizer &g) {
            if (g.state() == kit::GestureRecognizer::State::ended)
                checklistHeaderTapAction(index);
        });
        break;
    }
    case DETAIL_SECTION::table:
        header->setProperty("tag", index);
        wire(button, [this, index] { tableHeaderAction(index); });
        tap([this, index] { tableHeaderAction(index); });
        break;
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::conditionalCheckbox:
        // checkboxHeaderAction gets only the button and finds the field by this tag.
        button->setProperty("tag", index);
        wire(button, [this, button] { checkboxHeaderAction(button); });
        break;
    // Differs from signature above only by its capital: this one belongs to a custom field, the
    // other to the task.
    case DETAIL_SECTION::Signature:
        wireTagged(index, &JobDetailView::customSignatureHeaderAction);
        break;
    case DETAIL_SECTION::barcodeVerification:
        wireTagged(section, &JobDetailView::multipleBarcodeHeaderAction);
        break;
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess:
        wireTagged(section, &JobDetailView::barcodeVerificationHeaderAction);
        break;
    default:
        break;
    }
    return header;
}

// The connection ends with the button or with this sheet, whichever goes first. Calls add up: a
// button wired twice runs both actions.
void JobDetailView::wire(QPushButton *button, std::function<void()> action)
{
    // Actions on a button's release, as a touch-up inside.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

QWidget *JobDetailView::viewForFooter(kit::TableView &table, int)
{
    auto *footer = new QWidget;
    kit::View::setBackgroundColor(footer, Qt::white);
    footer->resize(table.width(), int(footerHeight));
    return footer;
}

// tag is a field index. With customStart() at 4, tag 1 and 3 entries, the rows are 0 to 2 of
// section 5. The count comes from checklistDictionary if it has entries, otherwise from
// checklistArray.
void JobDetailView::checklistHeaderTapAction(int tag)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!model || !task || !task->customFieldArray || tag < 0 || tag >= task->customFieldArray->size())
        return;
    CustomFields &field = *task->customFieldArray->at(tag);
    // Turned before the table changes, since viewForHeader reads it to draw the arrow when the
    // header is made again.
    field.showChecklistRows = !field.showChecklistRows;
    const int section = customStart() + tag;
    const int n = field.checklistDictionary.size() > 0 ? int(field.checklistDictionary.size()) : int(field.checklistArray.size());
    QList<kit::IndexPath> rows;
    for (int r = 0; r < n; ++r)
        rows.append({section, r});
    if (field.showChecklistRows) {
        detailsTable->insertRows(rows);
        detailsTable->reloadData();
    } else {
        detailsTable->deleteRows(rows);
        detailsTable->reloadSections({section});
    }
}

void JobDetailView::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    if (!isSectionInRange(path.section) || model->sections[path.section] != DETAIL_SECTION::checklist)
        return;
    // Offline and without caching switched on, the entry stays as it was and the no-internet view
    // is asked for instead.
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        if (delegate)
            delegate->showNoInternetView();
        return;
    }
    const CustomFieldsPtr field = fieldOf(path.section);
    if (!field || path.row < 0 || path.row >= field->checklistArray.size())
        return;
    ChecklistData &item = *field->checklistArray[path.row];
    item.uploading = true;
    // An entry without a value counts as unticked, so its first tap ticks it. The change has to
    // come before sendChecklistUpdate, which writes out the whole list.
    item.check = !item.check.value_or(false);
    sendChecklistUpdate(path.section - customStart(), path.row);
    if (field->showChecklistRows)
        detailsTable->reloadRows({path});
}

// Stores the entire list as JSON in both text fields before the delegate is called, so that the
// delegate finds the field already up to date; row only tells it which entry changed.
void JobDetailView::sendChecklistUpdate(int fieldIndex, int row)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return;
    CustomFields &field = *task->customFieldArray->at(fieldIndex);
    const QString text = checklistJsonText(field.checklistArray);
    field.fleetData = text;
    field.data = text;
    if (delegate)
        delegate->updateChecklistField(fieldIndex, row);
}

// ---- header actions ----

void JobDetailView::slideAction()
{
    if (delegate)
        delegate->toggleDetailSheet();
}

void JobDetailView::notesHeaderAction() { addBlankEntry(true); }
void JobDetailView::barcodeHeaderAction() { addBlankEntry(false); }

// Numbers go in as text, such as fleet 12 as "12"; without a location both coordinates are empty
// strings. The description and time start empty as well.
QJsonObject JobDetailView::blankEntry(bool note, qint64 fleetId, const std::optional<kit::Location> &here)
{
    const auto number = [](std::optional<double> value) { return value ? json::numberText(*value) : QString(); };
    return {{"description", QString()},
            {"creation_datetime", QString()},
            {"fleet_id", QString::number(fleetId)},
            {"latitude", number(here ? std::optional<double>(here->coordinate.latitude()) : std::nullopt)},
            {"longitude", number(here ? std::optional<double>(here->coordinate.longitude()) : std::nullopt)},
            {"type", note ? QStringLiteral("text_added") : QStringLiteral("barcode_added")}};
}

// The entry joins the task at once, while its table row is left to a block on the main queue. A
// list that held 3 entries gives the new one row 3.
void JobDetailView::addBlankEntry(bool note)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!model || !task || !agent || !agent->fleetId)
        return;
    if (note)
        model->setNotesAddButtonHidden(true);
    else
        model->setBarcodeAddButtonHidden(true);
    const QJsonObject entry = blankEntry(note, *agent->fleetId, LocationTracker::shared().myLocation);
    auto &list = note ? task->addedNotesArray : task->addedScannerArray;
    if (!list)
        return;
    list->append(std::make_shared<TaskHistory>(entry));
    const int row = int(list->size()) - 1;
    QPointer<JobDetailView> self(this);
    kit::Dispatch::main([self, note, row] {
        if (!self || !self->model)
            return;
        // Looked up here rather than before, because the sections can have changed by the time
        // this runs.
        const int section = int(self->model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode));
        if (section < 0)
            return;
        const kit::IndexPath path{section, row};
        self->detailsTable->insertRows({path});
        if (note)
            self->detailsTable->scrollToRow(path, kit::ItemListView::ScrollPosition::middle);
        if (auto *cell = qobject_cast<NotesCell *>(self->detailsTable->cellForRow(path))) {
            self->currentIndexPath = path;
            cell->descriptionView->becomeFirstResponder();
        }
    });
}

void JobDetailView::openSignature(ImageType type, int index)
{
    if (!delegate)
        return;
    delegate->showSignatureView(type, index);
    // Taken before the sheet moves aside, which scrolls the table to its top.
    delegate->lastContentOffset = QPoint(detailsTable->horizontalScrollBar()->value(), detailsTable->verticalScrollBar()->value());
    delegate->moveSheetForCaptureView();
}

// The task's own signature has no field, hence the index -1; a custom signature passes its field
// index.
void JobDetailView::signatureHeaderAction() { openSignature(ImageType::signatureImage, -1); }
void JobDetailView::customSignatureHeaderAction(int tag) { openSignature(ImageType::SignatureImage, tag); }

void JobDetailView::audioHeaderAction(int tag)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!delegate || !task || !task->customFieldArray || tag < 0 || tag >= task->customFieldArray->size())
        return;
    // A field that already has a recording opens no recorder.
    if (!task->customFieldArray->at(tag)->addedAudioArray.isEmpty())
        return;
    delegate->showAudioRecorder(tag);
    delegate->moveSheetForCaptureView();
}

void JobDetailView::imageHeaderAction(int tag)
{
    if (delegate)
        delegate->imageHeaderAction(ImageType::image, tag);
}

void JobDetailView::documentHeaderAction(int tag)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!delegate || !task)
        return;
    // Offline the menu still opens if caching is enabled for the task's user.
    if (!IJReachability::isConnectedToNetwork() && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        delegate->showNoInternetView();
        return;
    }
    delegate->docIndex = tag;
    delegate->openDocumentMenu(tag);
}

void JobDetailView::checkboxHeaderAction(QPushButton *sender)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // A task without a status is treated like a finished one: its boxes do not change.
    if (!delegate || !task || !task->jobStatus || TaskDataModel::isFinishedStatus(task->jobStatus))
        return;
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        delegate->showNoInternetView();
        return;
    }
    auto *header = qobject_cast<DetailHeaderView *>(sender->parentWidget());
    // When the button does not sit directly in a detail header, its own checked state is turned
    // instead.
    const bool selected = header ? !header->isAddButtonSelected() : !sender->isChecked();
    if (header)
        header->setAddButtonSelected(selected);
    else
        sender->setChecked(selected);
    delegate->toggleCheckboxField(sender->property("tag").toInt(), selected);
}

void JobDetailView::tableHeaderAction(int tag)
{
    if (delegate)
        delegate->presentTaskTableController(tag);
}

void JobDetailView::viewInvoiceAction()
{
    if (!delegate)
        return;
    // A tap makes its own model as a child of the sheet, so it goes with the sheet if no reply has
    // come by then.
    auto *invoice = new InvoiceModel(this);
    QPointer<InvoiceModel> guard(invoice);
    invoice->getInvoiceHTML(true, [guard](const InvoiceModel::Result &result) {
        if (const auto status = Singleton::shared().statusModel)
            status->onInvoiceResult(result);
        // Deleted from the event loop once this callback has returned, not in the middle of the
        // model's own reply.
        if (guard)
            guard->deleteLater();
    });
}

void JobDetailView::earningAction()
{
    if (delegate)
        delegate->showTaskEarnings();
}

void JobDetailView::multipleBarcodeHeaderAction(int tag)
{
    // The tag is the section number here, not the field index.
    if (model)
        model->scanBarcodeForTag(tag);
}

void JobDetailView::barcodeVerificationHeaderAction(int tag) { multipleBarcodeHeaderAction(tag); }

// ---- the cells' reports ----

void JobDetailView::showItem(ImageType type, int itemIndex, int fieldIndex)
{
    if (!delegate)
        return;
    // Pictures and documents open in the preview, while a signature goes to the capture view;
    // other types are ignored.
    switch (type) {
    case ImageType::image:
    case ImageType::customFieldImage:
    case ImageType::document:
        delegate->showImagesPreview(itemIndex, fieldIndex, type);
        break;
    case ImageType::signatureImage:
    case ImageType::SignatureImage:
        openSignature(type, fieldIndex);
        break;
    default:
        break;
    }
}

void JobDetailView::deleteTaskImage(int itemIndex)
{
    if (delegate)
        delegate->confirmImageDelete(itemIndex);
}

void JobDetailView::deleteItem(int itemIndex, int fieldIndex, ImageType type)
{
    if (delegate)
        delegate->deleteImageActionFromCustomField(itemIndex, fieldIndex, type);
}

void JobDetailView::didTapReferenceImage(int index)
{
    if (delegate)
        delegate->showImagesPreview(index, 0, ImageType::taskDescription);
}

// Reports about recordings go to audioDelegate, which is separate from delegate and may be unset.
void JobDetailView::audioRecordingDiscarded(int sectionIndex)
{
    if (audioDelegate)
        audioDelegate->recordingResetRequested(sectionIndex);
}

void JobDetailView::audioRecordingSaved(const QUrl &fileURL, int sectionIndex)
{
    if (audioDelegate)
        audioDelegate->audioRecorded(fileURL, sectionIndex);
}

} // namespace drovel
