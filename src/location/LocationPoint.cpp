/*
 * Converts queue points to and from the dictionary form used for storage and upload. toJson leaves
 * a key out rather than writing a placeholder, and fromVariant reads that absence back: no battery
 * key means unknown, no bearing key means a route point. The time travels only as the tm_stmp
 * text, from which timeMSecs is parsed again, so that text must stay a plain number.
 */
#include "location/LocationPoint.h"

#include "kit/core/Device.h"

#include <QLocale>

namespace drovel {
namespace {
const QString kLat = QStringLiteral("lat");
const QString kLng = QStringLiteral("lng");
const QString kBearing = QStringLiteral("bearing");
const QString kTimestamp = QStringLiteral("tm_stmp");
const QString kBattery = QStringLiteral("bat_lvl");
const QString kAccuracy = QStringLiteral("acc");
const QString kDeviceAccuracy = QStringLiteral("d_acc");
const QString kStatus = QStringLiteral("status");
const QString kGps = QStringLiteral("gps");
const QString kOne = QStringLiteral("1");

// Accepts both numbers and text, with a point as decimal mark whatever the system locale. A
// missing value fails the conversion and comes back as nullopt, not 0.
std::optional<double> number(const QVariant &v)
{
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? QLocale::c().toDouble(v.toString(), &ok) : v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

QString LocationPoint::timestampText(double msecs)
{
    QString text = QString::number(msecs, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<float> LocationPoint::currentBattery()
{
    const double level = kit::Device::batteryLevel();
    if (level < 0)
        return std::nullopt;
    return static_cast<float>(level * 100);
}

QJsonObject LocationPoint::toJson() const
{
    QJsonObject o{{kLat, latitude}, {kLng, longitude}, {kTimestamp, tmStmp}, {kAccuracy, accuracy},
                  {kDeviceAccuracy, kOne}, {kGps, 1}};
    // The key is written even at heading 0, since its absence alone is what fromVariant takes for
    // a route point.
    if (!routePoint)
        o.insert(kBearing, bearing);
    if (battery)
        o.insert(kBattery, double(*battery));
    if (routePoint && accurate)
        o.insert(kStatus, kOne);
    return o;
}

QVariantMap LocationPoint::toVariant() const
{
    return toJson().toVariantMap();
}

std::optional<LocationPoint> LocationPoint::fromVariant(const QVariantMap &stored)
{
    const auto lat = number(stored.value(kLat));
    const auto lng = number(stored.value(kLng));
    const QString stamp = stored.value(kTimestamp).toString();
    const auto time = number(stamp);
    if (!lat || !lng || !time)
        return std::nullopt;
    LocationPoint p;
    p.latitude = *lat;
    p.longitude = *lng;
    p.tmStmp = stamp;
    p.timeMSecs = *time;
    if (const auto b = number(stored.value(kBattery)))
        p.battery = float(*b);
    // Accuracy is optional in a stored entry, unlike the coordinates and the time.
    p.accuracy = number(stored.value(kAccuracy)).value_or(0);
    p.routePoint = !stored.contains(kBearing);
    if (!p.routePoint)
        p.bearing = number(stored.value(kBearing)).value_or(0);
    p.accurate = stored.value(kStatus).toString() == kOne;
    return p;
}

} // namespace drovel
