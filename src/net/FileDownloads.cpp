#include "net/FileDownloads.h"

#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/Logging.h"
#include "net/NSURLSession.h"
#include "state/AgentFiles.h"
#include "util/Texts.h"

#include "kit/core/LocalFiles.h"

#include <QIODevice>

namespace drovel {

const QString FileDownloads::maxBytesKey = QStringLiteral("maxDownloadBytes");

qint64 FileDownloads::maxBytes()
{
    return NSURLSession::byteLimit(maxBytesKey, defaultMaxBytes);
}

void FileDownloads::downloadFileIfNeeded(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                         std::function<void(const Singleton::FileDownload &)> completion)
{
    using FileDownload = Singleton::FileDownload;
    const auto finish = [completion](const FileDownload &result) {
        if (completion)
            completion(result);
        if (result.error)
            Singleton::shared().showErrorMessage(*result.error, ERROR_TYPE::error);
    };
    // Every answer, the ones known at once too, comes after the call has returned.
    const Ask ask;
    const auto answer = [ask, finish](const FileDownload &result) { answerOnMain(ask, [finish, result] { finish(result); }); };
    const QString destinationPath = destination ? destination->toLocalFile() : QString();
    // Only the file itself: a link planted at the name is not "already there".
    if (!destinationPath.isEmpty() && kit::LocalFiles::exists(destinationPath))
        return answer({true, true, destination, std::nullopt, std::nullopt});
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        if (completion)
            answerOnMain(ask, [completion] { completion({}); });
        return;
    }
    // Only web addresses: a platform-given address must not read local or bundled files.
    const QString scheme = source ? source->scheme().toLower() : QString();
    if (!source || !source->isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return answer({false, false, std::nullopt, std::nullopt, QStringLiteral("unsupported URL")});

    // The session answers on its own thread; the caller hears back on the main thread.
    URLRequest request;
    request.url = *source;
    request.deadlineInterval = 600; // up to the size limit on a slow network
    NSURLSession::shared().downloadTask(request, maxBytes(), [finish, ask](const DownloadTaskResult &outcome) {
        FileDownload result;
        if (outcome.response)
            result.httpStatus = outcome.response->statusCode;
        const int status = result.httpStatus.value_or(0);
        if (outcome.filePath && status >= 200 && status < 300) {
            result.done = true;
            result.fileURL = QUrl::fromLocalFile(*outcome.filePath);
        } else {
            // A failed transfer leaves nothing half-written behind.
            if (outcome.filePath)
                kit::LocalFiles::remove(*outcome.filePath);
            result.error = outcome.error.value_or(QStringLiteral("The server answered %1.").arg(status));
        }
        kit::Dispatch::main([finish, ask, result] {
            // A file fetched for a session that has ended is not kept for the next one.
            if (!ask.land() && result.fileURL)
                kit::LocalFiles::remove(result.fileURL->toLocalFile());
            answerThrough(ask, finish, result);
        });
    });
}

bool FileDownloads::moveInto(const QString &downloaded, const QString &destination)
{
    if (downloaded == destination)
        return kit::LocalFiles::exists(destination);
    const std::unique_ptr<QIODevice> source = kit::LocalFiles::open(downloaded);
    if (!source) {
        qCWarning(lcNet).noquote() << "The download is gone: " + kit::LocalFiles::lastError();
        return false;
    }
    // Copied, not renamed: the copy is the agent folder's own owner-only file, and a link planted
    // at the name is refused rather than followed.
    const bool kept = AgentFiles::write(destination, *source, AgentFiles::Existing::keep);
    source->close();
    kit::LocalFiles::remove(downloaded);
    return kept;
}

// The operation keeps its name on the session state; the transfer belongs to this layer.
void Singleton::downloadFileIfNeeded(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                     std::function<void(const FileDownload &)> completion)
{
    FileDownloads::downloadFileIfNeeded(source, destination, std::move(completion));
}

} // namespace drovel
