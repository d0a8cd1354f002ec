// Custom-field files on their way: documents, images, signatures and voice notes go to storage,
// then their address to the platform; the reply keeps or drops them. Values and task details
// (notes, barcodes, task images, the signature) are sent from here too.
#include "detail/DetailController.h"

#include "attachments/ImageTableCell.h"
#include "attachments/SignatureView.h"
#include "detail/ConditionalFieldData.h"
#include "detail/DetailModel.h"
#include "detail/DetailReplies.h"
#include "detail/Logging.h"
#include "detail/JobDetailView.h"
#include "fields/NotesCell.h"
#include "widgets/CellButton.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "net/ObjectStorageUpload.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "util/ImageCache.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QThreadPool>
#include <QScrollBar>

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
const QString kUploading = QStringLiteral("Uploading");
const QString kDocUploading = QStringLiteral("Doc Uploading");
const QString kImageAdded = QStringLiteral("ImageAdded");
const QString kDocAdded = QStringLiteral("DocAdded");
const QString kAudioAdded = QStringLiteral("AudioAdded");
constexpr qint64 kMaximumAudioBytes = 4'999'999;

QString documentMessage(const QString &label) { return QStringLiteral("Unable to upload doc in ") + label + QStringLiteral(". Please try again"); }
QString imageMessage(const QString &label) { return QStringLiteral("Unable to upload image in ") + label + QStringLiteral(". Please try again"); }

int indexOfText(const QJsonArray &list, const QString &text)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).isString() && list.at(i).toString() == text)
            return int(i);
    return -1;
}

} // namespace

// ---- Helpers ----

bool DetailController::appCachingOn() { return kit::UserDefaults::standard().integer(keys::appCaching) == 1; }

bool DetailController::cachingForSelectedTask()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return Singleton::shared().isAppCachingEnabled(task ? task->userId : std::nullopt);
}

void DetailController::removeImageAt(CustomFields &field, int index)
{
    if (index < 0 || index >= field.imageArray.size())
        return;
    field.imageArray.removeAt(index);
    if (field.captionArray && index < field.captionArray->size())
        field.captionArray->removeAt(index);
}

void DetailController::alignLocalDocuments(CustomFields &field)
{
    while (field.addedLocalDocumentArray.size() < field.addedDocumentArray.size())
        field.addedLocalDocumentArray.append(ImageTableCell::placeholderDocumentURL.toString());
}

void DetailController::removeDocumentAt(CustomFields &field, int index)
{
    if (index < 0 || index >= field.addedDocumentArray.size())
        return;
    field.addedDocumentArray.removeAt(index);
    if (index < field.addedLocalDocumentArray.size())
        field.addedLocalDocumentArray.removeAt(index);
}

CustomFieldsPtr DetailController::customField(int fieldIndex) const
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return nullptr;
    return task->customFieldArray->at(fieldIndex);
}

DetailController::FieldTarget DetailController::fieldTarget(int fieldIndex) const
{
    return {Singleton::shared().selectedTaskDetails, customField(fieldIndex), fieldIndex};
}

bool DetailController::shows(const TaskPtr &task) const
{
    const TaskPtr &selected = Singleton::shared().selectedTaskDetails;
    return task && jobId && task->jobId == jobId && selected && selected->jobId == jobId;
}

int DetailController::sectionOf(int fieldIndex) const
{
    return fieldIndex + (model ? model->countBeforeCustomFields.value_or(0) : 0);
}

// Only the folders the screen writes into: a path from a reply never reaches another file.
void DetailController::removeOwnFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('/'))) {
        Auxillary::removeImageFile(path);
        return;
    }
    // Compared as written, never resolved: a link at a folder is not the folder.
    const QString folder = QFileInfo(path).absolutePath();
    const QString images = QFileInfo(Auxillary::imageFilePath(QStringLiteral("x"))).absolutePath();
    const QString agent = QFileInfo(Singleton::agentFilePath(QStringLiteral("x"))).absolutePath();
    if (folder == images || folder == agent)
        Auxillary::removeFile(path);
}

void DetailController::reloadCustomFieldCell(int fieldIndex, AttachmentList list)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !jobDetailsView || !jobDetailsView->detailsTable)
        return;
    auto *cell = qobject_cast<ImageTableCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}));
    if (!cell)
        return;
    cell->isFromSignUp = false;
    cell->imageCollectionView->reloadData();
    const qsizetype count = list == AttachmentList::documents    ? field->addedDocumentArray.size()
                            : list == AttachmentList::signatures ? field->addedSignatureArray.size()
                                                                 : field->imageArray.size();
    if (count > 0)
        cell->imageCollectionView->scrollToItem({0, int(count - 1)}, kit::ItemListView::ScrollPosition::bottom);
}

// ---- Conditional data ----

DetailController::ConditionalData DetailController::conditionalFieldData(int section) const
{
    return conditionalData::conditionalFieldData(section, model ? model->countBeforeCustomFields.value_or(0) : 0);
}

DetailController::ConditionalData DetailController::nestedConditionalData(const QList<int> &conditionalIndices,
                                                                          int governingIndex, int section) const
{
    return conditionalData::nestedConditionalData(conditionalIndices, governingIndex, section,
                                                  model ? model->countBeforeCustomFields.value_or(0) : 0);
}

QPair<QString, QString> DetailController::conditionalFieldLabelAndValue(int fieldIndex) const
{
    return conditionalData::conditionalFieldLabelAndValue(fieldIndex);
}

QString DetailController::checkboxValueText(int fieldIndex) const { return conditionalData::checkboxValueText(fieldIndex); }

QString DetailController::conditionalJSONText(int fieldIndex, const QString &image, bool markDeleted) const
{
    const ConditionalData data = conditionalFieldData(sectionOf(fieldIndex));
    if (data.size() < 2)
        return QString();
    QJsonObject object;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        object.insert(it.key(), it.value());
    if (!image.isEmpty())
        object.insert(QStringLiteral("image"), image);
    if (markDeleted)
        object.insert(QStringLiteral("Delete"), QStringLiteral("1"));
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    qCDebug(lcDetail).noquote() << "JSON string = \n" << text;
    return text;
}

// ---- Documents ----

void DetailController::handlePickedDocument(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                            const QByteArray &bytes, const QString &fileName)
{
    QPointer<DetailController> self(this);
    if (IJReachability::isConnectedToNetwork()) {
        kit::Dispatch::main([self, fieldIndex, localPath, fileURL, bytes, fileName] {
            if (self)
                self->addPickedDocumentOnline(fieldIndex, localPath, fileURL, bytes, fileName);
        });
        return;
    }
    if (!cachingForSelectedTask())
        return;
    kit::Dispatch::main([self, fieldIndex, localPath, fileURL, bytes] {
        if (self)
            self->addPickedDocumentOffline(fieldIndex, localPath, fileURL, bytes, QString());
    });
}

void DetailController::addPickedDocumentOnline(int fieldIndex, const QString &localPath, const QUrl &fileURL,
                                               const QByteArray &bytes, const QString &fileName)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !model)
        return;
    alignLocalDocuments(*field);
    field->addedDocumentArray.append(localPath);
    model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    field->addedLocalDocumentArray.append(fileURL.toString());
    field->fleetData = kDocUploading;
    uploadCustomFieldDocument(fieldIndex, localPath, bytes, fileName);
}

void DetailController::uploadCustomFieldDocument(int fieldIndex, const QString &localPath, const QByteArray &bytes,
                                                 const QString &fileName)
{
    const FieldUpload upload{fieldTarget(fieldIndex), localPath, QImage(), QString(),
                             conditionalFieldData(sectionOf(fieldIndex))};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    QPointer<DetailController> self(this);
    uploadToS3(std::nullopt, bytes, std::nullopt, extension, Singleton::safeFileName(fileName), false, false, fieldIndex,
               [self, upload](bool success, const QString &address, int) {
                   // Storage answers on its own thread; the field and the cell are the main thread's.
                   kit::Dispatch::main([=] { onDocumentFileUploaded(self, success, address, upload); });
               });
}

void DetailController::onDocumentFileUploaded(QPointer<DetailController> screen, bool success, const QString &address,
                                              const FieldUpload &upload)
{
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    if (!field || !task)
        return;
    if (!success) {
        Singleton::shared().showErrorMessage(documentMessage(field->label), ERROR_TYPE::error);
        dropCustomDocument(screen, upload, true);
        return;
    }
    NetworkingHelper::shared().updateCustomFieldUpload(
        Singleton::shared().getAccessToken(), field->label, task->jobId.value_or(0), QString(), QString(), address,
        upload.target.index, upload.path, {}, upload.conditional,
        [screen, address, upload](bool ok, const QJsonObject &reply) {
            onDocumentFieldResponse(screen, ok, reply, address, upload);
        });
}

void DetailController::onDocumentFieldResponse(QPointer<DetailController> screen, bool success, const QJsonObject &reply,
                                               const QString &address, const FieldUpload &upload)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    const bool drawn = screen && screen->shows(upload.target);
    if (success) {
        field->fleetData = kDocAdded;
        if (address.isEmpty())
            return;
        const qsizetype at = field->addedDocumentArray.indexOf(upload.path);
        if (at >= 0)
            field->addedDocumentArray[at] = address;
        if (drawn)
            screen->reloadCustomFieldCell(upload.target.index, AttachmentList::documents);
        DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
        return;
    }
    if (answer.status.value_or(0) == 999) {
        if (Singleton::shared().isAppCachingEnabled(task->userId)) {
            if (drawn)
                screen->keepDocumentAfterNoAnswer(upload.target.index, upload.path);
            else
                keepUploadWithoutScreen(upload, QString(), 5, kDocAdded);
            return;
        }
        dropAfterNoCaching(answer.message);
    } else {
        Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
    }
    dropCustomDocument(screen, upload, true);
}

void DetailController::dropCustomDocument(QPointer<DetailController> screen, const FieldUpload &upload, bool removeFile)
{
    const CustomFieldsPtr &field = upload.target.field;
    field->fleetData.clear();
    if (removeFile)
        removeOwnFile(upload.path);
    removeDocumentAt(*field, int(field->addedDocumentArray.indexOf(upload.path)));
    if (!screen || !screen->shows(upload.target))
        return;
    if (!field->addedDocumentArray.isEmpty())
        screen->reloadCustomFieldCell(upload.target.index, AttachmentList::documents);
    else if (screen->jobDetailsView && screen->jobDetailsView->detailsTable)
        screen->jobDetailsView->detailsTable->reloadData();
}

// A document whose address never reached the platform goes to the sync as a kept row, like an image.
void DetailController::keepDocumentAfterNoAnswer(int fieldIndex, const QString &localPath)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field)
        return;
    field->fleetData = kDocAdded;
    reloadCustomFieldCell(fieldIndex, AttachmentList::documents);
    saveCustomFieldDocumentOffline(localPath, fieldIndex, QByteArray(), QString(), 0, true,
                                   conditionalJSONText(fieldIndex, localPath));
}

// No answer and no offline keeping: the item cannot wait anywhere, so it goes with a message.
void DetailController::dropAfterNoCaching(const QString &message)
{
    Singleton::shared().showErrorMessage(message.isEmpty() ? unableToProcessText() : message, ERROR_TYPE::error);
}

// ---- Images and custom signatures ----

// A photo joins the field's images with its caption; a signature stands alone in its list. Both go
// the same way to storage and the platform.
void DetailController::uploadCustomImageWithCaption(int fieldIndex, const QString &path, const QImage &image,
                                                    const QString &caption)
{
    uploadCustomFieldImage(FieldImageKind::photo, fieldIndex, path, image, caption);
}

void DetailController::uploadCustomSignature(int fieldIndex, const QString &path, const QImage &image, const QString &caption)
{
    uploadCustomFieldImage(FieldImageKind::signature, fieldIndex, path, image, caption);
}

void DetailController::uploadCustomFieldImage(FieldImageKind kind, int fieldIndex, const QString &path,
                                              const QImage &image, const QString &caption)
{
    if (const std::optional<FieldUpload> upload = addFieldImage(kind, fieldIndex, path, image, caption))
        sendFieldImage(kind, *upload, IJReachability::isConnectedToNetwork());
}

std::optional<DetailController::FieldUpload> DetailController::addFieldImage(FieldImageKind kind, int fieldIndex,
                                                                             const QString &path, const QImage &image,
                                                                             const QString &caption)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const bool online = IJReachability::isConnectedToNetwork();
    if (!field || !model || (!online && !cachingForSelectedTask()))
        return std::nullopt;
    if (kind == FieldImageKind::photo)
        field->imageArray.append(path);
    else
        field->addedSignatureArray.append(path);
    if (field->captionArray)
        field->captionArray->append(std::make_shared<Caption>(
            QJsonObject{{QStringLiteral("image_url"), path}, {QStringLiteral("caption_data"), caption}}));
    field->fleetData = online ? kUploading : kImageAdded;
    return FieldUpload{fieldTarget(fieldIndex), path, image, caption, conditionalFieldData(sectionOf(fieldIndex))};
}

void DetailController::sendFieldImage(FieldImageKind kind, const FieldUpload &upload, bool online)
{
    if (!shows(upload.target)) {
        sendFieldImageWithoutScreen(kind, upload, online);
        return;
    }
    const int fieldIndex = upload.target.index;
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    if (!online) {
        if (kind == FieldImageKind::photo)
            saveCustomFieldAttachmentOffline(upload.path, fieldIndex, upload.image, upload.caption, false,
                                             conditionalJSONText(fieldIndex, upload.path));
        else
            saveCustomFieldImageOffline(upload.path, upload.caption, fieldIndex, QString(), upload.image);
        return;
    }
    uploadFieldImageFile(this, kind, upload);
}

void DetailController::sendFieldImageWithoutScreen(FieldImageKind kind, const FieldUpload &upload, bool online)
{
    if (online)
        uploadFieldImageFile(nullptr, kind, upload);
    else
        keepUploadWithoutScreen(upload, upload.caption, kind == FieldImageKind::photo ? 3 : 6, kImageAdded);
    if (kind == FieldImageKind::signature && !online)
        ActivityIndicator::hide();
}

void DetailController::uploadFieldImageFile(QPointer<DetailController> screen, FieldImageKind kind,
                                            const FieldUpload &upload)
{
    uploadToS3(upload.image, std::nullopt, std::nullopt, QString(), upload.path, false, false, upload.target.index,
               [screen, kind, upload](bool success, const QString &address, int) {
                   kit::Dispatch::main([=] { onFieldImageFileUploaded(screen, kind, success, address, upload); });
               });
}

void DetailController::onFieldImageFileUploaded(QPointer<DetailController> screen, FieldImageKind kind, bool success,
                                                const QString &address, const FieldUpload &upload)
{
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    if (!field || !task)
        return;
    if (!success) {
        Singleton::shared().showErrorMessage(imageMessage(field->label), ERROR_TYPE::error);
        if (kind == FieldImageKind::signature)
            ActivityIndicator::hide();
        dropFieldImage(screen, kind, upload, true);
        qCDebug(lcDetail) << "Unable to upload image";
        return;
    }
    const bool photo = kind == FieldImageKind::photo;
    // The platform takes a signature's address as the field's value and a photo's as its custom URL.
    std::function<void(const QString &)> dropPhoto;
    if (photo) {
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
        [screen, kind, address, upload](bool ok, const QJsonObject &reply) {
            onFieldImageResponse(screen, kind, ok, reply, address, upload);
        });
}

void DetailController::onFieldImageResponse(QPointer<DetailController> screen, FieldImageKind kind, bool success,
                                            const QJsonObject &reply, const QString &address, const FieldUpload &upload)
{
    const FieldFileAnswer answer = FieldFileAnswer::read(reply);
    const CustomFieldsPtr field = upload.target.field;
    const TaskPtr task = upload.target.task;
    const int index = upload.target.index;
    const bool drawn = screen && screen->shows(upload.target);
    const bool photo = kind == FieldImageKind::photo;
    if (!photo)
        ActivityIndicator::hide();
    if (success) {
        field->fleetData = kImageAdded;
        if (address.isEmpty())
            return;
        if (photo) {
            const int at = indexOfText(field->imageArray, upload.path);
            if (at >= 0) {
                field->imageArray[at] = address;
                if (field->captionArray && at < field->captionArray->size()) {
                    (*field->captionArray)[at]->caption_data = upload.caption;
                    (*field->captionArray)[at]->image_url = address;
                }
                NetworkingHelper::shared().allImagesCache.setObject(address, upload.image);
            }
        } else {
            NetworkingHelper::shared().allImagesCache.setObject(address, upload.image);
        }
        if (drawn && screen->jobDetailsView && screen->jobDetailsView->detailsTable
            && qobject_cast<ImageTableCell *>(screen->jobDetailsView->detailsTable->cellForRow({screen->sectionOf(index), 0}))) {
            removeOwnFile(upload.path);
            screen->reloadCustomImageCell(index);
        }
        DatabaseManager::shared().updateTask(task->jobId.value_or(0), *task, 1);
        if (drawn && !photo) {
            screen->restoreDetailScroll();
            screen->runRefreshHandle();
        }
        return;
    }
    if (answer.status.value_or(0) == 999) {
        if (appCachingOn()) {
            // A kept photo goes to the stored task as added; a signature as it was when it left.
            if (photo)
                field->fleetData = kImageAdded;
            if (drawn)
                screen->saveCustomFieldAttachmentOffline(upload.path, index, upload.image, upload.caption, false, QString());
            else
                keepUploadWithoutScreen(upload, upload.caption, 3, kImageAdded);
            return;
        }
        dropAfterNoCaching(answer.message);
    } else {
        Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
    }
    dropFieldImage(screen, kind, upload, false);
}

void DetailController::dropFieldImage(QPointer<DetailController> screen, FieldImageKind kind, const FieldUpload &upload,
                                      bool removeFile)
{
    const CustomFieldsPtr &field = upload.target.field;
    field->fleetData.clear();
    if (removeFile)
        removeOwnFile(upload.path);
    if (kind == FieldImageKind::photo) {
        const int at = indexOfText(field->imageArray, upload.path);
        if (at >= 0)
            field->imageArray.removeAt(at);
    } else {
        field->addedSignatureArray.clear();
    }
    if (!screen || !screen->shows(upload.target))
        return;
    // Only a photo field lists images; a signature field always redraws whole.
    if (!field->imageArray.isEmpty())
        screen->reloadCustomImageCell(upload.target.index);
    else if (screen->jobDetailsView && screen->jobDetailsView->detailsTable)
        screen->jobDetailsView->detailsTable->reloadData();
}

void DetailController::keepUploadWithoutScreen(const FieldUpload &upload, const QString &captionOrStatus, int kind,
                                               const QString &added)
{
    const TaskPtr &task = upload.target.task;
    if (!task->jobId
        || !DatabaseManager::shared().savePendingImage(*task->jobId, upload.path, captionOrStatus,
                                                       upload.target.field->label, kind, QString())
        || storeTaskOffline(task, 0) == Stored::failed) {
        Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::message);
        upload.target.field->fleetData.clear();
        return;
    }
    if (!upload.image.isNull())
        NetworkingHelper::shared().allImagesCache.setObject(upload.path, upload.image);
    upload.target.field->fleetData = added;
}

// ---- Voice notes ----

void DetailController::uploadCustomFieldAudio(const QUrl &recordingURL, int fieldIndex)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task || !model)
        return;
    const std::optional<QByteArray> recorded = kit::LocalFiles::read(recordingURL.toLocalFile());
    if (!recorded)
        return;
    const QByteArray bytes = *recorded;
    if (bytes.size() > kMaximumAudioBytes) {
        if (audioView)
            audioView->setEnabled(true);
        Singleton::shared().showErrorMessage(fileSizeLimitText(), ERROR_TYPE::error);
        return;
    }
    const bool online = IJReachability::isConnectedToNetwork();
    // Without a network or offline keeping the note could go nowhere: it is not recorded.
    if (!online && !cachingForSelectedTask()) {
        showNoInternetView();
        return;
    }
    const QString path =
        Singleton::agentFilePath(Singleton::attachmentFileName(task->jobId.value_or(0), fieldIndex, std::nullopt, QStringLiteral("m4a")));
    AgentFiles::write(path, bytes);
    // The recording became the note: no copy of it stays behind.
    if (recordingURL.toLocalFile() != path)
        kit::LocalFiles::remove(recordingURL.toLocalFile());
    const QUrl noteURL = QUrl::fromLocalFile(path).isValid() ? QUrl::fromLocalFile(path) : recordingURL;
    field->addedAudioArray = {path};
    model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    field->fleetData = kAudioAdded;
    if (online) {
        ActivityIndicator::showIndicator();
        if (jobDetailsView && jobDetailsView->detailsTable)
            if (QWidget *row = jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 1}))
                row->setEnabled(true);
        const FieldUpload upload{fieldTarget(fieldIndex), path, QImage(), QString(),
                                 conditionalFieldData(sectionOf(fieldIndex))};
        // The upload starts on a worker: the screen goes on meanwhile.
        QThreadPool::globalInstance()->start([self = QPointer<DetailController>(this), noteURL, bytes, upload] {
            uploadRecordedAudio(noteURL, bytes, upload, self);
        });
        return;
    }
    saveCustomFieldAttachmentOffline(path, fieldIndex, std::nullopt, QString(), false, conditionalJSONText(fieldIndex, path));
    if (audioView)
        audioView->setEnabled(true);
    field->addedAudioArray = {path};
    field->addedLocalAudioArray = {noteURL.toString()};
}

} // namespace drovel
