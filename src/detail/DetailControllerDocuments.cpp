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
#include "state/AgentFiles.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "net/Completion.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DocumentPreview.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/DocumentPicker.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace drovel {

// ---- Attaching ----

const QStringList DetailController::acceptedDocumentExtensions{
    QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("doc"), QStringLiteral("xls"),
    QStringLiteral("ppt"),  QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv")};

void DetailController::openDocumentMenu(int fieldIndex)
{
    docIndex = fieldIndex;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self] {
        if (!self)
            return;
        kit::DocumentPicker::pick(self->view(), allowedExtensions, [self](const std::optional<QString> &path) {
            if (!self)
                return;
            if (!path) {
                qCDebug(lcDetail) << "documentPickerWasCancelled";
                return;
            }
            self->acceptPickedDocument(QUrl::fromLocalFile(*path));
        }, self);
    });
}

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
    copyPickedDocument(fileURL, docIndex, int(field->addedDocumentArray.size()), fileName);
}

void DetailController::copyPickedDocument(const QUrl &fileURL, int fieldIndex, int documentCount, const QString &fileName)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobId)
        return;
    const QString source = fileURL.toLocalFile();
    // The size is known without reading: a file too large is refused at once.
    if (QFileInfo(source).size() > maxDocumentBytes) {
        Singleton::shared().showErrorMessage(lagerFileText(), ERROR_TYPE::error);
        return;
    }
    QString name = QString::number(*task->jobId) + QString::number(fieldIndex) + QString::number(documentCount)
                   + QLatin1Char('-') + fileName;
    name.remove(QLatin1Char(' '));
    // The picked name is the agent's: it never leaves the agent's folder.
    const QString path = Singleton::agentFilePath(Singleton::safeFileName(name));
    // Up to 10 MB read and written: on a worker, under the overlay, which comes down whatever
    // becomes of the screen; the document reaches the screen only while it is there.
    ActivityIndicator::show();
    QThreadPool::globalInstance()->start([self = QPointer<DetailController>(this), source, path, fieldIndex, fileName] {
        std::optional<QByteArray> bytes;
        bool tooLarge = false;
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcDetail).noquote() << file.errorString();
        } else if (file.size() > maxDocumentBytes) {
            tooLarge = true;
        } else {
            bytes = file.readAll();
            tooLarge = bytes->size() > maxDocumentBytes;
        }
        if (bytes && !tooLarge)
            AgentFiles::write(path, *bytes);
        answerOnMain(CompletionContext(), [self, bytes, tooLarge, path, fieldIndex, fileName] {
            ActivityIndicator::hide();
            if (!self)
                return;
            if (tooLarge) {
                Singleton::shared().showErrorMessage(lagerFileText(), ERROR_TYPE::error);
                return;
            }
            if (bytes)
                self->handlePickedDocument(fieldIndex, path, QUrl::fromLocalFile(path), *bytes, fileName);
        });
    });
}

bool DetailController::documentRemovable(int fieldIndex) const
{
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (!selected || TaskDataModel::isFinishedStatus(selected->jobStatus) || !currentTask)
        return false;
    const CustomFieldsPtr field = currentTask->customFieldArray && fieldIndex >= 0 && fieldIndex < currentTask->customFieldArray->size()
                                      ? currentTask->customFieldArray->at(fieldIndex)
                                      : nullptr;
    return isCustomFieldEditable(*currentTask, field && field->before_start);
}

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
    const QString local = documentIndex < field->addedLocalDocumentArray.size()
                              ? QUrl(field->addedLocalDocumentArray.at(documentIndex)).toLocalFile()
                              : QString();
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        kit::DocumentPreview::present(this, local);
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    auto *cell = jobDetailsView && jobDetailsView->detailsTable
                     ? qobject_cast<ImageTableCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}))
                     : nullptr;
    auto *item = cell ? qobject_cast<ImageCollectionCell *>(cell->imageCollectionView->cellForItem({0, documentIndex})) : nullptr;
    if (!item || !task->jobId)
        return;
    item->removeButton->hide();
    item->showBusy(true);
    // Only the address's own extension, and only one of the offered kinds, names the copy.
    QString kind = Singleton::extensionFromAddress(address->toString()).toLower();
    if (!allowedExtensions.contains(kind))
        kind = extension.toLower();
    if (!allowedExtensions.contains(kind))
        kind = QStringLiteral("bin");
    const QString path = Singleton::agentFilePath(Singleton::attachmentFileName(*task->jobId, fieldIndex, documentIndex, kind));
    QPointer<DetailController> self(this);
    QPointer<ImageCollectionCell> guard(item);
    Singleton::downloadFileIfNeeded(address, QUrl::fromLocalFile(path),
                                    [self, guard, field, fieldIndex, documentIndex, path](const Singleton::FileDownload &result) {
        if (!self)
            return;
        self->onDocumentDownloaded(result, guard, field, fieldIndex, documentIndex, path);
    });
}

void DetailController::onDocumentDownloaded(const Singleton::FileDownload &result, ImageCollectionCell *item,
                                            const CustomFieldsPtr &field, int fieldIndex, int documentIndex,
                                            const QString &path)
{
    const auto restore = [&] {
        if (!item)
            return;
        item->removeButton->setVisible(documentRemovable(fieldIndex));
        item->showBusy(false);
    };
    if (result.fileURL && !result.alreadyThere && !FileDownloads::moveInto(result.fileURL->toLocalFile(), path))
        qCWarning(lcDetail).noquote() << "Error in writing Path = " + path;
    if (!result.done || !QFileInfo(path).isFile()) {
        qCDebug(lcDetail) << "fileExists --- >    NOOOOOO";
        restore();
        return;
    }
    if (field) {
        while (field->addedLocalDocumentArray.size() <= documentIndex)
            field->addedLocalDocumentArray.append(QString());
        field->addedLocalDocumentArray[documentIndex] = QUrl::fromLocalFile(path).toString();
    }
    qCDebug(lcDetail) << "fileExists";
    restore();
    kit::DocumentPreview::present(this, path);
}

} // namespace drovel
