#pragma once
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace drovel {

// One entry of the location queue: a fix as the platform receives it, or a point of a route that
// fills a gap between fixes. "tm_stmp" is its identity: the upload is acknowledged by it.
struct LocationPoint {
    double latitude = 0;
    double longitude = 0;
    double timeMSecs = 0;          // since 1970; may carry a fraction (route points)
    QString tmStmp;                // timeMSecs as the platform reads it: "1700000000123.0"
    std::optional<float> battery;  // level × 100; absent when the device does not know it
    double accuracy = 0;           // metres
    double bearing = 0;            // fixes only: the heading, 0 without one
    bool routePoint = false;       // made by gap filling: no "bearing", maybe "status"
    bool accurate = false;         // route points: the tracker's accuracy was below 20 m

    // "1700000000123.0", "1700000000123.25": the shortest decimal of the double, never an exponent.
    static QString timestampText(double msecs);
    // The battery as a point carries it: absent when unknown (never −100).
    static std::optional<float> currentBattery();

    QJsonObject toJson() const;
    QVariantMap toVariant() const;
    // A stored entry; absent when it lacks a coordinate or its "tm_stmp".
    static std::optional<LocationPoint> fromVariant(const QVariantMap &stored);
};

} // namespace drovel
