#pragma once
#include <QString>

namespace drovel {

// Where the platform lives, and the map kit's key: settings with built-in defaults.
class ServerSettings {
public:
    // The production API base address: $DROVEL_API_BASE when it is an https address ending in "/",
    // else the built-in one. A loopback override set for tests or the demo wins over both.
    static QString productionBaseAddress();
    static bool isValidProductionAddress(const QString &address);
    // Test and demo use only: an http or https address on a loopback host, ending in "/".
    // Anything else is refused (returns false). $DROVEL_LOOPBACK_SERVER sets it for the demo.
    static bool setLoopbackOverride(const QString &address);
    static void clearLoopbackOverride();
    static bool isLoopbackAddress(const QString &address);

    // The map view kit's API key: the user-defaults value "mapKitKey", else $DROVEL_MAP_KEY,
    // else the built-in default.
    static QString mapKitKey();
};

} // namespace drovel
