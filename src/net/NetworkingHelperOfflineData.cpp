#include "net/NetworkingHelper.h"
#include "net/APIPaths.h"
#include "util/ReplyKeys.h"
#include "net/Logging.h"

#include "net/IJReachability.h"
#include "util/Texts.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "net/Completion.h"
#include "net/MainThreadRequests.h"
#include "net/NSURLSession.h"

#include <QJsonDocument>

namespace drovel {

namespace {
// The request for one task's offline changes; absent, after saying why where the agent should
// hear it, when none can be made.
std::optional<URLRequest> offlineDataRequest(qint64 jobId, const QJsonObject &data,
                                             const std::function<void(const QString &, ERROR_TYPE)> &showErrorMessage)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->fleetId)
        return std::nullopt;
    const qint64 fleetId = *agent->fleetId;
    const QJsonObject body{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("fleet_id"), fleetId},
                           {QStringLiteral("job_id"), jobId},
                           {replyKey::data, data}};

    if (!IJReachability::isConnectedToNetwork()) {
        const QString message = serverUnreachableText();
        if (showErrorMessage)
            showErrorMessage(message, ERROR_TYPE::error);
        else
            qCWarning(lcNet).noquote() << message;
        return std::nullopt;
    }
    const auto url = platformURL(percentEncodedPath(api::updateOfflineData));
    if (!url)
        return std::nullopt;

    URLRequest request;
    request.url = *url;
    request.timeoutInterval = 20;
    request.deadlineInterval = 60;
    request.method = "POST";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");
    return request;
}

// The answer is judged by its status, message and the job it names (OfflineDataModel::
// judgeOfflineReply): only those are read, however large the body.
const QStringList kJudgedDataKeys{QStringLiteral("job_id")};
const QString kNotUtf8 = QStringLiteral("nil");

std::optional<QJsonObject> offlineDataReply(const std::optional<QByteArray> &body)
{
    if (!body)
        return std::nullopt;
    return replyHeadFromBody(*body, kJudgedDataKeys, kNotUtf8);
}
} // namespace

std::optional<QJsonObject> NetworkingHelper::updateOfflineData(qint64 jobId, const QJsonObject &data)
{
    const auto request = offlineDataRequest(jobId, data, services().showErrorMessage);
    if (!request)
        return std::nullopt;
    return offlineDataReply(requestSynchronousDataShowingActivity(*request));
}

void NetworkingHelper::updateOfflineData(qint64 jobId, const QJsonObject &data,
                                         std::function<void(const std::optional<QJsonObject> &)> completion,
                                         Ask context)
{
    const CompletionContext answerTo(context);
    const auto request = offlineDataRequest(jobId, data, services().showErrorMessage);
    if (!request) {
        answerOnMain(answerTo, [completion] { completion(std::nullopt); });
        return;
    }
    setNetworkActivityIndicator(true);
    // On the main thread's manager, as sendRequest: neither the request nor its answer crosses to
    // the session's thread and back. Only the judged head is read, off the main thread when large.
    mainThreadHeadTask(*request, kJudgedDataKeys, kNotUtf8, [answerTo, completion](const std::optional<QJsonObject> &reply) {
        setNetworkActivityIndicator(false);
        // The platform's receipt of a change belongs to the store, whatever became of the session
        // meanwhile: the pass settles every reply it hears (a change left unsettled would go
        // twice), and itself ends a session one of them said was lost.
        if (!answerTo.isGone())
            completion(reply);
        answerTo.finish();
    });
}

} // namespace drovel
