#include "state/ServerSettings.h"

#include "kit/Shared.h"
#include "kit/UserDefaults.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <mutex>

namespace drovel {
namespace {
const QString kDefaultProduction = QStringLiteral("https://api.ferrowisk.product/");
const QString kDefaultMapKey = QStringLiteral("Qm4Xk8Tz2Wv6Ln0Rb5Hj9Pd3Fs7Ce1Gy4Uo8Nt2");
const QString kDefaultMapService = QStringLiteral("https://maps.ferrowisk.product/");
const QString kDefaultDirections = QStringLiteral("https://maps.googleapis.com");
const QString kDefaultStorage = QStringLiteral("https://s3.amazonaws.com");
const QString kDefaultDatagramHost = QStringLiteral("live.ferrowisk.product");
constexpr int kDatagramPort = 8015;

std::mutex g_mutex;
QString g_override;
QString g_mapServiceOverride;
QString g_directionsOverride;
QString g_storageOverride;
QString g_datagramHostOverride;
int g_datagramPortOverride = 0;
const bool g_registered = (kit::Shared::registerReset([] {
                               ServerSettings::clearLoopbackOverride();
                               ServerSettings::clearServiceOverrides();
                           }),
                           true);

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Scheme and host (and port) only: nothing a value could use to smuggle in a path or a query.
bool isHttpsOrigin(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.path().isEmpty()
        && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

bool isStorageEndpoint(const QString &address, bool loopbackOnly)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (isLoopbackHost(url.host()))
        return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return !loopbackOnly && url.scheme() == QLatin1String("https");
}

bool isHostName(const QString &host)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})$"));
    return pattern.match(host).hasMatch();
}

QString overrideOr(const QString &overrideValue, const QString &fromEnv, bool envValid, const QString &fallback)
{
    if (!overrideValue.isEmpty())
        return overrideValue;
    return envValid ? fromEnv : fallback;
}
} // namespace

bool ServerSettings::isValidProductionAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && address.endsWith(QLatin1Char('/')) && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

bool ServerSettings::isLoopbackAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || !address.endsWith(QLatin1Char('/')))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

QString ServerSettings::productionBaseAddress()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString fromEnv = qEnvironmentVariable("DROVEL_LOOPBACK_SERVER");
    if (!fromEnv.isEmpty() && isLoopbackAddress(fromEnv))
        return fromEnv;
    const QString configured = qEnvironmentVariable("DROVEL_API_BASE");
    if (isValidProductionAddress(configured))
        return configured;
    return kDefaultProduction;
}

bool ServerSettings::setLoopbackOverride(const QString &address)
{
    if (!isLoopbackAddress(address))
        return false;
    std::lock_guard lock(g_mutex);
    g_override = address;
    return true;
}

void ServerSettings::clearLoopbackOverride()
{
    std::lock_guard lock(g_mutex);
    g_override.clear();
}

QString ServerSettings::mapKitKey()
{
    if (auto stored = kit::UserDefaults::standard().string(QStringLiteral("mapKitKey")); stored && !stored->isEmpty())
        return *stored;
    const QString fromEnv = qEnvironmentVariable("DROVEL_MAP_KEY");
    return fromEnv.isEmpty() ? kDefaultMapKey : fromEnv;
}

QString ServerSettings::mapServiceBaseAddress()
{
    const QString fromEnv = qEnvironmentVariable("DROVEL_MAP_SERVICE_BASE");
    std::lock_guard lock(g_mutex);
    return overrideOr(g_mapServiceOverride, fromEnv,
                      isValidProductionAddress(fromEnv) || isLoopbackAddress(fromEnv), kDefaultMapService);
}

bool ServerSettings::setMapServiceLoopbackOverride(const QString &address)
{
    if (!isLoopbackAddress(address))
        return false;
    std::lock_guard lock(g_mutex);
    g_mapServiceOverride = address;
    return true;
}

QString ServerSettings::googleDirectionsAddress()
{
    const QString fromEnv = qEnvironmentVariable("DROVEL_DIRECTIONS_ADDRESS");
    std::lock_guard lock(g_mutex);
    return overrideOr(g_directionsOverride, fromEnv, isHttpsOrigin(fromEnv), kDefaultDirections);
}

bool ServerSettings::setGoogleDirectionsLoopbackOverride(const QString &address)
{
    if (!isHttpsOrigin(address) || !isLoopbackHost(QUrl(address).host()))
        return false;
    std::lock_guard lock(g_mutex);
    g_directionsOverride = address;
    return true;
}

QString ServerSettings::objectStorageEndpoint()
{
    const QString fromEnv = qEnvironmentVariable("DROVEL_STORAGE_ENDPOINT");
    std::lock_guard lock(g_mutex);
    return overrideOr(g_storageOverride, fromEnv, isStorageEndpoint(fromEnv, false), kDefaultStorage);
}

bool ServerSettings::setObjectStorageLoopbackOverride(const QString &address)
{
    if (!isStorageEndpoint(address, true))
        return false;
    std::lock_guard lock(g_mutex);
    g_storageOverride = address;
    return true;
}

QString ServerSettings::datagramHost()
{
    const QString fromEnv = qEnvironmentVariable("DROVEL_DATAGRAM_HOST");
    std::lock_guard lock(g_mutex);
    return overrideOr(g_datagramHostOverride, fromEnv, isHostName(fromEnv), kDefaultDatagramHost);
}

int ServerSettings::datagramPort()
{
    std::lock_guard lock(g_mutex);
    return g_datagramPortOverride > 0 ? g_datagramPortOverride : kDatagramPort;
}

bool ServerSettings::setDatagramLoopbackOverride(const QString &host, int port)
{
    if (!isLoopbackHost(host) || port <= 0 || port > 65535)
        return false;
    std::lock_guard lock(g_mutex);
    g_datagramHostOverride = host;
    g_datagramPortOverride = port;
    return true;
}

void ServerSettings::clearServiceOverrides()
{
    std::lock_guard lock(g_mutex);
    g_mapServiceOverride.clear();
    g_directionsOverride.clear();
    g_storageOverride.clear();
    g_datagramHostOverride.clear();
    g_datagramPortOverride = 0;
}

} // namespace drovel
