// The agent's travelled day: "get_fleet_history". Tests set their own reply with
// PlatformSim::setReply(QStringLiteral("get_fleet_history"), ...).
#include "PlatformSim.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <cmath>

namespace drovel::sim {
namespace {

// A driving loop through Melbourne's inner suburbs: CBD, Richmond, St Kilda, Brighton, Caulfield,
// Hawthorn, Fitzroy and back.
constexpr double kStops[][2] = {{-37.8136, 144.9631}, {-37.8230, 144.9980}, {-37.8676, 144.9809},
                                {-37.9056, 144.9860}, {-37.8770, 145.0240}, {-37.8220, 145.0300},
                                {-37.7990, 144.9780}, {-37.8136, 144.9631}};
constexpr int kPointsPerLeg = 24;
constexpr double kAverageSpeed = 8.5; // metres a second, city driving with stops

double haversine(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double radius = 6371000;
    const double toRad = M_PI / 180;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLng = (lng2 - lng1) * toRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                   + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * radius * std::asin(std::sqrt(a));
}

// The same date gives the same path; points come as text, as the platform sends them, every
// fourth one as a number.
SimReply fleetHistory(const RecordedRequest &r, PlatformSim &)
{
    const QString day = r.parameters.value(QStringLiteral("date")).toString();
    QRandomGenerator random(qHash(day) | 1u);
    QJsonArray path;
    double metres = 0;
    double lastLat = kStops[0][0];
    double lastLng = kStops[0][1];
    const int legs = int(std::size(kStops)) - 1;
    for (int leg = 0; leg < legs; ++leg) {
        for (int i = 0; i < kPointsPerLeg; ++i) {
            const double t = double(i) / kPointsPerLeg;
            // Streets are not straight lines: a little sideways drift that fades at each stop.
            const double drift = std::sin(t * M_PI) * (random.generateDouble() - 0.5) * 0.004;
            const double lat = kStops[leg][0] + (kStops[leg + 1][0] - kStops[leg][0]) * t + drift;
            const double lng = kStops[leg][1] + (kStops[leg + 1][1] - kStops[leg][1]) * t - drift;
            metres += haversine(lastLat, lastLng, lat, lng);
            lastLat = lat;
            lastLng = lng;
            const bool asNumber = path.size() % 4 == 3;
            path.append(QJsonObject{{QStringLiteral("lat"), asNumber ? QJsonValue(lat) : QJsonValue(QString::number(lat, 'f', 6))},
                                    {QStringLiteral("lng"), asNumber ? QJsonValue(lng) : QJsonValue(QString::number(lng, 'f', 6))}});
        }
    }
    metres += haversine(lastLat, lastLng, kStops[legs][0], kStops[legs][1]);
    path.append(QJsonObject{{QStringLiteral("lat"), QString::number(kStops[legs][0], 'f', 6)},
                            {QStringLiteral("lng"), QString::number(kStops[legs][1], 'f', 6)}});
    const qint64 distance = qint64(metres);
    const QJsonObject data{{QStringLiteral("completed_tasks"), QString::number(9 + random.bounded(8))},
                           {QStringLiteral("time_in_sec"), qint64(metres / kAverageSpeed)},
                           {QStringLiteral("distance_in"), QStringLiteral("KM")},
                           {QStringLiteral("distance_in_metres"), QString::number(distance)},
                           {QStringLiteral("path_history"), path}};
    return SimReply::json({{QStringLiteral("status"), 200}, {QStringLiteral("message"), QStringLiteral("Success")},
                           {QStringLiteral("data"), data}});
}

} // namespace

QList<PlatformSim::Route> historyRoutes(const PlatformSim &)
{
    return {{QStringLiteral("get_fleet_history"), QStringLiteral("POST"),
             {QStringLiteral("fleet_id"), QStringLiteral("date"), QStringLiteral("timezone")}, true, fleetHistory}};
}

} // namespace drovel::sim
