/*
 * Returns a copy of a camera position with zoom and angles brought into range, and non-finite ones
 * replaced by the lowest zoom or 0.
 */
#include "kit/map/CameraPosition.h"
#include "kit/map/WebMercator.h"

#include <algorithm>
#include <cmath>

namespace kit {

CameraPosition CameraPosition::normalized() const
{
    CameraPosition c;
    c.target = WebMercator::normalized(target);
    c.zoom = std::isfinite(zoom) ? std::clamp(zoom, minZoom, maxZoom) : minZoom;
    // Adding 360 lifts negative remainders: -90 becomes 270, and 360 becomes 0.
    c.bearing = std::isfinite(bearing) ? std::fmod(std::fmod(bearing, 360.0) + 360.0, 360.0) : 0;
    c.viewingAngle = std::isfinite(viewingAngle) ? std::clamp(viewingAngle, 0.0, maxViewingAngle) : 0;
    return c;
}

} // namespace kit
