#pragma once
#include <QGeoCoordinate>

namespace kit {

// Where the map looks: the coordinate at the centre of the padded view, the zoom (0 the whole world
// in one 256-pixel tile, each step doubling), the bearing (degrees clockwise from north) and the
// viewing angle (degrees from straight down). Bearing and viewing angle are kept and animated; the map
// draws north up and straight down whatever they hold.
struct CameraPosition {
    static constexpr double minZoom = 0;
    static constexpr double maxZoom = 21;
    static constexpr double maxViewingAngle = 90;

    QGeoCoordinate target{0, 0};
    double zoom = 2;
    double bearing = 0;
    double viewingAngle = 0;

    // The same camera with every value in range: the target normalised (NaN parts 0), the zoom and
    // the viewing angle clamped, the bearing in 0..360.
    CameraPosition normalized() const;
    bool operator==(const CameraPosition &other) const = default;
};

} // namespace kit
