#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include <QJsonArray>

namespace drovel::sim {
namespace {

// Accepted, declined or confirmed: the offer is no longer open.
bool isAnswered(std::optional<int> status)
{
    return status == 7 || status == 8 || status == 12;
}

} // namespace

QList<PlatformSim::Route> offerRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    // The open offers of "offers.json": an offer any of whose tasks the board holds as answered
    // leaves the list.
    return {{QStringLiteral("get_new_tasks"), QStringLiteral("POST"), {QStringLiteral("access_token")}, true,
             [](const RecordedRequest &, PlatformSim &s) {
                 QJsonObject reply = s.readFixture(QStringLiteral("offers.json"));
                 QJsonObject data = reply.value(QStringLiteral("data")).toObject();
                 QJsonArray open;
                 for (const QJsonValue &offer : data.value(QStringLiteral("new_tasks")).toArray()) {
                     bool answered = false;
                     for (const QJsonValue &task : offer.toArray()) {
                         const qint64 jobId = task.toObject().value(QStringLiteral("job_id")).toVariant().toLongLong();
                         answered = answered || isAnswered(s.taskBoard().status(jobId));
                     }
                     if (!answered)
                         open.append(offer);
                 }
                 data.insert(QStringLiteral("new_tasks"), open);
                 reply.insert(QStringLiteral("data"), data);
                 return SimReply::json(reply);
             }}};
}

} // namespace drovel::sim
