// Task details on their way to the platform, and what the replies do to the task: a
// note's id, a task image kept or dropped, the spinner of the row that waited.
#include "detail/DetailController.h"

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
#include "net/ObjectStorageUpload.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
std::optional<ADDED_DETAILS_TYPE> kindFromRaw(const QString &raw)
{
    for (int i = 0; i <= int(ADDED_DETAILS_TYPE::custom_signature_image_added); ++i)
        if (rawValue(ADDED_DETAILS_TYPE(i)) == raw)
            return ADDED_DETAILS_TYPE(i);
    return std::nullopt;
}

bool isNoteKind(const QString &type) { return type == QStringLiteral("text_added") || type == QStringLiteral("text_updated"); }
bool isBarcodeKind(const QString &type)
{
    return type == QStringLiteral("barcode_added") || type == QStringLiteral("barcode_updated");
}

int firstImageWithPath(const TaskPtr &task, const QString &path)
{
    if (!task || !task->addedImagesArray)
        return -1;
    for (qsizetype i = 0; i < task->addedImagesArray->size(); ++i)
        if (task->addedImagesArray->at(i)->taskDescription == path)
            return int(i);
    return -1;
}

// The platform took a task image: the local file goes, the cache keeps the picture under the
// name the task knows, and the image row takes its id. Returns the row, or -1 when it is gone.
int settleAcceptedTaskImage(const TaskPtr &task, const TaskDetailAnswer &answer, const QString &imagePath,
                            const QImage &image)
{
    task->imageUploadingStatus = false;
    Singleton::deleteImageFile(answer.imagePath);
    auto &cache = NetworkingHelper::shared().allImagesCache;
    cache.removeObject(imagePath);
    if (!image.isNull())
        cache.setObject(imagePath, image);
    const int at = firstImageWithPath(task, answer.imagePath);
    if (at < 0)
        return -1;
    task->addedImagesArray->at(at)->IDs = answer.insertedID;
    if (task->addedCaptionArray && at < task->addedCaptionArray->size())
        (*task->addedCaptionArray)[at]->image_url = answer.imagePath;
    return at;
}
} // namespace

// ---- Task details ----

void DetailController::addTaskDetail(const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                     const QImage &image, const QString &imagePath, const QString &extraText)
{
    sendTaskDetail(this, Singleton::shared().selectedTaskDetails, timeStamp, text, kind, image, imagePath, extraText);
}

void DetailController::sendTaskDetail(QPointer<DetailController> self, const TaskPtr &task, const QString &timeStamp,
                                      const QString &text, ADDED_DETAILS_TYPE kind, const QImage &image,
                                      const QString &imagePath, const QString &extraText)
{
    if (kind == ADDED_DETAILS_TYPE::text_added || kind == ADDED_DETAILS_TYPE::text_updated
        || kind == ADDED_DETAILS_TYPE::barcode_added || kind == ADDED_DETAILS_TYPE::barcode_updated) {
        onTaskDetailFileUploaded(self, task, true, QString(), timeStamp, text, kind, image, imagePath, extraText);
        return;
    }
    uploadToS3(image, std::nullopt, std::nullopt, QString(), imagePath, true, false, 0,
               [=](bool success, const QString &address, int) {
                   kit::Dispatch::main([=] {
                       onTaskDetailFileUploaded(self, task, success, address, timeStamp, text, kind, image, imagePath,
                                                extraText);
                   });
               });
}

void DetailController::onTaskDetailFileUploaded(QPointer<DetailController> screen, const TaskPtr &task, bool success,
                                                const QString &fileURL, const QString &timeStamp, const QString &text,
                                                ADDED_DETAILS_TYPE kind, const QImage &image, const QString &imagePath,
                                                const QString &extraText)
{
    if (!task)
        return;
    if (!success) {
        // The file never left: the image stops blocking status changes and waits for the sync, or
        // goes with a message when nothing can wait.
        const QJsonObject noAnswer{{replyKey::status, 999},
                                   {QStringLiteral("type"), rawValue(kind)},
                                   {QStringLiteral("imagePath"), imagePath},
                                   {QStringLiteral("text"), text},
                                   {QStringLiteral("timeStamp"), timeStamp}};
        ActivityIndicator::hide();
        if (screen && screen->shows(task))
            screen->handleTaskDetailFailure(noAnswer, kind, imagePath, extraText, image);
        else
            settleTaskDetail(task, false, noAnswer, kind, imagePath, extraText, image);
        return;
    }
    // The answer belongs to the task it was sent for: its screen draws it while it still shows it.
    NetworkingHelper::shared().addTaskDetails(
        Singleton::shared().getAccessToken(), text, rawValue(kind), task->jobId.value_or(0), extraText, timeStamp,
        imagePath, fileURL, [screen, task, imagePath, image, kind, extraText](bool ok, const QJsonObject &reply) {
            if (screen && screen->shows(task))
                screen->onTaskDetailResponse(ok, reply, imagePath, image, kind, extraText);
            else
                settleTaskDetail(task, ok, reply, kind, imagePath, extraText, image);
        });
}

void DetailController::onTaskDetailResponse(bool success, const QJsonObject &reply, const QString &imagePath,
                                            const QImage &image, ADDED_DETAILS_TYPE kind, const QString &extraText)
{
    ActivityIndicator::hide();
    if (success)
        handleTaskDetailReply(reply, imagePath, image);
    else
        handleTaskDetailFailure(reply, kind, imagePath, extraText, image);
}

void DetailController::settleTaskDetail(const TaskPtr &task, bool success, const QJsonObject &reply,
                                        ADDED_DETAILS_TYPE kind, const QString &imagePath, const QString &extraText,
                                        const QImage &image)
{
    ActivityIndicator::hide();
    if (!task || !task->jobId)
        return;
    TaskDetailAnswer answer = TaskDetailAnswer::read(reply);
    if (!reply.contains(QStringLiteral("type")))
        answer.type = rawValue(kind);
    if (answer.imagePath.isEmpty())
        answer.imagePath = imagePath;
    auto &store = DatabaseManager::shared();
    const qint64 job = *task->jobId;
    const bool noteRow = isNoteKind(answer.type) || isBarcodeKind(answer.type);
    const bool taskImage = answer.type == QStringLiteral("image_added");
    const bool signature = answer.type == QStringLiteral("signature_image_added");
    if (success) {
        if (answer.platformStatus == 101)
            return;
        if (noteRow) {
            auto &list = isNoteKind(answer.type) ? task->addedNotesArray : task->addedScannerArray;
            if (!answer.data || !list)
                return;
            for (const TaskHistoryPtr &entry : *list)
                if (entry && entry->taskDescription == answer.text && entry->creationDatetime == answer.timeStamp) {
                    entry->IDs = answer.insertedID;
                    break;
                }
            store.updateTask(job, *task, 1);
            return;
        }
        if (taskImage)
            settleAcceptedTaskImage(task, answer, imagePath, image);
        store.updateTask(job, *task, 1);
        return;
    }
    const bool keeps = Singleton::shared().isAppCachingEnabled(task->userId);
    if (answer.status == 999 && keeps) {
        if (taskImage || signature) {
            if (taskImage) {
                task->imageUploadingStatus = false;
                if (!image.isNull())
                    NetworkingHelper::shared().allImagesCache.setObject(answer.imagePath, image);
            }
            store.savePendingImage(job, answer.imagePath, extraText, signature ? answer.type : QString(),
                                   signature ? 2 : 1, QString());
        }
        if (storeTaskOffline(task, 0) == Stored::failed)
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return;
    }
    const QString message = answer.message.isEmpty() && answer.status == 999 ? unableToProcessText() : answer.message;
    if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
    if (!taskImage)
        return;
    const int at = firstImageWithPath(task, answer.imagePath);
    if (at >= 0) {
        task->addedImagesArray->removeAt(at);
        if (task->addedCaptionArray && at < task->addedCaptionArray->size())
            task->addedCaptionArray->removeAt(at);
    }
    task->imageUploadingStatus = false;
}

// The row of a note or barcode the answer is about, when its list still holds it.
std::optional<int> DetailController::answeredRow(const TaskDetailAnswer &answer) const
{
    if (!model)
        return std::nullopt;
    if (isNoteKind(answer.type))
        return model->indexOfNote(answer.text, answer.timeStamp);
    if (isBarcodeKind(answer.type))
        return model->indexOfScannedBarcode(answer.text, answer.timeStamp);
    return std::nullopt;
}

// Whatever the answer, a note or barcode row that waited for it stops waiting.
void DetailController::finishAnsweredRow(const TaskDetailAnswer &answer)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const std::optional<int> row = answeredRow(answer);
    if (!task || !row)
        return;
    const auto &list = isNoteKind(answer.type) ? task->addedNotesArray : task->addedScannerArray;
    if (list && *row < list->size())
        model->noteSendFinished(list->at(*row));
}

bool DetailController::isOtherTask(const std::optional<qint64> &jobIdOfReply)
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return jobIdOfReply && (!task || task->jobId != jobIdOfReply);
}

void DetailController::handleTaskDetailReply(const QJsonObject &reply, const QString &imagePath, const QImage &image)
{
    const TaskDetailAnswer answer = TaskDetailAnswer::read(reply);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    finishAnsweredRow(answer);
    if (answer.platformStatus == 101) {
        showSessionExpiredAlert(answer.platformMessage.isEmpty() ? sessionExpiredText() : answer.platformMessage);
        return;
    }
    if (isOtherTask(answer.jobId) || !task)
        return;
    auto &store = DatabaseManager::shared();
    const qint64 jobIdValue = task->jobId.value_or(0);
    if (isNoteKind(answer.type) || isBarcodeKind(answer.type)) {
        const bool note = isNoteKind(answer.type);
        if (!answer.data)
            return;
        store.updateTask(jobIdValue, *task, 1);
        const std::optional<int> row = answeredRow(answer);
        const auto &list = note ? task->addedNotesArray : task->addedScannerArray;
        if (!row || !list || *row >= list->size())
            return;
        list->at(*row)->IDs = answer.insertedID;
        store.updateTask(jobIdValue, *task, 1);
        const qsizetype section = model ? model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode) : -1;
        if (section < 0 || !jobDetailsView || !jobDetailsView->detailsTable)
            return;
        if (auto *cell = qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), *row}))) {
            cell->activityIndicator->stopAnimating();
            cell->actionButton->show();
            if (!note)
                cell->actionButton->setSelected(true);
            cell->setDescriptionTakesTouches(true);
        }
        return;
    }
    if (answer.type == QStringLiteral("custom_signature_image_added") || answer.type == QStringLiteral("signature_image_added")) {
        ActivityIndicator::hide();
        store.updateTask(jobIdValue, *task, 1);
        restoreDetailScroll();
        return;
    }
    if (answer.type == QStringLiteral("image_added")) {
        if (settleAcceptedTaskImage(task, answer, imagePath, image) >= 0)
            reloadImageSection();
        store.updateTask(jobIdValue, *task, 1);
    }
}

void DetailController::handleTaskDetailFailure(const QJsonObject &reply, ADDED_DETAILS_TYPE kind, const QString &imagePath,
                                               const QString &extraText, const QImage &image)
{
    TaskDetailAnswer answer = TaskDetailAnswer::read(reply);
    if (!reply.contains(QStringLiteral("type")))
        answer.type = rawValue(kind);
    if (answer.imagePath.isEmpty())
        answer.imagePath = imagePath;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    finishAnsweredRow(answer);
    const bool noteRow = isNoteKind(answer.type) || isBarcodeKind(answer.type);
    if (answer.status == 999) {
        if (isOtherTask(answer.jobId) || !task)
            return;
        if (noteRow) {
            if (const std::optional<ADDED_DETAILS_TYPE> noteKind = kindFromRaw(answer.type))
                keepNoteRowOffline(*noteKind);
            return;
        }
        const bool keeps = Singleton::shared().isAppCachingEnabled(task->userId);
        if (answer.type == QStringLiteral("signature_image_added")) {
            if (keeps)
                keepUploadOffline(answer.imagePath, answer.type, QString());
            else
                ActivityIndicator::hide();
            return;
        }
        if (answer.type != QStringLiteral("image_added"))
            return;
        if (keeps) {
            task->imageUploadingStatus = false;
            if (!image.isNull())
                NetworkingHelper::shared().allImagesCache.setObject(answer.imagePath, image);
            keepUploadOffline(answer.imagePath, QString(), extraText);
            if (firstImageWithPath(task, answer.imagePath) >= 0)
                reloadImageSection();
            return;
        }
        // Nowhere to wait: the image goes as a refused one does.
        Singleton::shared().showErrorMessage(answer.message.isEmpty() ? unableToProcessText() : answer.message,
                                             ERROR_TYPE::error);
    } else {
        if (!answer.message.isEmpty())
            Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
        if (isOtherTask(answer.jobId) || !task)
            return;
    }
    if (noteRow) {
        const bool note = isNoteKind(answer.type);
        const std::optional<int> row = answeredRow(answer);
        if (!row)
            return;
        const qsizetype section = model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode);
        const auto &list = note ? task->addedNotesArray : task->addedScannerArray;
        if (section < 0 || !jobDetailsView || !jobDetailsView->detailsTable
            || jobDetailsView->detailsTable->numberOfRows(int(section)) == (list ? list->size() : 0))
            return;
        if (auto *cell = qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), *row}))) {
            cell->activityIndicator->stopAnimating();
            cell->actionButton->show();
        }
        if (note)
            model->setNotesAddButtonHidden(true);
        else
            model->setBarcodeAddButtonHidden(true);
        return;
    }
    if (answer.type == QStringLiteral("image_added")) {
        const int at = firstImageWithPath(task, answer.imagePath);
        if (at >= 0) {
            task->addedImagesArray->removeAt(at);
            reloadImageSection();
            if (task->addedCaptionArray && at < task->addedCaptionArray->size())
                task->addedCaptionArray->removeAt(at);
        }
        task->imageUploadingStatus = false;
    }
}

// ---- Notes and barcodes that wait ----

void DetailController::syncThenAddTaskDetail(const QString &creationDatetime, const QString &text, ADDED_DETAILS_TYPE kind)
{
    if (OfflineDataModel::unsyncedObjectCount() == 0) {
        addTaskDetail(creationDatetime, text, kind, QImage(), QString(), QString());
        return;
    }
    // Older offline changes reach the platform first, so it sees them in the order they were made.
    PendingItem item;
    item.timeStamp = creationDatetime;
    item.text = text;
    item.kind = kind;
    offlineModel->syncUnsyncedTasksAfterNote(detailHandlers(item), rawValue(kind));
}

OfflineDataModel::DetailHandlers DetailController::detailHandlers(const PendingItem &item)
{
    return detailHandlers(this, Singleton::shared().selectedTaskDetails, item);
}

OfflineDataModel::DetailHandlers DetailController::detailHandlers(QPointer<DetailController> self, const TaskPtr &task,
                                                                  const PendingItem &item)
{
    const auto report = [self, task, item](bool success) {
        // Without the screen that asked, the item still leaves after the pass, or waits for the next.
        if (!self || !self->shows(task)) {
            if (success) {
                sendTaskDetail(nullptr, task, item.timeStamp, item.text, item.kind, item.image, item.imagePath,
                               item.extraText);
                return;
            }
            const QJsonObject noAnswer{{replyKey::status, 999},
                                       {QStringLiteral("type"), rawValue(item.kind)},
                                       {QStringLiteral("imagePath"), item.imagePath},
                                       {QStringLiteral("text"), item.text},
                                       {QStringLiteral("timeStamp"), item.timeStamp}};
            settleTaskDetail(task, false, noAnswer, item.kind, item.imagePath, item.extraText, item.image);
            return;
        }
        if (item.kind == ADDED_DETAILS_TYPE::image_added)
            self->onImageDetailSynced(success, item.timeStamp, item.image, item.imagePath, item.extraText);
        else if (item.kind == ADDED_DETAILS_TYPE::signature_image_added)
            self->onSignatureSyncFinished(success, item.image, item.imagePath);
        else if (item.imagePath.isEmpty())
            self->onTextDetailSynced(success, item.text, item.timeStamp, item.kind);
        else
            self->reportDetailSync(success, item);
    };
    OfflineDataModel::DetailHandlers handlers;
    handlers.showSessionExpiredAlert = [report](const QString &) { report(false); };
    handlers.showSyncInterruptedAlert = [report](const QString &, const QString &) { report(false); };
    handlers.addTaskDetail = [report](const QString &) { report(true); };
    handlers.onDetailSynced = [report](bool synced, const QString &) {
        if (synced)
            report(true);
    };
    return handlers;
}

} // namespace drovel
