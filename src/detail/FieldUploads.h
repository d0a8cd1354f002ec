#pragma once
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "net/ActionAnswer.h"
#include "net/DetailReplies.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "store/OfflineDataModel.h"
#include "util/AuxillaryImages.h"
#include "util/UploadStates.h"
#include "widgets/ActivityIndicator.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace drovel {

// The lists of a custom field's cell that a redraw follows to its last item.
enum class FieldFileList { documents, signatures, images };

// A task detail (note, barcode, the task's picture or signature, or a field file to retry) that
// waits for a sync pass or the agent's choice.
struct PendingDetail {
    QString timeStamp;
    QString text;
    ADDED_DETAILS_TYPE kind = ADDED_DETAILS_TYPE::text_added;
    QImage image;
    QString imagePath;
    QString extraText;
    int fieldIndex = -1;
    // The overlay the item's road holds (the task's signature): it goes with the item's request, its
    // keeping or its alert.
    ActivityIndicator::Hold overlay = {};
    // The item's picture file, held from its writing until it has been sent or kept: no clean-up
    // takes it from under a row that will name it.
    Auxillary::ImageFileHold file = {};
};

// How a task went to the store.
enum class StoredCopy { updated, inserted, failed };

// What the open task detail draws of its field uploads. The uploads ask it only while it is open.
class FieldUploadsScreen {
public:
    virtual ~FieldUploadsScreen() = default;
    virtual bool shows(const TaskPtr &task) const = 0;
    // Whether the table model is there to redraw a field's section (and, when asked, has counted the
    // rows before the custom fields).
    virtual bool hasFieldModel(bool counted = false) const = 0;
    virtual NetworkingHelper::ConditionalData fieldConditions(int fieldIndex) const = 0;
    virtual QString conditionalJSONText(int fieldIndex, const QString &image = QString(), bool markDeleted = false) const = 0;
    virtual void reloadFieldSection(int fieldIndex) = 0;
    virtual void reloadCustomFieldCell(int fieldIndex, FieldFileList list) = 0;
    virtual bool drawsImageCell(int fieldIndex) const = 0;
    virtual void reloadTableRows() = 0;
    virtual void reloadDetailTable() = 0;
    virtual void restoreDetailScroll() = 0;
    virtual void runRefreshHandle() = 0;
    virtual void showSessionExpiredAlert(const QString &message) = 0;
    virtual void showNoInternetView() = 0;
    virtual void leaveForFirstStoredCopy() = 0;
    virtual void enableRecorder() = 0;
    virtual void enableAudioRow(int fieldIndex) = 0;

    // ---- The task's own details ----
    virtual void reloadImageSection() = 0;
    // The row of a note or barcode the answer is about, when its list still holds it.
    virtual std::optional<int> answeredRow(const TaskDetailAnswer &answer) const = 0;
    // Whatever the answer, a note or barcode row that waited for it stops waiting.
    virtual void finishAnsweredRow(const TaskDetailAnswer &answer) = 0;
    virtual void noteRowSent(bool note, int row) = 0;
    // The row's spinner stops unless the table already lists as many rows as the task holds.
    virtual void noteRowRefused(bool note, int row, qsizetype listed) = 0;
    // The last note or barcode row was kept for the next sync (or, when the store failed, left the
    // task): the table follows.
    virtual void noteRowKept(ADDED_DETAILS_TYPE kind, StoredCopy stored) = 0;
    // A note or barcode row left the task's list, which now holds `listed`: the table follows.
    virtual void noteRowDropped(bool note, int row, qsizetype listed) = 0;
    // The platform's answer to a note's or barcode's removal, while the screen is there; the task
    // has lost the row already (at `removedRow`, absent when none went).
    virtual void handleDeleteTaskDetailReply(bool success, const QJsonObject &reply, ADDED_DETAILS_TYPE kind,
                                             const TaskPtr &task, std::optional<int> removedRow) = 0;
    // A sync pass started for the item has ended: the item goes now, or the agent hears why not.
    virtual void detailSynced(bool success, const PendingDetail &item) = 0;
};

// A task's custom-field files on their way (photos, signatures, documents, voice notes) and their
// removal: to storage, then their address to the platform, or kept on the device for the next sync
// when there is no network. Each answer settles the task and field it started for, and the store,
// whether or not a screen is there; the screen that holds this draws it while it still shows that
// task. The screen holds one for its life; what is on its way holds it too.
class FieldUploads : public std::enable_shared_from_this<FieldUploads> {
public:
    // The task and custom field an upload or removal started for.
    struct Target {
        TaskPtr task;
        CustomFieldsPtr field;
        int index = -1;
    };
    // A file on its way to a custom field, as it was when it left.
    struct Upload {
        Target target;
        QString path;
        QImage image;
        QString caption;
        NetworkingHelper::ConditionalData conditional;
        // The overlay, for an upload that shows it: held while any step of the upload still holds
        // the upload, and let go where it is sent, kept or given up.
        Ask overlay = Ask();
        // The picture's file, held while the upload is on its way (see PendingDetail::file).
        Auxillary::ImageFileHold file = {};
    };
    enum class ImageKind { photo, signature };
    using Stored = StoredCopy;
    using PendingItem = PendingDetail;

    // `screen` draws and `alive` says whether it still is there; both may be null for no screen.
    static std::shared_ptr<FieldUploads> make(QObject *alive, FieldUploadsScreen *screen,
                                              std::shared_ptr<OfflineDataModel> offline);
    FieldUploads(QObject *alive, FieldUploadsScreen *screen, std::shared_ptr<OfflineDataModel> offline);
    FieldUploads(const FieldUploads &) = delete;
    FieldUploads &operator=(const FieldUploads &) = delete;

    // The open screen; none once it has gone.
    FieldUploadsScreen *screen() const { return m_alive ? m_screen : nullptr; }
    // A lost session, which ended as its reply landed: the open screen's alert tells the agent.
    void sessionLost(const QString &message) const;
    bool drawn(const TaskPtr &task) const { return screen() && screen()->shows(task); }

    // ---- The selected task ----
    static CustomFieldsPtr selectedField(int fieldIndex);
    Target target(int fieldIndex) const;
    // Offline keeping of custom-field files (the user default) and of the selected task's details.
    static bool appCachingOn();
    static bool cachingForSelectedTask();
    static Stored storeTaskOffline(const TaskPtr &task, qint64 sync);
    static Stored storeSelectedTaskOffline(qint64 sync = 0);
    // Only an updated copy lets the screen carry on; the first copy of a task takes the screen away
    // while it shows that task.
    bool keptInPlace(Stored stored, const TaskPtr &task);

    // ---- Documents ----
    void handlePickedDocument(int fieldIndex, const QString &localPath, const QUrl &fileURL, const QByteArray &bytes,
                              const QString &fileName);
    void addPickedDocumentOnline(int fieldIndex, const QString &localPath, const QUrl &fileURL, const QByteArray &bytes,
                                 const QString &fileName);
    void uploadDocument(const Upload &upload, const QByteArray &bytes, const QString &fileName);
    void addPickedDocumentOffline(int fieldIndex, const QString &localPath, const QUrl &fileURL, const QByteArray &data,
                                  const QString &status);

    // ---- Photos and signatures ----
    void uploadImage(ImageKind kind, int fieldIndex, const QString &path, const QImage &image, const QString &caption);
    // The field's lists take the picture at once; the sending (and the drawing) wait for its file.
    std::optional<Upload> addImage(ImageKind kind, int fieldIndex, const QString &path, const QImage &image,
                                   const QString &caption);
    void sendImage(ImageKind kind, const Upload &upload, bool online);
    // Encodes and writes the picture on a worker; on the main thread afterwards `written` runs, or,
    // when nothing could be written, the agent is told and `lost` runs: a picture without its file is
    // neither sent nor kept.
    static void writePicture(const QString &name, const QImage &image, std::function<void()> written,
                             std::function<void()> lost);
    // The same on the calling thread, for a small picture (a signature); false when it was lost.
    static bool writePictureNow(const QString &name, const QImage &image);
    // A photo for a field: written under the overlay, then sent or kept.
    void savePhoto(int fieldIndex, const QString &name, const QImage &image, const QString &caption);
    // A signature for a field, replacing one that never left.
    void saveSignature(int fieldIndex, const QString &fileName, const QImage &image);

    // ---- Voice notes ----
    void uploadAudio(const QUrl &recordingURL, int fieldIndex);
    void sendAudio(const Upload &upload, const QUrl &noteURL, const QByteArray &bytes);
    void deleteAudio(int fieldIndex);
    // An upload's answer: the field keeps the note's address, or loses the note.
    void audioUploaded(const QJsonObject &reply, const Target &target, const QUrl &fileURL);
    // The answer to a removal: the field settles (and a lost session ends) whatever the screen does;
    // the screen, while it shows the task, draws how it went.
    ReplyCompletion audioDeleted(const Target &target);
    static ActionAnswer settleAudioDeleted(const QJsonObject &reply, const Target &target);

    // ---- Removal ----
    // Whether the file may go now; the agent hears why not while it is on its way or going.
    bool mayRemove(ImageType type, int fieldIndex, int itemIndex) const;
    void removeDocument(int fieldIndex, int itemIndex);
    void removeImage(int fieldIndex, int itemIndex);
    // False when there was nothing to remove and the table was only redrawn.
    bool removeAudio(int fieldIndex, int itemIndex);
    // Asked of the platform at once, without the removal's mark on the field.
    void deleteDocument(int documentIndex, int fieldIndex);
    void deleteImage(int imageIndex, int fieldIndex);

    // ---- Keeping offline ----
    // A file kept for the next sync: its pending row and the stored copy of the task it started for,
    // written in the same step, with caching on, whatever becomes of the screen; the field shows
    // nothing on its way meanwhile. The screen, while it shows that task, draws the outcome.
    void saveDocumentOffline(const Target &target, const QString &localPath, const std::optional<QByteArray> &data,
                             const QString &status, int itemIndex, bool alreadyApplied, const QString &json);
    void saveSignatureOffline(const Target &target, const QString &path, const QString &caption, const QString &json,
                              const QImage &image);
    void saveAttachmentOffline(const Target &target, const QString &path, const std::optional<QImage> &image,
                               const QString &captionOrStatus, bool restoreSheet, const QString &json);
    void removeImageOffline(const Target &target, const QString &imageURL, const QString &status, int itemIndex,
                            const QString &json);
    void deleteAttachmentOffline(int itemIndex, int fieldIndex, int rowType, const QString &path, qint64 sync,
                                 const QString &status, const QString &caption, const QString &json);

    // ---- The task's own details: notes, barcodes, the task's pictures and its signature ----
    // The detail sent for the task it was made on; the screen, while it shows that task, draws it.
    // The overlay given stays up until the request has ended.
    void sendTaskDetail(bool toScreen, const TaskPtr &task, const QString &timeStamp, const QString &text,
                        ADDED_DETAILS_TYPE kind, const QImage &image, const QString &imagePath, const QString &extraText,
                        const ActivityIndicator::Hold &overlay = {});
    // A task detail's answer as the task settled it: as read, and how a note or barcode kept for the
    // sync went to the store.
    struct SettledDetail {
        TaskDetailAnswer answer;
        std::optional<Stored> noteKept;
    };
    // A task detail's answer applied to the task it was sent for, whatever the screen shows; the
    // screen draws what it settled while it shows that task.
    SettledDetail settleTaskDetail(const TaskPtr &task, bool success, const QJsonObject &reply, ADDED_DETAILS_TYPE kind,
                                   const QString &imagePath, const QString &extraText, const QImage &image);
    // The item as a sending that ended with no answer leaves it, whatever the screen shows: kept for
    // the next sync where the task keeps its work.
    void settleUnanswered(const TaskPtr &task, const PendingItem &item);
    // The task's last note or barcode kept for the next sync; when the store fails it leaves the task.
    static Stored keepNoteOffline(const TaskPtr &task, ADDED_DETAILS_TYPE kind);
    // The handlers of a sync pass started for the item; without the screen (or `toScreen` false) the
    // item still leaves after the pass, or waits for the next.
    OfflineDataModel::DetailHandlers detailHandlers(bool toScreen, const TaskPtr &task, const PendingItem &item);
    // Sends a note or barcode now, or after the offline changes that came before it.
    void syncThenAddTaskDetail(const QString &creationDatetime, const QString &text, ADDED_DETAILS_TYPE kind);
    // A picture for the task: listed at once, written under the overlay, then sent or kept.
    void saveTaskPicture(const TaskPtr &task, const QString &stamp, const QString &caption, const QImage &image,
                         bool online);
    void sendTaskPicture(const TaskPtr &task, const PendingItem &item, bool online);
    // The task's signature, replacing one that never left: kept at once without a network, else sent
    // after a sync pass that starts on the next turn. The overlay is up until it has been sent or kept.
    void saveTaskSignature(const TaskPtr &task, const QString &fileName, const QImage &image);
    // The task's own picture or signature kept for the next sync: its pending row and the task's
    // stored copy, written in the same step for the task it was made for, whatever becomes of the
    // screen. The screen, while it shows that task, draws the outcome.
    void keepUploadOffline(const TaskPtr &task, const QString &imagePath, const QString &typeText,
                           const QString &extraText);
    // The same, for the task the screen shows (the agent's choice after a failed sync pass).
    void keepUploadOffline(const QString &imagePath, const QString &typeText, const QString &extraText);
    // A task image removed, from the platform or from what waits for the sync.
    void removeTaskImage(int itemIndex);
    // A note or barcode of the selected task removed: asked of the platform (its answer settles the
    // task it was asked for, the screen there or not), or kept for the next sync.
    void removeTaskDetail(int row, ADDED_DETAILS_TYPE kind);
    // The accepted removal applied to the task it was asked for: the row it had, if still there.
    static std::optional<int> removeDeletedDetail(const ActionAnswer &answer, ADDED_DETAILS_TYPE kind, const TaskPtr &task);

private:
    void onTaskDetailFileUploaded(bool toScreen, const TaskPtr &task, bool success, const QString &fileURL,
                                  const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                  const QImage &image, const QString &imagePath, const QString &extraText,
                                  const ActivityIndicator::Hold &overlay, const Auxillary::ImageFileHold &file);
    // The screen's drawing of a task detail's answer, once the task has settled it.
    static void drawTaskDetail(FieldUploadsScreen &screen, const TaskPtr &task, const SettledDetail &settled,
                               bool success);
    void onDocumentFileUploaded(bool success, const QString &address, const Upload &upload);
    void onDocumentFieldResponse(bool success, const QJsonObject &reply, const QString &address, const Upload &upload);
    void dropDocument(const Upload &upload, bool removeFile);
    void keepDocumentAfterNoAnswer(const Upload &upload);
    // Sent without the screen, the answers never reach it, even if it shows the task again.
    void uploadImageFile(ImageKind kind, const Upload &upload, bool toScreen);
    void onImageFileUploaded(ImageKind kind, bool toScreen, bool success, const QString &address, const Upload &upload);
    void onImageResponse(ImageKind kind, bool toScreen, bool success, const QJsonObject &reply, const QString &address,
                         const Upload &upload);
    void dropImage(ImageKind kind, bool toScreen, const Upload &upload, bool removeFile);
    void saveUploadedAudio(bool success, const QString &address, const Upload &upload, const QUrl &fileURL);
    void sendRemoval(bool document, int fieldIndex, const QString &url);
    void onDocumentDeleted(bool success, const QJsonObject &reply, const Target &target);
    void onImageDeleted(bool success, const QJsonObject &reply, const Target &target);
    CustomFieldsPtr removalAnswered(bool success, const QJsonObject &reply, const FieldFileAnswer &answer,
                                    const Target &target);
    // Clears the field's mark; whether the store may take a file for the target.
    static bool mayKeep(const Target &target);
    NetworkingHelper::ConditionalData conditions(int fieldIndex) const;
    QString conditionsJSON(int fieldIndex, const QString &image = QString(), bool markDeleted = false) const;
    void reloadCell(int fieldIndex, FieldFileList list);
    void reloadSection(int fieldIndex);
    void reloadRows();

    QPointer<QObject> m_alive;
    FieldUploadsScreen *m_screen = nullptr;
    const std::shared_ptr<OfflineDataModel> m_offline;
};

// Field lists kept in step with their captions and local copies.
namespace fieldFiles {
void removeImageAt(CustomFields &field, int index);
void removeDocumentAt(CustomFields &field, int index);
// The local list keeps the documents' positions: documents from the platform hold placeholders.
void alignLocalDocuments(CustomFields &field);
// Only the folders the screen writes into: a path from a reply never reaches another file.
void removeOwnFile(const QString &path);
} // namespace fieldFiles

} // namespace drovel
