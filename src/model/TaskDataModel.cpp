#include "TaskDataModel.h"

#include "kit/Clock.h"

#include <QByteArray>
#include <cstdint>

namespace drovel {

namespace {
constexpr int kMaxChunks = 6;
constexpr int kContinuation = 0x20;
constexpr int kChunkBits = 0x1f;

// Reads the whole text, handing each point to add(latitude, longitude); false on any fault.
template<typename Add>
bool decodePoints(const QString &encoded, double precision, Add add)
{
    const QByteArray bytes = encoded.toUtf8();
    const qsizetype count = bytes.size();
    qsizetype position = 0;
    double latitude = 0;
    double longitude = 0;
    while (position < count) {
        const auto latitudeStep = TaskDataModel::decodeCoordinateValue(bytes.constData(), count, position, precision);
        if (!std::holds_alternative<double>(latitudeStep))
            return false;
        const auto longitudeStep = TaskDataModel::decodeCoordinateValue(bytes.constData(), count, position, precision);
        if (!std::holds_alternative<double>(longitudeStep))
            return false;
        latitude += std::get<double>(latitudeStep);
        longitude += std::get<double>(longitudeStep);
        add(latitude, longitude);
    }
    return true;
}
} // namespace

std::variant<double, PolylineError> TaskDataModel::decodeCoordinateValue(const char *bytes, qsizetype count,
                                                                         qsizetype &position, double precision)
{
    if (position >= count)
        return PolylineError::singleCoordinateDecodingError;
    std::int32_t accumulator = 0;
    int k = 0;
    bool continues = false;
    for (;; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[position + k]);
        // Offsetting these by 63 leaves the signed byte range: no encoder writes them.
        if (byte >= 128 && byte <= 190)
            return PolylineError::singleCoordinateDecodingError;
        const auto chunk = static_cast<std::int8_t>(static_cast<std::int8_t>(byte) - 63);
        continues = (chunk & kContinuation) != 0;
        accumulator |= std::int32_t(chunk & kChunkBits) << (5 * k);
        if (k == kMaxChunks - 1 || position + k + 1 >= count || !continues)
            break;
    }
    position += k + 1;
    if (k == kMaxChunks - 1 && continues)
        return PolylineError::singleCoordinateDecodingError;
    const std::int32_t value = (accumulator & 1) ? ~(accumulator >> 1) : (accumulator >> 1);
    return double(value) / precision;
}

std::optional<TaskDataModel::Path> TaskDataModel::decodePolylinePath(const QString &encoded, double precision)
{
    Path path;
    if (!decodePoints(encoded, precision,
                      [&](double latitude, double longitude) { path.append(QGeoCoordinate(latitude, longitude)); }))
        return std::nullopt;
    return path;
}

std::optional<QList<kit::Location>> TaskDataModel::decodePolylineLocations(const QString &encoded, double precision)
{
    const QDateTime decodedAt = kit::Clock::now();
    QList<kit::Location> locations;
    if (!decodePoints(encoded, precision, [&](double latitude, double longitude) {
            kit::Location location;
            location.coordinate = QGeoCoordinate(latitude, longitude);
            location.timestamp = decodedAt;
            locations.append(location);
        }))
        return std::nullopt;
    return locations;
}

} // namespace drovel
