// The task's PDF: the platform renders it, the screen downloads it under the task's job id and
// shows it in the document preview.
#include "detail/DetailController.h"

#include "detail/DetailReplies.h"
#include "detail/ExportedPDF.h"
#include "detail/Logging.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/ui/DocumentPreview.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace drovel {

// Asks the platform for a task's PDF, downloads it, files it and previews it. The steps run in one
// chain: the reply gives an address, the download gives a temporary file, a worker stores it under
// the job's name and the main thread shows it. The job id is taken once at the start and handed
// through each step, so selecting another task meanwhile does not change which job the file
// belongs to. The overlay is raised for the request and again for the copy.
void DetailController::exportTaskPDF()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const std::optional<qint64> asked = task ? task->jobId : std::nullopt;
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (asked)
        parameters.insert(QStringLiteral("job_id"), *asked);
    ActivityIndicator::show();
    // Both handlers given here hide the overlay raised above, the first through
    // onExportPDFResponse, so it does not outlast the request whichever of them runs.
    NetworkingHelper::shared().sendRequest(
        api::exportTaskPdf, parameters, QStringLiteral("POST"),
        answerOrSettle(
            this,
            [asked](DetailController &screen, bool success, const QJsonObject &reply) {
                screen.onExportPDFResponse(success, reply, asked);
            },
            [](bool, const QJsonObject &) { ActivityIndicator::hide(); }));
}

void DetailController::onExportPDFResponse(bool success, const QJsonObject &reply, std::optional<qint64> jobId)
{
    ActivityIndicator::hide();
    handleExportPDFReply(success, reply, jobId);
}

// Sorts the reply by kind. Only an accepted one goes further; a lost session leads to the logout
// alert, and an unanswered request shows its message if it has one.
void DetailController::handleExportPDFReply(bool success, const QJsonObject &reply, std::optional<qint64> jobId)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    switch (answer.kind) {
    case ActionAnswer::Kind::unanswered:
        if (!answer.message.isEmpty())
            Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
        break;
    case ActionAnswer::Kind::sessionExpired:
        Singleton::shared().showLogoutAlert(answer.message);
        break;
    case ActionAnswer::Kind::accepted:
        // An accepted reply without an address ends here quietly.
        if (const std::optional<QString> address = exportedPDFAddress(answer))
            downloadExportedPDF(*address, jobId);
        break;
    case ActionAnswer::Kind::refused:
        // A refusal stays silent.
        break;
    }
}

void DetailController::downloadExportedPDF(const QString &address, std::optional<qint64> jobId)
{
    // Strict mode rejects a malformed address instead of repairing it. The scheme is tested
    // separately because a relative address such as "files/7.pdf" is valid to QUrl yet names no
    // place to download from.
    const QUrl source(address, QUrl::StrictMode);
    if (address.isEmpty() || !source.isValid() || source.scheme().isEmpty()) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    Singleton::shared().showErrorMessage(fileDownloadingText(), ERROR_TYPE::success);
    QPointer<DetailController> self(this);
    // No destination is given, so onExportedPDFDownloaded has to put the file in place itself.
    Singleton::downloadFileIfNeeded(source, std::nullopt, [self, jobId](const Singleton::FileDownload &result) {
        if (self)
            self->onExportedPDFDownloaded(result, jobId);
    });
}

void DetailController::onExportedPDFDownloaded(const Singleton::FileDownload &result, std::optional<qint64> jobId)
{
    if (!result.done || !result.fileURL)
        return;
    const QString downloaded = result.fileURL->toLocalFile();
    // Job 52 is filed as "52.pdf", so a later export of the same task goes to the same path.
    const QString path = Singleton::agentFilePath(
        (jobId ? QString::number(*jobId) : QString()) + QStringLiteral(".pdf"));
    // A large file's copy would hold the screen: it runs on a worker under the overlay. The overlay
    // comes down whatever becomes of the screen; only the preview is the screen's.
    ActivityIndicator::show();
    // The worker takes copies of both paths. The pointer to the screen only passes through it and
    // is tested and used back on the main thread, where widgets belong.
    QThreadPool::globalInstance()->start([self = QPointer<DetailController>(this), downloaded, path, jobId] {
        const bool written = storeExportedPDF(downloaded, path);
        // The download was only a stopover, so it is removed whether or not the copy succeeded.
        QFile::remove(downloaded);
        answerOnMain(CompletionContext(), [self, written, path, jobId] {
            ActivityIndicator::hide();
            if (!self)
                return;
            // An earlier export of the task is not this one: without a fresh file nothing is shown as it.
            if (!written) {
                Singleton::shared().showErrorMessage(fileNotFoundText(), ERROR_TYPE::error);
                return;
            }
            self->previewExportedPDF(path, jobId);
        });
    });
}


void DetailController::previewExportedPDF(const QString &path, std::optional<qint64> jobId)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The selection may have moved on during the export; the path is recorded only on the task
    // that was exported.
    if (task && task->jobId == jobId)
        task->exportTaskLocalURL = QUrl::fromLocalFile(path).toString();
    if (!QFileInfo(path).isFile()) {
        Singleton::shared().showErrorMessage(fileNotFoundText(), ERROR_TYPE::error);
        return;
    }
    kit::DocumentPreview::present(this, path);
}

} // namespace drovel
