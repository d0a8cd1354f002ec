/*
 * Turns a path of coordinates into a line of unit-world points and tells the map when to redraw.
 * worldPath() builds the points when first asked and keeps them; setPath and setGeodesic drop them
 * through changed(true), while width, colour and z-index leave them. For a geodesic line
 * greatCircle() supplies the points between neighbouring valid coordinates.
 */
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/map/WebMercator.h"

#include <cmath>
#include <numbers>

namespace kit {
namespace {
constexpr double kRadians = std::numbers::pi / 180;
// Long segments of a geodesic line get a point at least every this many degrees of arc.
constexpr double kGeodesicStep = 1.0;

QList<QGeoCoordinate> greatCircle(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const double la1 = a.latitude() * kRadians, lo1 = a.longitude() * kRadians;
    const double la2 = b.latitude() * kRadians, lo2 = b.longitude() * kRadians;
    // The angle between the two points by the haversine formula, in radians.
    const double d = 2 * std::asin(std::sqrt(std::pow(std::sin((la2 - la1) / 2), 2)
                                             + std::cos(la1) * std::cos(la2) * std::pow(std::sin((lo2 - lo1) / 2), 2)));
    // 10.5 degrees of arc give 10 points at f = 1/11 to 10/11, about 0.95 degrees apart. The ends
    // are left out, as the caller has them.
    const int steps = int(d / kRadians / kGeodesicStep);
    QList<QGeoCoordinate> points;
    // sin(d) is a divisor below; an empty list leaves the segment straight.
    if (steps < 1 || !std::isfinite(d) || std::sin(d) == 0)
        return points;
    for (int i = 1; i <= steps; ++i) {
        const double f = double(i) / (steps + 1);
        const double A = std::sin((1 - f) * d) / std::sin(d), B = std::sin(f * d) / std::sin(d);
        const double x = A * std::cos(la1) * std::cos(lo1) + B * std::cos(la2) * std::cos(lo2);
        const double y = A * std::cos(la1) * std::sin(lo1) + B * std::cos(la2) * std::sin(lo2);
        const double z = A * std::sin(la1) + B * std::sin(la2);
        points << QGeoCoordinate(std::atan2(z, std::hypot(x, y)) / kRadians, std::atan2(y, x) / kRadians);
    }
    return points;
}
} // namespace

MapPolyline::MapPolyline(const QList<QGeoCoordinate> &path) : m_path(path) {}

void MapPolyline::changed(bool geometry)
{
    if (geometry)
        m_worldValid = false;
    if (m_map)
        m_map->overlaysChanged(false);
}

void MapPolyline::setPath(const QList<QGeoCoordinate> &path)
{
    m_path = path;
    changed(true);
}

void MapPolyline::setStrokeWidth(double width)
{
    // Widths that are not finite, zero or negative become 0.
    m_width = std::isfinite(width) && width > 0 ? width : 0;
    changed(false);
}

void MapPolyline::setStrokeColor(const QColor &color)
{
    m_color = color;
    changed(false);
}

void MapPolyline::setGeodesic(bool geodesic)
{
    m_geodesic = geodesic;
    changed(true);
}

void MapPolyline::setZIndex(int zIndex)
{
    m_zIndex = zIndex;
    // Not through changed(), which reports the order as unchanged.
    if (m_map)
        m_map->overlaysChanged(true);
}

const QList<QPointF> &MapPolyline::worldPath() const
{
    if (m_worldValid)
        return m_world;
    m_world.clear();
    m_world.reserve(m_path.size());
    const QGeoCoordinate *previous = nullptr;
    auto append = [this](const QGeoCoordinate &c) {
        QPointF p = WebMercator::project(c);
        // From x 0.99 to 0.01 the shift is round(0.98) = 1, so the point lands at 1.01; x may
        // leave 0..1.
        if (!m_world.isEmpty()) // the short way round, across the antimeridian when shorter
            p.rx() += std::round(m_world.last().x() - p.x());
        m_world << p;
    };
    for (const QGeoCoordinate &c : m_path) {
        // previous stays at the last valid point, so the line joins the valid points on either
        // side.
        if (!c.isValid())
            continue;
        if (m_geodesic && previous)
            for (const QGeoCoordinate &between : greatCircle(*previous, c))
                append(between);
        append(c);
        previous = &c;
    }
    m_worldValid = true;
    return m_world;
}

} // namespace kit
