/*
 * Saves and deletes the note and barcode rows of the selected task and keeps their cells in step.
 * A press on a row's button deletes when the button is selected and saves otherwise; both saving
 * paths meet in saveEntry, which replaces the list entry and hands it to the delegate, either to
 * send or to keep offline. Entries being sent sit in m_sending from saveEntry until
 * noteSendFinished, which unlocks the cell. Custom barcode scans, add button visibility and the
 * clean-up after an image deletion are handled here too.
 */
#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "detail/DetailModelSupport.h"
#include "detail/NotesModelDelegate.h"
#include "fields/NotesCell.h"
#include "location/LocationTracker.h"
#include "net/ActionAnswer.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/TableView.h"

#include <QLabel>
#include <QPushButton>
#include "fields/FieldTextView.h"

namespace drovel {

using namespace detailSupport;

namespace {
// Creates a missing list, so the result is never null. The pointer leads into the task itself and
// is good only while the task lives and the list is not reset.
QList<TaskHistoryPtr> *entriesOf(TasksAssignedToDate &task, bool isNote)
{
    auto &list = isNote ? task.addedNotesArray : task.addedScannerArray;
    if (!list)
        list = QList<TaskHistoryPtr>();
    return &*list;
}

// saveEntry logs this for barcodes as well as notes.
void logNoteAdded()
{
    kit::Analytics::logEvent(QStringLiteral("note_added"));
    kit::CrashReports::logCustomEvent(QStringLiteral("note_added"));
}

// The last path component of an address, or "" when there is none that names a file.
QString lastComponent(const QString &path)
{
    // Both separators are cut in turn: "a/b\c.jpg" gives "b\c.jpg" and then "c.jpg". A path ending
    // in a separator gives an empty name.
    QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // These two name directories; rejecting them keeps onImageDeleted from passing one to
    // deleteImageFile.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

// An entry's button: selected, it deletes its row; otherwise it saves it.
void onEntryButton(QAbstractButton *sender, const std::function<void(int)> &remove, const std::function<void(int)> &save)
{
    auto *button = qobject_cast<CellButton *>(sender);
    if (!button)
        return;
    if (button->isSelected())
        remove(button->tag);
    else
        save(button->tag);
}

// Text and creation time must both match, which tells apart two entries with the same text.
// Entries lacking either value are passed over, and the first match wins.
std::optional<int> indexOfEntry(const QList<TaskHistoryPtr> &entries, const QString &text, const QString &creationDatetime)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i]->taskDescription && entries[i]->creationDatetime && *entries[i]->taskDescription == text
            && *entries[i]->creationDatetime == creationDatetime)
            return int(i);
    return std::nullopt;
}
} // namespace

// Gives the first section of that kind, and nothing when the table has none.
std::optional<int> DetailModel::sectionIndexOf(DETAIL_SECTION kind) const
{
    const qsizetype at = sections.indexOf(kind);
    return at < 0 ? std::nullopt : std::optional<int>(int(at));
}

// Returns null when the section or the table is missing. Callers test the cell and carry on with
// the data alone.
QWidget *DetailModel::rowCell(DETAIL_SECTION kind, int row) const
{
    const auto section = sectionIndexOf(kind);
    if (!section || !detailsTable)
        return nullptr;
    return detailsTable->cellForRow({*section, row});
}

void DetailModel::addNewNotesWithSender(QAbstractButton *sender)
{
    onEntryButton(sender, [this](int row) { deleteNote(row); }, [this](int row) { saveNote(row); });
}

// An unselected button does not always save: submitBarcodeText opens the scanner when the row has
// no text.
void DetailModel::addNewBarcodeWithSender(QAbstractButton *sender)
{
    onEntryButton(sender, [this](int row) { deleteBarcode(row); }, [this](int row) { submitBarcodeText(row); });
}

// Takes the text from the cell when there is one and otherwise from the stored entry, then leaves
// the replacing and sending to saveEntry. Text that is empty after trimming ends the call without
// a message.
void DetailModel::saveNote(int row)
{
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(task->addedNotesArray).size())
        return;
    const bool online = kit::Reachability::shared().isReachable();
    // Without a connection the save goes on only if this user's data may be cached; otherwise it
    // stops before the entry changes.
    if (!online && !session.isAppCachingEnabled(task->userId)) {
        if (notesDelegate)
            notesDelegate->showNoInternetView();
        return;
    }
    const QString created = Auxillary::currentUTCDateTimeString();
    const TaskHistoryPtr entry = task->addedNotesArray->at(row);
    // One send per row at a time: a second save while the first is on its way does nothing.
    if (isSending(entry))
        return;
    QString text;
    // A nonzero id marks an entry as already known, so the save goes out as text_updated. An id of
    // 0 or none gives text_added.
    bool update = entry->IDs.value_or(0) != 0;
    auto *cell = qobject_cast<NotesCell *>(rowCell(DETAIL_SECTION::notes, row));
    if (cell) {
        text = cell->descriptionView->toPlainText().trimmed();
        if (text.isEmpty())
            return;
        // A known note whose text has not changed is not sent again. The button still becomes
        // selected, so the next press deletes.
        if (update && entry->taskDescription.value_or(QString()) == text) {
            cell->descriptionView->clearFocus();
            cell->actionButton->setSelected(true);
            return;
        }
        cell->descriptionView->clearFocus();
    } else {
        text = entry->taskDescription.value_or(QString()).trimmed();
        if (text.isEmpty())
            return;
    }
    saveEntry(true, row, text, update ? ADDED_DETAILS_TYPE::text_updated : ADDED_DETAILS_TYPE::text_added, created);
}

// Sends typed text through addBarcode, or opens the scanner for an empty row. Like saveNote, it
// first refuses when there is neither a connection nor caching.
void DetailModel::submitBarcodeText(int row)
{
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(task->addedScannerArray).size())
        return;
    if (!kit::Reachability::shared().isReachable() && !session.isAppCachingEnabled(task->userId)) {
        if (notesDelegate)
            notesDelegate->showNoInternetView();
        return;
    }
    auto *cell = qobject_cast<NotesCell *>(rowCell(DETAIL_SECTION::barcode, row));
    const QString text = cell ? cell->descriptionView->toPlainText().trimmed()
                              : task->addedScannerArray->at(row)->taskDescription.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        const auto section = sectionIndexOf(DETAIL_SECTION::barcode);
        // The row and section being scanned are recorded before the scanner is asked for, so they
        // are already in place when the delegate runs.
        currentIndex = row;
        currentSection = section;
        if (notesDelegate && section)
            notesDelegate->scanBarcodeWithCameraCheck({*section, row});
        return;
    }
    if (isSending(task->addedScannerArray->at(row)))
        return;
    if (cell)
        cell->descriptionView->clearFocus();
    addBarcode(row, text);
}

// Takes its text from the caller instead of the cell, and checks task and row itself, so it does
// not rely on submitBarcodeText having run first.
void DetailModel::addBarcode(int row, const QString &text)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(task->addedScannerArray).size())
        return;
    const bool update = task->addedScannerArray->at(row)->IDs.value_or(0) != 0;
    saveEntry(false, row, text, update ? ADDED_DETAILS_TYPE::barcode_updated : ADDED_DETAILS_TYPE::barcode_added,
              Auxillary::currentUTCDateTimeString());
}

// The caller must have made sure that a task is selected and that row is not negative; only the
// upper bound is tested here. Data is replaced first, then the cell is redrawn, and the delegate
// is told last.
void DetailModel::saveEntry(bool isNote, int row, const QString &text, ADDED_DETAILS_TYPE kind, const QString &created)
{
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    QList<TaskHistoryPtr> *list = entriesOf(*task, isNote);
    if (row >= list->size())
        return;
    const auto agent = session.fleetDetails.load();
    const auto &fix = LocationTracker::shared().myLocation;
    // Unknown values are written as zero: no agent gives fleet_id "0", and no location fix gives
    // "0" for both coordinates. Coordinates keep up to 12 significant digits.
    const QJsonObject dictionary{
        {"description", text},
        {"creation_datetime", created},
        {"fleet_id", QString::number(agent ? agent->fleetId.value_or(0) : 0)},
        {"latitude", QString::number(fix ? fix->coordinate.latitude() : 0.0, 'g', 12)},
        {"longitude", QString::number(fix ? fix->coordinate.longitude() : 0.0, 'g', 12)},
        {"type", rawValue(kind)},
    };
    // A new object takes the row's place, and the old id is copied over because the dictionary has
    // none. Without it, the next save of a known entry would count as an addition.
    auto entry = std::make_shared<TaskHistory>(dictionary);
    entry->IDs = (*list)[row]->IDs;
    (*list)[row] = entry;
    // Read once and reused, so that m_sending, the cell's state and the delegate call below agree
    // even if the connection changes meanwhile.
    const bool online = kit::Reachability::shared().isReachable();
    // Registered before the delegate is called, so an answer that comes back at once still finds
    // the entry.
    if (online)
        m_sending << entry;
    if (auto *cell = qobject_cast<NotesCell *>(rowCell(isNote ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode, row))) {
        // A row being sent is locked and shows the spinner until noteSendFinished. Offline there
        // is no answer to wait for, so the button is only marked as selected.
        if (online) {
            cell->setDescriptionTakesTouches(false);
            cell->actionButton->setSelected(true);
            cell->actionButton->hide();
            cell->activityIndicator->startAnimating();
        } else {
            cell->actionButton->setSelected(true);
        }
    }
    // The saved row no longer holds up a new one, so the section's add button comes back.
    if (isNote)
        setNotesAddButtonHidden(false);
    else
        setBarcodeAddButtonHidden(false);
    logNoteAdded();
    if (!notesDelegate)
        return;
    if (online)
        notesDelegate->syncThenAddTaskDetail(created, text, kind);
    else
        notesDelegate->keepNoteRowOffline(kind);
}

// Matches the entry by object, not by text. An entry that is not in m_sending, such as one already
// finished, is ignored.
void DetailModel::noteSendFinished(const TaskHistoryPtr &entry)
{
    if (!m_sending.removeOne(entry))
        return;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // The row is looked up again because it may have moved: an entry sent from row 2 is at row 1
    // once row 0 is gone. If another task is now selected, neither list holds the entry and no
    // cell is touched.
    for (bool isNote : {true, false}) {
        const qsizetype row = listOrEmpty(isNote ? task->addedNotesArray : task->addedScannerArray).indexOf(entry);
        if (row < 0)
            continue;
        if (auto *cell = qobject_cast<NotesCell *>(rowCell(isNote ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode, int(row)))) {
            cell->activityIndicator->stopAnimating();
            cell->setDescriptionTakesTouches(true);
            cell->actionButton->show();
            // Selected means saved, so the next press on this button deletes the row.
            cell->actionButton->setSelected(true);
        }
    }
}

void DetailModel::deleteNote(int row)
{
    deleteEntry(true, row);
}

void DetailModel::deleteBarcode(int row)
{
    deleteEntry(false, row);
}

// The entry stays in its list here. Only the cell is locked, and the delegate receives the row and
// the kind of deletion.
void DetailModel::deleteEntry(bool isNote, int row)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(isNote ? task->addedNotesArray : task->addedScannerArray).size())
        return;
    // The row's state shows on its cell when there is one; the deletion goes ahead either way.
    if (auto *cell = qobject_cast<NotesCell *>(rowCell(isNote ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode, row))) {
        cell->setDescriptionTakesTouches(false);
        cell->actionButton->hide();
        cell->activityIndicator->startAnimating();
    }
    if (notesDelegate)
        notesDelegate->deleteNoteOrBarcode(row, isNote ? ADDED_DETAILS_TYPE::text_deleted : ADDED_DETAILS_TYPE::barcode_deleted);
}

// With the button no longer selected, the next press saves the note instead of deleting it.
void DetailModel::deselectNoteCell(int row)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(task->addedNotesArray).size())
        return;
    if (auto *cell = qobject_cast<NotesCell *>(rowCell(DETAIL_SECTION::notes, row)))
        cell->actionButton->setSelected(false);
}

// Clearing the selection makes the next press submit the barcode instead of deleting it, and the
// doneSmall image shows this.
void DetailModel::markCellDone(int row)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || row < 0 || row >= listOrEmpty(task->addedScannerArray).size())
        return;
    if (auto *cell = qobject_cast<NotesCell *>(rowCell(DETAIL_SECTION::barcode, row))) {
        cell->actionButton->setSelected(false);
        cell->actionButton->setNormalImage(QStringLiteral("doneSmall"));
    }
}

void DetailModel::setNotesAddButtonHidden(bool hidden)
{
    setAddButtonHidden(DETAIL_SECTION::notes, hidden);
}

void DetailModel::setBarcodeAddButtonHidden(bool hidden)
{
    setAddButtonHidden(DETAIL_SECTION::barcode, hidden);
}

// Does nothing when the section, the table or its header is missing. The width goes to 0 along
// with the button, so hiding leaves no gap, and defaultButtonWidth restores it.
void DetailModel::setAddButtonHidden(DETAIL_SECTION kind, bool hidden)
{
    const auto section = sectionIndexOf(kind);
    if (!section || !detailsTable)
        return;
    auto *header = qobject_cast<DetailHeaderView *>(detailsTable->headerView(*section));
    if (!header)
        return;
    header->addButton->setHidden(hidden);
    header->buttonWidthConstraint = hidden ? 0 : header->defaultButtonWidth;
    // The header can be destroyed before the animation step runs, so it is held by a QPointer and
    // tested.
    kit::animate(0.3, [header = QPointer<DetailHeaderView>(header)] {
        if (header)
            header->updateGeometry();
    });
}

// The tag is a table section, and the scan is recorded for its first row.
void DetailModel::scanBarcodeForTag(int tag)
{
    currentIndex = 0;
    currentSection = tag;
    if (notesDelegate)
        notesDelegate->scanBarcodeWithCameraCheck({tag, 0});
}

// Either accepts the text typed into a custom barcode field or opens the scanner. Nothing happens
// unless the status rule for the field's before_start holds.
void DetailModel::scanCustomBarcodeWithSender(QAbstractButton *sender)
{
    auto *button = qobject_cast<CellButton *>(sender);
    const TaskPtr task = currentTask;
    if (!button || !task)
        return;
    // Here the tag holds the section, whereas on note and barcode entries it holds the row.
    const int section = button->tag;
    const CustomFieldsPtr field = fieldForSection(section);
    if (!field || !statusRuleHolds(field->before_start))
        return;
    currentIndex = 0;
    currentSection = section;
    auto *cell = detailsTable ? qobject_cast<NotesCell *>(detailsTable->cellForRow({section, 0})) : nullptr;
    const QString text = cell ? cell->descriptionView->toPlainText().trimmed() : QString();
    // A selected button means the present text was already accepted, so another press scans anew.
    // Only unaccepted text in an existing cell goes on to be confirmed below.
    if (!cell || text.isEmpty() || cell->actionButton->isSelected()) {
        if (notesDelegate)
            notesDelegate->scanBarcodeWithCameraCheck({section, 0});
        return;
    }
    cell->actionButton->setSelected(true);
    cell->descriptionView->clearFocus();
}

std::optional<int> DetailModel::indexOfNote(const QString &text, const QString &creationDatetime) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    return task ? indexOfEntry(listOrEmpty(task->addedNotesArray), text, creationDatetime) : std::nullopt;
}

std::optional<int> DetailModel::indexOfScannedBarcode(const QString &text, const QString &creationDatetime) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    return task ? indexOfEntry(listOrEmpty(task->addedScannerArray), text, creationDatetime) : std::nullopt;
}

// Handles the answer to an image deletion. The file, the image entry and its caption go only once
// the platform has accepted; until then the lists stay as they are.
void DetailModel::onImageDeleted(const TaskPtr &task, bool success, const QJsonObject &reply)
{
    if (!task)
        return;
    // Cleared before the result is examined, so a failed deletion does not leave the task marked
    // as still deleting.
    task->imageDeletingStatus = false;
    if (!success) {
        Singleton::shared().showErrorMessage(json::text(reply, QStringLiteral("message")).value_or(requestUnprocessedText()),
                                             ERROR_TYPE::error);
        return;
    }
    // The platform's own answer, nested under the request layer's.
    const QJsonObject response = json::object(reply, QStringLiteral("response")).value_or(QJsonObject());
    if (!ActionAnswer::read(true, response).accepted())
        return;
    // The job and the path are the ones this device sent, echoed beside the platform's answer.
    const std::optional<qint64> job = json::wholeNumber(reply, QStringLiteral("jobId"));
    // A reply that names no job is taken as meant for this task.
    if (job && job != task->jobId)
        return;
    const QString path = json::text(reply, QStringLiteral("imagePath")).value_or(QString());
    const QString name = lastComponent(path);
    if (!name.isEmpty())
        Singleton::deleteImageFile(name);
    if (task->addedImagesArray) {
        for (qsizetype i = 0; i < task->addedImagesArray->size(); ++i) {
            // The whole path is compared, not just the file name, so an image with the same name
            // under another path is kept.
            if (task->addedImagesArray->at(i)->taskDescription.value_or(QString()) != path)
                continue;
            task->addedImagesArray->removeAt(i);
            // Captions pair with images by position, so the same index is removed from both. The
            // caption list may be shorter: removing image 3 when there are 2 captions leaves the
            // captions alone.
            if (task->addedCaptionArray && i < task->addedCaptionArray->size())
                task->addedCaptionArray->removeAt(i);
            // Posted after both lists have changed, so a reload sees them in step. The loop then
            // stops, since the removal has shifted the later indices.
            kit::NotificationCenter::defaultCenter().post(notificationName::reloadTaskTableForImageSection);
            break;
        }
    }
    // Runs even when no image matched the path.
    DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
}

} // namespace drovel
