#pragma once
#include <QByteArray>
#include <QList>

namespace drovel::sim {

// Writes routes as encoded polylines, as the directions services send them: for the stand-in's
// directions replies and for round trips in tests.
struct RoutePoint {
    double latitude = 0;
    double longitude = 0;
};

// Each point as the rounded difference from the one before, at the given precision (100000 for
// five decimals, 1000000 for six).
QByteArray encodePolyline(const QList<RoutePoint> &points, double precision);

} // namespace drovel::sim
