#pragma once
#include <QGeoCoordinate>
#include <QString>

namespace drovel {

// What the screen that opened the address picker hears when the agent picks a place.
class AddressDelegate {
public:
    virtual ~AddressDelegate() = default;
    // At most once per picker, on the main thread, right before the picker closes. tag is the
    // opener's own, returned unchanged.
    virtual void didPickAddress(const QGeoCoordinate &location, const QString &address, int tag) = 0;
};

} // namespace drovel
