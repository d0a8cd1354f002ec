// Removing a custom field's attachments, and keeping on the device what could not reach the
// platform: the task record marked unsent and one pending-file row per file, for the next sync.
#include "detail/FieldUploads.h"

#include "net/DetailReplies.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"

namespace drovel {

using namespace fieldFiles;

namespace {

// The platform's own answer inside a removal's completion.
QJsonObject platformReply(const QJsonObject &completion)
{
    // The answer is looked for under "response" first and under "json" only when "response" holds
    // no object. With neither present the result is an empty object, so the caller always has
    // something to read.
    if (const std::optional<QJsonObject> platform = json::object(completion, QStringLiteral("response")))
        return *platform;
    return json::object(completion, QStringLiteral("json")).value_or(QJsonObject());
}
} // namespace

// ---- The store ----

FieldUploads::Stored FieldUploads::storeSelectedTaskOffline(qint64 sync)
{
    return storeTaskOffline(Singleton::shared().selectedTaskDetails, sync);
}

// Tries to update the stored copy first and saves a new one only when that fails. The three
// results matter to callers: updated means a stored copy was already there to change, inserted
// means this call made the first one, and failed means nothing was kept.
FieldUploads::Stored FieldUploads::storeTaskOffline(const TaskPtr &task, qint64 sync)
{
    // The job id keys the stored task, so a task without one cannot be stored. This check also
    // makes the dereferences below valid.
    if (!task || !task->jobId)
        return Stored::failed;
    auto &store = DatabaseManager::shared();
    if (store.updateTask(*task->jobId, *task, sync))
        return Stored::updated;
    // A new copy is saved together with the current date. Without a date no insert is tried and
    // the result is failed, although an update would have worked without it.
    const std::optional<QString> date = NetworkingHelper::shared().currentDate;
    if (date && store.saveTask(*task, *task->jobId, *date, sync))
        return Stored::inserted;
    return Stored::failed;
}

// Turns a store result into whether the caller may go on changing the field and its rows. Only
// updated gives true. A first stored copy sends the screen away if it still shows this task, and a
// failure tells the agent, so callers just return on false.
bool FieldUploads::keptInPlace(Stored stored, const TaskPtr &task)
{
    switch (stored) {
    case Stored::updated:
        return true;
    case Stored::inserted:
        if (drawn(task))
            screen()->leaveForFirstStoredCopy();
        return false;
    case Stored::failed:
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return false;
    }
    return false;
}

// Decides whether anything can be kept for this target, and drops the field's progress mark on the
// way. The mark goes even when the answer is no, so callers must set the new state after this
// call, not before. A true result guarantees a field, a task and a job id, which the save methods
// then dereference unchecked.
bool FieldUploads::mayKeep(const Target &target)
{
    if (!target.field)
        return false;
    target.field->fleetData.clear();
    return appCachingOn() && target.task && target.task->jobId;
}

// ---- Removal ----

bool FieldUploads::mayRemove(ImageType type, int fieldIndex, int itemIndex) const
{
    // Checks only, and leaves the field as it is; the remove methods make the changes. A missing
    // field or task or a bad index refuses silently, while a transfer under way or an unusable
    // image entry also shows the agent a message.
    const CustomFieldsPtr field = selectedField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task)
        return false;
    auto &state = Singleton::shared();
    if (type == ImageType::document) {
        if (itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
            return false;
        if (field->fleetData == uploadState::docUploading) {
            state.showErrorMessage(documentUploadingText(), ERROR_TYPE::message);
            return false;
        }
        if (field->fleetData == uploadState::docDeleting) {
            state.showErrorMessage(documentDeletingText(), ERROR_TYPE::error);
            return false;
        }
        return true;
    }
    if (type == ImageType::audio) {
        // Audio is judged by the task's download flag alone. Neither itemIndex nor the field's
        // progress mark is looked at here.
        if (task->isAudioDownloading) {
            state.showErrorMessage(task->errorStringForAudio, ERROR_TYPE::error);
            return false;
        }
        return true;
    }
    if (itemIndex < 0 || itemIndex >= field->imageArray.size())
        return false;
    // Logged once the index is known to be valid but before the busy checks, so refused attempts
    // are counted too.
    kit::Analytics::logEvent(QStringLiteral("custom_field_image_delete"));
    if (field->fleetData == uploadState::uploading) {
        state.showErrorMessage(imageUploadingText(), ERROR_TYPE::message);
        return false;
    }
    if (field->fleetData == uploadState::deleting) {
        state.showErrorMessage(imageDeletingText(), ERROR_TYPE::message);
        return false;
    }
    // The image list can hold entries that are not strings. A removal names its file by a string,
    // so other entries cannot be sent.
    if (!field->imageArray.at(itemIndex).isString()) {
        state.showErrorMessage(pleaseTryAgainText(), ERROR_TYPE::error);
        return false;
    }
    return true;
}

// Sets the deleting mark before choosing between network and device, so mayRemove turns down a
// second removal on this field while the mark stands.
void FieldUploads::removeDocument(int fieldIndex, int itemIndex)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field || itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
        return;
    field->fleetData = uploadState::docDeleting;
    if (IJReachability::isConnectedToNetwork()) {
        deleteDocument(itemIndex, fieldIndex);
        return;
    }
    // The row type tells deleteAttachmentOffline which list to work on: 5 for documents, 3 for
    // images and 4 for audio.
    deleteAttachmentOffline(itemIndex, fieldIndex, 5, field->addedDocumentArray.at(itemIndex), 0, uploadState::removal, QString(),
                            conditionsJSON(fieldIndex));
}

void FieldUploads::removeImage(int fieldIndex, int itemIndex)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field || itemIndex < 0 || itemIndex >= field->imageArray.size())
        return;
    field->fleetData = uploadState::deleting;
    if (IJReachability::isConnectedToNetwork()) {
        deleteImage(itemIndex, fieldIndex);
        return;
    }
    deleteAttachmentOffline(itemIndex, fieldIndex, 3, field->imageArray.at(itemIndex).toString(), 0, QString(),
                            QString(), conditionsJSON(fieldIndex, QString(), true));
}

// True means the removal was handed on, not that it succeeded. False means there was no such
// field, or the device is offline and the field has no audio to remove.
bool FieldUploads::removeAudio(int fieldIndex, int itemIndex)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field)
        return false;
    field->fleetData = uploadState::removal;
    if (IJReachability::isConnectedToNetwork()) {
        deleteAudio(fieldIndex);
    } else if (field->addedAudioArray.isEmpty()) {
        if (FieldUploadsScreen *s = screen())
            s->reloadDetailTable();
        return false;
    } else {
        // The file is taken from the front of the audio list whatever itemIndex says, and the
        // offline removal later clears the whole list.
        deleteAttachmentOffline(itemIndex, fieldIndex, 4, field->addedAudioArray.first(), 0, uploadState::removal, QString(),
                                conditionsJSON(fieldIndex));
    }
    return true;
}

void FieldUploads::deleteDocument(int documentIndex, int fieldIndex)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (field && documentIndex >= 0 && documentIndex < field->addedDocumentArray.size())
        sendRemoval(true, fieldIndex, field->addedDocumentArray.at(documentIndex));
}

void FieldUploads::deleteImage(int imageIndex, int fieldIndex)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (field && imageIndex >= 0 && imageIndex < field->imageArray.size() && field->imageArray.at(imageIndex).isString())
        sendRemoval(false, fieldIndex, field->imageArray.at(imageIndex).toString());
}

// Documents and images share this request; the flag only picks which completion handles the
// answer. The target is captured when sending, so the answer goes to the field it was asked for
// even if another task has been selected since. Holding self keeps this object alive until then.
void FieldUploads::sendRemoval(bool document, int fieldIndex, const QString &url)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field || !task || !screen() || !screen()->hasFieldModel(true))
        return;
    NetworkingHelper::shared().updateCustomField(
        field->label, task->jobId.value_or(0), url, uploadState::removal, url, fieldIndex, conditions(fieldIndex),
        [self = shared_from_this(), document, target = target(fieldIndex)](bool success, const QJsonObject &reply) {
            if (document)
                self->onDocumentDeleted(success, reply, target);
            else
                self->onImageDeleted(success, reply, target);
        });
}

// The field the removal was asked for, once the answer has been judged, with the removed file's
// local copy gone; none when the removal did not happen. The agent hears why, and the screen, while
// it is there, ends the session.
CustomFieldsPtr FieldUploads::removalAnswered(bool success, const QJsonObject &reply, const FieldFileAnswer &answer,
                                              const Target &target)
{
    // Done only when the platform's own answer inside the completion says so.
    const ActionAnswer platform = ActionAnswer::read(success, platformReply(reply));
    if (platform.accepted()) {
        // The target's field may be gone by the time the answer comes. The null returned then
        // makes the completions stop, just as a refusal does.
        if (target.field)
            removeOwnFile(answer.imagePath);
        return target.field;
    }
    // When the request itself went through but the platform refused, its own message is used;
    // otherwise the request's message. An empty message falls back to a standard text: the session
    // text for an expired session, the general one for anything else.
    const QString message = success ? answer.platformMessage : answer.message;
    if (platform.sessionExpired()) {
        sessionLost(message.isEmpty() ? sessionExpiredText() : message);
    } else {
        Singleton::shared().showErrorMessage(message.isEmpty() ? unableToProcessText() : message, ERROR_TYPE::error);
    }
    // The field still has its file after a refusal, so the deleting mark is lifted and the agent
    // can try again.
    if (target.field)
        target.field->fleetData.clear();
    return nullptr;
}

void FieldUploads::onDocumentDeleted(bool success, const QJsonObject &reply, const Target &target)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = removalAnswered(success, reply, answer, target);
    if (!field)
        return;
    // The document is found by path, not by the index it had when the request was sent, because
    // the list may have changed in between.
    const qsizetype at = field->addedDocumentArray.indexOf(answer.imagePath);
    if (at < 0)
        return;
    removeDocumentAt(*field, int(at));
    field->fleetData.clear();
    // Worked out after the removal, since it depends on what is left: with two documents one
    // remains and the field still reads docExists, with a single document the value becomes empty.
    field->data = field->addedDocumentArray.isEmpty() ? QString() : uploadState::docExists;
    // The field has been updated by now whether or not its task is on screen; only the redraw
    // depends on that.
    if (drawn(target.task) && screen()->hasFieldModel())
        reloadSection(target.index);
}

void FieldUploads::onImageDeleted(bool success, const QJsonObject &reply, const Target &target)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = removalAnswered(success, reply, answer, target);
    if (!field)
        return;
    int at = -1;
    // Entries of other kinds are skipped and the scan ends at the first match. For a list of a
    // non-string, "a" and "b" with "b" removed, at becomes 2. If the same path is listed twice,
    // only the first entry goes.
    for (qsizetype i = 0; i < field->imageArray.size() && at < 0; ++i)
        if (field->imageArray.at(i).isString() && field->imageArray.at(i).toString() == answer.imagePath)
            at = int(i);
    if (at < 0)
        return;
    removeImageAt(*field, at);
    field->fleetData.clear();
    if (drawn(target.task) && screen()->hasFieldModel())
        reloadSection(target.index);
}

// ---- Kept on the device ----

void FieldUploads::addPickedDocumentOffline(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                            const QByteArray &data, const QString &status)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field || !screen() || !screen()->hasFieldModel())
        return;
    alignLocalDocuments(*field);
    // The path and the file URL are appended as a pair, after the two lists have been aligned, so
    // that the same index means the same document in both.
    field->addedDocumentArray.append(localPath);
    field->addedLocalDocumentArray.append(fileURL.toString());
    field->fleetData = uploadState::docAdded;
    reloadSection(fieldIndex);
    // The docAdded mark set above serves the redraw. Saving clears it again and restores it only
    // once both the pending row and the task are stored. The list already has the document, hence
    // alreadyApplied, and the index 0 is not used.
    saveDocumentOffline(target(fieldIndex), localPath, data, status, 0, true, conditionsJSON(fieldIndex, localPath));
}

void FieldUploads::saveDocumentOffline(const Target &target, const QString &localPath,
                                       const std::optional<QByteArray> &data, const QString &status, int itemIndex,
                                       bool alreadyApplied, const QString &json)
{
    if (!mayKeep(target))
        return;
    const CustomFieldsPtr &field = target.field;
    const TaskPtr &task = target.task;
    const bool shown = drawn(task);
    // The pending row is written before the task. If it fails, the task is not marked for the
    // sync, as there would be no file row to go with it.
    const bool saved = DatabaseManager::shared().savePendingImage(*task->jobId, localPath, status, field->label, 5, json);
    if (!saved) {
        Singleton::shared().showErrorMessage(unableToProcessText(), data ? ERROR_TYPE::message : ERROR_TYPE::error);
        if (data && shown)
            reloadCell(target.index, FieldFileList::documents);
        return;
    }
    // Only the presence of data matters here, not its bytes: with data this is a newly picked
    // document, without it a change to one already listed, such as a removal. The new document
    // does not go through keptInPlace, so a first stored copy leaves the screen where it is.
    if (data) {
        if (storeTaskOffline(task, 0) == Stored::failed) {
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
            return;
        }
        field->fleetData = uploadState::docAdded;
        if (shown)
            reloadCell(target.index, FieldFileList::documents);
        return;
    }
    if (!keptInPlace(storeTaskOffline(task, 0), task))
        return;
    if (status == uploadState::removal) {
        if (!alreadyApplied)
            removeDocumentAt(*field, itemIndex);
        field->data = field->addedDocumentArray.isEmpty() ? QString() : uploadState::docExists;
        if (shown)
            reloadRows();
    } else {
        field->fleetData = uploadState::docAdded;
        field->data = uploadState::docAdded;
    }
}

void FieldUploads::saveSignatureOffline(const Target &target, const QString &path, const QString &caption,
                                        const QString &json, const QImage &image)
{
    if (!mayKeep(target))
        return;
    const CustomFieldsPtr &field = target.field;
    const TaskPtr &task = target.task;
    // Both writes must succeed, and the task is stored only after its pending row. The picture is
    // then cached under the same path the row holds.
    if (DatabaseManager::shared().savePendingImage(*task->jobId, path, caption, field->label, 6, json)
        && storeTaskOffline(task, 0) != Stored::failed) {
        field->fleetData = uploadState::imageAdded;
        NetworkingHelper::shared().allImagesCache.setObject(path, image);
    } else {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
    }
    // The cell, the scroll position and the refresh handle are restored after a failure as well as
    // a success, provided the task is still on screen.
    if (!drawn(task))
        return;
    reloadCell(target.index, FieldFileList::signatures);
    screen()->restoreDetailScroll();
    screen()->runRefreshHandle();
}

void FieldUploads::saveAttachmentOffline(const Target &target, const QString &path, const std::optional<QImage> &image,
                                         const QString &captionOrStatus, bool restoreSheet, const QString &json)
{
    if (!mayKeep(target))
        return;
    const CustomFieldsPtr &field = target.field;
    const TaskPtr &task = target.task;
    const bool shown = drawn(task);
    auto &store = DatabaseManager::shared();
    // An image makes this a type 3 row; without one the same call keeps audio as type 4, either
    // added or removed according to the status.
    if (image) {
        if (store.savePendingImage(*task->jobId, path, captionOrStatus, field->label, 3, json)
            && storeTaskOffline(task, 0) != Stored::failed) {
            field->fleetData = uploadState::imageAdded;
            NetworkingHelper::shared().allImagesCache.setObject(path, *image);
        } else {
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        }
        if (shown)
            reloadCell(target.index, FieldFileList::images);
        return;
    }
    if (!store.savePendingImage(*task->jobId, path, captionOrStatus, field->label, 4, json)) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return;
    }
    const bool removal = captionOrStatus == uploadState::removal;
    if (removal) {
        // The lists are emptied before the task is stored, so that the stored copy no longer shows
        // the removed audio.
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        field->data.clear();
    }
    if (!keptInPlace(storeTaskOffline(task, 0), task))
        return;
    if (removal) {
        if (shown)
            reloadRows();
    } else {
        field->fleetData = uploadState::audioAdded;
        field->data = uploadState::audioAdded;
    }
    if (restoreSheet && shown)
        screen()->restoreDetailScroll();
}

void FieldUploads::removeImageOffline(const Target &target, const QString &imageURL, const QString &status,
                                      int itemIndex, const QString &json)
{
    if (!mayKeep(target))
        return;
    const CustomFieldsPtr &field = target.field;
    const TaskPtr &task = target.task;
    const bool shown = drawn(task);
    if (!DatabaseManager::shared().savePendingImage(*task->jobId, imageURL, status, field->label, 3, json)) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        if (shown)
            reloadCell(target.index, FieldFileList::images);
        return;
    }
    // Reached only with the removal's row written, so a failed write leaves the image in the list.
    // Taking it out before storing keeps it out of the stored task too.
    removeImageAt(*field, itemIndex);
    if (storeTaskOffline(task, 0) == Stored::updated)
        field->fleetData = uploadState::imageAdded;
    if (shown)
        reloadSection(target.index);
}

void FieldUploads::deleteAttachmentOffline(int itemIndex, int fieldIndex, int rowType, const QString &path, qint64 sync,
                                           const QString &status, const QString &caption, const QString &json)
{
    if (!appCachingOn())
        return;
    const CustomFieldsPtr field = selectedField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !task->jobId || !screen() || !screen()->hasFieldModel())
        return;
    // A caption takes the place of the path in the rewritten row; without one the row keeps its
    // path.
    const QString newImage = caption.isEmpty() ? path : caption;
    // This call decides the course of the method. If a pending row for this path was rewritten,
    // only the lists and the task remain to be changed below. If none was, a new row is needed,
    // and the save methods add it. Audio passes no conditions to the rewrite.
    const bool rewritten = DatabaseManager::shared().updatePendingImage(*task->jobId, path, status, newImage,
                                                                         rowType == 4 ? QString() : json);
    if (!rewritten) {
        // Sent before: the removal itself waits for the sync.
        if (rowType == 5)
            saveDocumentOffline(target(fieldIndex), path, std::nullopt, status, itemIndex, false, json);
        else if (rowType == 4)
            saveAttachmentOffline(target(fieldIndex), path, std::nullopt, status, false, json);
        else
            removeImageOffline(target(fieldIndex), path, status, itemIndex, json);
        return;
    }
    // The attachment never left the device: its own row now says what to do.
    if (rowType == 3) {
        removeImageAt(*field, itemIndex);
        field->fleetData.clear();
        storeSelectedTaskOffline(0);
        reloadSection(fieldIndex);
        return;
    }
    const bool removal = status == uploadState::removal;
    // The list is changed before the task is stored further down, so the stored copy matches what
    // the field shows.
    if (rowType == 5 && removal)
        removeDocumentAt(*field, itemIndex);
    if (rowType == 4 && removal) {
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        field->fleetData = status;
        field->data = status;
    }
    // The order of the two tests matters: the task is stored for every status, and only then does
    // anything other than a removal stop here, having no rows to redraw.
    if (!keptInPlace(storeSelectedTaskOffline(sync), task) || !removal)
        return;
    // Only documents need this step, since others may remain in the field. Audio has been emptied
    // as a whole and keeps the removal status set above.
    if (rowType == 5) {
        field->fleetData.clear();
        field->data = field->addedDocumentArray.isEmpty() ? QString() : uploadState::docExists;
    }
    reloadRows();
}

} // namespace drovel
