/*
 * Turns each coordinate into a scaled integer, takes its difference from the previous point and
 * writes that as printable characters, latitude before longitude.
 */
#include "PolylineEncoder.h"

#include <cmath>
#include <cstdint>

namespace drovel::sim {

namespace {
void appendValue(QByteArray &out, std::int64_t value)
{
    // Zigzag keeps small negatives short: -1 becomes 1, 1 becomes 2.
    std::uint64_t zigzag = value < 0 ? ~(std::uint64_t(value) << 1) : std::uint64_t(value) << 1;
    // Low five bits go first: 16 becomes 32, written as 95 then 64.
    while (zigzag >= 0x20) {
        out.append(char((0x20 | (zigzag & 0x1f)) + 63));
        zigzag >>= 5;
    }
    out.append(char(zigzag + 63));
}
} // namespace

QByteArray encodePolyline(const QList<RoutePoint> &points, double precision)
{
    QByteArray out;
    std::int64_t previousLatitude = 0;
    std::int64_t previousLongitude = 0;
    for (const RoutePoint &point : points) {
        const auto latitude = std::llround(point.latitude * precision);
        const auto longitude = std::llround(point.longitude * precision);
        appendValue(out, latitude - previousLatitude);
        appendValue(out, longitude - previousLongitude);
        previousLatitude = latitude;
        previousLongitude = longitude;
    }
    return out;
}

} // namespace drovel::sim
