/*
 * Adds the session's identity to a call report and posts it, and turns a count of seconds into the
 * text that such a report carries.
 */
#include "notify/OpenTokStatusReport.h"

#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"

namespace drovel::OpenTokStatusReport {

// The fields are taken by value, so the additions never reach the caller's object. A key the
// caller already set is overwritten by the one inserted here.
void send(QJsonObject callFields, qint64 status, const QString &callDuration, ReplyCompletion completion,
          QObject *context)
{
    Singleton &session = Singleton::shared();
    callFields.insert(QStringLiteral("access_token"), session.getAccessToken());
    // Without a profile the platform refuses the report for want of "user_id"; nothing else is sent.
    if (session.fleetDetails && session.fleetDetails->userId)
        callFields.insert(QStringLiteral("user_id"), QString::number(*session.fleetDetails->userId));
    callFields.insert(QStringLiteral("opentok_status"), status);
    callFields.insert(QStringLiteral("call_duration"), callDuration);
    NetworkingHelper::shared().sendRequest(
        api::changeOpentokStatus, callFields, http::post,
        [completion = std::move(completion)](bool success, const QJsonObject &reply) {
            // A caller may pass no completion, and calling an empty one would fail.
            if (completion)
                completion(success, reply);
        },
        Ask(context).showingOverlay());
}

QString formattedDuration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    // Whole minutes less those already counted as hours: 3725 seconds give 1 hour, 62 - 60 = 2
    // minutes and 5 seconds, so "01:02:05".
    const qint64 minutes = seconds / 60 - 60 * hours;
    const qint64 rest = seconds % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
}

} // namespace drovel::OpenTokStatusReport
