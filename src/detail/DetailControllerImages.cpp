// Pictures on the detail: taken or picked for the task or an image field, captioned when the task
// asks, written to a file and sent (or kept offline); the full-screen pager; a task image's removal.
#include "detail/DetailController.h"

#include "attachments/GetImageFromPicker.h"
#include "attachments/ImagesPreview.h"
#include "detail/DetailModel.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "model/TaskHistory.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"


namespace drovel {

namespace {
// The picker tag that stands for the task's own pictures. saveImageWithCaption hands other tags to
// customField to find the field they belong to.
constexpr int taskImages = 2000;
} // namespace

// ---- Picking ----

// The selected task, when a change to it can go now or wait on the device; otherwise the agent sees
// that there is no connection.
TaskPtr DetailController::taskForChange()
{
    // Null covers two cases: no selected task, which is silent, and a lost connection with caching
    // off for the task's user, which is shown to the agent. Callers just stop on null.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return nullptr;
    if (!IJReachability::isConnectedToNetwork() && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        showNoInternetView();
        return nullptr;
    }
    return task;
}

// The type travels in the callback, while the tag goes through the picker and comes back as the
// result's index. That index decides later whether the picture belongs to the task or to a field.
void DetailController::imageHeaderAction(ImageType type, int tag)
{
    const TaskPtr task = taskForChange();
    if (!task)
        return;
    getImagePicker->visibleController = this;
    getImagePicker->showPicker(GetImageFromPicker::pickerTypeForTaskField(tag), tag);
    QPointer<DetailController> self(this);
    getImagePicker->imageCallBack = [self, type](const GetImageFromPicker::PickerResult &result) {
        // The result is copied into a block for the main queue, and the controller is checked
        // there because it may close while the picker is still open.
        kit::Dispatch::main([self, type, result] {
            if (self)
                self->onImagePicked(result, type);
        });
    };
}

// A failed pick ends with its message. A good one is saved at once with an empty caption, unless
// the task's caption field has the value 1; then the caption screen comes first.
void DetailController::onImagePicked(const GetImageFromPicker::PickerResult &result, ImageType type)
{
    if (const auto *failed = std::get_if<GetImageFromPicker::Error>(&result)) {
        Singleton::shared().showErrorMessage(failed->message, ERROR_TYPE::error);
        return;
    }
    const auto &picked = std::get<GetImageFromPicker::Success>(result);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->captionOptionalField && task->captionOptionalField->value == 1) {
        // The overlay is up from the pick: the caption screen holds it until it sends or closes, and
        // the save holds it on while the picture is written.
        QPointer<DetailController> self(this);
        // The overlay's hold is taken when the lambda is built, not when it runs, so there is no
        // gap before the caption screen appears. The picked result is captured by copy, since the
        // reference ends with this call.
        kit::Dispatch::main([self, picked, overlay = ActivityIndicator::hold()] {
            if (!self)
                return;
            auto *caption = new ImageCaptionViewController;
            caption->overlay = overlay;
            // The screen receives the image and the tag, which are what saveImageWithCaption needs
            // besides the caption.
            caption->image = picked.image;
            caption->pickerTag = picked.index;
            caption->delegate = self.data();
            self->imageCaptionViewController = caption;
            self->present(caption, true);
        });
        return;
    }
    currentImageType = type;
    saveImageWithCaption(QString(), picked.image, picked.index);
}

// The picture joins the task's or the field's lists at once; its encoding runs on a worker under the
// overlay, and what reads its file (the drawing, the sending, the offline keeping) follows the write.
void DetailController::saveImageWithCaption(const QString &caption, const QImage &image, int tag)
{
    // Taken once at the start, so the picture's name reflects the moment of saving and not the end
    // of the encoding.
    const QString stamp = currentUTCFileTimestamp();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The job id is needed for the file name and the task for its lists, so without either nothing
    // is saved.
    if (!task || !task->jobId)
        return;
    const QString job = QString::number(*task->jobId);
    const bool online = IJReachability::isConnectedToNetwork();
    // For job 512, a field's picture asks for a name made of 512, the cleaned label and the stamp,
    // joined by underscores, with the extension .png. The task's own pictures skip this and pass
    // the stamp on to saveTaskPicture.
    if (tag != taskImages) {
        const CustomFieldsPtr field = customField(tag);
        if (!field)
            return;
        // A field's label is the platform's text: it never names a folder.
        const QString name = Auxillary::reserveImageName(
            job + QLatin1Char('_') + Singleton::safeFileName(field->label) + QLatin1Char('_') + stamp, QStringLiteral(".png"));
        uploads->savePhoto(tag, name, image, caption);
        return;
    }
    uploads->saveTaskPicture(task, stamp, caption, image, online);
}

// ---- After the sync pass ----

void DetailController::onImageDetailSynced(bool success, const QString &text, const QImage &image,
                                           const QString &fileName, const QString &caption)
{
    // For an image the text argument is the time stamp and the item's own text stays empty; the
    // caption travels as extraText.
    PendingItem item;
    item.timeStamp = text;
    item.kind = ADDED_DETAILS_TYPE::image_added;
    item.image = image;
    item.imagePath = fileName;
    item.extraText = caption;
    reportDetailSync(success, item);
}

void DetailController::onTextDetailSynced(bool success, const QString &text, const QString &id, ADDED_DETAILS_TYPE kind)
{
    PendingItem item;
    // Here the id fills the time stamp's place, unlike the image case, where the text does.
    item.timeStamp = id;
    item.text = text;
    item.kind = kind;
    reportDetailSync(success, item);
}

// Both sync callbacks end here with the same item. Success adds it to the task through
// addTaskDetail; failure leads either to the expired session alert or to the interrupted sync
// alert, which gets the item's details.
void DetailController::reportDetailSync(bool success, const PendingItem &item)
{
    if (success) {
        addTaskDetail(item.timeStamp, item.text, item.kind, item.image, item.imagePath, item.extraText, item.overlay);
        return;
    }
    // The message may be absent. The session alert then falls back to its standard text, as it
    // does for an empty message, while the interrupted alert is given the absent value as it is.
    const std::optional<QString> message = offlineModel->hitFailMessage;
    // The sync pass keeps only the failing reply's status, not a reply ActionAnswer could read.
    if (offlineModel->hitFailStatus == 101) {
        showSessionExpiredAlert(message && !message->isEmpty() ? *message : sessionExpiredReloginText());
        return;
    }
    showSyncInterruptedAlert(item.timeStamp, item.text, item.kind, item.image, item.imagePath, item.extraText,
                             item.fieldIndex, message);
}

// ---- The pager ----

void DetailController::showImagesPreview(int itemIndex, int fieldIndex, ImageType type)
{
    endEditing();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // Documents never reach the pager: they are handed to previewDocument, and an index outside
    // the field's list is ignored.
    if (type == ImageType::document) {
        const CustomFieldsPtr field = customField(fieldIndex);
        if (!field || itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
            return;
        const QString document = field->addedDocumentArray.at(itemIndex);
        // The extension is what follows the last dot, so report.v2.pdf gives pdf. A name without a
        // dot is passed whole.
        const qsizetype dot = document.lastIndexOf(QLatin1Char('.'));
        const QUrl address(document);
        // An empty or malformed address is passed as no address, but the preview is still asked
        // for.
        previewDocument(address.isValid() && !document.isEmpty() ? std::optional<QUrl>(address) : std::nullopt,
                        fieldIndex, itemIndex, dot < 0 ? document : document.mid(dot + 1));
        return;
    }
    // Only one pager may be open, and none opens while the keyboard has a height. Documents have
    // already returned, so neither condition holds them back.
    if (keyboardSize.height() != 0 || imagesPreview)
        return;
    // If the nib yields nothing, a plain ImagesPreview is built, so the code below always has an
    // object to fill.
    auto *preview = kit::Nib::loadFirst<ImagesPreview>(QStringLiteral("ImagesPreview"));
    if (!preview)
        preview = new ImagesPreview;
    preview->setParent(view());
    preview->setGeometry(view()->rect());
    preview->delegate = this;
    preview->currentTask = task;
    // Task and field pictures of a finished task are shown without the delete button.
    const bool finished = TaskDataModel::isFinishedStatus(task->jobStatus);
    if (type == ImageType::image) {
        QJsonArray names;
        // An entry without a description adds a null instead of being skipped. The pager's
        // positions therefore stay in step with addedImagesArray, whose index the removal uses.
        for (const TaskHistoryPtr &entry : task->addedImagesArray.value_or(QList<TaskHistoryPtr>()))
            names.append(entry->taskDescription ? QJsonValue(*entry->taskDescription) : QJsonValue());
        preview->setImages(names);
        preview->imageType = type;
        preview->captionArray = task->addedCaptionArray.value_or(QList<CaptionPtr>());
        preview->isDeleteButtonHidden = finished;
    } else if (type == ImageType::customFieldImage) {
        if (const CustomFieldsPtr field = customField(fieldIndex)) {
            preview->setImages(field->imageArray);
            preview->imageType = type;
            preview->collectionViewTag = fieldIndex;
            preview->captionArray = field->captionArray.value_or(QList<CaptionPtr>());
            preview->isDeleteButtonHidden = finished;
        }
    } else if (type == ImageType::taskDescription) {
        preview->setImages(task->referenceImageArray);
        preview->imageType = type;
        preview->captionArray = task->referenceImagesCaptionArray.value_or(QList<CaptionPtr>());
    }
    // Called after the images and captions are in place, because the index refers to them.
    preview->showImage(itemIndex);
    // Remembering the pager is what makes the check above refuse a second one until
    // dismissImagePreview clears it.
    imagesPreview = preview;
    preview->growIn();
}

// The pointer is cleared in the shrink callback, not at once, so showImagesPreview keeps refusing
// a new pager until then. The comparison leaves the pointer alone if it has come to name another
// pager.
void DetailController::dismissImagePreview()
{
    QPointer<ImagesPreview> closing(imagesPreview);
    if (!closing)
        return;
    QPointer<DetailController> self(this);
    closing->shrinkAway([self, closing] {
        if (self && self->imagesPreview == closing)
            self->imagesPreview = nullptr;
    });
}

void DetailController::deleteImageActionFromImages(int index, std::optional<int>) { confirmImageDelete(index); }

// Without a collection index the field cannot be told, so the request is dropped.
void DetailController::deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex)
{
    if (collectionViewIndex)
        deleteImageActionFromCustomField(index, *collectionViewIndex, ImageType::customFieldImage);
}

// ---- Removing a task image ----

void DetailController::confirmImageDelete(int imageIndex)
{
    // Nothing is removed here, only asked. With three images, indexes 0 to 2 go on and 3 is
    // ignored.
    kit::CrashReports::logCustomEvent(QStringLiteral("Delete Image"), {});
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->addedImagesArray || imageIndex < 0 || imageIndex >= task->addedImagesArray->size())
        return;
    // A removal must not overlap a running upload or another removal, so either flag ends with a
    // message. A flag that is absent counts as not running.
    if (task->imageUploadingStatus.value_or(false)) {
        Singleton::shared().showErrorMessage(imageUploadingText(), ERROR_TYPE::message);
        return;
    }
    if (task->imageDeletingStatus.value_or(false)) {
        Singleton::shared().showErrorMessage(imageDeletingText(), ERROR_TYPE::message);
        return;
    }
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    QPointer<DetailController> self(this);
    // The index is the one held when the sheet opened. It is carried to deleteImage unchanged,
    // once the controller is known to be alive.
    sheet->addAction(kit::AlertAction(deleteText(), kit::AlertAction::Style::destructive, [self, imageIndex](const kit::AlertAction &) {
        kit::Dispatch::main([self, imageIndex] {
            if (self)
                self->deleteImage(imageIndex);
        });
    }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

// The pager, if open, drops the picture it is showing, and then uploads removes the task's entry
// by index. The range is not checked again here; confirmImageDelete has done it, so other callers
// must check first.
void DetailController::deleteImage(int itemIndex)
{
    if (imagesPreview)
        imagesPreview->deleteCurrentImage();
    uploads->removeTaskImage(itemIndex);
}

} // namespace drovel
