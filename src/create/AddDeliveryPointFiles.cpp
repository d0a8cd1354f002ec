// The point form's images and documents: an image opens the full-screen preview (without delete);
// a document is fetched once into the agent's folder and then opened from there, also offline.
#include "create/AddDeliveryPoint.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageTableCell.h"
#include "net/FileDownloads.h"
#include "net/IJReachability.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/core/LocalFiles.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace drovel {

namespace {
Q_LOGGING_CATEGORY(lcPointForm, "drovel.create.pointform")

// The form removes nothing: the item's remove button stays hidden either way.
void showBusy(ImageCollectionCell *item, bool busy)
{
    // The item may already be gone: the download's callback passes a guarded pointer, which reads
    // null once its cell has been destroyed.
    if (!item)
        return;
    item->removeButton->hide();
    item->showBusy(busy);
}

// Only what lies in the agent's own folder is handed to the desktop's viewer.
bool insideAgentFolder(const QString &path)
{
    // Compared as written, never resolved, and the file itself: a link at the name or the folder is
    // not handed on.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Cleaning folds ".." first, so the folder followed by "/../a.pdf" yields the parent folder
    // and is refused. A file in a subfolder fails too, as its directory must equal the agent's
    // folder exactly.
    return QFileInfo(file).absolutePath() == Singleton::agentFolderPath() && kit::LocalFiles::exists(file);
}

void preview(const QString &path)
{
    // A path outside the folder, or one with no file, is dropped without a message.
    if (insideAgentFolder(path))
        kit::Application::openURL(QUrl::fromLocalFile(path));
}
} // namespace

// itemIndex counts within the field's documents or images, fieldIndex within the task's custom
// fields. For the task's own images fieldIndex is not read.
void AddDeliveryPoint::openAttachment(int itemIndex, int fieldIndex, ImageType type)
{
    endEditing();
    if (type == ImageType::document) {
        const CustomFieldsPtr field = customField(fieldIndex);
        if (!field || itemIndex < 0 || itemIndex >= field->addedDocumentArray.size())
            return;
        const QString address = field->addedDocumentArray.at(itemIndex);
        const QString extension = address.split(QLatin1Char('.')).last();
        // Strict parsing makes a malformed address invalid. That, or a scheme other than http and
        // https, is passed on as no URL, and openDocument answers with the corrupted-file message.
        const QUrl url(address, QUrl::StrictMode);
        const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        openDocument(web ? std::optional<QUrl>(url) : std::nullopt, fieldIndex, itemIndex, extension);
        return;
    }
    if (type != ImageType::image && type != ImageType::customFieldImage)
        return;
    // One preview at a time: imagesPreview stays set until dismissImagePreview has finished
    // shrinking it, so a tap during the animation is ignored.
    if (keyboardSize.height() != 0 || imagesPreview || !taskData)
        return;
    auto *shown = kit::Nib::loadFirst<ImagesPreview>(QStringLiteral("ImagesPreview"));
    if (!shown)
        shown = new ImagesPreview;
    shown->setParent(view());
    shown->delegate = this;
    shown->currentTask = taskData;
    if (type == ImageType::image) {
        QJsonArray images;
        // An entry without a description still adds an empty string, so the images keep their
        // positions and itemIndex points at the tapped one.
        for (const TaskHistoryPtr &entry : taskData->addedImagesArray.value_or(QList<TaskHistoryPtr>()))
            images.append(entry && entry->taskDescription ? QJsonValue(*entry->taskDescription) : QJsonValue(QString()));
        shown->setImages(images);
        shown->imageType = ImageType::image;
        shown->captionArray = taskData->addedCaptionArray.value_or(QList<CaptionPtr>());
    } else {
        const CustomFieldsPtr field = customField(fieldIndex);
        if (!field) {
            // The preview already has the view as its parent, so without this delete it would stay
            // there unused.
            delete shown;
            return;
        }
        shown->setImages(field->imageArray);
        shown->imageType = ImageType::customFieldImage;
        shown->collectionViewTag = fieldIndex;
        shown->isDeleteButtonHidden = true;
        shown->captionArray = field->captionArray.value_or(QList<CaptionPtr>());
    }
    shown->showImage(itemIndex);
    imagesPreview = shown;
    shown->growIn();
}

void AddDeliveryPoint::dismissImagePreview()
{
    QPointer<ImagesPreview> closing(imagesPreview);
    if (!closing)
        return;
    QPointer<AddDeliveryPoint> self(this);
    closing->shrinkAway([self, closing] {
        if (self && self->imagesPreview == closing)
            self->imagesPreview = nullptr;
    });
}

void AddDeliveryPoint::openDocument(const std::optional<QUrl> &url, int fieldIndex, int documentIndex,
                                    const QString &extension)
{
    if (!url) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !taskData || !taskData->jobId)
        return;
    // Local copies are kept as file URLs in text form, and the list may be shorter than the
    // documents: an index past its end reads as no copy.
    const QString local = documentIndex < field->addedLocalDocumentArray.size()
                              ? QUrl(field->addedLocalDocumentArray.at(documentIndex)).toLocalFile()
                              : QString();
    // The local copy is tried before the network check, which is what lets an earlier download
    // open without a connection.
    if (!local.isEmpty() && kit::LocalFiles::exists(local)) {
        preview(local);
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    // The documents sit in row 0 of the field's section, and the tapped item is found by
    // documentIndex. When either cell is missing, no download starts.
    auto *cell = qobject_cast<ImageTableCell *>(tableViewToCreateNewOrder->cellForRow({countBeforeCustomFields + fieldIndex, 0}));
    auto *item = cell ? qobject_cast<ImageCollectionCell *>(cell->imageCollectionView->cellForItem({0, documentIndex})) : nullptr;
    if (!item)
        return;
    showBusy(item, true);
    // The copy's name comes from the address's own extension (letters and digits) or the given one.
    QString kind = Singleton::extensionFromAddress(url->toString());
    // The "file." prefix makes the bare extension look like an address, so "pdf" goes through the
    // same filter as "file.pdf".
    if (kind.isEmpty())
        kind = Singleton::extensionFromAddress(QStringLiteral("file.") + extension);
    // Job id, field index and document index go into the name, so two documents of one task do not
    // share a path.
    const QString path = Singleton::agentFilePath(Singleton::attachmentFileName(*taskData->jobId, fieldIndex, documentIndex, kind));
    QPointer<AddDeliveryPoint> self(this);
    QPointer<ImageCollectionCell> guard(item);
    Singleton::downloadFileIfNeeded(url, QUrl::fromLocalFile(path),
                                    [self, guard, fieldIndex, documentIndex, path](const Singleton::FileDownload &result) {
        if (!self) {
            showBusy(guard, false);
            // Only the form's copy of the task records the document: without it the download goes.
            if (result.fileURL && !result.alreadyThere)
                kit::LocalFiles::remove(result.fileURL->toLocalFile());
            return;
        }
        // A file that was already there is not moved. A failed move is just logged;
        // storeDownloadedDocument checks for itself whether a file stands at the path.
        if (result.fileURL && !result.alreadyThere && !FileDownloads::moveInto(result.fileURL->toLocalFile(), path))
            qCWarning(lcPointForm).noquote() << "Error in writing Path = " + path;
        self->storeDownloadedDocument(path, result.done, fieldIndex, documentIndex, guard);
    });
}

void AddDeliveryPoint::storeDownloadedDocument(const QString &path, bool done, int fieldIndex, int documentIndex,
                                               QPointer<ImageCollectionCell> item)
{
    showBusy(item, false);
    if (!done || !kit::LocalFiles::exists(path)) {
        qCDebug(lcPointForm) << "fileExists --- >    NOOOOOO";
        return;
    }
    // The copy is the form's: only this edit's copy of the task records it.
    if (const CustomFieldsPtr field = customField(fieldIndex)) {
        // Empty entries fill the gap: with one entry and documentIndex 3, three are appended, and
        // entries 1 and 2 stay empty, which openDocument reads as not downloaded.
        while (field->addedLocalDocumentArray.size() <= documentIndex)
            field->addedLocalDocumentArray.append(QString());
        field->addedLocalDocumentArray[documentIndex] = QUrl::fromLocalFile(path).toString();
    }
    preview(path);
}

} // namespace drovel
