/*
 * Answers from the kit's shared reachability object and from Qt's list of network interfaces, read
 * afresh on each call.
 */
#include "net/IJReachability.h"

#include "kit/core/Reachability.h"

#include <QNetworkInterface>

namespace drovel {

bool IJReachability::isConnectedToNetwork()
{
    return kit::Reachability::shared().isReachable();
}

std::optional<QString> IJReachability::getIPAddress()
{
    std::optional<QString> found;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.name() != QLatin1String("en0"))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            // The loop runs on after a match, so a later entry replaces an earlier one: IPv4
            // followed by IPv6 yields the IPv6 text.
            const auto protocol = entry.ip().protocol();
            if (protocol == QAbstractSocket::IPv4Protocol || protocol == QAbstractSocket::IPv6Protocol)
                found = entry.ip().toString();
        }
    }
    return found;
}

} // namespace drovel
