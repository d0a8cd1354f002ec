// The template's files: documents picked, copied, uploaded, opened and removed; photos taken and
// uploaded; the signature pad. Every upload counts for its field until it ends, and the template
// is not sent while any runs.
#include "signup/SignupTemplateController.h"

#include "attachments/GetImageFromPicker.h"
#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageTableCell.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "net/Completion.h"
#include "net/FileDownloads.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "net/ObjectStorageUpload.h"
#include "signup/Logging.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"
#include "util/UploadStates.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/PickedDocument.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/DocumentPicker.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <functional>

namespace drovel {
namespace {

// Takes what follows the last dot, so "plan.v2.pdf" gives "pdf". Text without a dot comes back
// whole, and the case is kept as it is.
QString extensionOf(const QString &path) { return path.section(QLatin1Char('.'), -1); }

// The path in the agent folder of the first name from `from` on that no file, no entry of the
// template and no copy still being made holds. Numbers alone do not keep copies apart: a removed
// entry frees its number while later ones keep theirs, and field 1's twelfth item reads like field
// 11's second.
QString freeCopyPath(const std::function<QString(int)> &nameFor, int from, const QSet<QString> &copying)
{
    // Looks through the fields of the whole template and not just the one being filled, since
    // different fields can produce the same name.
    const QList<std::shared_ptr<CustomFields>> fields = SignupModel::templateFields();
    const auto held = [&fields](const QString &path) {
        // The two lists write a path differently: addedDocumentArray holds the plain path until
        // the upload replaces it with an address, and addedLocalDocumentArray holds a file URL.
        // The second entry remains after the uploaded copy is deleted. If its path were reused,
        // the older entry would open the newer file.
        const QString asUrl = QUrl::fromLocalFile(path).toString();
        return std::any_of(fields.begin(), fields.end(), [&](const std::shared_ptr<CustomFields> &field) {
            return field && (field->addedDocumentArray.contains(path) || field->addedLocalDocumentArray.contains(asUrl));
        });
    };
    // The loop has no upper limit and ends at the first free number. With from at 2 and the paths
    // for 2 and 3 taken, it returns the path for 4. The test is made on the path after
    // safeFileName, because that is the name the file will have.
    for (int n = from;; ++n) {
        const QString path = Singleton::agentFilePath(Singleton::safeFileName(nameFor(n)));
        if (!kit::LocalFiles::exists(path) && !held(path) && !copying.contains(path))
            return path;
    }
}

// Asks before `remove` takes one of a field's files away; while the field's files are uploading it
// says so instead.
void askToRemove(SignupTemplateController *screen, const CustomFields &field, const QString &uploadingText,
                 std::function<void(SignupTemplateController &)> remove)
{
    if (field.fleetData == uploadState::docUploading) {
        Singleton::shared().showErrorMessage(uploadingText, ERROR_TYPE::message);
        return;
    }
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    // The sheet may outlive the form, so its handler keeps a weak pointer and tests it when the
    // queued call runs. The removal goes through the main queue instead of running inside the
    // sheet's own handler.
    QPointer<SignupTemplateController> self(screen);
    sheet->addAction(kit::AlertAction(deleteIOSText(), kit::AlertAction::Style::destructive, [self, remove](const kit::AlertAction &) {
        kit::Dispatch::main([self, remove] {
            if (self)
                remove(*self);
        });
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    screen->present(sheet, true);
}

} // namespace

// The field, when there is one and the network is there to send its files; offline the agent is told.
std::shared_ptr<CustomFields> SignupTemplateController::onlineFieldAt(int fieldIndex) const
{
    // The network is tested before the field is looked up, so offline the message appears whether
    // or not the field exists. A missing field gives null with no message.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return nullptr;
    }
    return fieldAt(fieldIndex);
}

// Two uploads in field 3 take its count to 1 and then 2. The first to end brings it back to 1, and
// the second removes the key. isUploading is worked out from the whole hash, so it stays true
// while another field is still sending. A result of zero or below also removes the key, so no
// negative count is stored.
void SignupTemplateController::setUploading(int fieldIndex, int delta)
{
    const int running = m_uploads.value(fieldIndex) + delta;
    if (running > 0)
        m_uploads.insert(fieldIndex, running);
    else
        m_uploads.remove(fieldIndex);
    Singleton::shared().isUploading = !m_uploads.isEmpty();
}

// ---- documents ----

void SignupTemplateController::openDocPicker(QPushButton *sender)
{
    const int fieldIndex = sender->property("tag").toInt();
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // Other document fields go straight to the file picker; this type first lets the agent choose
    // between a document and a photo.
    if (field->dataType != QLatin1String("DocumentWithExpiry")) {
        presentDocumentPicker(fieldIndex);
        return;
    }
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    QPointer<SignupTemplateController> self(this);
    sheet->addAction(kit::AlertAction(documentText(), kit::AlertAction::Style::normal, [self, fieldIndex](const kit::AlertAction &) {
        if (self)
            self->presentDocumentPicker(fieldIndex);
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    sheet->addAction(kit::AlertAction(imageText(), kit::AlertAction::Style::normal, [self, fieldIndex](const kit::AlertAction &) {
        if (!self)
            return;
        // The document branch sets docIndex inside presentDocumentPicker. The photo branch does
        // not pass through there, so it is set here, before storePickedImage reads it.
        self->docIndex = fieldIndex;
        self->addImageAction(fieldIndex, true);
    }));
    present(sheet, true);
}

void SignupTemplateController::presentDocumentPicker(int fieldIndex)
{
    docIndex = fieldIndex;
    QPointer<SignupTemplateController> self(this);
    kit::DocumentPicker::pick(view(), acceptedDocumentExtensions, [self](const std::optional<QString> &path) {
        if (!self)
            return;
        if (!path) {
            qCDebug(lcSignup) << "documentPickerWasCancelled";
            return;
        }
        self->acceptPickedDocument(QUrl::fromLocalFile(*path));
    }, this);
}

void SignupTemplateController::acceptPickedDocument(const QUrl &url)
{
    const QString path = url.path();
    // Exactly as written: "PDF" is not "pdf".
    if (!acceptedDocumentExtensions.contains(extensionOf(path))) {
        Singleton::shared().showErrorMessage(unsupportedFormatText(), ERROR_TYPE::error);
        return;
    }
    const std::shared_ptr<CustomFields> field = fieldAt(docIndex);
    if (!field)
        return;
    // The number of entries is the first number to try, which usually gives the next free one. The
    // last part of the path is the name the agent sees, and it is kept for the upload too.
    storePickedDocument(url, docIndex, int(field->addedDocumentArray.size()), path.section(QLatin1Char('/'), -1));
}

void SignupTemplateController::storePickedDocument(const QUrl &url, int fieldIndex, int count, const QString &fileName)
{
    // The picked name is the agent's: it never leaves the agent's folder.
    const QString path = freeCopyPath([fieldIndex, fileName](int n) {
        // Field 4 with two documents and the file "my plan.pdf" starts at "42-myplan.pdf". If that
        // path is taken, "43-myplan.pdf" is tried next.
        QString name = QString::number(fieldIndex) + QString::number(n) + QLatin1Char('-') + fileName;
        return name.remove(QLatin1Char(' '));
    }, count, m_copying);
    QPointer<SignupTemplateController> self(this);
    // A false return means that no copy was started, so nothing has been counted or reserved at
    // that point and there is nothing to undo.
    if (!PickedDocument::copy(this, url.toLocalFile(), path, [self, fieldIndex, path, fileName](const PickedDocument::Copied &copied) {
            self->m_copying.remove(path);
            // The upload adds its own count before the copy's count is released below. With one
            // document the field goes from 1 to 2 and back to 1. Releasing first would let it
            // touch zero, and isUploading would be false for a moment while the file is still on
            // its way.
            if (copied.ok)
                self->uploadPickedDocument(fieldIndex, path, copied.bytes, fileName);
            self->setUploading(fieldIndex, -1);
        }))
        return;
    // The copy counts as the field's upload, and holds its name, until it is handed on.
    m_copying.insert(path);
    setUploading(fieldIndex, 1);
}

void SignupTemplateController::uploadPickedDocument(int fieldIndex, const QString &path, const QByteArray &data,
                                                    const QString &fileName)
{
    const std::shared_ptr<CustomFields> field = onlineFieldAt(fieldIndex);
    if (!field)
        return;
    // The path stands in for the address until the upload ends, and onDocumentUploaded finds the
    // entry again by this exact text. The local list gets the same path as a file URL, from which
    // openDocument can show the device's copy.
    field->addedDocumentArray.append(path);
    field->addedLocalDocumentArray.append(QUrl::fromLocalFile(path).toString());
    reloadField(fieldIndex);
    field->fleetData = uploadState::docUploading;
    // Released by onDocumentUploaded, which runs for success and failure alike.
    setUploading(fieldIndex, 1);
    QPointer<SignupTemplateController> self(this);
    // The field index goes in as the upload's tag and comes back with the answer. The answer is
    // moved to the main queue before the form is touched; if the form has gone by then, the copy
    // is deleted, as no entry will lead to it.
    uploadToS3(std::nullopt, data, std::nullopt, extensionOf(fileName), Singleton::safeFileName(fileName), false, false,
               fieldIndex, [self, path](bool success, const QString &address, int tag) {
                   kit::Dispatch::main([self, success, address, tag, path] {
                       if (self)
                           self->onDocumentUploaded(success, address, tag, path);
                       else
                           Auxillary::removeFile(path);
                   });
               });
}

void SignupTemplateController::onDocumentUploaded(bool success, const QString &address, int fieldIndex, const QString &path)
{
    // Comes before the early returns below, so the count is released even when the field or its
    // entry no longer exists.
    setUploading(fieldIndex, -1);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // Searches by path because positions can shift while the upload runs: removing an earlier
    // entry moves the later ones down. A result of -1 means the entry itself was removed.
    const qsizetype at = field->addedDocumentArray.indexOf(path);
    // A success without an address counts as a failure, since there would be nothing to put in the
    // place of the path.
    if (!success || address.isEmpty()) {
        field->fleetData.clear();
        Auxillary::removeFile(path);
        if (at >= 0) {
            field->addedDocumentArray.removeAt(at);
            if (at < field->addedLocalDocumentArray.size())
                field->addedLocalDocumentArray.removeAt(at);
        }
        refreshFieldAttachments(fieldIndex);
        reloadField(fieldIndex);
        return;
    }
    field->fleetData = uploadState::docAdded;
    // Uploaded: the platform keeps the document, the device no copy of it (opening it fetches it).
    Auxillary::removeFile(path);
    if (at < 0)
        return;
    // Overwrites the path in place, so the document keeps its position in the row.
    field->addedDocumentArray[at] = address;
    refreshFieldAttachments(fieldIndex);
}

// Updates the row's collection without rebuilding the row, then scrolls to the newest item. Three
// documents give item 2, and an empty list skips the scroll, which would otherwise ask for item
// -1. When the table has no ImageTableCell at that place, there is nothing to update.
void SignupTemplateController::refreshFieldAttachments(int fieldIndex)
{
    auto *cell = qobject_cast<ImageTableCell *>(signupTable->cellForRow({sectionOf(fieldIndex), 0}));
    if (!cell)
        return;
    cell->reloadCollection();
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (field && !field->addedDocumentArray.isEmpty())
        cell->imageCollectionView->scrollToItem({0, int(field->addedDocumentArray.size()) - 1},
                                                kit::ItemListView::ScrollPosition::bottom);
}

void SignupTemplateController::openAttachment(ImageType type, int item, int fieldIndex)
{
    if (type == ImageType::signupImage) {
        showImagePreview(item, fieldIndex, false);
        return;
    }
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field || item < 0 || item >= field->addedDocumentArray.size())
        return;
    const QString entry = field->addedDocumentArray.at(item);
    // For a storage address the text after the last dot may run on past the extension, as in
    // "png?x=1". Testing with contains still recognises that as a picture, where an equality test
    // would not.
    const QString extension = extensionOf(entry);
    if (extension.contains(QLatin1String("jpeg")) || extension.contains(QLatin1String("png")))
        showImagePreview(item, fieldIndex, true, entry);
    else
        openDocument(entry, fieldIndex, item);
}

// Tries the device's copy first, which also works offline. Failing that, the entry must be a
// storage address, and it is downloaded to a free path, recorded in the field and shown. Once
// recorded, the next opening finds the file and skips the download.
void SignupTemplateController::openDocument(const QString &entry, int fieldIndex, int item)
{
    const QUrl address(entry);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // The local list can be shorter than the document list, so the index is tested before use. An
    // empty entry turns into an empty path, which counts as having no copy.
    const QString local = item < field->addedLocalDocumentArray.size()
                              ? QUrl(field->addedLocalDocumentArray.at(item)).toLocalFile()
                              : QString();
    // The file's existence is tested as well, because a finished upload deletes the copy but
    // leaves its URL in the list.
    if (!local.isEmpty() && kit::LocalFiles::exists(local)) {
        kit::DocumentPreview::present(this, local);
        return;
    }
    if (!address.isValid() || !SignupTemplateController::isStorageAddress(entry)) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    auto *cell = qobject_cast<ImageTableCell *>(signupTable->cellForRow({sectionOf(fieldIndex), 0}));
    auto *itemCell = cell ? qobject_cast<ImageCollectionCell *>(cell->imageCollectionView->cellForItem({0, item})) : nullptr;
    if (!itemCell)
        return;
    // Hidden during the download so that the item cannot be removed from this cell while it shows
    // as busy; the answer brings the button back where editing is allowed.
    itemCell->removeButton->hide();
    itemCell->showBusy(true);
    // The copy's name takes only letters and digits of the address's own path.
    QString kind = Singleton::extensionFromAddress(entry);
    if (kind.isEmpty())
        kind = QStringLiteral("bin");
    // For field 3, item 1 and kind "pdf" the first candidate is "31.pdf". The search again passes
    // over names that are held by other entries or by copies in progress.
    const QString path = freeCopyPath([fieldIndex, kind](int n) {
        return QString::number(fieldIndex) + QString::number(n) + QLatin1Char('.') + kind;
    }, item, m_copying);
    QPointer<SignupTemplateController> self(this);
    // The cell is guarded separately from the form, since it may be destroyed during the download
    // while the form remains. In that case the busy sign is skipped and the document is still
    // recorded and shown.
    QPointer<ImageCollectionCell> guard(itemCell);
    Singleton::downloadFileIfNeeded(address, QUrl::fromLocalFile(path), [self, guard, fieldIndex, item, path](const Singleton::FileDownload &result) {
        // Only the form records its copy: without it the download is nobody's, and goes.
        if (!self) {
            if (result.fileURL && !result.alreadyThere)
                kit::LocalFiles::remove(result.fileURL->toLocalFile());
            return;
        }
        // A file marked as already there is left where it is; a fresh download is moved to the
        // chosen path. A failed move is just logged here, and the existence test further down
        // keeps it from being previewed.
        if (result.fileURL && !result.alreadyThere && !FileDownloads::moveInto(result.fileURL->toLocalFile(), path))
            qCWarning(lcSignup).noquote() << "Error in writing Path = " + path;
        if (guard) {
            guard->removeButton->setVisible(!(self->fromProfileVC && !self->isEditingEnabled));
            guard->showBusy(false);
        }
        if (!result.done || !kit::LocalFiles::exists(path)) {
            qCInfo(lcSignup) << "The document did not arrive";
            return;
        }
        if (const std::shared_ptr<CustomFields> field = self->fieldAt(fieldIndex)) {
            // Fills the gap before the item with empty strings. With an empty list and item 2,
            // three are added, and the last is then overwritten with the new copy's URL. The other
            // two still read as having no copy.
            while (field->addedLocalDocumentArray.size() <= item)
                field->addedLocalDocumentArray.append(QString());
            field->addedLocalDocumentArray[item] = QUrl::fromLocalFile(path).toString();
        }
        kit::DocumentPreview::present(self, path);
    });
}

void SignupTemplateController::confirmDeleteDocument(int item, int fieldIndex)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field || item < 0 || item >= field->addedDocumentArray.size())
        return;
    // Passes the indexes and not the field, so deleteDocument looks the field up again when the
    // agent has answered.
    askToRemove(this, *field, documentUploadingText(),
                [fieldIndex, item](SignupTemplateController &screen) { screen.deleteDocument(fieldIndex, item); });
}

void SignupTemplateController::deleteDocument(int fieldIndex, int item)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    // Checked again because the list may have changed while the question was on screen.
    if (!field || item < 0 || item >= field->addedDocumentArray.size())
        return;
    field->fleetData.clear();
    field->addedDocumentArray.removeAt(item);
    if (item < field->addedLocalDocumentArray.size()) {
        // A copy the agent picked goes with its entry; nothing of the agent's stays behind.
        const QString local = QUrl(field->addedLocalDocumentArray.takeAt(item)).toLocalFile();
        if (!local.isEmpty())
            Auxillary::removeFile(local);
    }
    // The expiry date belongs to the field and not to a single document, so it stays while other
    // documents remain and goes with the last one.
    if (field->addedDocumentArray.isEmpty())
        field->expiryDate = QString();
    reloadField(fieldIndex);
}

void SignupTemplateController::showExpiryDatePicker(int fieldIndex)
{
    endEditing();
    if (customPicker)
        return;
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // Works on a copy, so the date picker sees a "Date-Future" field while the real field keeps
    // its own type. The field index is passed along, which lets the picker still refer to the
    // original.
    CustomFields asDate = *field;
    asDate.dataType = QStringLiteral("Date-Future");
    showDatePicker(asDate, fieldIndex);
}

// ---- photos ----

void SignupTemplateController::addImageAction(int fieldIndex, bool forDocument)
{
    endEditing();
    const std::shared_ptr<CustomFields> field = onlineFieldAt(fieldIndex);
    if (!field)
        return;
    QPointer<SignupTemplateController> self(this);
    // The picker object has one callback slot, so it is filled anew for each request with the
    // field and the target list. The result is either an error, whose message is shown, or the
    // picture.
    getImagePicker->imageCallBack = [self, fieldIndex, forDocument](const GetImageFromPicker::PickerResult &result) {
        if (!self)
            return;
        if (const auto *error = std::get_if<GetImageFromPicker::Error>(&result)) {
            Singleton::shared().showErrorMessage(error->message, ERROR_TYPE::error);
            return;
        }
        self->storePickedImage(std::get<GetImageFromPicker::Success>(result).image, fieldIndex, forDocument);
    };
    // 1 opens the camera and 2 the gallery. A field without an attribute becomes -1 and so falls
    // through to offering both.
    const int attribute = int(field->attribute.value_or(-1));
    // Outside the three sources the platform names, the agent chooses.
    const auto source = attribute == 1   ? GetImageFromPicker::PickerType::camera
                        : attribute == 2 ? GetImageFromPicker::PickerType::gallery
                                         : GetImageFromPicker::PickerType::both;
    getImagePicker->showPicker(source, fieldIndex);
}

void SignupTemplateController::storePickedImage(const QImage &image, int fieldIndex, bool forDocument)
{
    // The network is checked a second time, as it may have been lost while the agent was taking or
    // choosing the photo.
    const std::shared_ptr<CustomFields> field = onlineFieldAt(fieldIndex);
    if (!field)
        return;
    const QString stem = Singleton::safeFileName(field->label + QLatin1Char('_') + currentUTCFileTimestamp());
    // Two photos within a second would share a name: the second gets a number.
    QString name = stem + QStringLiteral(".png");
    // Looks in three places: the file on disk and both lists, where a photo stands under its name
    // until its address arrives. If the plain name is taken, "-1" is tried, then "-2". The name
    // has to be unique, because the upload's answer uses it to find the entry.
    for (int n = 1; kit::LocalFiles::exists(Singleton::imageFilePath(name)) || field->imageArray.contains(name)
                    || field->addedDocumentArray.contains(name);
         ++n)
        name = stem + QStringLiteral("-%1.png").arg(n);
    if (field->captionArray)
        field->captionArray->append(std::make_shared<Caption>(QJsonObject()));
    if (forDocument) {
        field->addedDocumentArray.append(name);
        reloadField(docIndex);
        reloadField(fieldIndex);
        field->fleetData = uploadState::uploading;
    } else {
        field->imageArray.append(name);
        reloadField(fieldIndex);
        field->fleetData = uploadState::docUploading;
    }
    // Counted before the worker starts, so the time spent encoding is covered as well. The
    // matching release is in onImageUploaded, which is reached both when saving fails and when the
    // upload ends.
    setUploading(fieldIndex, 1);
    // Encoding a camera photo takes longer than a frame: on a worker, under the overlay; the upload
    // starts once the photo's file is written.
    QThreadPool::globalInstance()->start([self = QPointer<SignupTemplateController>(this), fieldIndex, forDocument, name, image,
                                          overlay = ActivityIndicator::hold()] {
        const bool saved = !Auxillary::saveImageFile(name, image).isEmpty();
        answerOnMain(CompletionContext(), [self, fieldIndex, forDocument, name, image, overlay, saved] {
            // The form closed while the file was being written, so the file is deleted here; no
            // later step would do it.
            if (!self) {
                Auxillary::removeImageFile(name);
                return;
            }
            if (saved)
                return self->uploadPickedImage(image, fieldIndex, forDocument, name);
            // Nothing to show or send: the photo leaves the field as a failed upload does.
            Singleton::shared().showErrorMessage(pictureNotSavedText(), ERROR_TYPE::error);
            // Goes through the usual failure path instead of undoing things here, so the count,
            // the file and the list entry are cleared in one place.
            self->onImageUploaded(false, QString(), fieldIndex, forDocument, name, image);
        });
    });
}

// Sends the picture under the same name that stands in the field's list. The answer hands that
// name back, and without the form it is used to delete the leftover file.
void SignupTemplateController::uploadPickedImage(const QImage &image, int fieldIndex, bool forDocument, const QString &name)
{
    QPointer<SignupTemplateController> self(this);
    uploadToS3(image, std::nullopt, std::nullopt, QString(), name, false, false, fieldIndex,
               [self, forDocument, name, image](bool success, const QString &address, int tag) {
                   kit::Dispatch::main([self, success, address, tag, forDocument, name, image] {
                       if (self)
                           self->onImageUploaded(success, address, tag, forDocument, name, image);
                       else
                           Auxillary::removeImageFile(name);
                   });
               });
}

void SignupTemplateController::onImageUploaded(bool success, const QString &address, int fieldIndex, bool forDocument,
                                               const QString &name, const QImage &image)
{
    // Released before anything can return, as for documents, so a photo whose entry has been
    // removed does not leave its field counted as uploading.
    setUploading(fieldIndex, -1);
    // The photo's file has done its work, however the upload ended.
    Auxillary::removeImageFile(name);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    if (!success || address.isEmpty()) {
        if (forDocument) {
            const qsizetype at = field->addedDocumentArray.indexOf(name);
            // The photo was already taken out of the list, so a failed upload has nothing left to
            // undo and the field's state is not touched.
            if (at < 0)
                return;
            field->addedDocumentArray.removeAt(at);
            field->fleetData.clear();
            refreshFieldAttachments(fieldIndex);
        } else {
            // imageArray is a QJsonArray, which has no indexOf, so it is searched through a
            // QVariantList. The positions are the same in both, and the index found can be used on
            // the array itself.
            const qsizetype at = field->imageArray.toVariantList().indexOf(name);
            if (at < 0)
                return;
            field->imageArray.removeAt(at);
            field->fleetData.clear();
        }
        reloadField(fieldIndex);
        return;
    }
    if (forDocument) {
        const qsizetype at = field->addedDocumentArray.indexOf(name);
        if (at < 0)
            return;
        field->fleetData = uploadState::imageAdded;
        // The address takes the place of the name. The picture is cached under that address, since
        // the name no longer stands in the field once this line has run.
        field->addedDocumentArray[at] = address;
        NetworkingHelper::shared().allImagesCache.setObject(address, image);
        refreshFieldAttachments(docIndex);
        return;
    }
    const qsizetype at = field->imageArray.toVariantList().indexOf(name);
    if (at < 0)
        return;
    field->fleetData = uploadState::imageAdded;
    field->imageArray[at] = address;
    NetworkingHelper::shared().allImagesCache.setObject(address, image);
    // Redraws just the row's collection when an image cell is there; the list kept its length, so
    // the row itself need not be rebuilt.
    if (auto *cell = qobject_cast<SignupImageCell *>(signupTable->cellForRow({sectionOf(fieldIndex), 0})))
        cell->imageCollectionView->reloadData();
}

void SignupTemplateController::showImagePreview(int item, int fieldIndex, bool forDocument, const QString &documentEntry)
{
    endEditing();
    if (imagesPreview)
        return;
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    auto *preview = kit::Nib::loadOrMake<ImagesPreview>(QStringLiteral("ImagesPreview"));
    imagesPreview = preview;
    preview->setParent(view());
    preview->setGeometry(view()->rect());
    preview->delegate = this;
    preview->deleteButton->setVisible(!(fromProfileVC && !isEditingEnabled));
    if (forDocument) {
        // A document picture is shown alone, without the delete button and the bottom view; its
        // removal goes through the document row instead.
        preview->setImages(QStringList{documentEntry});
        preview->deleteButton->hide();
        preview->bottomView->hide();
    } else {
        QStringList images;
        for (const QJsonValue &entry : field->imageArray)
            images << entry.toString();
        preview->setImages(images);
    }
    // Gives each photo a fresh, empty caption, so the caption list is exactly as long as
    // imageArray and deleteImage can remove the same index from both. The field and the preview
    // hold the same Caption objects in separate lists: an edit to a caption is seen by both, but
    // removing one from a list is not.
    QList<CaptionPtr> captions;
    for (qsizetype i = 0; i < field->imageArray.size(); ++i)
        captions << std::make_shared<Caption>(QJsonObject());
    field->captionArray = captions;
    preview->captionArray = captions;
    preview->imageType = ImageType::signupImage;
    // Lets deleteImageActionFromCustomField find the field again when the preview reports an item
    // alone.
    preview->setProperty("tag", fieldIndex);
    preview->showImage(item);
    preview->show();
    preview->raise();
}

void SignupTemplateController::dismissImagePreview()
{
    if (imagesPreview) {
        imagesPreview->hide();
        // Deletion is deferred because this is a delegate call, which the preview may be making
        // from its own code; deleting it at once would pull the object away under that call.
        imagesPreview->deleteLater();
    }
    // Cleared by hand because the QPointer would stay set until the deferred deletion runs, and
    // showImagePreview would refuse to open during that time.
    imagesPreview = nullptr;
}

void SignupTemplateController::deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex)
{
    // An index given by the caller wins, then comes the open preview's tag, and -1 stands for
    // neither.
    const int fieldIndex = collectionViewIndex ? *collectionViewIndex : imagesPreview ? imagesPreview->property("tag").toInt() : -1;
    confirmDeleteImage(fieldIndex, index);
}

void SignupTemplateController::confirmDeleteImage(int fieldIndex, int item)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field || item < 0 || item >= field->imageArray.size())
        return;
    askToRemove(this, *field, imageUploadingText(),
                [fieldIndex, item](SignupTemplateController &screen) { screen.deleteImage(fieldIndex, item); });
}

void SignupTemplateController::deleteImage(int fieldIndex, int item)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    // Tested again after the question, for the same reason as in deleteDocument: the photo may be
    // gone or the list shorter by now.
    if (!field || item < 0 || item >= field->imageArray.size())
        return;
    // The preview holds its own list of pictures, so it has to drop the photo separately from the
    // field.
    if (imagesPreview)
        imagesPreview->deleteCurrentImage();
    field->imageArray.removeAt(item);
    // The caption goes with its photo, or the later captions would move to the wrong pictures. The
    // list is optional and may be shorter, hence both tests.
    if (field->captionArray && item < field->captionArray->size())
        field->captionArray->removeAt(item);
    reloadField(fieldIndex);
}

// ---- signature ----

void SignupTemplateController::showSignaturePad(int fieldIndex)
{
    endEditing();
    if (signatureView)
        return;
    auto *pad = kit::Nib::loadOrMake<SignatureView>(QStringLiteral("SignatureView"));
    signatureView = pad;
    pad->delegate = this;
    pad->imageType = ImageType::signupSignatureImage;
    // The pad hands this index back when it saves, and storeSignature uses it to find the field.
    pad->customSignatureIndex = fieldIndex;
    pad->setParent(view());
    pad->setGeometry(QRect(QPoint(0, 0), constants::screenBounds().size().toSize()));
    pad->loadSavedSignature();
    pad->isRecordingFlow = false;
    pad->show();
    pad->raise();
}

void SignupTemplateController::closeSignaturePad()
{
    // Reloads the whole table, so a signature stored just before the call appears in its row.
    // Callers must therefore update the field first.
    signupTable->reloadData();
    if (signatureView) {
        signatureView->hide();
        signatureView->deleteLater();
    }
    // As with the preview, the pointer is cleared at once, so a new pad can open before the old
    // one is really deleted.
    signatureView = nullptr;
}

// The form opens the pad with isRecordingFlow set to false and keeps no recordings, so this and
// audioRecorded just write a log line.
void SignupTemplateController::recordingResetRequested(int) { qCDebug(lcSignup) << "empty"; }

void SignupTemplateController::audioRecorded(const QUrl &, int) { qCDebug(lcSignup) << "empty"; }

void SignupTemplateController::storeSignature(const QString &name, const QImage &image, ImageType type, int fieldIndex)
{
    if (type != ImageType::signupSignatureImage)
        return;
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    // A field holds one signature at most: an earlier entry is cleared before the new one is
    // added, whether it was a file name or an uploaded address.
    if (!field->addedSignatureArray.isEmpty()) {
        DatabaseManager::shared().deletePendingImage(name);
        field->addedSignatureArray.clear();
    }
    // An empty result means the file was not written. Nothing has been counted yet, so clearing
    // the state and redrawing is enough, and no upload starts.
    if (Auxillary::saveImageFile(name, image).isEmpty()) {
        Singleton::shared().showErrorMessage(pictureNotSavedText(), ERROR_TYPE::error);
        field->fleetData.clear();
        signupTable->reloadData();
        return;
    }
    field->addedSignatureArray.append(name);
    signupTable->reloadData();
    if (field->captionArray) {
        auto caption = std::make_shared<Caption>(QJsonObject());
        caption->image_url = name;
        field->captionArray->append(caption);
    }
    field->fleetData = uploadState::uploading;
    setUploading(fieldIndex, 1);
    QPointer<SignupTemplateController> self(this);
    // The storage upload takes no request of its own: the overlay is held until its answer has run
    // on the main queue, or been dropped, whether or not the screen is still there.
    uploadToS3(image, std::nullopt, std::nullopt, QString(), name, false, false, fieldIndex,
               [self, name, image, hold = Ask().showingOverlay()](bool success, const QString &address, int tag) {
                   kit::Dispatch::main([self, success, address, tag, name, image, hold] {
                       if (self)
                           self->onSignatureUploaded(success, address, tag, image, name);
                       else
                           Auxillary::removeImageFile(name);
                       // Ended after the handler has run, so the overlay still covers the form
                       // while the field and the table are being updated. It stands outside the
                       // test on self because the overlay must also go when the form has closed.
                       hold.end();
                   });
               });
}

void SignupTemplateController::onSignatureUploaded(bool success, const QString &address, int fieldIndex, const QImage &image,
                                                   const QString &name)
{
    setUploading(fieldIndex, -1);
    Auxillary::removeImageFile(name);
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    if (!field)
        return;
    if (success && !address.isEmpty()) {
        // After a success fleetData holds the address itself, unlike the document and photo
        // fields, which get one of the uploadState values.
        field->fleetData = address;
        field->addedSignatureArray = QStringList{address};
        NetworkingHelper::shared().allImagesCache.setObject(address, image);
        // Comes last because closing the pad reloads the table, which should already find the
        // address in the field and the picture in the cache.
        closeSignaturePad();
        return;
    }
    Singleton::shared().showErrorMessage(QStringLiteral("Unable to upload image in ") + field->label + QStringLiteral(". Please try again"),
                                         ERROR_TYPE::error);
    // The failed signature is dropped from the field, so its row no longer refers to the file
    // deleted above. The pad is not closed on this path.
    field->fleetData.clear();
    field->addedSignatureArray.clear();
    signupTable->reloadData();
    qCInfo(lcSignup) << "Unable to upload image";
}

} // namespace drovel
