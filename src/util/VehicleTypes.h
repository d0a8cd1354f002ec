#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace drovel {

// The agent's means of transport as the platform codes it ("transport_type"), and the name and
// icon each shows. The lists are parallel; a code picks its index.
class VehicleTypes {
public:
    static constexpr int count = 8;

    // The index into the lists for a transport type code, compared as whole texts; -1 for any code
    // with no vehicle ("7" among them).
    static int indexForTransportType(const QString &code);
    // The code of an index; 0 for an index with no vehicle.
    static int transportTypeForIndex(int index);
    // The names in index order, in the current language (the jet ski's name is never translated).
    static QStringList vehicleList();
    // The bundle's image names of the icons, in index order.
    static QStringList vehicleIconNames();
    // The icons in index order; a null image where the bundle has none.
    static QList<QImage> vehicleIconArray();
};

} // namespace drovel
