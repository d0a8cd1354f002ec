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
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QJsonDocument>
#include <QThreadPool>

namespace drovel {

namespace {
constexpr int taskImages = 2000;

QString deletionMarker(const QString &id)
{
    const QJsonObject marker{{QStringLiteral("Delete"), QStringLiteral("1")}, {QStringLiteral("id"), id}};
    return QString::fromUtf8(QJsonDocument(marker).toJson(QJsonDocument::Indented));
}
} // namespace

// ---- Picking ----

// The selected task, when a change to it can go now or wait on the device; otherwise the agent sees
// that there is no connection.
TaskPtr DetailController::taskForChange()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return nullptr;
    if (!IJReachability::isConnectedToNetwork() && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        showNoInternetView();
        return nullptr;
    }
    return task;
}

void DetailController::imageHeaderAction(ImageType type, int tag)
{
    const TaskPtr task = taskForChange();
    if (!task)
        return;
    getImagePicker->visibleController = this;
    getImagePicker->showPicker(GetImageFromPicker::pickerTypeForTaskField(tag), tag);
    QPointer<DetailController> self(this);
    getImagePicker->imageCallBack = [self, type](const GetImageFromPicker::PickerResult &result) {
        kit::Dispatch::main([self, type, result] {
            if (self)
                self->onImagePicked(result, type);
        });
    };
}

void DetailController::onImagePicked(const GetImageFromPicker::PickerResult &result, ImageType type)
{
    if (const auto *failed = std::get_if<GetImageFromPicker::Error>(&result)) {
        Singleton::shared().showErrorMessage(failed->message, ERROR_TYPE::error);
        return;
    }
    const auto &picked = std::get<GetImageFromPicker::Success>(result);
    ActivityIndicator::show();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->captionOptionalField && task->captionOptionalField->value == 1) {
        // The caption screen saves on send; the save takes the indicator down, or closing unsent does.
        QPointer<DetailController> self(this);
        kit::Dispatch::main([self, picked] {
            // No caption screen will come to take the overlay down.
            if (!self) {
                ActivityIndicator::hide();
                return;
            }
            auto *caption = new ImageCaptionViewController;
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

void DetailController::writePicture(const QString &name, const QImage &image, std::function<void()> written)
{
    QThreadPool::globalInstance()->start([name, image, written = std::move(written)] {
        Auxillary::saveImageFile(name, image);
        answerOnMain(CompletionContext(), written);
    });
}

// The picture joins the task's or the field's lists at once; its encoding runs on a worker under the
// overlay, and what reads its file (the drawing, the sending, the offline keeping) follows the write.
void DetailController::saveImageWithCaption(const QString &caption, const QImage &image, int tag)
{
    const QString stamp = currentUTCFileTimestamp();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobId) {
        ActivityIndicator::hide();
        return;
    }
    const QString job = QString::number(*task->jobId);
    const bool online = IJReachability::isConnectedToNetwork();
    if (tag != taskImages) {
        const CustomFieldsPtr field = customField(tag);
        if (!field) {
            ActivityIndicator::hide();
            return;
        }
        // A field's label is the platform's text: it never names a folder.
        const QString name = Auxillary::reserveImageName(
            job + QLatin1Char('_') + Singleton::safeFileName(field->label) + QLatin1Char('_') + stamp, QStringLiteral(".png"));
        const std::optional<FieldUpload> upload = addFieldImage(FieldImageKind::photo, tag, name, image, caption);
        ActivityIndicator::show();
        writePicture(name, image, [written = answerOrSettle(
                                       this,
                                       [upload, online](DetailController &screen) {
                                           if (upload)
                                               screen.sendFieldImage(FieldImageKind::photo, *upload, online);
                                       },
                                       [upload, online] {
                                           if (upload)
                                               sendFieldImageWithoutScreen(FieldImageKind::photo, *upload, online);
                                       })] {
            ActivityIndicator::hide();
            written();
        });
        return;
    }
    if (!online && !Singleton::shared().isAppCachingEnabled(task->userId)) {
        ActivityIndicator::hide();
        return;
    }
    const QString name = Auxillary::reserveImageName(job + QLatin1Char('_') + stamp, QStringLiteral(".png"));
    if (!task->addedImagesArray)
        task->addedImagesArray = QList<TaskHistoryPtr>();
    if (!task->addedCaptionArray)
        task->addedCaptionArray = QList<CaptionPtr>();
    task->addedImagesArray->append(std::make_shared<TaskHistory>(QJsonObject{{QStringLiteral("description"), name}}));
    task->addedCaptionArray->append(std::make_shared<Caption>(
        QJsonObject{{QStringLiteral("image_url"), name}, {QStringLiteral("caption_data"), caption}}));
    task->imageUploadingStatus = online;
    PendingItem item;
    item.timeStamp = stamp;
    item.kind = ADDED_DETAILS_TYPE::image_added;
    item.image = image;
    item.imagePath = name;
    item.extraText = caption;
    ActivityIndicator::show();
    writePicture(name, image, [written = answerOrSettle(
                                   this,
                                   [task, item, online](DetailController &screen) {
                                       if (screen.shows(task))
                                           screen.sendTaskPicture(item, online);
                                       else
                                           sendTaskPictureWithoutScreen(screen.offlineModel, task, item, online);
                                   },
                                   [offline = offlineModel, task, item, online] {
                                       sendTaskPictureWithoutScreen(offline, task, item, online);
                                   })] {
        ActivityIndicator::hide();
        written();
    });
}

void DetailController::sendTaskPicture(const PendingItem &item, bool online)
{
    reloadImageSection();
    if (online) {
        offlineModel->syncUnsyncedTasksAfterImageUpload(detailHandlers(item));
        return;
    }
    NetworkingHelper::shared().allImagesCache.setObject(item.imagePath, item.image);
    keepUploadOffline(item.imagePath, QString(), item.extraText);
}

// As the screen would have done, for the task the picture was taken for: sent after the sync pass,
// or waiting in the store for the next one.
void DetailController::sendTaskPictureWithoutScreen(const std::shared_ptr<OfflineDataModel> &offline,
                                                    const TaskPtr &task, const PendingItem &item, bool online)
{
    if (online) {
        offline->syncUnsyncedTasksAfterImageUpload(detailHandlers(nullptr, task, item));
        return;
    }
    NetworkingHelper::shared().allImagesCache.setObject(item.imagePath, item.image);
    if (!DatabaseManager::shared().savePendingImage(*task->jobId, item.imagePath, item.extraText, QString(), 1, QString())
        || storeTaskOffline(task, 0) == Stored::failed)
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
}

// ---- After the sync pass ----

void DetailController::onImageDetailSynced(bool success, const QString &text, const QImage &image,
                                           const QString &fileName, const QString &caption)
{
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
    item.timeStamp = id;
    item.text = text;
    item.kind = kind;
    reportDetailSync(success, item);
}

void DetailController::reportDetailSync(bool success, const PendingItem &item)
{
    if (success) {
        addTaskDetail(item.timeStamp, item.text, item.kind, item.image, item.imagePath, item.extraText);
        return;
    }
    const std::optional<QString> message = offlineModel->hitFailMessage;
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
    if (type == ImageType::document) {
        const CustomFieldsPtr field = customField(fieldIndex);
        if (!field || itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
            return;
        const QString document = field->addedDocumentArray.at(itemIndex);
        const qsizetype dot = document.lastIndexOf(QLatin1Char('.'));
        const QUrl address(document);
        previewDocument(address.isValid() && !document.isEmpty() ? std::optional<QUrl>(address) : std::nullopt,
                        fieldIndex, itemIndex, dot < 0 ? document : document.mid(dot + 1));
        return;
    }
    if (keyboardSize.height() != 0 || imagesPreview)
        return;
    auto *preview = kit::Nib::loadFirst<ImagesPreview>(QStringLiteral("ImagesPreview"));
    if (!preview)
        preview = new ImagesPreview;
    preview->setParent(view());
    preview->setGeometry(view()->rect());
    preview->delegate = this;
    preview->currentTask = task;
    const bool finished = TaskDataModel::isFinishedStatus(task->jobStatus);
    if (type == ImageType::image) {
        QJsonArray names;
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
    preview->showImage(itemIndex);
    imagesPreview = preview;
    preview->growIn();
}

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

void DetailController::deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex)
{
    if (collectionViewIndex)
        deleteImageActionFromCustomField(index, *collectionViewIndex, ImageType::customFieldImage);
}

// ---- Removing a task image ----

void DetailController::confirmImageDelete(int imageIndex)
{
    kit::CrashReports::logCustomEvent(QStringLiteral("Delete Image"), {});
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->addedImagesArray || imageIndex < 0 || imageIndex >= task->addedImagesArray->size())
        return;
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
    sheet->addAction(kit::AlertAction(deleteText(), kit::AlertAction::Style::destructive, [self, imageIndex](const kit::AlertAction &) {
        kit::Dispatch::main([self, imageIndex] {
            if (self)
                self->deleteImage(imageIndex);
        });
    }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

void DetailController::deleteImage(int itemIndex)
{
    if (imagesPreview)
        imagesPreview->deleteCurrentImage();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->addedImagesArray || itemIndex < 0 || itemIndex >= task->addedImagesArray->size())
        return;
    const TaskHistoryPtr entry = task->addedImagesArray->at(itemIndex);
    if (IJReachability::isConnectedToNetwork()) {
        if (!entry->IDs || !entry->taskDescription)
            return;
        task->imageDeletingStatus = true;
        // The answer is the task's: it settles whether or not the screen is still there.
        NetworkingHelper::shared().deleteTaskDetail(
            QStringLiteral("image_deleted"), *entry->IDs, task->jobId.value_or(0), *entry->taskDescription,
            [task](bool success, const QJsonObject &reply) { DetailModel::onImageDeleted(task, success, reply); });
        return;
    }
    auto &store = DatabaseManager::shared();
    const qint64 job = task->jobId.value_or(0);
    const auto dropEntry = [&] {
        task->addedImagesArray->removeAt(itemIndex);
        if (task->addedCaptionArray && itemIndex < task->addedCaptionArray->size())
            task->addedCaptionArray->removeAt(itemIndex);
        reloadImageSection();
    };
    if (entry->IDs.value_or(0) == 0) {
        // Never sent: its own upload goes, and there is nothing for the platform to remove.
        if (entry->taskDescription)
            store.deletePendingImage(job, *entry->taskDescription);
        dropEntry();
        store.updateTask(job, *task, 1);
        return;
    }
    const QString id = QString::number(*entry->IDs);
    const QString marker = deletionMarker(id);
    if (store.updatePendingImage(job, id, QString(), id, marker)) {
        dropEntry();
        store.updateTask(job, *task, 1);
        return;
    }
    if (!store.savePendingImage(job, id, QString(), id, 3, marker))
        return;
    storeTaskOffline(0);
    dropEntry();
    store.updateTask(job, *task, 1);
}

} // namespace drovel
