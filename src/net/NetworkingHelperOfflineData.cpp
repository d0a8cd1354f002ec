#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"
#include "net/Logging.h"

#include "net/IJReachability.h"
#include "util/Texts.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/Dispatch.h"

#include <QJsonDocument>

namespace drovel {

std::optional<QJsonObject> NetworkingHelper::updateOfflineData(qint64 jobId, const QJsonObject &data)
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
        if (services().showErrorMessage)
            services().showErrorMessage(message, ERROR_TYPE::error);
        else
            qCWarning(lcNet).noquote() << message;
        return std::nullopt;
    }
    const auto url = platformURL(percentEncodedPath(QStringLiteral("update_offline_data")));
    if (!url)
        return std::nullopt;

    URLRequest request;
    request.url = *url;
    request.timeoutInterval = 20;
    request.method = "POST";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");

    const auto reply = requestSynchronousDataShowingActivity(request);
    if (!reply)
        return std::nullopt;
    return replyObjectFromBody(*reply, QStringLiteral("nil"));
}

} // namespace drovel
