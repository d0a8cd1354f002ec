/*
 * Reduces a directions reply to one step for the map, without touching the map itself. Both
 * parsers work from the outer object inwards, and the first check that fails decides the step.
 */
#include "taxi/RideRoute.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {

namespace {
RideRoute routeStep(RideRoute::Step kind, const QString &points = {})
{
    return RideRoute{kind, points};
}
} // namespace

RideRoute RideRoute::fromMakerReply(const QJsonObject &reply)
{
    const std::optional<QJsonObject> data = json::object(reply, QStringLiteral("data"));
    if (!data)
        return routeStep(Step::fitBounds);
    // An empty "paths", or a first path that is no dictionary, is a reply without a route.
    const std::optional<QJsonArray> paths = json::array(*data, QStringLiteral("paths"));
    if (!paths || paths->isEmpty() || !paths->first().isObject())
        return routeStep(Step::placeMarkers);
    const QJsonObject first = paths->first().toObject();
    const std::optional<QString> points = json::text(first, QStringLiteral("points"));
    const QJsonValue distance = first.value(QStringLiteral("distance"));
    // The distance only vouches for the route and is not passed on. Zero is accepted; a negative
    // or non-numeric one leads to the marker step.
    if (points && distance.isDouble() && distance.toDouble() >= 0)
        return routeStep(Step::draw, *points);
    return routeStep(Step::placeMarkers);
}

RideRoute RideRoute::fromGoogleReply(const QJsonObject &reply)
{
    const std::optional<QJsonArray> routes = json::array(reply, QStringLiteral("routes"));
    // A missing "routes" array is an unusable reply and frames both ends, while an empty array is
    // a valid answer without a route.
    if (!routes)
        return routeStep(Step::fitBounds);
    if (routes->isEmpty())
        return routeStep(Step::placeMarkers);
    const QJsonObject route = routes->first().toObject();
    const std::optional<QJsonArray> legs = json::array(route, QStringLiteral("legs"));
    // Only a present but empty list stops here. Missing legs leave the distance null and end in
    // the nothing step below.
    if (legs && legs->isEmpty())
        return routeStep(Step::placeMarkers);
    const QJsonValue value = legs ? legs->first().toObject().value(QStringLiteral("distance")).toObject().value(QStringLiteral("value"))
                                  : QJsonValue();
    const std::optional<QJsonObject> overview = json::object(route, QStringLiteral("overview_polyline"));
    const std::optional<QString> points = overview ? json::text(*overview, QStringLiteral("points")) : std::nullopt;
    if (value.isDouble() && value.toDouble() >= 0 && points)
        return routeStep(Step::draw, *points);
    return routeStep(Step::nothing);
}

} // namespace drovel
