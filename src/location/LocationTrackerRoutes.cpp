// Route gap filling: a jump between accurate fixes is filled with the driving route between them.
#include "location/LocationTracker.h"

#include "model/TaskDataModel.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {
constexpr double kRoutePrecision = 1e5;

std::optional<QJsonObject> firstObject(const QJsonObject &o, const QString &key)
{
    const auto list = json::array(o, key);
    if (!list || list->isEmpty() || !list->first().isObject())
        return std::nullopt;
    return list->first().toObject();
}
} // namespace

std::optional<QString> LocationTracker::routeFromMapServiceReply(const QJsonObject &reply)
{
    const auto data = json::object(reply, QStringLiteral("data"));
    const auto path = data ? firstObject(*data, QStringLiteral("paths")) : std::nullopt;
    return path ? json::text(*path, QStringLiteral("points")) : std::nullopt;
}

std::optional<QString> LocationTracker::routeFromGoogleReply(const QJsonObject &reply)
{
    const auto route = firstObject(reply, QStringLiteral("routes"));
    const auto leg = route ? firstObject(*route, QStringLiteral("legs")) : std::nullopt;
    const auto distance = leg ? json::object(*leg, QStringLiteral("distance")) : std::nullopt;
    if (!distance || !json::wholeNumber(*distance, QStringLiteral("value")))
        return std::nullopt;
    const auto overview = json::object(*route, QStringLiteral("overview_polyline"));
    return overview ? json::text(*overview, QStringLiteral("points")) : std::nullopt;
}

// The route is asked for without blocking: its points arrive later and take their place in the
// queue by time, between the two fixes.
void LocationTracker::fillGap(const kit::Location &from, const kit::Location &to)
{
    auto &net = NetworkingHelper::shared();
    const QGeoCoordinate a = from.coordinate;
    const QGeoCoordinate b = to.coordinate;
    ++m_routesInFlight;
    auto answer = [this, from, to](std::optional<QString> (*readRoute)(const QJsonObject &)) {
        return [this, from, to, readRoute](const QJsonObject &reply) {
            --m_routesInFlight;
            if (const auto route = readRoute(reply))
                onRoute(*route, from, to);
        };
    };
    if (Singleton::shared().isOstrelMaps)
        net.requestDirections(a.latitude(), a.longitude(), b.latitude(), b.longitude(),
                              answer(&routeFromMapServiceReply), this);
    else
        net.fetchGoogleDirections(a.latitude(), a.longitude(), b.latitude(), b.longitude(),
                                  answer(&routeFromGoogleReply), this);
    setNetworkActivityIndicator(false);
}

void LocationTracker::onRoute(const QString &encodedPath, const kit::Location &from, const kit::Location &to)
{
    const auto decoded = TaskDataModel::decodePolylineLocations(encodedPath, kRoutePrecision);
    if (!decoded || decoded->isEmpty())
        return;
    const QList<kit::Location> &route = *decoded;

    // Each point's time lies between the two fixes in proportion to the distance driven to it; a
    // metre per point keeps the times strictly between the fixes and increasing.
    QList<double> along;
    double driven = 0;
    QGeoCoordinate previous = from.coordinate;
    for (const kit::Location &point : route) {
        driven += previous.distanceTo(point.coordinate);
        along.append(driven);
        previous = point.coordinate;
    }
    const double total = driven + previous.distanceTo(to.coordinate) + route.size() + 1;
    const double start = double(from.timestamp.toMSecsSinceEpoch());
    const double span = double(to.timestamp.toMSecsSinceEpoch()) - start;

    // A route that comes after a newer fix is history: it is queued, but the position and the
    // reference stay with the newer fix.
    const bool current = !myLocation || myLocation->timestamp <= to.timestamp;
    const auto battery = LocationPoint::currentBattery();
    for (qsizetype i = 0; i < route.size(); ++i) {
        LocationPoint point;
        point.routePoint = true;
        point.latitude = route[i].coordinate.latitude();
        point.longitude = route[i].coordinate.longitude();
        point.timeMSecs = start + span * (along[i] + double(i + 1)) / total;
        point.tmStmp = LocationPoint::timestampText(point.timeMSecs);
        point.battery = battery;
        point.accuracy = myLocationAccuracy.value_or(0);
        point.accurate = myLocationAccuracy && *myLocationAccuracy < accuracyLimit;
        if (current) {
            storeLastUserLocation(route[i].coordinate);
            kit::Location reference;
            reference.coordinate = route[i].coordinate;
            reference.timestamp = QDateTime::fromMSecsSinceEpoch(qint64(point.timeMSecs), Qt::UTC);
            myLastLocation = reference;
        }
        appendLocationPoint(std::move(point), LocationQueue::Identity::unique);
    }
}

} // namespace drovel
