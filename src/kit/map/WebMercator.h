#pragma once
#include <QGeoCoordinate>
#include <QPointF>

namespace kit {

// The Web-Mercator projection of the map: a coordinate as a point of the unit world square (x east,
// y south, both 0..1), and back. Latitudes beyond the projection's limit are clamped to it; longitudes
// wrap into -180..180. A coordinate that is not valid (NaN) projects to the world's centre.
class WebMercator {
public:
    static constexpr double maxLatitude = 85.05112877980659;
    static constexpr double tileSize = 256; // pixels of a tile, and of the whole world at zoom 0

    static QPointF project(const QGeoCoordinate &coordinate);
    // x wraps into the world; y is clamped to it.
    static QGeoCoordinate unproject(QPointF world);
    // The world's width in pixels at a zoom (fractional zooms included).
    static double worldSize(double zoom);
    // The latitude clamped to the limit, the longitude wrapped; NaN parts become 0.
    static QGeoCoordinate normalized(const QGeoCoordinate &coordinate);
};

} // namespace kit
