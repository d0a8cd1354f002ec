/*
 * Builds the JSON body of a status change and leaves out an optional key that has no value instead
 * of sending it as null or empty.
 */
#include "net/StatusChangeParameters.h"

#include "state/Singleton.h"

namespace drovel {

QJsonObject fleetStatusChangeParameters(std::optional<qint64> jobId, qint64 status, const QString &reason)
{
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("job_status"), status}};
    // Zero is sent too; only an unset id omits the key.
    if (jobId)
        parameters.insert(QStringLiteral("job_id"), *jobId);
    if (!reason.isEmpty())
        parameters.insert(QStringLiteral("reason"), reason);
    return parameters;
}

} // namespace drovel
