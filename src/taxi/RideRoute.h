#pragma once
#include <QJsonObject>
#include <QString>

namespace drovel {

// What a directions reply tells the ride screen to do: frame both ends (no usable reply), place the
// destination marker alone (a reply without a route), draw the route's encoded line, or nothing.
struct RideRoute {
    enum class Step { fitBounds, placeMarkers, draw, nothing };
    Step step = Step::nothing;
    // The encoded polyline, for draw.
    QString points;

    // The maker's directions service: {"data": {"paths": [{"points", "distance"}]}}.
    static RideRoute fromMakerReply(const QJsonObject &reply);
    // The Google Directions web service: {"routes": [{"legs": [{"distance": {"value"}}],
    // "overview_polyline": {"points"}}]}.
    static RideRoute fromGoogleReply(const QJsonObject &reply);
};

} // namespace drovel
