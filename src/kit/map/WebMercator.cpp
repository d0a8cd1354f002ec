/*
 * Converts between coordinates and the unit world square through the Mercator formula and its
 * inverse. Both directions first replace non-finite numbers and bring the rest into range, so the
 * logarithm and the angle arithmetic get finite input.
 */
#include "kit/map/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {
namespace {
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

double wrapLongitude(double longitude)
{
    if (longitude >= -180 && longitude <= 180)
        return longitude;
    // The remainder lies in -180..180, so 190 becomes -170. 900 leaves exactly 180, which is
    // turned into -180, while a plain 180 has already returned unchanged.
    double wrapped = std::remainder(longitude, 360.0);
    return wrapped == 180 ? -180 : wrapped;
}
} // namespace

QGeoCoordinate WebMercator::normalized(const QGeoCoordinate &coordinate)
{
    const double latitude = std::clamp(finiteOr(coordinate.latitude(), 0), -maxLatitude, maxLatitude);
    return QGeoCoordinate(latitude, wrapLongitude(finiteOr(coordinate.longitude(), 0)));
}

QPointF WebMercator::project(const QGeoCoordinate &coordinate)
{
    const QGeoCoordinate c = normalized(coordinate);
    const double x = (c.longitude() + 180) / 360;
    const double sinLatitude = std::sin(c.latitude() * std::numbers::pi / 180);
    // The latitude limit keeps the sine below 1 in size; at a pole this would divide by zero or
    // take the logarithm of zero.
    const double y = 0.5 - std::log((1 + sinLatitude) / (1 - sinLatitude)) / (4 * std::numbers::pi);
    return {x, std::clamp(y, 0.0, 1.0)};
}

QGeoCoordinate WebMercator::unproject(QPointF world)
{
    // Subtracting the floor also wraps negative values: -0.25 becomes 0.75, longitude 90.
    const double x = finiteOr(world.x(), 0.5) - std::floor(finiteOr(world.x(), 0.5));
    const double y = std::clamp(finiteOr(world.y(), 0.5), 0.0, 1.0);
    const double latitude = 90 - 360 * std::atan(std::exp((y - 0.5) * 2 * std::numbers::pi)) / std::numbers::pi;
    return QGeoCoordinate(std::clamp(latitude, -maxLatitude, maxLatitude), x * 360 - 180);
}

double WebMercator::worldSize(double zoom)
{
    return tileSize * std::exp2(zoom);
}

} // namespace kit
