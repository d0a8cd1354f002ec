// Documents of a document field: previewed from the device's copy, or fetched into the agent's
// folder first and then previewed.
#include "detail/DetailController.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageTableCell.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/Logging.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "net/FileDownloads.h"
#include "net/IJReachability.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/PickedDocument.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DocumentPreview.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/ui/DocumentPicker.h"

#include <QPointer>

namespace drovel {
namespace {

// Moves a downloaded document to its place in the agent's folder and records the copy in the task's
// field, whether or not the detail is still there to show it. True once the copy is there.
bool keepDownloadedDocument(const Singleton::FileDownload &result, const CustomFieldsPtr &field, int documentIndex,
                            const QString &path)
{
    // A file that was already there needs no move. A failed move is only logged, because the check
    // for the file at path decides the result.
    if (result.fileURL && !result.alreadyThere && !FileDownloads::moveInto(result.fileURL->toLocalFile(), path))
        qCWarning(lcDetail).noquote() << "Error in writing Path = " + path;
    // A finished download is not enough: the file must also exist at path, otherwise the field
    // keeps its old entries.
    if (!result.done || !kit::LocalFiles::exists(path))
        return false;
    if (field) {
        // The local copies are looked up by document index, so gaps are filled with empty entries.
        // With one entry and documentIndex 3, three are appended and the last of them is
        // overwritten below.
        while (field->addedLocalDocumentArray.size() <= documentIndex)
            field->addedLocalDocumentArray.append(QString());
        // Kept as a file URL in text form; previewDocument turns it back into a path with
        // toLocalFile.
        field->addedLocalDocumentArray[documentIndex] = QUrl::fromLocalFile(path).toString();
    }
    return true;
}

} // namespace

// ---- Attaching ----

const QStringList DetailController::acceptedDocumentExtensions{
    QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("doc"), QStringLiteral("xls"),
    QStringLiteral("ppt"),  QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv")};

void DetailController::openDocumentMenu(int fieldIndex)
{
    // The picker's callback brings only a path, so acceptPickedDocument reads the field from
    // docIndex.
    docIndex = fieldIndex;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self] {
        if (!self)
            return;
        kit::DocumentPicker::pick(self->view(), allowedExtensions, [self](const std::optional<QString> &path) {
            if (!self)
                return;
            // No path means the picker was cancelled; nothing is copied and no message is shown.
            if (!path) {
                qCDebug(lcDetail) << "documentPickerWasCancelled";
                return;
            }
            self->acceptPickedDocument(QUrl::fromLocalFile(*path));
        }, self);
    });
}

// Checks the extension, then hands the file on for copying. The extension is whatever follows the
// last dot, so "plan.v2.pdf" gives "pdf", while a path without a dot is compared whole and
// refused.
void DetailController::acceptPickedDocument(const QUrl &fileURL)
{
    const QString path = fileURL.path();
    // Exactly as written: "PDF" is not "pdf".
    if (!acceptedDocumentExtensions.contains(path.split(QLatin1Char('.')).last())) {
        Singleton::shared().showErrorMessage(unsupportedFormatText(), ERROR_TYPE::error);
        return;
    }
    const QString fileName = path.split(QLatin1Char('/')).last();
    const CustomFieldsPtr field = customField(docIndex);
    if (!field)
        return;
    // The number of documents the field already holds becomes part of the copy's name, so the next
    // document of the same field gets a different one.
    copyPickedDocument(fileURL, docIndex, int(field->addedDocumentArray.size()), fileName);
}

void DetailController::copyPickedDocument(const QUrl &fileURL, int fieldIndex, int documentCount, const QString &fileName)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobId)
        return;
    // For job 52, field 3, one document already added and "my plan.pdf", this gives "5231-my
    // plan.pdf", and removing the spaces leaves "5231-myplan.pdf".
    QString name = QString::number(*task->jobId) + QString::number(fieldIndex) + QString::number(documentCount)
                   + QLatin1Char('-') + fileName;
    name.remove(QLatin1Char(' '));
    // The picked name is the agent's: it never leaves the agent's folder.
    const QString path = Singleton::agentFilePath(Singleton::safeFileName(name));
    QPointer<DetailController> self(this);
    // Only a completed copy goes on to the uploads, which receive the path of the copy together
    // with the picked name, spaces included.
    PickedDocument::copy(this, fileURL.toLocalFile(), path, [self, path, fieldIndex, fileName](const PickedDocument::Copied &copied) {
        if (copied.ok)
            self->uploads->handlePickedDocument(fieldIndex, path, QUrl::fromLocalFile(path), copied.bytes, fileName);
    });
}

// A finished task never lets its documents go; otherwise the answer follows the rule for editing
// the field. Called again after a download to decide whether the remove button returns.
bool DetailController::documentRemovable(int fieldIndex) const
{
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (!selected || TaskDataModel::isFinishedStatus(selected->jobStatus) || !currentTask)
        return false;
    // An index outside the field list gives a null field, which then counts as one not marked
    // before_start.
    const CustomFieldsPtr field = currentTask->customFieldArray && fieldIndex >= 0 && fieldIndex < currentTask->customFieldArray->size()
                                      ? currentTask->customFieldArray->at(fieldIndex)
                                      : nullptr;
    return isCustomFieldEditable(*currentTask, field && field->before_start);
}

// Tries the cheapest source first: the copy on the device, then a download that ends in
// onDocumentDownloaded. A missing address is refused before either is tried.
void DetailController::previewDocument(const std::optional<QUrl> &address, int fieldIndex, int documentIndex,
                                       const QString &extension)
{
    if (!address) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    const CustomFieldsPtr field = customField(fieldIndex);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!field || !task)
        return;
    // An index past the end and an empty filler entry both give an empty path, which means there
    // is no local copy.
    const QString local = documentIndex < field->addedLocalDocumentArray.size()
                              ? QUrl(field->addedLocalDocumentArray.at(documentIndex)).toLocalFile()
                              : QString();
    if (!local.isEmpty() && kit::LocalFiles::exists(local)) {
        kit::DocumentPreview::present(this, local);
        return;
    }
    // Checked only after the local copy, so documents already on the device open without a
    // connection.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    auto *cell = jobDetailsView && jobDetailsView->detailsTable
                     ? qobject_cast<ImageTableCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}))
                     : nullptr;
    auto *item = cell ? qobject_cast<ImageCollectionCell *>(cell->imageCollectionView->cellForItem({0, documentIndex})) : nullptr;
    // Without a cell to show the wait, or a job id to name the file, no download starts.
    if (!item || !task->jobId)
        return;
    // The remove button stays hidden while the download runs, so the document can't be removed
    // from this cell meanwhile; onDocumentDownloaded undoes both changes.
    item->removeButton->hide();
    item->showBusy(true);
    // Only the address's own extension, and only one of the offered kinds, names the copy.
    QString kind = Singleton::extensionFromAddress(address->toString()).toLower();
    if (!allowedExtensions.contains(kind))
        kind = extension.toLower();
    if (!allowedExtensions.contains(kind))
        kind = QStringLiteral("bin");
    // The name is built from the job id, both indexes and the checked kind, so the same document
    // leads to the same path next time.
    const QString path = Singleton::agentFilePath(Singleton::attachmentFileName(*task->jobId, fieldIndex, documentIndex, kind));
    QPointer<DetailController> self(this);
    QPointer<ImageCollectionCell> guard(item);
    Singleton::downloadFileIfNeeded(address, QUrl::fromLocalFile(path),
                                    [self, guard, field, fieldIndex, documentIndex, path](const Singleton::FileDownload &result) {
        // With the screen gone there is nothing to preview, but the copy is still filed and
        // recorded in the field the closure holds.
        if (!self) {
            keepDownloadedDocument(result, field, documentIndex, path);
            return;
        }
        self->onDocumentDownloaded(result, guard, field, fieldIndex, documentIndex, path);
    });
}

void DetailController::onDocumentDownloaded(const Singleton::FileDownload &result, ImageCollectionCell *item,
                                            const CustomFieldsPtr &field, int fieldIndex, int documentIndex,
                                            const QString &path)
{
    // Runs on success and on failure alike, or the cell would stay busy. The cell may have been
    // destroyed during the download, hence the null test.
    const auto restore = [&] {
        if (!item)
            return;
        // Asked afresh, since the task's status may have changed while the file was on its way.
        item->removeButton->setVisible(documentRemovable(fieldIndex));
        item->showBusy(false);
    };
    if (!keepDownloadedDocument(result, field, documentIndex, path)) {
        qCDebug(lcDetail) << "fileExists --- >    NOOOOOO";
        restore();
        return;
    }
    qCDebug(lcDetail) << "fileExists";
    restore();
    kit::DocumentPreview::present(this, path);
}

} // namespace drovel
