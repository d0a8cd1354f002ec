#pragma once
#include <QDateTime>
#include <QGeoCoordinate>
#include <QMetaType>

namespace kit {

// One position fix, as a location source reports it. A negative accuracy, speed or course means
// the source did not report it.
struct Location {
    QGeoCoordinate coordinate;
    double horizontalAccuracy = -1; // metres
    double speed = -1;              // metres per second
    double course = -1;             // degrees clockwise from true north
    QDateTime timestamp;

    bool isValid() const { return coordinate.isValid(); }
    // Great-circle distance in metres; 0 when either fix has no coordinate.
    double distanceFrom(const Location &other) const
    {
        return isValid() && other.isValid() ? coordinate.distanceTo(other.coordinate) : 0.0;
    }
};

} // namespace kit

Q_DECLARE_METATYPE(kit::Location)
