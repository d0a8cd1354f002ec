// Removing a custom field's attachments, and keeping on the device what could not reach the
// platform: the task record marked unsent and one pending-file row per file, for the next sync.
#include "detail/DetailController.h"

#include "attachments/ImageTableCell.h"
#include "attachments/ImagesPreview.h"
#include "detail/DetailModel.h"
#include "detail/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "fields/NotesCell.h"
#include "widgets/CellButton.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

#include <QJsonDocument>

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
const QString kDelete = QStringLiteral("delete");
const QString kDocExist = QStringLiteral("DocExist");
} // namespace

DetailController::Stored DetailController::storeTaskOffline(qint64 sync)
{
    return storeTaskOffline(Singleton::shared().selectedTaskDetails, sync);
}

DetailController::Stored DetailController::storeTaskOffline(const TaskPtr &task, qint64 sync)
{
    if (!task || !task->jobId)
        return Stored::failed;
    auto &store = DatabaseManager::shared();
    if (store.updateTask(*task->jobId, *task, sync))
        return Stored::updated;
    const std::optional<QString> date = NetworkingHelper::shared().currentDate;
    if (date && store.saveTask(*task, *task->jobId, *date, sync))
        return Stored::inserted;
    return Stored::failed;
}

// Only an updated copy lets the screen carry on; the first copy of a task takes the screen away.
bool DetailController::keptInPlace(Stored stored)
{
    switch (stored) {
    case Stored::updated:
        return true;
    case Stored::inserted:
        leaveForFirstStoredCopy();
        return false;
    case Stored::failed:
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return false;
    }
    return false;
}

// The field shows nothing on its way while the store takes it, on the next turn of the main loop
// and only with caching on.
void DetailController::keepLater(int fieldIndex, std::function<void(DetailController &)> keep)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field)
        return;
    field->fleetData.clear();
    if (!appCachingOn())
        return;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, keep = std::move(keep)] {
        if (self)
            keep(*self);
    });
}

// A task the store held no copy of: the screen goes, however it was shown, and the capture view
// with it.
void DetailController::leaveForFirstStoredCopy()
{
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
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task)
        return;
    auto &state = Singleton::shared();
    std::function<void()> confirmed;
    QPointer<DetailController> self(this);
    if (type == ImageType::document) {
        if (itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
            return;
        if (field->fleetData == QStringLiteral("Doc Uploading")) {
            state.showErrorMessage(documentUploadingText(), ERROR_TYPE::message);
            return;
        }
        if (field->fleetData == QStringLiteral("Doc Deleting")) {
            state.showErrorMessage(documentDeletingText(), ERROR_TYPE::error);
            return;
        }
        confirmed = [self, fieldIndex, itemIndex] {
            if (self)
                self->removeCustomFieldDocumentItem(fieldIndex, itemIndex);
        };
    } else if (type == ImageType::audio) {
        if (task->isAudioDownloading) {
            state.showErrorMessage(task->errorStringForAudio, ERROR_TYPE::error);
            return;
        }
        confirmed = [self, fieldIndex, itemIndex] {
            if (self)
                self->removeCustomFieldAudioItem(fieldIndex, itemIndex);
        };
    } else {
        if (itemIndex < 0 || itemIndex >= field->imageArray.size())
            return;
        kit::Analytics::logEvent(QStringLiteral("custom_field_image_delete"));
        if (field->fleetData == QStringLiteral("Uploading")) {
            state.showErrorMessage(imageUploadingText(), ERROR_TYPE::message);
            return;
        }
        if (field->fleetData == QStringLiteral("Deleting")) {
            state.showErrorMessage(imageDeletingText(), ERROR_TYPE::message);
            return;
        }
        if (!field->imageArray.at(itemIndex).isString()) {
            state.showErrorMessage(pleaseTryAgainText(), ERROR_TYPE::error);
            return;
        }
        confirmed = [self, type, fieldIndex, itemIndex] {
            if (self)
                self->removeCustomFieldImageItem(type, fieldIndex, itemIndex);
        };
    }
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    sheet->addAction(kit::AlertAction(deleteText(), kit::AlertAction::Style::destructive,
                                      [confirmed](const kit::AlertAction &) { kit::Dispatch::main(confirmed); }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

void DetailController::removeCustomFieldDocumentItem(int fieldIndex, int itemIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
        return;
    field->fleetData = QStringLiteral("Doc Deleting");
    if (IJReachability::isConnectedToNetwork()) {
        deleteCustomFieldDocument(itemIndex, fieldIndex);
        return;
    }
    deleteCustomFieldAttachmentOffline(itemIndex, fieldIndex, 5, field->addedDocumentArray.at(itemIndex), 0, kDelete,
                                       QString(), conditionalJSONText(fieldIndex));
}

void DetailController::removeCustomFieldImageItem(ImageType type, int fieldIndex, int itemIndex)
{
    if (type != ImageType::customFieldImage)
        return;
    if (imagesPreview)
        imagesPreview->deleteCurrentImage();
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || itemIndex < 0 || itemIndex >= field->imageArray.size())
        return;
    field->fleetData = QStringLiteral("Deleting");
    if (IJReachability::isConnectedToNetwork()) {
        deleteCustomFieldImage(itemIndex, fieldIndex);
        return;
    }
    deleteCustomFieldAttachmentOffline(itemIndex, fieldIndex, 3, field->imageArray.at(itemIndex).toString(), 0, QString(),
                                       QString(), conditionalJSONText(fieldIndex, QString(), true));
}

void DetailController::removeCustomFieldAudioItem(int fieldIndex, int itemIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field)
        return;
    field->fleetData = kDelete;
    if (IJReachability::isConnectedToNetwork()) {
        deleteAudioField(fieldIndex);
    } else if (field->addedAudioArray.isEmpty()) {
        reloadDetailTable();
        return;
    } else {
        deleteCustomFieldAttachmentOffline(itemIndex, fieldIndex, 4, field->addedAudioArray.first(), 0, kDelete, QString(),
                                           conditionalJSONText(fieldIndex));
    }
    kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
}

void DetailController::deleteCustomFieldDocument(int documentIndex, int fieldIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !model || !model->countBeforeCustomFields || documentIndex < 0
        || documentIndex >= field->addedDocumentArray.size())
        return;
    const QString url = field->addedDocumentArray.at(documentIndex);
    QPointer<DetailController> self(this);
    NetworkingHelper::shared().updateCustomField(
        field->label, task->jobId.value_or(0), url, kDelete, url, fieldIndex, conditionalFieldData(sectionOf(fieldIndex)),
        [self, target = fieldTarget(fieldIndex)](bool success, const QJsonObject &reply) {
            onCustomFieldDocumentDeleted(self, success, reply, target);
        });
}

void DetailController::deleteCustomFieldImage(int imageIndex, int fieldIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !model || !model->countBeforeCustomFields || imageIndex < 0
        || imageIndex >= field->imageArray.size() || !field->imageArray.at(imageIndex).isString())
        return;
    const QString url = field->imageArray.at(imageIndex).toString();
    QPointer<DetailController> self(this);
    NetworkingHelper::shared().updateCustomField(
        field->label, task->jobId.value_or(0), url, kDelete, url, fieldIndex, conditionalFieldData(sectionOf(fieldIndex)),
        [self, target = fieldTarget(fieldIndex)](bool success, const QJsonObject &reply) {
            onCustomFieldImageDeleted(self, success, reply, target);
        });
}

namespace {
// A removal is done only when the platform said 200; 101 ends the session and keeps the item.
enum class Removal { done, sessionEnded, refused };
Removal judgeRemoval(bool success, const FieldFileAnswer &answer)
{
    if (!success)
        return Removal::refused;
    return answer.platformStatus == 200 ? Removal::done : answer.platformStatus == 101 ? Removal::sessionEnded : Removal::refused;
}
} // namespace

// The field the removal was asked for, once the answer has been judged, with the removed file's
// local copy gone; none when the removal did not happen. The agent hears why, and the screen, while
// it is there, ends the session.
CustomFieldsPtr DetailController::removalAnswered(QPointer<DetailController> screen, bool success,
                                                  const FieldFileAnswer &answer, const FieldTarget &target)
{
    const Removal outcome = judgeRemoval(success, answer);
    if (outcome == Removal::done) {
        if (target.field)
            removeOwnFile(answer.imagePath);
        return target.field;
    }
    const QString message = success ? answer.platformMessage : answer.message;
    if (outcome == Removal::sessionEnded) {
        if (screen)
            screen->showSessionExpiredAlert(message.isEmpty() ? sessionExpiredText() : message);
    } else {
        Singleton::shared().showErrorMessage(message.isEmpty() ? unableToProcessText() : message, ERROR_TYPE::error);
    }
    if (target.field)
        target.field->fleetData.clear();
    return nullptr;
}

void DetailController::onCustomFieldDocumentDeleted(QPointer<DetailController> screen, bool success,
                                                    const QJsonObject &reply, const FieldTarget &target)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = removalAnswered(screen, success, answer, target);
    if (!field)
        return;
    const qsizetype at = field->addedDocumentArray.indexOf(answer.imagePath);
    if (at < 0)
        return;
    removeDocumentAt(*field, int(at));
    field->fleetData.clear();
    field->data = field->addedDocumentArray.isEmpty() ? QString() : kDocExist;
    if (screen && screen->shows(target) && screen->model)
        screen->model->reloadCustomFieldSections(screen->sectionOf(target.index), -1);
}

void DetailController::onCustomFieldImageDeleted(QPointer<DetailController> screen, bool success,
                                                 const QJsonObject &reply, const FieldTarget &target)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = removalAnswered(screen, success, answer, target);
    if (!field)
        return;
    int at = -1;
    for (qsizetype i = 0; i < field->imageArray.size() && at < 0; ++i)
        if (field->imageArray.at(i).isString() && field->imageArray.at(i).toString() == answer.imagePath)
            at = int(i);
    if (at < 0)
        return;
    removeImageAt(*field, at);
    field->fleetData.clear();
    if (screen && screen->shows(target) && screen->model)
        screen->model->reloadCustomFieldSections(screen->sectionOf(target.index), -1);
}

// ---- Task details kept ----

void DetailController::keepNoteRowOffline(ADDED_DETAILS_TYPE kind)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !Singleton::shared().isAppCachingEnabled(task->userId) || !model)
        return;
    const bool barcode = kind == ADDED_DETAILS_TYPE::barcode_added || kind == ADDED_DETAILS_TYPE::barcode_updated;
    const bool note = kind == ADDED_DETAILS_TYPE::text_added || kind == ADDED_DETAILS_TYPE::text_updated;
    if (!barcode && !note)
        return;
    auto &list = barcode ? task->addedScannerArray : task->addedNotesArray;
    const qsizetype section = model->sections.indexOf(barcode ? DETAIL_SECTION::barcode : DETAIL_SECTION::notes);
    const auto cellAt = [this, section](qsizetype row) -> NotesCell * {
        if (section < 0 || row < 0 || !jobDetailsView || !jobDetailsView->detailsTable)
            return nullptr;
        return qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), int(row)}));
    };
    const qsizetype last = list ? list->size() - 1 : -1;
    const Stored stored = storeTaskOffline();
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
    Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
    if (!list || list->isEmpty())
        return;
    list->removeLast();
    if (section < 0 || !jobDetailsView || !jobDetailsView->detailsTable
        || jobDetailsView->detailsTable->numberOfRows(int(section)) == list->size())
        return;
    if (NotesCell *cell = cellAt(list->size() - 1)) {
        cell->activityIndicator->stopAnimating();
        cell->actionButton->show();
    }
    if (barcode)
        model->setBarcodeAddButtonHidden(true);
    else
        model->setNotesAddButtonHidden(true);
}

void DetailController::keepUploadOffline(const QString &imagePath, const QString &typeText, const QString &extraText)
{
    ActivityIndicator::hide();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !Singleton::shared().isAppCachingEnabled(task->userId))
        return;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, imagePath, typeText, extraText] {
        if (self)
            self->saveTaskImageOffline(typeText, imagePath, extraText);
    });
}

void DetailController::saveTaskImageOffline(const QString &typeText, const QString &imagePath, const QString &extraText)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobId)
        return;
    const bool signature = typeText == QStringLiteral("signature_image_added");
    if (!DatabaseManager::shared().savePendingImage(*task->jobId, imagePath, extraText, typeText, signature ? 2 : 1, QString())) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return;
    }
    if (keptInPlace(storeTaskOffline()) && signature)
        restoreDetailScroll();
}

// ---- The sync-interrupted alert ----

void DetailController::showSyncInterruptedAlert(const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                                const QImage &image, const QString &imagePath, const QString &extraText,
                                                int fieldIndex, const std::optional<QString> &message)
{
    const PendingItem item{timeStamp, text, kind, image, imagePath, extraText, fieldIndex};
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, item, message] {
        if (!self)
            return;
        auto *alert = new kit::AlertController(errorTitleText(), message.value_or(syncInterruptedText()));
        alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [self, item](const kit::AlertAction &) {
            if (self)
                self->onRetryUploadChosen(item);
        }));
        alert->addAction(kit::AlertAction(continueOfflineText(), kit::AlertAction::Style::normal, [self, item](const kit::AlertAction &) {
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

void DetailController::retryUpload(const PendingItem &item)
{
    const int kind = int(item.kind);
    if (kind <= 5) {
        addTaskDetail(item.timeStamp, item.text, item.kind, item.image, item.imagePath, item.extraText);
    } else if (item.kind == ADDED_DETAILS_TYPE::custom_image_added) {
        if (!item.image.isNull())
            uploadCustomImageWithCaption(item.fieldIndex, item.imagePath, item.image, item.extraText);
    } else if (item.kind == ADDED_DETAILS_TYPE::custom_audio_added) {
        const QUrl url = item.imagePath.contains(QLatin1String("://")) ? QUrl(item.imagePath) : QUrl::fromLocalFile(item.imagePath);
        if (url.isValid() && !item.imagePath.isEmpty())
            uploadCustomFieldAudio(url, item.fieldIndex);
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
        keepUploadOffline(item.imagePath, QStringLiteral("signature_image_added"), QString());
        break;
    case ADDED_DETAILS_TYPE::image_added:
        if (const TaskPtr &task = Singleton::shared().selectedTaskDetails)
            task->imageUploadingStatus = false;
        if (!item.image.isNull())
            NetworkingHelper::shared().allImagesCache.setObject(item.imagePath, item.image);
        keepUploadOffline(item.imagePath, QStringLiteral("image_added"), item.extraText);
        break;
    default:
        break;
    }
}

// ---- Custom-field attachments kept ----

void DetailController::addPickedDocumentOffline(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                                const QByteArray &data, const QString &status)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model)
        return;
    alignLocalDocuments(*field);
    field->addedDocumentArray.append(localPath);
    field->addedLocalDocumentArray.append(fileURL.toString());
    field->fleetData = QStringLiteral("DocAdded");
    model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    saveCustomFieldDocumentOffline(localPath, fieldIndex, data, status, 0, true, conditionalJSONText(fieldIndex, localPath));
}

void DetailController::saveCustomFieldDocumentOffline(const QString &localPath, int fieldIndex,
                                                      const std::optional<QByteArray> &data, const QString &status,
                                                      int itemIndex, bool alreadyApplied, const QString &json)
{
    keepLater(fieldIndex, [=](DetailController &screen) {
        screen.storeCustomFieldDocumentInCache(localPath, fieldIndex, data, status, itemIndex, alreadyApplied, json);
    });
}

void DetailController::storeCustomFieldDocumentInCache(const QString &localPath, int fieldIndex,
                                                       const std::optional<QByteArray> &data, const QString &status,
                                                       int itemIndex, bool alreadyApplied, const QString &json)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId)
        return;
    const bool saved = DatabaseManager::shared().savePendingImage(*task->jobId, localPath, status, field->label, 5, json);
    if (!saved) {
        Singleton::shared().showErrorMessage(unableToProcessText(), data ? ERROR_TYPE::message : ERROR_TYPE::error);
        if (data) {
            field->fleetData.clear();
            reloadCustomFieldCell(fieldIndex, AttachmentList::documents);
        }
        return;
    }
    if (data) {
        if (storeTaskOffline() == Stored::failed) {
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
            return;
        }
        field->fleetData = QStringLiteral("DocAdded");
        reloadCustomFieldCell(fieldIndex, AttachmentList::documents);
        return;
    }
    if (!keptInPlace(storeTaskOffline()))
        return;
    if (status == kDelete) {
        if (!alreadyApplied)
            removeDocumentAt(*field, itemIndex);
        field->fleetData.clear();
        field->data = field->addedDocumentArray.isEmpty() ? QString() : kDocExist;
        if (jobDetailsView && jobDetailsView->detailsTable)
            jobDetailsView->detailsTable->reloadData();
    } else {
        field->fleetData = QStringLiteral("DocAdded");
        field->data = QStringLiteral("DocAdded");
    }
}

void DetailController::saveCustomFieldImageOffline(const QString &path, const QString &caption, int fieldIndex,
                                                   const QString &json, const QImage &image)
{
    keepLater(fieldIndex, [=](DetailController &screen) {
        screen.storeCustomFieldImageInCache(path, caption, fieldIndex, json, image);
    });
}

void DetailController::storeCustomFieldImageInCache(const QString &path, const QString &caption, int fieldIndex,
                                                    const QString &json, const QImage &image)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId)
        return;
    if (DatabaseManager::shared().savePendingImage(*task->jobId, path, caption, field->label, 6, json)
        && storeTaskOffline() != Stored::failed) {
        field->fleetData = QStringLiteral("ImageAdded");
        NetworkingHelper::shared().allImagesCache.setObject(path, image);
        reloadCustomFieldCell(fieldIndex, AttachmentList::signatures);
    } else {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        field->fleetData.clear();
        reloadCustomFieldCell(fieldIndex, AttachmentList::signatures);
    }
    ActivityIndicator::hide();
    restoreDetailScroll();
    runRefreshHandle();
}

void DetailController::saveCustomFieldAttachmentOffline(const QString &path, int fieldIndex,
                                                        const std::optional<QImage> &image,
                                                        const QString &captionOrStatus, bool restoreSheet,
                                                        const QString &json)
{
    keepLater(fieldIndex, [=](DetailController &screen) {
        screen.storeCustomFieldAttachmentInCache(path, fieldIndex, image, captionOrStatus, restoreSheet, json);
    });
}

void DetailController::storeCustomFieldAttachmentInCache(const QString &path, int fieldIndex,
                                                         const std::optional<QImage> &image,
                                                         const QString &captionOrStatus, bool restoreSheet,
                                                         const QString &json)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId)
        return;
    auto &store = DatabaseManager::shared();
    if (image) {
        if (store.savePendingImage(*task->jobId, path, captionOrStatus, field->label, 3, json)
            && storeTaskOffline() != Stored::failed) {
            field->fleetData = QStringLiteral("ImageAdded");
            NetworkingHelper::shared().allImagesCache.setObject(path, *image);
        } else {
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
            field->fleetData.clear();
        }
        reloadCustomImageCell(fieldIndex);
        return;
    }
    if (!store.savePendingImage(*task->jobId, path, captionOrStatus, field->label, 4, json)) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return;
    }
    const bool removal = captionOrStatus == kDelete;
    if (removal) {
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        field->data.clear();
    }
    if (!keptInPlace(storeTaskOffline()))
        return;
    if (removal) {
        field->fleetData.clear();
        if (jobDetailsView && jobDetailsView->detailsTable)
            jobDetailsView->detailsTable->reloadData();
    } else {
        field->fleetData = QStringLiteral("AudioAdded");
        field->data = QStringLiteral("AudioAdded");
    }
    if (restoreSheet)
        restoreDetailScroll();
}

void DetailController::removeCustomFieldImageOffline(const QString &imageURL, int fieldIndex, const QString &status,
                                                     int itemIndex, const QString &json)
{
    keepLater(fieldIndex, [=](DetailController &screen) {
        screen.removeCustomFieldImageFromCache(imageURL, fieldIndex, status, itemIndex, json);
    });
}

void DetailController::removeCustomFieldImageFromCache(const QString &imageURL, int fieldIndex, const QString &status,
                                                       int itemIndex, const QString &json)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId || !model)
        return;
    if (!DatabaseManager::shared().savePendingImage(*task->jobId, imageURL, status, field->label, 3, json)) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        field->fleetData.clear();
        reloadCustomImageCell(fieldIndex);
        return;
    }
    removeImageAt(*field, itemIndex);
    field->fleetData.clear();
    if (storeTaskOffline() == Stored::updated)
        field->fleetData = QStringLiteral("ImageAdded");
    model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
}

void DetailController::deleteCustomFieldAttachmentOffline(int itemIndex, int fieldIndex, int rowType, const QString &path,
                                                          qint64 sync, const QString &status, const QString &caption,
                                                          const QString &json)
{
    if (!appCachingOn())
        return;
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId || !model)
        return;
    const QString newImage = caption.isEmpty() ? path : caption;
    const bool rewritten = DatabaseManager::shared().updatePendingImage(*task->jobId, path, status, newImage,
                                                                         rowType == 4 ? QString() : json);
    if (!rewritten) {
        // Sent before: the removal itself waits for the sync.
        if (rowType == 5)
            saveCustomFieldDocumentOffline(path, fieldIndex, std::nullopt, status, itemIndex, false, json);
        else if (rowType == 4)
            saveCustomFieldAttachmentOffline(path, fieldIndex, std::nullopt, status, false, json);
        else
            removeCustomFieldImageOffline(path, fieldIndex, status, itemIndex, json);
        return;
    }
    // The attachment never left the device: its own row now says what to do.
    if (rowType == 3) {
        removeImageAt(*field, itemIndex);
        field->fleetData.clear();
        storeTaskOffline(0);
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
        return;
    }
    const bool removal = status == kDelete;
    if (rowType == 5 && removal)
        removeDocumentAt(*field, itemIndex);
    if (rowType == 4 && removal) {
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        field->fleetData = status;
        field->data = status;
    }
    if (!keptInPlace(storeTaskOffline(sync)) || !removal)
        return;
    if (rowType == 5) {
        field->fleetData.clear();
        field->data = field->addedDocumentArray.isEmpty() ? QString() : kDocExist;
    }
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

} // namespace drovel
