// Asking before a custom field's attachment goes, and keeping the task's own details on the device
// when they could not reach the platform; the sync-interrupted alert and what its choices do.
#include "detail/DetailController.h"

#include "attachments/ImageTableCell.h"
#include "attachments/ImagesPreview.h"
#include "detail/DetailModel.h"
#include "net/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "fields/NotesCell.h"
#include "widgets/CellButton.h"
#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"


namespace drovel {

using namespace constants;
using colors::themeColor;

// A task the store held no copy of: the screen goes, however it was shown, and the capture view
// with it.
void DetailController::leaveForFirstStoredCopy()
{
    // A pop needs this screen on top of the stack with another beneath it. When it is the root, is
    // covered or was presented without a stack, dismissDetail closes it instead.
    kit::NavigationController *nav = navigationController();
    if (nav && nav->topViewController() == this && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
        return;
    }
    dismissDetail();
}

// ---- Deletion ----

void DetailController::deleteImageActionFromCustomField(int itemIndex, int fieldIndex, ImageType type)
{
    // Asked before the sheet is built, so an attachment that may not be removed raises no question
    // at all.
    if (!uploads->mayRemove(type, fieldIndex, itemIndex))
        return;
    // The sheet's answer comes after this method has returned and the screen may be gone by then.
    // The QPointer turns null in that case, and the confirmed deletion does nothing.
    QPointer<DetailController> self(this);
    const std::function<void()> confirmed = [self, type, fieldIndex, itemIndex] {
        if (!self)
            return;
        // A document needs nothing from the screen, so it goes straight to the uploads. Audio and
        // pictures take the helpers below, which also deal with the player and the open preview.
        if (type == ImageType::document)
            self->uploads->removeDocument(fieldIndex, itemIndex);
        else if (type == ImageType::audio)
            self->removeCustomFieldAudioItem(fieldIndex, itemIndex);
        else
            self->removeCustomFieldImageItem(type, fieldIndex, itemIndex);
    };
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    sheet->addAction(kit::AlertAction(deleteText(), kit::AlertAction::Style::destructive,
                                      [confirmed](const kit::AlertAction &) { kit::Dispatch::main(confirmed); }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

// The caller's last branch sends every type that is neither document nor audio here. Types other
// than customFieldImage leave both the preview and the uploads untouched.
void DetailController::removeCustomFieldImageItem(ImageType type, int fieldIndex, int itemIndex)
{
    if (type != ImageType::customFieldImage)
        return;
    // The preview is told first, while the uploads still list the picture. There may be no preview
    // open, and the removal goes on without it.
    if (imagesPreview)
        imagesPreview->deleteCurrentImage();
    uploads->removeImage(fieldIndex, itemIndex);
}

// Playback is told to stop only when removeAudio reports true. On false the notification is not
// posted and whatever is playing goes on.
void DetailController::removeCustomFieldAudioItem(int fieldIndex, int itemIndex)
{
    if (uploads->removeAudio(fieldIndex, itemIndex))
        kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
}

// ---- Task details kept ----

void DetailController::keepNoteRowOffline(ADDED_DETAILS_TYPE kind)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Nothing is stored without a selected task, caching turned on for that task's user, and a
    // model to show the outcome.
    if (!task || !Singleton::shared().isAppCachingEnabled(task->userId) || !model)
        return;
    // The store is tried first and its outcome passed straight on, so the row's spinner and button
    // follow what was really kept.
    noteRowKept(kind, FieldUploads::keepNoteOffline(task, kind));
}

// Settles the row of a note or barcode after the store was tried. The kind picks the task's list
// and the table section, and the row is taken to be the list's last. An update stops the spinner
// and brings the button back, while an insert only stops the spinner.
void DetailController::noteRowKept(ADDED_DETAILS_TYPE kind, StoredCopy stored)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const bool barcode = kind == ADDED_DETAILS_TYPE::barcode_added || kind == ADDED_DETAILS_TYPE::barcode_updated;
    const bool note = kind == ADDED_DETAILS_TYPE::text_added || kind == ADDED_DETAILS_TYPE::text_updated;
    if (!task || !model || (!barcode && !note))
        return;
    auto &list = barcode ? task->addedScannerArray : task->addedNotesArray;
    // indexOf gives -1 when the model shows no such section. cellAt then answers null, so the
    // branches below need no check of their own.
    const qsizetype section = model->sections.indexOf(barcode ? DETAIL_SECTION::barcode : DETAIL_SECTION::notes);
    const auto cellAt = [this, section](qsizetype row) -> NotesCell * {
        if (section < 0 || row < 0 || !jobDetailsView || !jobDetailsView->detailsTable)
            return nullptr;
        // The cast gives null for a cell of another class, so callers test the result before
        // touching the spinner or button.
        return qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), int(row)}));
    };
    // A missing list and an empty one both give -1, which cellAt turns away.
    const qsizetype last = list ? list->size() - 1 : -1;
    if (stored == Stored::updated) {
        if (NotesCell *cell = cellAt(last)) {
            cell->activityIndicator->stopAnimating();
            cell->actionButton->show();
        }
        return;
    }
    if (stored == Stored::inserted) {
        if (NotesCell *cell = cellAt(last))
            cell->activityIndicator->stopAnimating();
        return;
    }
    // The store failed and the row has left the task: the table drops it.
    if (!list || section < 0 || !jobDetailsView || !jobDetailsView->detailsTable
        || jobDetailsView->detailsTable->numberOfRows(int(section)) == list->size())
        return;
    // Reached only when table and list disagree on the count. With 2 entries left in the list and
    // 3 rows in the table, the cell at row 1 is the one settled.
    if (NotesCell *cell = cellAt(list->size() - 1)) {
        cell->activityIndicator->stopAnimating();
        cell->actionButton->show();
    }
    if (barcode)
        model->setBarcodeAddButtonHidden(true);
    else
        model->setNotesAddButtonHidden(true);
}

// ---- The sync-interrupted alert ----

namespace {
// A sync question's item while the agent has not chosen: settled once the question is gone unanswered.
struct Unchosen {
    Unchosen(std::shared_ptr<FieldUploads> uploads, TaskPtr task, DetailController::PendingItem item)
        : uploads(std::move(uploads)), task(std::move(task)), item(std::move(item))
    {
    }
    // Runs when the last shared copy goes. The queued closure and both button handlers hold one,
    // so this covers an alert that was never presented as well as one destroyed without a choice.
    ~Unchosen()
    {
        // Only what continuing offline keeps: a custom field's file waits for its own retry.
        using K = ADDED_DETAILS_TYPE;
        // These six kinds are the ones continueOffline has a case for. A kind added there belongs
        // here too, or its unanswered question would settle nothing.
        const bool kept = item.kind == K::text_added || item.kind == K::text_updated || item.kind == K::barcode_added
            || item.kind == K::barcode_updated || item.kind == K::signature_image_added || item.kind == K::image_added;
        if (chosen || !kept || !uploads || !task)
            return;
        // The members are copied into the closure because this object is already gone when the
        // closure runs.
        kit::Dispatch::main([uploads = uploads, task = task, item = item] { uploads->settleUnanswered(task, item); });
    }
    std::shared_ptr<FieldUploads> uploads;
    TaskPtr task;
    DetailController::PendingItem item;
    // Set by either button, and it keeps the destructor from settling an item that the choice
    // already deals with.
    bool chosen = false;
};
} // namespace

void DetailController::showSyncInterruptedAlert(const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                                const QImage &image, const QString &imagePath, const QString &extraText,
                                                int fieldIndex, const std::optional<QString> &message)
{
    // The picture's file stays while the agent chooses: either choice still needs it. The overlay
    // does not: nothing is in progress while the question waits, and a retry raises its own.
    const PendingItem item{timeStamp, text, kind, image, imagePath, extraText, fieldIndex, ActivityIndicator::Hold(),
                           imagePath.isEmpty() ? nullptr : Auxillary::holdImageFile(imagePath)};
    QPointer<DetailController> self(this);
    // The item is the task's: a question that goes unanswered (the screen closed before it or under
    // it) leaves the item as a sending with no answer would.
    const auto unchosen = std::make_shared<Unchosen>(uploads, Singleton::shared().selectedTaskDetails, item);
    // The closure holds unchosen even though it may return early: if the screen has gone, dropping
    // the closure releases the last copy and so settles the item.
    kit::Dispatch::main([self, item, message, unchosen] {
        if (!self)
            return;
        auto *alert = new kit::AlertController(errorTitleText(), message.value_or(syncInterruptedText()));
        alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [self, item, unchosen](const kit::AlertAction &) {
            // Marked before the retry starts, so the destructor does not settle an item that is
            // being sent again.
            unchosen->chosen = true;
            if (self)
                self->onRetryUploadChosen(item);
        }));
        alert->addAction(kit::AlertAction(continueOfflineText(), kit::AlertAction::Style::normal, [self, item, unchosen](const kit::AlertAction &) {
            unchosen->chosen = true;
            if (self)
                self->onContinueOfflineChosen(item);
        }));
        self->present(alert, true);
    });
}

void DetailController::onRetryUploadChosen(const PendingItem &item)
{
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, item] {
        if (self)
            self->retryUpload(item);
    });
}

// Sends the item again by the route its kind first took: the task's own details through
// addTaskDetail, a custom field's picture or audio through the uploads. Other kinds are not sent
// again.
void DetailController::retryUpload(const PendingItem &item)
{
    // The kind is compared by its number, so the order of the enum matters: moving a member across
    // 5 would change its route.
    const int kind = int(item.kind);
    if (kind <= 5) {
        // The alert's item carries an empty hold, so a retry from there takes a new one. An item
        // that already has a hold keeps it.
        addTaskDetail(item.timeStamp, item.text, item.kind, item.image, item.imagePath, item.extraText,
                      item.overlay ? item.overlay : ActivityIndicator::hold());
    } else if (item.kind == ADDED_DETAILS_TYPE::custom_image_added) {
        if (!item.image.isNull())
            uploads->uploadImage(FieldUploads::ImageKind::photo, item.fieldIndex, item.imagePath, item.image, item.extraText);
    } else if (item.kind == ADDED_DETAILS_TYPE::custom_audio_added) {
        const QUrl url = item.imagePath.contains(QLatin1String("://")) ? QUrl(item.imagePath) : QUrl::fromLocalFile(item.imagePath);
        if (url.isValid() && !item.imagePath.isEmpty())
            uploads->uploadAudio(url, item.fieldIndex);
    }
}

void DetailController::onContinueOfflineChosen(const PendingItem &item)
{
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, item] {
        if (self)
            self->continueOffline(item);
    });
}

// Keeps the item on the device in place of sending it. Notes and barcodes pass on only their kind,
// since their row is already in the selected task; signatures and pictures pass the path of their
// file.
void DetailController::continueOffline(const PendingItem &item)
{
    switch (item.kind) {
    case ADDED_DETAILS_TYPE::text_added:
    case ADDED_DETAILS_TYPE::text_updated:
    case ADDED_DETAILS_TYPE::barcode_added:
    case ADDED_DETAILS_TYPE::barcode_updated:
        keepNoteRowOffline(item.kind);
        break;
    case ADDED_DETAILS_TYPE::signature_image_added:
        uploads->keepUploadOffline(item.imagePath, QStringLiteral("signature_image_added"), QString());
        break;
    case ADDED_DETAILS_TYPE::image_added:
        // No upload is under way once the agent continues offline, so the task stops reporting
        // one.
        if (const TaskPtr &task = Singleton::shared().selectedTaskDetails)
            task->imageUploadingStatus = false;
        // The picture is cached under the same path that is handed to the store below, so a lookup
        // by that path finds it in memory.
        if (!item.image.isNull())
            NetworkingHelper::shared().allImagesCache.setObject(item.imagePath, item.image);
        uploads->keepUploadOffline(item.imagePath, QStringLiteral("image_added"), item.extraText);
        break;
    default:
        break;
    }
}

} // namespace drovel
