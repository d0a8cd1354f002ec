#include "location/LiveLocationPayloads.h"

#include "location/LocationPoint.h"

#include "net/LiveLocationDatagram.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include <QJsonDocument>

namespace drovel {
namespace {
// The device-type code the requests of the system send.
const QString kDeviceType = QStringLiteral("3");

// The envelope, when the feature is on for a signed-in agent with a fleet id.
std::optional<QJsonObject> envelope(const QJsonObject &data)
{
    const Singleton &session = Singleton::shared();
    const auto agent = session.fleetDetails.load();
    if (!agent || agent->isUDPEnabled != 1)
        return std::nullopt;
    if (session.getAccessToken().isEmpty())
        return std::nullopt;
    if (!agent->fleetId)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("flag"), 0},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("fleet_id"), *agent->fleetId},
                       {QStringLiteral("device_type"), kDeviceType}};
}

// The text goes to the sender only, never to a log: it names the agent.
void send(const std::optional<QJsonObject> &payload)
{
    if (payload)
        sendLiveLocationDatagram(QString::fromUtf8(QJsonDocument(*payload).toJson(QJsonDocument::Indented)));
}
} // namespace

std::optional<QJsonObject> liveLocationPayload(const kit::Location &fix)
{
    QJsonObject data{{QStringLiteral("lat"), fix.coordinate.latitude()},
                     {QStringLiteral("lng"), fix.coordinate.longitude()},
                     {QStringLiteral("tm_stmp"), double(fix.timestamp.toMSecsSinceEpoch())},
                     {QStringLiteral("acc"), fix.horizontalAccuracy}};
    if (const auto battery = LocationPoint::currentBattery())
        data.insert(QStringLiteral("bat_lvl"), double(*battery));
    return envelope(data);
}

std::optional<QJsonObject> pushEchoPayload(const QJsonObject &push)
{
    return envelope(push);
}

void sendLiveLocation(const kit::Location &fix)
{
    send(liveLocationPayload(fix));
}

void sendPushEcho(const QJsonObject &push)
{
    send(pushEchoPayload(push));
}

} // namespace drovel
