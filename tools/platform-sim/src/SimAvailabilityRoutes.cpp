// The agent's capacity: the total the platform allows and what is still free of it.
#include "PlatformSim.h"

#include <QJsonArray>
#include <QJsonObject>

namespace drovel::sim {
namespace {

SimReply capacity(const RecordedRequest &, PlatformSim &)
{
    const QJsonArray data{QJsonObject{{"total_capacity", 40}, {"available_capacity", 12}}};
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", data}});
}

} // namespace

QList<PlatformSim::Route> availabilityRoutes(const PlatformSim &)
{
    return {
        {QStringLiteral("get_fleet_capacity"), QStringLiteral("POST"), {}, true, capacity},
    };
}

} // namespace drovel::sim
