// Custom-field files on their way: documents, images, signatures and voice notes go to storage,
// then their address to the platform; the reply keeps or drops them.
#include "detail/FieldUploads.h"

#include "attachments/ImageTableCell.h"
#include "net/DetailReplies.h"
#include "detail/Logging.h"
#include "model/Caption.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/ObjectStorageUpload.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/UserDefaults.h"

#include <QFileInfo>
#include <QThreadPool>

namespace drovel {

namespace {
// The limit itself still passes, as uploadAudio refuses only a larger recording.
constexpr qint64 kMaximumAudioBytes = 4'999'999;

QString documentMessage(const QString &label) { return QStringLiteral("Unable to upload doc in ") + label + QStringLiteral(". Please try again"); }
QString imageMessage(const QString &label) { return QStringLiteral("Unable to upload image in ") + label + QStringLiteral(". Please try again"); }

// Gives the first match, or -1. Entries that are not strings are skipped, so they cannot match an
// empty text.
int indexOfText(const QJsonArray &list, const QString &text)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).isString() && list.at(i).toString() == text)
            return int(i);
    return -1;
}

// No answer and no offline keeping: the item cannot wait anywhere, so it goes with a message.
void dropAfterNoCaching(const QString &message)
{
    Singleton::shared().showErrorMessage(message.isEmpty() ? unableToProcessText() : message, ERROR_TYPE::error);
}
} // namespace

// ---- Field lists ----

void fieldFiles::removeImageAt(CustomFields &field, int index)
{
    // Images and captions are matched by position, so both are removed at the same index. The
    // caption list may be absent or shorter, which is why it has a bound check of its own.
    if (index < 0 || index >= field.imageArray.size())
        return;
    field.imageArray.removeAt(index);
    if (field.captionArray && index < field.captionArray->size())
        field.captionArray->removeAt(index);
}

// Pads the local list with placeholders until it is as long as the document list, so the next pair
// appended shares an index. With three documents and one local entry, two placeholders are added.
void fieldFiles::alignLocalDocuments(CustomFields &field)
{
    while (field.addedLocalDocumentArray.size() < field.addedDocumentArray.size())
        field.addedLocalDocumentArray.append(ImageTableCell::placeholderDocumentURL.toString());
}

// An index of -1 does nothing, so dropDocument can pass on the result of a failed indexOf when the
// path is no longer listed.
void fieldFiles::removeDocumentAt(CustomFields &field, int index)
{
    if (index < 0 || index >= field.addedDocumentArray.size())
        return;
    field.addedDocumentArray.removeAt(index);
    if (index < field.addedLocalDocumentArray.size())
        field.addedLocalDocumentArray.removeAt(index);
}

// Deletes only what lies in the app's own folders. A bare name is handed to the image store; a
// full path must have the image folder or the agent folder as its direct parent, so a file picked
// from elsewhere, or one in a subfolder, is left alone.
void fieldFiles::removeOwnFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('/'))) {
        Auxillary::removeImageFile(path);
        return;
    }
    // Compared as written, never resolved: a link at a folder is not the folder.
    const QString folder = QFileInfo(path).absolutePath();
    if (folder == Auxillary::imageFolderPath() || folder == Singleton::agentFolderPath())
        Auxillary::removeFile(path);
}

using namespace fieldFiles;

// ---- The object ----

std::shared_ptr<FieldUploads> FieldUploads::make(QObject *alive, FieldUploadsScreen *screen,
                                                 std::shared_ptr<OfflineDataModel> offline)
{
    // The object must be owned by a shared_ptr: its methods call shared_from_this, which throws
    // without such an owner.
    return std::make_shared<FieldUploads>(alive, screen, std::move(offline));
}

FieldUploads::FieldUploads(QObject *alive, FieldUploadsScreen *screen, std::shared_ptr<OfflineDataModel> offline)
    : m_alive(alive), m_screen(screen), m_offline(std::move(offline))
{
}

// Looks in the task selected at the moment of the call and gives null for no task, no field list
// or an index out of range. Work that outlasts the call should hold the result through target()
// instead of asking again.
CustomFieldsPtr FieldUploads::selectedField(int fieldIndex)
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return nullptr;
    return task->customFieldArray->at(fieldIndex);
}

// Pins the task and the field as they are now. Replies arrive later, when another task may be
// selected, and they must change the field the upload started for.
FieldUploads::Target FieldUploads::target(int fieldIndex) const
{
    return {Singleton::shared().selectedTaskDetails, selectedField(fieldIndex), fieldIndex};
}

// Reads the general setting alone; cachingForSelectedTask asks for the user of the selected task.
bool FieldUploads::appCachingOn() { return kit::UserDefaults::standard().integer(keys::appCaching) == 1; }

bool FieldUploads::cachingForSelectedTask()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return Singleton::shared().isAppCachingEnabled(task ? task->userId : std::nullopt);
}

// With no screen there is nothing to gather the conditions from, so the result is an empty set.
// The upload stores it at its start and needs no screen for it later.
NetworkingHelper::ConditionalData FieldUploads::conditions(int fieldIndex) const
{
    return screen() ? screen()->fieldConditions(fieldIndex) : NetworkingHelper::ConditionalData();
}

QString FieldUploads::conditionsJSON(int fieldIndex, const QString &image, bool markDeleted) const
{
    return screen() ? screen()->conditionalJSONText(fieldIndex, image, markDeleted) : QString();
}

void FieldUploads::reloadCell(int fieldIndex, FieldFileList list)
{
    if (FieldUploadsScreen *s = screen())
        s->reloadCustomFieldCell(fieldIndex, list);
}

void FieldUploads::reloadSection(int fieldIndex)
{
    if (FieldUploadsScreen *s = screen())
        s->reloadFieldSection(fieldIndex);
}

void FieldUploads::reloadRows()
{
    if (FieldUploadsScreen *s = screen())
        s->reloadTableRows();
}

// ---- Documents ----

void FieldUploads::handlePickedDocument(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                        const QByteArray &bytes, const QString &fileName)
{
    // The queued work holds the object, so it outlives its other owners until the lambda has run.
    // The screen has no such hold, which is why each lambda asks for it again.
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    if (IJReachability::isConnectedToNetwork()) {
        kit::Dispatch::main([self, fieldIndex, localPath, fileURL, bytes, fileName] {
            if (self->screen())
                self->addPickedDocumentOnline(fieldIndex, localPath, fileURL, bytes, fileName);
        });
        return;
    }
    // With neither a network nor offline keeping the pick ends here, before the field has been
    // touched.
    if (!cachingForSelectedTask())
        return;
    kit::Dispatch::main([self, fieldIndex, localPath, fileURL, bytes] {
        if (self->screen())
            self->addPickedDocumentOffline(fieldIndex, localPath, fileURL, bytes, QString());
    });
}

void FieldUploads::addPickedDocumentOnline(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                           const QByteArray &bytes, const QString &fileName)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field || !screen() || !screen()->hasFieldModel())
        return;
    // The lists are levelled before the new path goes in; afterwards the path and its local URL
    // land at the same index. Padding after the append would add a placeholder in the place meant
    // for the URL.
    alignLocalDocuments(*field);
    field->addedDocumentArray.append(localPath);
    reloadSection(fieldIndex);
    field->addedLocalDocumentArray.append(fileURL.toString());
    field->fleetData = uploadState::docUploading;
    uploadDocument(Upload{target(fieldIndex), localPath, QImage(), QString(), conditions(fieldIndex)}, bytes, fileName);
}

void FieldUploads::uploadDocument(const Upload &upload, const QByteArray &bytes, const QString &fileName)
{
    // The text after the last dot is the extension: for "scan.v2.pdf" the dot is at 7 and "pdf"
    // remains.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    // The first three arguments are an image, document bytes and audio bytes; each caller in this
    // class fills one and leaves the other two unset.
    uploadToS3(std::nullopt, bytes, std::nullopt, extension, Singleton::safeFileName(fileName), false, false,
               upload.target.index, [self, upload](bool success, const QString &address, int) {
                   // Storage answers on its own thread; the field and the cell are the main thread's.
                   kit::Dispatch::main([=] { self->onDocumentFileUploaded(success, address, upload); });
               });
}

// Second step of a document's way: the file is in storage or it is not. On success the address
// goes to the platform together with the local path, by which the reply finds the entry again.
void FieldUploads::onDocumentFileUploaded(bool success, const QString &address, const Upload &upload)
{
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    if (!field || !task)
        return;
    if (!success) {
        Singleton::shared().showErrorMessage(documentMessage(field->label), ERROR_TYPE::error);
        // The platform has heard nothing of this document, so the entry and the app's own file
        // both go and the agent has to pick it again.
        dropDocument(upload, true);
        return;
    }
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    NetworkingHelper::shared().updateCustomFieldUpload(
        Singleton::shared().getAccessToken(), field->label, task->jobId.value_or(0), QString(), QString(), address,
        upload.target.index, upload.path, {}, upload.conditional, [self, address, upload](bool ok, const QJsonObject &reply) {
            self->onDocumentFieldResponse(ok, reply, address, upload);
        });
}

// Last step: an accepted document swaps its local path for the address, one without any answer may
// be kept for the sync, and a refused one is dropped with the platform's message. The field is
// changed even when its task is no longer on screen; only the redraw depends on that.
void FieldUploads::onDocumentFieldResponse(bool success, const QJsonObject &reply, const QString &address,
                                           const Upload &upload)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    const bool shown = drawn(upload.target.task);
    if (success) {
        field->fleetData = uploadState::docAdded;
        if (address.isEmpty())
            return;
        // Looked up by path, since entries may have been added or removed while the upload ran. If
        // the agent has removed the document meanwhile, nothing is replaced.
        const qsizetype at = field->addedDocumentArray.indexOf(upload.path);
        if (at >= 0)
            field->addedDocumentArray[at] = address;
        if (shown)
            reloadCell(upload.target.index, FieldFileList::documents);
        // Stored after the swap, so the stored task holds the address and not the local path.
        DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
        return;
    }
    // 999 is the upload helper's own mark for no answer at all, not a platform status.
    if (answer.status.value_or(0) == 999) {
        // Asks for the user of the upload's own task, as the selected task may be another by now.
        if (Singleton::shared().isAppCachingEnabled(task->userId)) {
            keepDocumentAfterNoAnswer(upload);
            return;
        }
        dropAfterNoCaching(answer.message);
    } else {
        Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
    }
    dropDocument(upload, true);
}

// Takes a failed document out of its field and clears the upload state. The entry is removed
// before the redraw, which then depends on what is left: with other documents only the cell is
// reloaded, with none the table's rows are.
void FieldUploads::dropDocument(const Upload &upload, bool removeFile)
{
    const CustomFieldsPtr &field = upload.target.field;
    field->fleetData.clear();
    if (removeFile)
        removeOwnFile(upload.path);
    removeDocumentAt(*field, int(field->addedDocumentArray.indexOf(upload.path)));
    if (!drawn(upload.target.task))
        return;
    if (!field->addedDocumentArray.isEmpty())
        reloadCell(upload.target.index, FieldFileList::documents);
    else
        reloadRows();
}

// A document whose address never reached the platform goes to the sync as a kept row, like an image,
// for the task it started for.
void FieldUploads::keepDocumentAfterNoAnswer(const Upload &upload)
{
    // The screen answers for the task it shows now, so its conditions are used only while that is
    // still the upload's task; otherwise the row is kept without them.
    const bool shown = drawn(upload.target.task);
    saveDocumentOffline(upload.target, upload.path, QByteArray(), QString(), 0, true,
                        shown ? conditionsJSON(upload.target.index, upload.path) : QString());
}

// ---- Photos and signatures ----

// A photo joins the field's images with its caption; a signature stands alone in its list. Both go
// the same way to storage and the platform.
void FieldUploads::uploadImage(ImageKind kind, int fieldIndex, const QString &path, const QImage &image,
                               const QString &caption)
{
    if (const std::optional<Upload> upload = addImage(kind, fieldIndex, path, image, caption))
        sendImage(kind, *upload, IJReachability::isConnectedToNetwork());
}

// Puts the picture into the field before anything is sent and returns what the later steps need.
// All the checks come first, so an empty result means the field was not changed and there is
// nothing to undo.
std::optional<FieldUploads::Upload> FieldUploads::addImage(ImageKind kind, int fieldIndex, const QString &path,
                                                           const QImage &image, const QString &caption)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    const bool online = IJReachability::isConnectedToNetwork();
    if (!field || !screen() || !screen()->hasFieldModel() || (!online && !cachingForSelectedTask()))
        return std::nullopt;
    if (kind == ImageKind::photo)
        field->imageArray.append(path);
    else
        field->addedSignatureArray.append(path);
    // The caption carries the local path until the platform accepts the photo; onImageResponse
    // then gives it the address.
    if (field->captionArray)
        field->captionArray->append(std::make_shared<Caption>(
            QJsonObject{{QStringLiteral("image_url"), path}, {QStringLiteral("caption_data"), caption}}));
    // Offline the picture counts as added at once, because no reply will come to change the state.
    field->fleetData = online ? uploadState::uploading : uploadState::imageAdded;
    Upload upload{target(fieldIndex), path, image, caption, conditions(fieldIndex)};
    // The hold is stored in the upload, so it travels with it into the callbacks.
    upload.file = Auxillary::holdImageFile(path);
    return upload;
}

// Continues after addImage: online the picture starts towards storage, offline it is kept as a
// photo or as a signature. Whether the task is drawn is decided here and passed on, and the reply
// checks it once more.
void FieldUploads::sendImage(ImageKind kind, const Upload &upload, bool online)
{
    // For the field the picture was taken for, whatever the screen shows by now.
    const bool shown = drawn(upload.target.task);
    const int fieldIndex = upload.target.index;
    if (shown)
        reloadSection(fieldIndex);
    if (online) {
        uploadImageFile(kind, upload, shown);
        return;
    }
    if (kind == ImageKind::photo)
        saveAttachmentOffline(upload.target, upload.path, upload.image, upload.caption, false,
                              shown ? conditionsJSON(fieldIndex, upload.path) : QString());
    else
        saveSignatureOffline(upload.target, upload.path, upload.caption, QString(), upload.image);
}

namespace {
void tellPictureNotSaved()
{
    Singleton::shared().showErrorMessage(pictureNotSavedText(), ERROR_TYPE::error);
}
} // namespace

// Saves on a pool thread, as writing an image can take long, and then runs one of the two
// callbacks through the main dispatch. Both may therefore touch the field and the screen. An empty
// path from the save counts as a failure.
void FieldUploads::writePicture(const QString &name, const QImage &image, std::function<void()> written,
                                std::function<void()> lost)
{
    QThreadPool::globalInstance()->start([name, image, written = std::move(written), lost = std::move(lost)] {
        const bool saved = !Auxillary::saveImageFile(name, image).isEmpty();
        kit::Dispatch::main([saved, written, lost] {
            if (saved)
                return written();
            // The agent is told here, so lost only has to undo the caller's own changes.
            tellPictureNotSaved();
            lost();
        });
    });
}

// Writes on the calling thread and blocks it until the picture is saved. On false the agent has
// already been told.
bool FieldUploads::writePictureNow(const QString &name, const QImage &image)
{
    if (!Auxillary::saveImageFile(name, image).isEmpty())
        return true;
    tellPictureNotSaved();
    return false;
}

// The photo joins the field before its file exists and is sent only once the file is written. If
// addImage refuses, the picture is still written, but it is neither listed nor sent.
void FieldUploads::savePhoto(int fieldIndex, const QString &name, const QImage &image, const QString &caption)
{
    // Read before the write, so sendImage follows the connection as it was when the photo was
    // taken, not as it is when the write ends.
    const bool online = IJReachability::isConnectedToNetwork();
    const std::optional<Upload> upload = addImage(ImageKind::photo, fieldIndex, name, image, caption);
    // The overlay is up while the photo is written, whatever becomes of the screen meanwhile.
    writePicture(
        name, image,
        [self = shared_from_this(), upload, online, overlay = ActivityIndicator::hold()] {
            if (upload)
                self->sendImage(ImageKind::photo, *upload, online);
        },
        [self = shared_from_this(), upload] {
            // Undoes what addImage did. No file is removed, since the write that would have made
            // it has failed.
            if (upload)
                self->dropImage(ImageKind::photo, true, *upload, false);
        });
}

// Replaces the field's signature: the earlier one is taken out of the pending images and the list,
// then the new one is added, written and sent. The list thus holds one entry, which is why
// dropImage can clear it whole.
void FieldUploads::saveSignature(int fieldIndex, const QString &fileName, const QImage &image)
{
    const CustomFieldsPtr field = selectedField(fieldIndex);
    if (!field)
        return;
    // The earlier signature, if it never left, must not be sent after this one: it was kept under the
    // same name, which the task's job begins.
    if (!field->addedSignatureArray.isEmpty()) {
        if (const TaskPtr &task = Singleton::shared().selectedTaskDetails; task && task->jobId)
            DatabaseManager::shared().deletePendingImage(*task->jobId, fileName);
        field->addedSignatureArray.clear();
    }
    const bool online = IJReachability::isConnectedToNetwork();
    std::optional<Upload> upload = addImage(ImageKind::signature, fieldIndex, fileName, image, QString());
    // The overlay stays until the signature has been sent or kept.
    if (upload)
        upload->overlay.showingOverlay();
    writePicture(
        fileName, image,
        [self = shared_from_this(), upload, online] {
            if (upload)
                self->sendImage(ImageKind::signature, *upload, online);
        },
        [self = shared_from_this(), upload] {
            if (!upload)
                return;
            // Nothing is sent after a failed write, so no reply will end the overlay; it has to
            // end here.
            upload->overlay.end();
            self->dropImage(ImageKind::signature, true, *upload, false);
        });
}

void FieldUploads::uploadImageFile(ImageKind kind, const Upload &upload, bool toScreen)
{
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    // The local path serves as the name in storage. The callback holds the object and the upload
    // by value, so closing the screen does not cut the upload short.
    uploadToS3(upload.image, std::nullopt, std::nullopt, QString(), upload.path, false, false, upload.target.index,
               [self, kind, toScreen, upload](bool success, const QString &address, int) {
                   kit::Dispatch::main([=] { self->onImageFileUploaded(kind, toScreen, success, address, upload); });
               });
}

// Second step for pictures, matching onDocumentFileUploaded: a storage failure drops the picture,
// otherwise its address goes to the platform with the caption and the local path.
void FieldUploads::onImageFileUploaded(ImageKind kind, bool toScreen, bool success, const QString &address,
                                       const Upload &upload)
{
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    if (!field || !task)
        return;
    if (!success) {
        Singleton::shared().showErrorMessage(imageMessage(field->label), ERROR_TYPE::error);
        upload.overlay.end();
        // The picture reached neither storage nor the offline store, so its file goes with the
        // entry. After a refusal by the platform the same method is called with the file left in
        // place.
        dropImage(kind, toScreen, upload, true);
        qCDebug(lcDetail) << "Unable to upload image";
        return;
    }
    const bool photo = kind == ImageKind::photo;
    // The platform takes a signature's address as the field's value and a photo's as its custom URL.
    std::function<void(const QString &)> dropPhoto;
    if (photo) {
        // The callback holds the field weakly, so handing it to the helper does not by itself keep
        // the field alive; once the field is gone it does nothing. It finds the photo by its path,
        // because indexes may have shifted by then.
        const std::weak_ptr<CustomFields> weakField = field;
        dropPhoto = [weakField](const QString &dropped) {
            if (const CustomFieldsPtr owner = weakField.lock()) {
                const int at = indexOfText(owner->imageArray, dropped);
                if (at >= 0)
                    owner->imageArray.removeAt(at);
            }
        };
    }
    NetworkingHelper::shared().updateCustomFieldUpload(
        Singleton::shared().getAccessToken(), field->label, task->jobId.value_or(0), photo ? QString() : address,
        upload.caption, photo ? address : QString(), upload.target.index, upload.path, dropPhoto, upload.conditional,
        [self = shared_from_this(), kind, toScreen, address, upload](bool ok, const QJsonObject &reply) {
            self->onImageResponse(kind, toScreen, ok, reply, address, upload);
        });
}

// Last step for pictures. On success the address takes over from the local path and the task is
// stored; with no answer the picture is kept if caching is on; otherwise it is dropped with a
// message. The target names the field to change, while shown alone decides about drawing.
void FieldUploads::onImageResponse(ImageKind kind, bool toScreen, bool success, const QJsonObject &reply,
                                   const QString &address, const Upload &upload)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    const int index = upload.target.index;
    // Both must hold: the task was drawn when the sending began and it still is. Null means the
    // data is updated without touching the screen.
    FieldUploadsScreen *shown = toScreen && drawn(upload.target.task) ? screen() : nullptr;
    const bool photo = kind == ImageKind::photo;
    // Ended before the first branch, so no return below can leave the overlay up.
    upload.overlay.end();
    if (success) {
        field->fleetData = uploadState::imageAdded;
        if (address.isEmpty())
            return;
        if (photo) {
            // With images ["a.jpg", "b.jpg"] and an upload of "b.jpg", at is 1 and the address
            // replaces that entry. At -1 the agent has removed the photo meanwhile, and neither
            // the list, the captions nor the cache is changed.
            const int at = indexOfText(field->imageArray, upload.path);
            if (at >= 0) {
                field->imageArray[at] = address;
                // There may be fewer captions than images, so the index found in one list is
                // checked against the other.
                if (field->captionArray && at < field->captionArray->size()) {
                    (*field->captionArray)[at]->caption_data = upload.caption;
                    (*field->captionArray)[at]->image_url = address;
                }
                // Keyed by the address, as the local path has just left the list.
                NetworkingHelper::shared().allImagesCache.setObject(address, upload.image);
            }
        } else {
            NetworkingHelper::shared().allImagesCache.setObject(address, upload.image);
        }
        // The local file is removed here only when an open screen draws the image cell; the reload
        // follows, after the address has entered the list.
        if (shown && shown->drawsImageCell(index)) {
            removeOwnFile(upload.path);
            shown->reloadCustomFieldCell(index, FieldFileList::images);
        }
        // Done whether or not the task is on screen, so the stored copy follows the accepted
        // upload.
        DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
        if (shown && !photo) {
            shown->restoreDetailScroll();
            shown->runRefreshHandle();
        }
        return;
    }
    // 999 is the upload helper's own mark for no answer at all, not a platform status.
    if (answer.status.value_or(0) == 999) {
        if (appCachingOn()) {
            // A kept photo goes to the stored task as added; a signature as it was when it left.
            if (photo)
                field->fleetData = uploadState::imageAdded;
            // The conditions are left empty here, unlike in the offline branch of sendImage, which
            // asks the screen for them.
            saveAttachmentOffline(upload.target, upload.path, upload.image, upload.caption, false, QString());
            return;
        }
        dropAfterNoCaching(answer.message);
    } else {
        Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
    }
    dropImage(kind, toScreen, upload, false);
}

// Takes a failed picture out again. A photo is found by its path, so the field's other photos
// stay; a signature list is emptied. The data is put right before the screen check, so a task
// opened again later does not list the dropped picture.
void FieldUploads::dropImage(ImageKind kind, bool toScreen, const Upload &upload, bool removeFile)
{
    const CustomFieldsPtr &field = upload.target.field;
    field->fleetData.clear();
    if (removeFile)
        removeOwnFile(upload.path);
    if (kind == ImageKind::photo) {
        const int at = indexOfText(field->imageArray, upload.path);
        if (at >= 0)
            field->imageArray.removeAt(at);
    } else {
        field->addedSignatureArray.clear();
    }
    if (!toScreen || !drawn(upload.target.task))
        return;
    // Only a photo field lists images; a signature field always redraws whole.
    if (!field->imageArray.isEmpty())
        reloadCell(upload.target.index, FieldFileList::images);
    else
        reloadRows();
}

// ---- Voice notes ----

void FieldUploads::uploadAudio(const QUrl &recordingURL, int fieldIndex)
{
    // The field, task and screen are checked before the recording is read, so the steps below can
    // use them without asking again.
    const CustomFieldsPtr field = selectedField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    FieldUploadsScreen *s = screen();
    if (!field || !task || !s || !s->hasFieldModel())
        return;
    const std::optional<QByteArray> recorded = kit::LocalFiles::read(recordingURL.toLocalFile());
    if (!recorded)
        return;
    const QByteArray bytes = *recorded;
    // Too large a recording is refused before the field changes; the recorder is switched on again
    // so that a shorter one can be made.
    if (bytes.size() > kMaximumAudioBytes) {
        s->enableRecorder();
        Singleton::shared().showErrorMessage(fileSizeLimitText(), ERROR_TYPE::error);
        return;
    }
    const bool online = IJReachability::isConnectedToNetwork();
    // Without a network or offline keeping the note could go nowhere: it is not recorded.
    if (!online && !cachingForSelectedTask()) {
        s->showNoInternetView();
        return;
    }
    const QString path =
        Singleton::agentFilePath(Singleton::attachmentFileName(task->jobId.value_or(0), fieldIndex, std::nullopt, QStringLiteral("m4a")));
    // Written before the recording is removed. Were both paths the same, that removal would delete
    // the note just written, hence the comparison below.
    AgentFiles::write(path, bytes);
    // The recording became the note: no copy of it stays behind.
    if (recordingURL.toLocalFile() != path)
        kit::LocalFiles::remove(recordingURL.toLocalFile());
    const QUrl noteURL = QUrl::fromLocalFile(path).isValid() ? QUrl::fromLocalFile(path) : recordingURL;
    // A field holds one voice note, so the list is replaced and not appended to.
    field->addedAudioArray = {path};
    s->reloadFieldSection(fieldIndex);
    field->fleetData = uploadState::audioAdded;
    if (online) {
        s->enableAudioRow(fieldIndex);
        // The overlay goes up before the sending starts and travels inside the upload;
        // saveUploadedAudio ends it on a storage failure, or else when the platform has replied.
        Upload upload{target(fieldIndex), path, QImage(), QString(), conditions(fieldIndex)};
        upload.overlay.showingOverlay();
        sendAudio(upload, noteURL, bytes);
        return;
    }
    saveAttachmentOffline(target(fieldIndex), path, std::nullopt, QString(), false, conditionsJSON(fieldIndex, path));
    // The note is kept and no reply will follow, so the recorder is released here instead of in
    // audioUploaded.
    s->enableRecorder();
    field->addedAudioArray = {path};
    field->addedLocalAudioArray = {noteURL.toString()};
}

// Sends the note's bytes with the suffix of its URL, "m4a" for a note written by uploadAudio. The
// answer finds its field through upload.target, not through the index argument.
void FieldUploads::sendAudio(const Upload &upload, const QUrl &noteURL, const QByteArray &bytes)
{
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    uploadToS3(std::nullopt, std::nullopt, bytes, QFileInfo(noteURL.path()).suffix(), QString(), false, false, 0,
               [self, upload, noteURL](bool success, const QString &address, int) {
                   kit::Dispatch::main([self, success, address, upload, noteURL] {
                       self->saveUploadedAudio(success, address, upload, noteURL);
                   });
               });
}

void FieldUploads::saveUploadedAudio(bool success, const QString &address, const Upload &upload, const QUrl &fileURL)
{
    if (!success) {
        // As for documents and signatures: the agent hears of it and the note is gone from the field.
        upload.overlay.end();
        // A reply made up here with status 0 sends the storage failure through the same handling
        // as a failed platform request, so the field is cleaned up in one place.
        audioUploaded({{replyKey::status, 0}}, upload.target, fileURL);
        return;
    }
    if (!upload.target.task || !upload.target.field)
        return;
    // Only the target and the overlay are captured for the reply, as nothing else of the upload is
    // needed by then.
    NetworkingHelper::shared().updateCustomFieldAttachment(
        upload.target.field, upload.target.task->jobId.value_or(0), false, address, upload.conditional,
        [self = shared_from_this(), target = upload.target, fileURL, overlay = upload.overlay](bool, const QJsonObject &reply) {
            overlay.end();
            self->audioUploaded(reply, target, fileURL);
        });
}

// Settles the field from the reply: an accepted note gets its address, a lost session is only
// announced, and any other answer empties the field's audio lists. The recorder is switched on
// before any of this, so each outcome leaves it usable while the task is drawn.
void FieldUploads::audioUploaded(const QJsonObject &reply, const Target &target, const QUrl &fileURL)
{
    FieldUploadsScreen *shown = drawn(target.task) ? screen() : nullptr;
    if (shown)
        shown->enableRecorder();
    const CustomFieldsPtr field = target.field;
    if (!field)
        return;
    // The helper reports a failed request in the reply's own status, so the reply alone is judged.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.accepted()) {
        // Without an address as text there is nothing to put in place of the local path, so the
        // field keeps its note as it is.
        if (!answer.data.isString())
            return;
        // The address replaces the upload state in fleetData. It also becomes the single audio
        // entry, with the local file's URL at the same position in the local list.
        field->fleetData = answer.data.toString();
        field->addedAudioArray = {answer.data.toString()};
        field->addedLocalAudioArray = {fileURL.toString()};
        if (shown)
            shown->restoreDetailScroll();
    } else if (answer.sessionExpired()) {
        // The audio lists are not cleared here: the note stays in the field although the platform
        // did not take it.
        sessionLost(answer.message.isEmpty() ? invalidAccessTokenText() : answer.message);
    } else {
        // Both lists are emptied together, as their entries belong to each other. The note's file
        // is not deleted here.
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        Singleton::shared().showErrorMessage(answer.message.isEmpty() ? somethingWrongTryAgainText() : answer.message,
                                             ERROR_TYPE::error);
        if (shown)
            shown->restoreDetailScroll();
    }
}

// Marks the task as busy with its text before the request leaves. The note stays in the field
// until the platform accepts the removal, so a refusal has nothing to restore.
void FieldUploads::deleteAudio(int fieldIndex)
{
    const Target target = this->target(fieldIndex);
    if (!target.task)
        return;
    target.task->isAudioDownloading = true;
    target.task->errorStringForAudio = audioDeletingText();
    NetworkingHelper::shared().updateCustomFieldAttachment(fieldIndex, target.task->jobId.value_or(0), true, QString(),
                                                           conditions(fieldIndex), audioDeleted(target),
                                                           Ask().showingOverlay());
}

// Builds the reply handler from three steps: find the screen if it still draws this task, settle
// the data, and draw the outcome. The first is a function and not a pointer taken now, since the
// screen may close before the reply arrives.
ReplyCompletion FieldUploads::audioDeleted(const Target &target)
{
    return settleThenDrawOn(
        [self = shared_from_this(), task = target.task] { return self->drawn(task) ? self->screen() : nullptr; },
        [target](bool, const QJsonObject &reply) { return settleAudioDeleted(reply, target); },
        [target](FieldUploadsScreen &open, const ActionAnswer &answer, bool, const QJsonObject &) {
            if (answer.accepted()) {
                // A refusal needs no branch of its own: settleAudioDeleted has already shown its
                // message and left the field alone.
                if (target.field)
                    open.reloadDetailTable();
            } else if (answer.sessionExpired()) {
                open.showSessionExpiredAlert(answer.messageOr(invalidAccessTokenText()));
            }
        });
}

// Changes the data for a deletion's reply without needing a screen, and returns the answer it
// judged so that the drawing step need not read the reply again.
ActionAnswer FieldUploads::settleAudioDeleted(const QJsonObject &reply, const Target &target)
{
    // Reset before the answer is looked at, so the task does not stay marked as busy on any of the
    // returns below.
    if (target.task)
        target.task->isAudioDownloading = false;
    // Judged by the reply's status alone, as the helper reports a failed request in it.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    // A lost session has already ended as the reply landed.
    if (answer.sessionExpired())
        return answer;
    if (!answer.accepted()) {
        Singleton::shared().showErrorMessage(answer.messageOr(somethingWrongTryAgainText()), ERROR_TYPE::error);
        return answer;
    }
    if (!target.field)
        return answer;
    // The field's value, its state and both audio lists go together; one left behind would still
    // point at the deleted note.
    target.field->data.clear();
    target.field->fleetData.clear();
    target.field->addedAudioArray.clear();
    target.field->addedLocalAudioArray.clear();
    return answer;
}

// The session ended as the reply landed: the screen, if there, only tells the agent.
void FieldUploads::sessionLost(const QString &message) const
{
    if (FieldUploadsScreen *s = screen())
        s->showSessionExpiredAlert(message);
}

} // namespace drovel
