// The task's own details on their way to the platform (notes, barcodes, the task's pictures and its
// signature), and what the replies do to the task: a note's id, a task image kept or dropped.
#include "detail/FieldUploads.h"

#include "detail/DetailModel.h"
#include "net/DetailReplies.h"
#include "detail/Logging.h"
#include "location/LocationTracker.h"
#include "model/Caption.h"
#include "model/TaskHistory.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/ObjectStorageUpload.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"

#include <algorithm>
#include <QJsonDocument>

namespace drovel {

namespace {
// Turns a raw type text back into its enum value by trying each value from 0 up to
// custom_signature_image_added. This works only while the enumerators run without gaps from 0; a
// kind placed after custom_signature_image_added would not be found. Text that matches no kind
// gives nullopt, and callers then skip their step.
std::optional<ADDED_DETAILS_TYPE> kindFromRaw(const QString &raw)
{
    for (int i = 0; i <= int(ADDED_DETAILS_TYPE::custom_signature_image_added); ++i)
        if (rawValue(ADDED_DETAILS_TYPE(i)) == raw)
            return ADDED_DETAILS_TYPE(i);
    return std::nullopt;
}

// The answer's type is text, so the kind is tested on the text. The deleted kinds do not count as
// notes here: removals settle through removeDeletedDetail, not through settleTaskDetail.
bool isNoteKind(const QString &type) { return type == QStringLiteral("text_added") || type == QStringLiteral("text_updated"); }
bool isBarcodeKind(const QString &type)
{
    return type == QStringLiteral("barcode_added") || type == QStringLiteral("barcode_updated");
}

// Gives -1 for a missing task, a missing list or an unknown path, so callers need one test only.
// The entries themselves are dereferenced without a check, so the list must hold no null entry.
// With the same path listed twice, the lower index wins.
int firstImageWithPath(const TaskPtr &task, const QString &path)
{
    if (!task || !task->addedImagesArray)
        return -1;
    for (qsizetype i = 0; i < task->addedImagesArray->size(); ++i)
        if (task->addedImagesArray->at(i)->taskDescription == path)
            return int(i);
    return -1;
}

// The task's first picture listed under the path leaves the task's lists, with its caption.
void dropTaskImage(const TaskPtr &task, const QString &path)
{
    const int at = firstImageWithPath(task, path);
    if (at < 0)
        return;
    // Pictures and captions are parallel lists joined by index, so both lose the same position.
    // With three pictures and the path found at 1, caption 1 goes too; the size test covers a
    // caption list that is shorter than the picture list.
    task->addedImagesArray->removeAt(at);
    if (task->addedCaptionArray && at < task->addedCaptionArray->size())
        task->addedCaptionArray->removeAt(at);
}

// Removes the first signature listed under the path and does nothing when there is none.
// Signatures have no caption list to keep in step.
void dropTaskSignature(const TaskPtr &task, const QString &path)
{
    if (!task->addedSignatureArray)
        return;
    const auto found = std::find_if(task->addedSignatureArray->cbegin(), task->addedSignatureArray->cend(),
                                    [&path](const TaskHistoryPtr &entry) { return entry && entry->taskDescription == path; });
    if (found != task->addedSignatureArray->cend())
        task->addedSignatureArray->erase(found);
}

// The platform took a task image: the local file goes, the cache keeps the picture under the
// name the task knows, and the image row takes its id. Returns the row, or -1 when it is gone.
int settleAcceptedTaskImage(const TaskPtr &task, const TaskDetailAnswer &answer, const QString &imagePath,
                            const QImage &image)
{
    task->imageUploadingStatus = false;
    // Two paths are at work here: the file, the row and the caption go by the path in the answer,
    // while the cache goes by the path the picture was sent with. They are the same when the reply
    // named no path, because settleTaskDetail fills it in.
    Singleton::deleteImageFile(answer.imagePath);
    auto &cache = NetworkingHelper::shared().allImagesCache;
    cache.removeObject(imagePath);
    // With a null image the old cache entry is still removed and nothing takes its place.
    if (!image.isNull())
        cache.setObject(imagePath, image);
    const int at = firstImageWithPath(task, answer.imagePath);
    if (at < 0)
        return -1;
    // The id is what marks the picture as known to the platform: removeTaskImage treats a missing
    // or zero id as never sent when it works without a network.
    task->addedImagesArray->at(at)->IDs = answer.insertedID;
    if (task->addedCaptionArray && at < task->addedCaptionArray->size())
        (*task->addedCaptionArray)[at]->image_url = answer.imagePath;
    return at;
}

// Builds a reply in the platform's shape for a request that got none, so that failures to send go
// through the same settling as real answers. The status 999 is what settleTaskDetail tests before
// it keeps an item for the next sync.
QJsonObject noAnswer(const PendingDetail &item)
{
    return {{replyKey::status, 999},
            {QStringLiteral("type"), rawValue(item.kind)},
            {QStringLiteral("imagePath"), item.imagePath},
            {QStringLiteral("text"), item.text},
            {QStringLiteral("timeStamp"), item.timeStamp}};
}

// The JSON text stored with a pending row to say that the picture is to be removed rather than
// sent. For id 57 it holds "Delete" as "1" and "id" as "57", both as strings.
QString deletionMarker(const QString &id)
{
    const QJsonObject marker{{QStringLiteral("Delete"), QStringLiteral("1")}, {QStringLiteral("id"), id}};
    return QString::fromUtf8(QJsonDocument(marker).toJson(QJsonDocument::Indented));
}
} // namespace

// ---- Sending ----

void FieldUploads::sendTaskDetail(bool toScreen, const TaskPtr &task, const QString &timeStamp, const QString &text,
                                  ADDED_DETAILS_TYPE kind, const QImage &image, const QString &imagePath,
                                  const QString &extraText, const ActivityIndicator::Hold &overlay)
{
    // Notes and barcodes have no file, so they skip storage and go straight to the platform
    // request, as if an upload had succeeded with an empty address. They also need no file hold.
    if (kind == ADDED_DETAILS_TYPE::text_added || kind == ADDED_DETAILS_TYPE::text_updated
        || kind == ADDED_DETAILS_TYPE::barcode_added || kind == ADDED_DETAILS_TYPE::barcode_updated) {
        onTaskDetailFileUploaded(toScreen, task, true, QString(), timeStamp, text, kind, image, imagePath, extraText,
                                 overlay, nullptr);
        return;
    }
    // The file stays until the answer has sent or kept it.
    const Auxillary::ImageFileHold file = Auxillary::holdImageFile(imagePath);
    // The callback takes copies of everything, including the overlay, the file hold and a shared
    // pointer to this object, so all of them last until the upload has ended even if the screen
    // goes. The result is passed to the main thread before the task or the screen is touched.
    uploadToS3(image, std::nullopt, std::nullopt, QString(), imagePath, true, false, 0,
               [=, self = shared_from_this()](bool success, const QString &address, int) {
                   kit::Dispatch::main([=] {
                       self->onTaskDetailFileUploaded(toScreen, task, success, address, timeStamp, text, kind, image,
                                                      imagePath, extraText, overlay, file);
                   });
               });
}

void FieldUploads::onTaskDetailFileUploaded(bool toScreen, const TaskPtr &task, bool success, const QString &fileURL,
                                            const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                            const QImage &image, const QString &imagePath, const QString &extraText,
                                            const ActivityIndicator::Hold &overlay, const Auxillary::ImageFileHold &file)
{
    // Without a task there is nothing to settle, and no request is made.
    if (!task)
        return;
    // The answer belongs to the task it was sent for: its screen draws it while it still shows it.
    const std::shared_ptr<FieldUploads> self = shared_from_this();
    // The three functions split one answer: find the screen, settle the task, draw the outcome.
    // The screen is given as a function and not as a pointer, so one that has closed or moved to
    // another task since the sending is not drawn on. Drawing needs the result of settling, so the
    // task is up to date by the time the screen reads it.
    auto answered = settleThenDrawOn(
        [self, toScreen, task] { return toScreen && self->drawn(task) ? self->screen() : nullptr; },
        // The answer holds the overlay: it comes down when the request has ended, however it ends.
        [self, task, kind, imagePath, extraText, image, overlay, file](bool ok, const QJsonObject &reply) {
            return self->settleTaskDetail(task, ok, reply, kind, imagePath, extraText, image);
        },
        [task](FieldUploadsScreen &open, const SettledDetail &settled, bool ok, const QJsonObject &) {
            drawTaskDetail(open, task, settled, ok);
        });
    if (!success) {
        // The file never left: the image stops blocking status changes and waits for the sync, or
        // goes with a message when nothing can wait.
        answered(false, noAnswer({timeStamp, text, kind, QImage(), imagePath, QString(), -1}));
        return;
    }
    NetworkingHelper::shared().addTaskDetails(Singleton::shared().getAccessToken(), text, rawValue(kind),
                                              task->jobId.value_or(0), extraText, timeStamp, imagePath, fileURL,
                                              std::move(answered));
}

FieldUploads::SettledDetail FieldUploads::settleTaskDetail(const TaskPtr &task, bool success, const QJsonObject &reply,
                                                          ADDED_DETAILS_TYPE kind, const QString &imagePath,
                                                          const QString &extraText, const QImage &image)
{
    // Applies an answer to the task in three ways: accepted, kept for the next sync, or refused.
    // It touches no row or table itself; what the drawing needs comes back in the result. noteKept
    // is set only when a note or barcode took the keeping road, which is how drawTaskDetail tells
    // keeping from refusal.
    SettledDetail settled{TaskDetailAnswer::read(reply), std::nullopt};
    TaskDetailAnswer &answer = settled.answer;
    // The decisions below go by the type and path in the answer, so a reply that lacks them takes
    // those the detail was sent with. Without this, a bare error reply would match no kind and a
    // refused picture would stay on the task.
    if (!reply.contains(QStringLiteral("type")))
        answer.type = rawValue(kind);
    if (answer.imagePath.isEmpty())
        answer.imagePath = imagePath;
    // Every store write below is keyed by the job id, so without one the answer goes back as read
    // and the task is left alone.
    if (!task || !task->jobId)
        return settled;
    auto &store = DatabaseManager::shared();
    const qint64 job = *task->jobId;
    const bool noteRow = isNoteKind(answer.type) || isBarcodeKind(answer.type);
    const bool taskImage = answer.type == QStringLiteral("image_added");
    const bool signature = answer.type == QStringLiteral("signature_image_added");
    if (success) {
        // The session ended as the reply landed; the screen, if there, only says so.
        if (answer.platform.sessionExpired())
            return settled;
        if (noteRow) {
            auto &list = isNoteKind(answer.type) ? task->addedNotesArray : task->addedScannerArray;
            if (!answer.data || !list)
                return settled;
            // The new row has no platform id yet, so it is found by its text and creation time
            // together. If two rows share both, only the first takes the id. Later removal depends
            // on this id.
            for (const TaskHistoryPtr &entry : *list)
                if (entry && entry->taskDescription == answer.text && entry->creationDatetime == answer.timeStamp) {
                    entry->IDs = answer.insertedID;
                    break;
                }
            store.updateTask(job, *task, 1);
            return settled;
        }
        if (taskImage)
            settleAcceptedTaskImage(task, answer, imagePath, image);
        // Reached by accepted pictures and by signatures, which need nothing but the stored copy
        // brought up to date.
        store.updateTask(job, *task, 1);
        return settled;
    }
    // Whether work may be kept is asked for the task's own user, not for whichever task is
    // selected when the answer lands.
    const bool keeps = Singleton::shared().isAppCachingEnabled(task->userId);
    // Only a missing answer is kept for a later try. A reply with another status is a decision by
    // the platform, so it falls through to the refusal steps even with caching on.
    if (answer.status == 999 && keeps) {
        if (noteRow) {
            if (const std::optional<ADDED_DETAILS_TYPE> noteKind = kindFromRaw(answer.type))
                settled.noteKept = keepNoteOffline(task, *noteKind);
            return settled;
        }
        if (taskImage) {
            // The flag is cleared although the picture has not been sent: it now waits in the
            // store, and must not count as being on its way.
            task->imageUploadingStatus = false;
            if (!image.isNull())
                NetworkingHelper::shared().allImagesCache.setObject(answer.imagePath, image);
        }
        // The type text is given for a signature and left empty for a picture; keepUploadOffline
        // tells the two apart by it. A remaining kind has no pending row of its own, so only the
        // task's copy is stored.
        if (taskImage || signature)
            keepUploadOffline(task, answer.imagePath, signature ? answer.type : QString(), extraText);
        else if (storeTaskOffline(task, 0) == Stored::failed)
            Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return settled;
    }
    // The general text stands in only for a missing answer without a message, for example status
    // 999 with caching off. A refusal with another status and an empty message shows nothing.
    const QString message = answer.message.isEmpty() && answer.status == 999 ? unableToProcessText() : answer.message;
    if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
    // A signature the platform refused, and that nothing keeps, is not the task's: left on it, it
    // would count as the signature the task's completion asks for.
    if (signature) {
        dropTaskSignature(task, answer.imagePath);
        return settled;
    }
    // A refused note or barcode stays in its list; only its row on the screen changes. A refused
    // picture goes on to leave both the picture and caption lists.
    if (!taskImage)
        return settled;
    dropTaskImage(task, answer.imagePath);
    task->imageUploadingStatus = false;
    return settled;
}

// Runs the same settling as a failed upload and drops the result, since no screen draws it. With
// caching off, this means the agent gets the message and a picture or signature leaves the task.
void FieldUploads::settleUnanswered(const TaskPtr &task, const PendingItem &item)
{
    settleTaskDetail(task, false, noAnswer(item), item.kind, item.imagePath, item.extraText, item.image);
}

FieldUploads::Stored FieldUploads::keepNoteOffline(const TaskPtr &task, ADDED_DETAILS_TYPE kind)
{
    // The whole task is stored, note included, so the note must already be in its list when this
    // is called. Both an updated and a first copy count as kept.
    const Stored stored = storeTaskOffline(task, 0);
    if (stored != Stored::failed)
        return stored;
    Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
    auto &list = kind == ADDED_DETAILS_TYPE::barcode_added || kind == ADDED_DETAILS_TYPE::barcode_updated
        ? task->addedScannerArray
        : task->addedNotesArray;
    // The note is taken to be the last entry of its list, as it was added at the end. Only the
    // failed case gets here, so a stored note is never removed.
    if (list && !list->isEmpty())
        list->removeLast();
    return stored;
}

// ---- Answers the screen draws ----

void FieldUploads::drawTaskDetail(FieldUploadsScreen &screen, const TaskPtr &task, const SettledDetail &settled,
                                  bool success)
{
    const TaskDetailAnswer &answer = settled.answer;
    // Comes before the early returns below, so that the row stops waiting even when the session
    // was lost or nothing else is drawn.
    screen.finishAnsweredRow(answer);
    if (success && answer.platform.sessionExpired()) {
        screen.showSessionExpiredAlert(answer.platform.messageOr(sessionExpiredText()));
        return;
    }
    const bool note = isNoteKind(answer.type);
    if (note || isBarcodeKind(answer.type)) {
        // The row is looked up now, after settling, and may be absent if the list has changed
        // since the detail was sent. It is also checked against the list's size before it is
        // marked as sent.
        const std::optional<int> row = screen.answeredRow(answer);
        const auto &list = note ? task->addedNotesArray : task->addedScannerArray;
        if (success) {
            if (answer.data && row && list && *row < list->size())
                screen.noteRowSent(note, *row);
        } else if (settled.noteKept) {
            if (const std::optional<ADDED_DETAILS_TYPE> kind = kindFromRaw(answer.type))
                screen.noteRowKept(*kind, *settled.noteKept);
        } else if (answer.status != 999 && row) {
            // Only a real refusal comes here. A missing answer that could not be kept has status
            // 999: its message was shown while settling, and finishAnsweredRow has already stopped
            // the row.
            screen.noteRowRefused(note, *row, list ? list->size() : 0);
        }
        return;
    }
    // Pictures redraw their section whichever way the answer went, since the row either took its
    // id, was kept or left the list. A signature that failed redraws the whole table, because
    // settling may have removed it from the task.
    if (answer.type == QStringLiteral("image_added"))
        screen.reloadImageSection();
    else if (success && (answer.type == QStringLiteral("signature_image_added")
                         || answer.type == QStringLiteral("custom_signature_image_added")))
        screen.restoreDetailScroll();
    else if (!success && answer.type == QStringLiteral("signature_image_added"))
        screen.reloadDetailTable();
}

// ---- After the offline changes ----

OfflineDataModel::DetailHandlers FieldUploads::detailHandlers(bool toScreen, const TaskPtr &task, const PendingItem &item)
{
    // One function serves all the handlers below, with true for a pass that lets the item go and
    // false for one that was cut short. It owns a copy of the item, so the item's overlay and file
    // hold last as long as the handlers do.
    const auto report = [self = shared_from_this(), toScreen, task, item](bool success) {
        // Without the screen that asked, the item still leaves after the pass, or waits for the next.
        if (!toScreen || !self->drawn(task)) {
            if (success) {
                // Sent with toScreen false, so the answer settles the task and store but is not
                // drawn, even if a screen shows the task again by then.
                self->sendTaskDetail(false, task, item.timeStamp, item.text, item.kind, item.image, item.imagePath,
                                     item.extraText, item.overlay);
                return;
            }
            self->settleUnanswered(task, item);
            return;
        }
        // The pointer can be used unchecked because drawn(task) has just found an open screen
        // showing this task.
        self->screen()->detailSynced(success, item);
    };
    OfflineDataModel::DetailHandlers handlers;
    // Both alerts count as a pass that did not finish, and their texts are not passed on. They are
    // the only handlers that report false; onDetailSynced with false does nothing.
    handlers.showSessionExpiredAlert = [report](const QString &) { report(false); };
    handlers.showSyncInterruptedAlert = [report](const QString &, const QString &) { report(false); };
    handlers.addTaskDetail = [report](const QString &) { report(true); };
    handlers.onDetailSynced = [report](bool synced, const QString &) {
        if (synced)
            report(true);
    };
    return handlers;
}

void FieldUploads::syncThenAddTaskDetail(const QString &creationDatetime, const QString &text, ADDED_DETAILS_TYPE kind)
{
    // The task is taken once, here, and travels with the item, so selecting another task during
    // the pass does not change where the note goes.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // With nothing waiting in the store there is no order to protect, so the detail is sent
    // without a pass.
    if (OfflineDataModel::unsyncedObjectCount() == 0) {
        sendTaskDetail(true, task, creationDatetime, text, kind, QImage(), QString(), QString());
        return;
    }
    // Older offline changes reach the platform first, so it sees them in the order they were made.
    PendingItem item;
    item.timeStamp = creationDatetime;
    item.text = text;
    item.kind = kind;
    m_offline->syncUnsyncedTasksAfterNote(detailHandlers(true, task, item), rawValue(kind));
}

// ---- The task's pictures ----

void FieldUploads::saveTaskPicture(const TaskPtr &task, const QString &stamp, const QString &caption,
                                   const QImage &image, bool online)
{
    // Tested before the lists change: with neither a network nor caching, the picture could be
    // neither sent nor kept. The task must have a job id, as it is read unchecked just below.
    if (!online && !Singleton::shared().isAppCachingEnabled(task->userId))
        return;
    // The name is built from job and stamp, so job 42 with stamp 7 asks for "42_7" with ".png".
    // The reserved name then identifies the picture everywhere: in both lists, the cache, the file
    // and the pending row.
    const QString name = Auxillary::reserveImageName(QString::number(*task->jobId) + QLatin1Char('_') + stamp,
                                                     QStringLiteral(".png"));
    if (!task->addedImagesArray)
        task->addedImagesArray = QList<TaskHistoryPtr>();
    if (!task->addedCaptionArray)
        task->addedCaptionArray = QList<CaptionPtr>();
    // The picture and its caption are added in the same step so that their indexes stay equal,
    // which dropTaskImage and settleAcceptedTaskImage rely on.
    task->addedImagesArray->append(std::make_shared<TaskHistory>(QJsonObject{{QStringLiteral("description"), name}}));
    task->addedCaptionArray->append(std::make_shared<Caption>(
        QJsonObject{{QStringLiteral("image_url"), name}, {QStringLiteral("caption_data"), caption}}));
    // Set only when the picture is really going out; settleTaskDetail clears it on each outcome
    // that concerns the picture, and the lost branch below clears it when no file was written.
    task->imageUploadingStatus = online;
    PendingItem item;
    item.timeStamp = stamp;
    item.kind = ADDED_DETAILS_TYPE::image_added;
    item.image = image;
    item.imagePath = name;
    item.extraText = caption;
    item.file = Auxillary::holdImageFile(name);
    // The overlay is up while the picture is written, whatever becomes of the screen meanwhile.
    writePicture(
        name, image,
        [self = shared_from_this(), task, item, online, overlay = ActivityIndicator::hold()] {
            self->sendTaskPicture(task, item, online);
        },
        [self = shared_from_this(), task, name] {
            // Undoes the listing above by name and not by index, since the list may have changed
            // while the worker was writing.
            dropTaskImage(task, name);
            task->imageUploadingStatus = false;
            if (self->drawn(task))
                self->screen()->reloadImageSection();
        });
}

// For the task the picture was taken for, whatever the screen shows by now: sent after the sync pass,
// or kept for the next one.
void FieldUploads::sendTaskPicture(const TaskPtr &task, const PendingItem &item, bool online)
{
    // Decided once, after the write, and given to the handlers as toScreen. The handlers ask again
    // when the pass ends, so a screen that leaves during the pass is not drawn on.
    const bool shown = drawn(task);
    if (shown)
        screen()->reloadImageSection();
    if (online) {
        m_offline->syncUnsyncedTasksAfterImageUpload(detailHandlers(shown, task, item));
        return;
    }
    // Offline there is no upload to fill the cache later, so the picture is put there under its
    // own name before it is kept. The empty type text marks it as a picture and not a signature.
    NetworkingHelper::shared().allImagesCache.setObject(item.imagePath, item.image);
    keepUploadOffline(task, item.imagePath, QString(), item.extraText);
}

void FieldUploads::removeTaskImage(int itemIndex)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->addedImagesArray || itemIndex < 0 || itemIndex >= task->addedImagesArray->size())
        return;
    const TaskHistoryPtr entry = task->addedImagesArray->at(itemIndex);
    // With a network the picture stays listed until the platform has answered; it needs both an id
    // and a path for the request. Without one, the steps below remove it at once and record what
    // the next sync has to do.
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
    // Shared by the three offline outcomes. It captures by reference and uses itemIndex as checked
    // above, so it must run before this method returns and only once, or it would remove the
    // neighbour too.
    const auto dropEntry = [&] {
        task->addedImagesArray->removeAt(itemIndex);
        if (task->addedCaptionArray && itemIndex < task->addedCaptionArray->size())
            task->addedCaptionArray->removeAt(itemIndex);
        if (FieldUploadsScreen *s = screen())
            s->reloadImageSection();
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
    // A pending row for this id is reused if there is one; otherwise a new one is saved below.
    // Either way the marker is recorded before the entry is dropped, because afterwards nothing on
    // the task would name the picture to remove.
    if (store.updatePendingImage(job, id, QString(), id, marker)) {
        dropEntry();
        store.updateTask(job, *task, 1);
        return;
    }
    // When the marker cannot be saved, the picture stays listed, so the task does not hide a
    // picture the platform still has.
    if (!store.savePendingImage(job, id, QString(), id, 3, marker))
        return;
    // Stores the task first, since this may be its first copy, and then writes it again once the
    // picture has left the list.
    storeSelectedTaskOffline(0);
    dropEntry();
    store.updateTask(job, *task, 1);
}

// ---- Notes and barcodes removed ----

void FieldUploads::removeTaskDetail(int row, ADDED_DETAILS_TYPE kind)
{
    if (kind != ADDED_DETAILS_TYPE::text_deleted && kind != ADDED_DETAILS_TYPE::barcode_deleted)
        return;
    const bool note = kind == ADDED_DETAILS_TYPE::text_deleted;
    logDetailEvent(note ? QStringLiteral("note_deleted") : QStringLiteral("barcode_delete"));
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    FieldUploadsScreen *s = screen();
    // A note's removal is drawn row by row, so it is not started without an open screen and its
    // table model.
    if (!task || !s || !s->hasFieldModel())
        return;
    auto &list = note ? task->addedNotesArray : task->addedScannerArray;
    if (!list || row < 0 || row >= list->size())
        return;
    const TaskHistoryPtr entry = list->at(row);
    // An absent id and a zero id differ here: absent stops the removal, while zero means a row the
    // platform has not numbered.
    if (!entry || !entry->IDs)
        return;
    // A note that never reached the platform: the tapped one goes, nothing is sent or stored.
    if (note && *entry->IDs == 0) {
        list->removeAt(row);
        s->noteRowDropped(note, row, list->size());
        return;
    }
    // With a network the list is not touched yet. The row leaves in removeDeletedDetail once the
    // platform accepts, so a refusal leaves the note where it was.
    if (IJReachability::isConnectedToNetwork()) {
        const auto [lat, lng] = NetworkingHelper::requestLocationText();
        const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                     {QStringLiteral("type"), rawValue(kind)},
                                     {QStringLiteral("job_id"), QString::number(task->jobId.value_or(0))},
                                     {QStringLiteral("id"), QString::number(*entry->IDs)},
                                     {QStringLiteral("lat"), lat},
                                     {QStringLiteral("lng"), lng}};
        // The row leaves the task it was asked for, even once the screen has gone or moved on.
        NetworkingHelper::shared().sendRequest(
            api::deleteTaskDetail, parameters, QStringLiteral("POST"),
            settleThenDrawOn([self = shared_from_this()] { return self->screen(); },
                             [task, kind](bool success, const QJsonObject &reply) {
                                 return removeDeletedDetail(ActionAnswer::read(success, reply), kind, task);
                             },
                             [task, kind](FieldUploadsScreen &open, std::optional<int> row, bool success,
                                          const QJsonObject &reply) {
                                 open.handleDeleteTaskDetailReply(success, reply, kind, task, row);
                             }));
        return;
    }
    // A barcode with id 0 skips this record and simply leaves the list, as the platform has
    // nothing to delete.
    if (*entry->IDs != 0) {
        // The entry itself becomes the record of its removal, so its type, time and place are
        // overwritten with those of the deletion. Without a location fix, both coordinates are
        // 0.0. The shared pointer keeps the entry alive after it leaves the list below.
        entry->type = rawValue(kind);
        entry->creationDatetime = Auxillary::currentUTCDateTimeString();
        const auto &fix = LocationTracker::shared().myLocation;
        entry->latitude = fix ? fix->coordinate.latitude() : 0.0;
        entry->longitude = fix ? fix->coordinate.longitude() : 0.0;
        (note ? task->deletedNotesArray : task->deletedScannerArray).append(entry);
    }
    // Taken out before the store call, so the stored copy already lacks the row and carries it
    // among the deleted ones.
    list->removeAt(row);
    if (storeSelectedTaskOffline(0) == Stored::failed) {
        Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::error);
        return;
    }
    s->noteRowDropped(note, row, list->size());
}

std::optional<int> FieldUploads::removeDeletedDetail(const ActionAnswer &answer, ADDED_DETAILS_TYPE kind,
                                                     const TaskPtr &task)
{
    if (!answer.accepted() || !task)
        return std::nullopt;
    // The row is found by the id in the reply and not by the position tapped, as the list may have
    // changed meanwhile. With ids 5, 8 and 9 and a reply for 8, the result is row 1. An entry
    // without an id never matches.
    const std::optional<qint64> id = deletedDetailId(answer.data);
    auto &list = kind == ADDED_DETAILS_TYPE::text_deleted ? task->addedNotesArray : task->addedScannerArray;
    if (!id || !list)
        return std::nullopt;
    const auto found = std::find_if(list->cbegin(), list->cend(),
                                    [&](const TaskHistoryPtr &entry) { return entry && entry->IDs == *id; });
    if (found == list->cend())
        return std::nullopt;
    // The position is worked out before the removal, which makes the iterator invalid; the screen
    // needs it to know which row to take out.
    const int row = int(found - list->cbegin());
    list->removeAt(row);
    storeTaskOffline(task, 1);
    return row;
}

// ---- The task's signature ----

void FieldUploads::saveTaskSignature(const TaskPtr &task, const QString &fileName, const QImage &image)
{
    // This hold covers the whole method. On the online road a copy goes with the item and keeps
    // the overlay up after the return; on the other roads it ends here.
    const ActivityIndicator::Hold overlay = ActivityIndicator::hold();
    const auto entry = std::make_shared<TaskHistory>(QJsonObject{{QStringLiteral("description"), fileName}});
    if (!task->addedSignatureArray)
        task->addedSignatureArray = QList<TaskHistoryPtr>();
    // The earlier signature, kept under the same name, must not be sent after this one.
    if (!task->addedSignatureArray->isEmpty()) {
        if (task->jobId)
            DatabaseManager::shared().deletePendingImage(*task->jobId, fileName);
        task->addedSignatureArray->removeLast();
    }
    // Its file is what a kept signature is sent from: without it the signature is not taken.
    if (!writePictureNow(fileName, image)) {
        if (drawn(task))
            screen()->reloadDetailTable();
        return;
    }
    // Listed only once the file exists, so a signature on the task has had its picture written.
    task->addedSignatureArray->append(entry);
    if (!IJReachability::isConnectedToNetwork()) {
        keepUploadOffline(task, fileName, rawValue(ADDED_DETAILS_TYPE::signature_image_added), QString());
        return;
    }
    PendingItem item;
    item.kind = ADDED_DETAILS_TYPE::signature_image_added;
    item.image = image;
    item.imagePath = fileName;
    item.overlay = overlay;
    item.file = Auxillary::holdImageFile(fileName);
    // The pass starts on the next turn of the main loop, after the signature view has gone; it is
    // the signed task's whatever becomes of the screen.
    kit::Dispatch::main([self = shared_from_this(), task, item] {
        // The handlers are told to use the screen, but they check that it still shows this task
        // when the pass ends, and otherwise send or keep the item without it.
        self->m_offline->syncUnsyncedTasksAfterSignature(self->detailHandlers(true, task, item));
    });
}

// ---- Kept for the next sync ----

void FieldUploads::keepUploadOffline(const TaskPtr &task, const QString &imagePath, const QString &typeText,
                                     const QString &extraText)
{
    if (!task || !task->jobId || !Singleton::shared().isAppCachingEnabled(task->userId))
        return;
    const bool signature = typeText == rawValue(ADDED_DETAILS_TYPE::signature_image_added);
    // The pending row is written first and the task's copy only if that worked, so a failed row
    // does not leave a stored task whose upload is missing from the queue.
    if (!DatabaseManager::shared().savePendingImage(*task->jobId, imagePath, extraText, typeText, signature ? 2 : 1,
                                                    QString())) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
        return;
    }
    // The order of the tests matters: keptInPlace may take the screen away when this was the
    // task's first stored copy, so drawn(task) is asked after it, just before the screen is used.
    if (keptInPlace(storeTaskOffline(task, 0), task) && signature && drawn(task))
        screen()->restoreDetailScroll();
}

void FieldUploads::keepUploadOffline(const QString &imagePath, const QString &typeText, const QString &extraText)
{
    // There may be no selected task; the method above then returns without doing anything.
    keepUploadOffline(Singleton::shared().selectedTaskDetails, imagePath, typeText, extraText);
}

} // namespace drovel
