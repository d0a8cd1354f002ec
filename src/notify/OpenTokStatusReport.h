#pragma once
#include "net/RequestBuilder.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace drovel {

// The platform's record of how a video call went ("change_opentok_status"), sent by the call screen
// and by the call provider. They differ only in which call and task they name.
namespace OpenTokStatusReport {

// Sends the report with the session's token and the agent's user id added to the call's fields,
// under the progress overlay; the completion runs on the main thread once the overlay is hidden.
void send(QJsonObject callFields, qint64 status, const QString &callDuration, ReplyCompletion completion,
          QObject *context = nullptr);

// "00:00:07" for 7 seconds; hours take as many digits as they need.
QString formattedDuration(qint64 seconds);

} // namespace OpenTokStatusReport
} // namespace drovel
