/*
 * Maps transport codes to names and icons through one fixed table, whose row order is the index
 * order of the lists. The lookups and the lists walk that same table, so they stay parallel when a
 * row is added or moved. Code "4", for example, is the third row and gives index 2, and index 2
 * gives 4 back.
 */
#include "util/VehicleTypes.h"

#include "util/Localization.h"
#include "util/Texts.h"

#include <array>

namespace drovel {

namespace {
struct Vehicle {
    int transportType;
    const char *icon;
    // A function rather than a stored text, so vehicleList() reads the current name on each call.
    QString (*title)();
};
QString jetSki() { return QStringLiteral("JetSki"); } // never translated

const std::array<Vehicle, VehicleTypes::count> &vehicles()
{
    static const std::array<Vehicle, VehicleTypes::count> table{{
        {5, "walkingMan", &footText},
        {3, "bike", &bicycleText},
        {4, "scooter", &scooterText},
        {2, "motorbike", &bikeText},
        {1, "car", &carText},
        {6, "truck", &truckText},
        {8, "van", &vanText},
        {9, "jetsky", &jetSki},
    }};
    return table;
}
} // namespace

int VehicleTypes::indexForTransportType(const QString &code)
{
    for (int i = 0; i < count; ++i)
        if (code == QString::number(vehicles()[size_t(i)].transportType))
            return i;
    return -1;
}

int VehicleTypes::transportTypeForIndex(int index)
{
    return index >= 0 && index < count ? vehicles()[size_t(index)].transportType : 0;
}

QStringList VehicleTypes::vehicleList()
{
    QStringList titles;
    for (const Vehicle &vehicle : vehicles())
        titles << vehicle.title();
    return titles;
}

QStringList VehicleTypes::vehicleIconNames()
{
    QStringList names;
    for (const Vehicle &vehicle : vehicles())
        names << QString::fromLatin1(vehicle.icon);
    return names;
}

QList<QImage> VehicleTypes::vehicleIconArray()
{
    QList<QImage> icons;
    // A missing image still takes its place in the list, which keeps the later icons at their
    // index.
    for (const QString &name : vehicleIconNames())
        icons << bundleImage(name);
    return icons;
}

} // namespace drovel
