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

    // Addresses of the web services beside the platform. Each is a setting: the loopback override
    // (tests, demo) wins, then its environment variable when valid, then the built-in default.
    // The maker's map service: an https address ending in "/" ($DROVEL_MAP_SERVICE_BASE; a loopback
    // address is accepted there too).
    static QString mapServiceBaseAddress();
    static bool setMapServiceLoopbackOverride(const QString &address);
    // The Google Directions web service: scheme and host only, always https
    // ($DROVEL_DIRECTIONS_ADDRESS). Its override must be https on a loopback host as well.
    static QString googleDirectionsAddress();
    static bool setGoogleDirectionsLoopbackOverride(const QString &address);
    // The object storage endpoint, path-style ($DROVEL_STORAGE_ENDPOINT; https, or loopback).
    static QString objectStorageEndpoint();
    static bool setObjectStorageLoopbackOverride(const QString &address);
    // The face-comparison service ($DROVEL_FACE_COMPARISON_ENDPOINT; https, or loopback).
    static QString faceComparisonEndpoint();
    static bool setFaceComparisonLoopbackOverride(const QString &address);
    // Where the live-location datagrams go: a host name or IPv4 address ($DROVEL_DATAGRAM_HOST) and
    // the port 8015. The override takes a loopback host and any port.
    static QString datagramHost();
    static int datagramPort();
    static bool setDatagramLoopbackOverride(const QString &host, int port);
    // The public web map whose directions page opens when no navigation application is installed:
    // an https address with a path and no query ($DROVEL_WEB_MAP_ADDRESS), else the built-in one.
    static QString webMapDirectionsAddress();
    // The payment provider's privacy page, linked from the payout account's terms: an https address
    // without a query ($DROVEL_PAYMENT_PRIVACY_PAGE), else the built-in one.
    static QString paymentPrivacyPageAddress();
    // Drops every service override (each test starts without them).
    static void clearServiceOverrides();
};

} // namespace drovel
