#pragma once
#include "kit/Location.h"

#include <QGeoCoordinate>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace drovel {

// Why an encoded route could not be read. Only the first is ever raised; the second is kept so
// the cases stay as callers know them.
enum class PolylineError {
    singleCoordinateDecodingError,
    chunkExtractingError,
};

// Services over the day's tasks. It keeps no state: make one, use it, drop it.
class TaskDataModel {
public:
    // A route as a map view draws it.
    using Path = QList<QGeoCoordinate>;

    // One value of an encoded route (latitude or longitude step) in degrees, read from
    // bytes[position...count) at the given precision (100000 for five decimals). Advances position
    // past the value. A value cut short by the end of the bytes is read from the chunks present.
    static std::variant<double, PolylineError> decodeCoordinateValue(const char *bytes, qsizetype count,
                                                                     qsizetype &position, double precision);

    // The points of an encoded route; an empty text gives an empty route, and any malformed value
    // makes the whole text unreadable (nullopt), never a part of it.
    static std::optional<Path> decodePolylinePath(const QString &encoded, double precision);
    // The same points as locations, each stamped with the time of decoding.
    static std::optional<QList<kit::Location>> decodePolylineLocations(const QString &encoded, double precision);
};

} // namespace drovel
