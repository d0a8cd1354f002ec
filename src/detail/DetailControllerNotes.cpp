// Barcodes read into the task, its fields or its checks, and notes and barcodes removed, online or
// kept for the next sync.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "net/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "detail/Logging.h"
#include "widgets/CellButton.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "location/LocationTracker.h"
#include "model/BarcodeVerification.h"
#include "model/CustomFields.h"
#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "util/AuxillaryDates.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

#include "kit/media/ImagePicker.h"
#include "kit/ui/Animation.h"
#include "kit/ui/TableView.h"

#include <QJsonArray>

namespace drovel {

namespace {
const QString barcodeMismatch = QStringLiteral("Barcode didn't match. Please retry!");
const QString barcodeAlreadyVerified = QStringLiteral("This barcode is already verified!");
const QString barcodeUnreadable = QStringLiteral("Could not read this barcode. Please retry!");

// An entry as the platform sent it; one read back from the store has lost that, so it is made
// again from what the entry holds.
QJsonObject entryJson(const BarcodeVerification &entry)
{
    // The platform's own object is preferred because it may carry keys that the entry has no
    // member for.
    if (entry.json)
        return *entry.json;
    // The flag is written as 1 or 0, not as a JSON boolean, to match what verifyBarcodeField
    // inserts. Members without a value are left out and not sent as null.
    QJsonObject rebuilt{{QStringLiteral("is_verified"), entry.is_verified ? 1 : 0}};
    if (entry.data)
        rebuilt.insert(QStringLiteral("data"), *entry.data);
    if (entry.fleet_data)
        rebuilt.insert(QStringLiteral("fleet_data"), *entry.fleet_data);
    if (entry.display_name)
        rebuilt.insert(QStringLiteral("display_name"), *entry.display_name);
    return rebuilt;
}

// The table's reload without the rows sliding about.
void reloadWithoutAnimation(kit::TableView *table)
{
    if (!table)
        return;
    kit::Animation::performWithoutAnimation([&] {
        table->reloadData();
    });
}
} // namespace

// ---- The scanner ----

void DetailController::scanBarcodeWithCameraCheck(const kit::IndexPath &path)
{
    endEditing();
    // Access already granted opens the scanner at once. Otherwise the system is asked, and the
    // answer may arrive after the screen has gone, hence the QPointer.
    if (kit::ImagePicker::authorizationStatus() == kit::ImagePicker::AuthorizationStatus::authorized) {
        openBarcodeScanner(path);
        return;
    }
    QPointer<DetailController> self(this);
    kit::ImagePicker::requestAccess([self, path](bool granted) {
        if (self)
            self->cameraAccessAnswered(granted, path);
    });
}

void DetailController::cameraAccessAnswered(bool granted, const kit::IndexPath &path)
{
    if (granted)
        openBarcodeScanner(path);
    else
        Singleton::shared().showErrorMessage(permissionToOpenCameraText(), ERROR_TYPE::error);
}

void DetailController::openBarcodeScanner(const kit::IndexPath &path)
{
    logDetailEvent(QStringLiteral("barcode_add_scan"));
    // A scanner already open is kept. scanView is set back to null in scannerClosed, and only then
    // can another be opened.
    if (!scanView)
        openScanner(path);
}

void DetailController::barcodeScanned(const QString &code, const kit::IndexPath &indexPath)
{
    handleScannedCode(code, indexPath);
}

// Routes a code by where the scan was started: the delivery check first, then the kind of section
// the path points at. A field check and a barcode row each have their own way of saving.
void DetailController::handleScannedCode(const QString &code, const kit::IndexPath &path)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // This path stands for the delivery check and not for a table row, so it is compared before
    // the section's range is tested.
    if (path == deliveryScanPath) {
        // A status that equals 1 or 4 is known to hold a value, which makes the dereference below
        // valid.
        if (task->jobStatus == 1 || task->jobStatus == 4)
            checkDeliveryBarcode(code, *task->jobStatus);
        return;
    }
    if (!model || path.section < 0 || path.section >= model->sections.size())
        return;
    // Custom fields are numbered from the first section after the fixed ones: with 4 sections
    // before them, section 6 is field 2. For a fixed section the number means nothing, and those
    // branches do not use it.
    const int fieldIndex = path.section - model->countBeforeCustomFields.value_or(0);
    // Only the branches that store a barcode use the trimmed text. The two verification branches
    // compare the code exactly as read, so "A1 " does not match "A1".
    const QString trimmed = code.trimmed();
    switch (model->sections.at(path.section)) {
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess:
        if (task->barcode && *task->barcode == code) {
            task->barCodeVerified = 1;
            if (jobDetailsView && jobDetailsView->detailsTable)
                jobDetailsView->detailsTable->reloadSections({path.section});
        } else {
            Singleton::shared().showErrorMessage(barcodeMismatch, ERROR_TYPE::error);
        }
        break;
    case DETAIL_SECTION::barcodeVerification:
        verifyBarcodeField(fieldIndex, code);
        break;
    case DETAIL_SECTION::barcode:
    case DETAIL_SECTION::customBarcode: {
        auto *cell = jobDetailsView && jobDetailsView->detailsTable
            ? qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow(path))
            : nullptr;
        if (!cell)
            return;
        cell->placeholderLabel->hide();
        cell->descriptionView->setPlainText(code);
        cell->descriptionView->clearFocus();
        // A custom field saves its value through the field's own path. The task's own barcode is
        // added through the model, with its row showing progress meanwhile.
        if (model->sections.at(path.section) == DETAIL_SECTION::customBarcode) {
            saveNotesCustomField(fieldIndex, trimmed);
        } else {
            // The button gives way to the spinner until the outcome is known; noteRowKept stops
            // the spinner when the barcode is kept on the device.
            cell->actionButton->setChecked(true);
            cell->actionButton->hide();
            cell->activityIndicator->startAnimating();
            if (model->currentIndex)
                model->addBarcode(*model->currentIndex, trimmed);
        }
        break;
    }
    default:
        break;
    }
}

void DetailController::scannerDismissed()
{
    scannerClosed();
}

void DetailController::scannerClosed()
{
    // A repeated call ends here, so the scanner is deleted once and the status restored once.
    if (!scanView)
        return;
    scanView->hide();
    scanView->deleteLater();
    const auto &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    const auto agent = session.fleetDetails.load();
    if (task) {
        const std::optional<qint64> agentId = agent ? agent->userId : std::nullopt;
        // The status is put back only for the agent's own task, and only where a barcode is asked
        // for at delivery. A task with no status passes 0.
        if (task->userId == agentId && task->verifyBarecodeAtDelivery == 1)
            restoreStatusAfterCancel(task->jobStatus.value_or(0));
    }
    // Cleared last, so scanView still counts as open while the status is being restored.
    scanView = nullptr;
}

// ---- Barcode-verification fields ----

void DetailController::verifyBarcodeField(int fieldIndex, const QString &code)
{
    // This check is made online only: without a connection it stops before any entry is marked, so
    // nothing is left half verified.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!task || !field)
        return;
    bool newlyVerified = false;
    bool alreadyVerified = false;
    QJsonArray sent;
    for (const BarcodeVerificationPtr &entry : field->barcodeArray) {
        if (!entry)
            continue;
        // Once an entry is newly verified the others are no longer compared, so one scan verifies
        // one entry even when several share the same data.
        if (!newlyVerified && entry->data && *entry->data == code) {
            if (entry->is_verified) {
                // The loop goes on after this, because a later duplicate may still be open. With
                // "A" verified and a second "A" not, the scan marks the second, and the newly
                // verified branch below wins over this flag.
                alreadyVerified = true;
            } else {
                entry->is_verified = true;
                entry->fleet_data = code;
                // The entry's kept object may still say it is unverified, so both keys are
                // overwritten and the result stored back. The append below then sends the new
                // state.
                QJsonObject json = entryJson(*entry);
                json.insert(QStringLiteral("is_verified"), 1);
                json.insert(QStringLiteral("fleet_data"), code);
                entry->json = json;
                newlyVerified = true;
            }
        }
        // Entries that did not match are sent too, since the text built from this array replaces
        // the field's whole value.
        sent.append(entryJson(*entry));
    }
    if (newlyVerified) {
        const QString text = jsonStringFromArray(sent);
        // The field takes the new text before the update is sent, so the screen's copy and the
        // request carry the same value.
        field->data = text;
        updateCustomField(field->label, task->jobId.value_or(0), text, fieldIndex, std::nullopt,
                          QStringLiteral("BarcodeVerification"), conditionalFieldData(sectionOf(fieldIndex)), {});
    } else if (alreadyVerified) {
        Singleton::shared().showErrorMessage(barcodeAlreadyVerified, ERROR_TYPE::success);
    } else {
        Singleton::shared().showErrorMessage(barcodeUnreadable, ERROR_TYPE::error);
    }
}

// ---- Removing notes and barcodes ----

void DetailController::noteRowDropped(bool note, int row, qsizetype listed)
{
    kit::TableView *table = jobDetailsView ? jobDetailsView->detailsTable : nullptr;
    const int section = model ? int(model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode)) : -1;
    // The row is deleted only while the table's count differs from the list's. With 2 entries
    // listed and 3 rows shown it goes; with 2 and 2 the table has already caught up, and another
    // deletion would break the match.
    if (table && section >= 0 && table->numberOfRows(section) != listed)
        table->deleteRows({kit::IndexPath{section, row}});
    reloadWithoutAnimation(table);
}

// The agent hears why an action was not taken, or the session ends; true when it was taken.
bool DetailController::actionAccepted(const ActionAnswer &answer)
{
    switch (answer.kind) {
    case ActionAnswer::Kind::unanswered:
    case ActionAnswer::Kind::refused:
        // An answer without a message is turned down silently; the caller still gets false.
        if (!answer.message.isEmpty())
            Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
        return false;
    case ActionAnswer::Kind::sessionExpired:
        showSessionExpiredAlert(answer.message);
        return false;
    case ActionAnswer::Kind::accepted:
        return true;
    }
    return false;
}

// Applies the platform's answer to a deletion. A refusal reloads the table so the row is drawn
// afresh, except when the session has expired. An accepted one touches the table only if a row was
// removed and its task is still selected.
void DetailController::handleDeleteTaskDetailReply(bool success, const QJsonObject &reply, ADDED_DETAILS_TYPE kind,
                                                   const TaskPtr &task, std::optional<int> removedRow)
{
    kit::TableView *table = jobDetailsView ? jobDetailsView->detailsTable : nullptr;
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!actionAccepted(answer)) {
        // The row stops spinning.
        if (answer.kind != ActionAnswer::Kind::sessionExpired)
            reloadWithoutAnimation(table);
        return;
    }
    // The agent may have opened another task while the request was running. Deleting by this row
    // number would then hit that task's table.
    if (!removedRow || !model || task != Singleton::shared().selectedTaskDetails)
        return;
    const bool note = kind == ADDED_DETAILS_TYPE::text_deleted;
    const auto &list = note ? task->addedNotesArray : task->addedScannerArray;
    const int section = int(model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode));
    // Only a barcode's row is deleted singly, and only if the counts still differ. A note's row
    // goes with the reload that follows for both.
    if (!note && table && section >= 0 && table->numberOfRows(section) != list->size())
        table->deleteRows({kit::IndexPath{section, *removedRow}});
    reloadWithoutAnimation(table);
}

} // namespace drovel
