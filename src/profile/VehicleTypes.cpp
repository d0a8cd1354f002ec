/*
 * Translates a transport code into a position and supplies the vehicle names and icons for the
 * same positions, so the code table and both lists must keep one order and length.
 */
#include "profile/VehicleTypes.h"

#include "util/Localization.h"
#include "util/Texts.h"

#include <array>

namespace drovel {

namespace {
// Index order: walking, bicycle, scooter, bike, car, truck, van, jet ski.
constexpr std::array<const char *, VehicleTypes::count> transportCodes{"5", "3", "4", "2", "1", "6", "8", "9"};
} // namespace

// Code "4" gives 2, the scooter; an unknown or empty code gives -1, which callers must check
// before indexing.
int VehicleTypes::indexOfTransportType(const QString &code)
{
    for (int i = 0; i < count; ++i)
        if (code == QLatin1String(transportCodes[i]))
            return i;
    return -1;
}

QStringList VehicleTypes::vehicleList()
{
    return {footText(), bicycleText(), scooterText(), bikeText(), carText(), truckText(), vanText(),
            QStringLiteral("JetSki")};
}

// "bike" is the bicycle's icon here, while the bike at position 3 uses "motorbike".
QStringList VehicleTypes::vehicleIconNames()
{
    return {QStringLiteral("walkingMan"), QStringLiteral("bike"),  QStringLiteral("scooter"),
            QStringLiteral("motorbike"),  QStringLiteral("car"),   QStringLiteral("truck"),
            QStringLiteral("van"),        QStringLiteral("jetsky")};
}

QList<QImage> VehicleTypes::vehicleIconArray()
{
    QList<QImage> icons;
    for (const QString &name : vehicleIconNames())
        icons << bundleImage(name);
    return icons;
}

} // namespace drovel
