#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

// What the status list's change ("fleet/change_job_status") sends: the session's token, the status,
// the job when known and the reason when there is one.
QJsonObject fleetStatusChangeParameters(std::optional<qint64> jobId, qint64 status, const QString &reason);

} // namespace drovel
