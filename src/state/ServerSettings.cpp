/*
 * Decides which server, service and page addresses, map key and datagram port are used. For an
 * address, an override set at run time comes first, then an environment variable that passes its
 * check, then the built-in default. Overrides must name a loopback host, and the two web pages
 * accept none. One mutex guards the overrides, and a shared reset clears them all.
 */
#include "state/ServerSettings.h"

#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <mutex>

namespace drovel {
namespace {
const QString kDefaultProduction = QStringLiteral("https://api.ferrowisk.product/");
const QString kDefaultMapKey = QStringLiteral("Qm4Xk8Tz2Wv6Ln0Rb5Hj9Pd3Fs7Ce1Gy4Uo8Nt2");
constexpr int kDatagramPort = 8015;

// Guards g_override, the overridden text of each service and the datagram port. It isn't
// recursive: code that holds it must not call value() or setOverride(), which lock it themselves.
std::mutex g_mutex;
QString g_override;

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
    // Even a lone trailing slash counts as a path and is refused.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.path().isEmpty()
        && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

bool isLoopbackHttpsOrigin(const QString &address)
{
    return isHttpsOrigin(address) && isLoopbackHost(QUrl(address).host());
}

// Unlike isHttpsOrigin, this allows a path. Plain http passes for a loopback host only; with
// loopbackOnly set, any other host is refused whatever its scheme.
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
    // One letter or digit, then up to 252 more characters. Colons and slashes aren't among them,
    // so a scheme, port or path can't pass.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})$"));
    return pattern.match(host).hasMatch();
}

// One service address: its override (tests, demo), its environment variable and its default.
struct ServiceAddress {
    const char *environment;
    QString fallback;
    bool (*validFromEnvironment)(const QString &);
    bool (*validOverride)(const QString &);
    // Empty means no override. The checks refuse an empty text, so setOverride can't clear one;
    // clearServiceOverrides does.
    QString overridden;

    QString value()
    {
        const QString fromEnv = qEnvironmentVariable(environment);
        std::lock_guard lock(g_mutex);
        if (!overridden.isEmpty())
            return overridden;
        // An unset or refused variable gives the default without any message.
        return validFromEnvironment(fromEnv) ? fromEnv : fallback;
    }
    bool setOverride(const QString &address)
    {
        // A refused address leaves the earlier override in force.
        if (!validOverride(address))
            return false;
        std::lock_guard lock(g_mutex);
        overridden = address;
        return true;
    }
};

// Both checks demand a trailing slash and the default has one, so every value of this service ends
// in a slash. The directions address below is the opposite: its checks refuse one.
ServiceAddress g_mapService{"DROVEL_MAP_SERVICE_BASE", QStringLiteral("https://maps.ferrowisk.product/"),
                            [](const QString &a) {
                                return ServerSettings::isValidProductionAddress(a) || ServerSettings::isLoopbackAddress(a);
                            },
                            ServerSettings::isLoopbackAddress, {}};
ServiceAddress g_directions{"DROVEL_DIRECTIONS_ADDRESS", QStringLiteral("https://maps.googleapis.com"), isHttpsOrigin,
                            isLoopbackHttpsOrigin, {}};
// The environment may name any https host, an override only a loopback one.
ServiceAddress g_storage{"DROVEL_STORAGE_ENDPOINT", QStringLiteral("https://s3.amazonaws.com"),
                         [](const QString &a) { return isStorageEndpoint(a, false); },
                         [](const QString &a) { return isStorageEndpoint(a, true); }, {}};
ServiceAddress g_faceComparison{"DROVEL_FACE_COMPARISON_ENDPOINT",
                                QStringLiteral("https://rekognition.us-east-1.amazonaws.com"),
                                [](const QString &a) { return isStorageEndpoint(a, false); },
                                [](const QString &a) { return isStorageEndpoint(a, true); }, {}};
// A bare host, not a URL. An override of ::1 is accepted, but the same text from the environment
// is not, as the host pattern has no colon.
ServiceAddress g_datagramHost{"DROVEL_DATAGRAM_HOST", QStringLiteral("live.ferrowisk.product"), isHostName,
                              isLoopbackHost, {}};
int g_datagramPortOverride = 0;

// The page the agent's browser opens: an https page address the query is appended to.
bool isWebPageAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && !url.hasQuery() && !url.hasFragment();
}
// The override check refuses everything, so only the environment can replace the default, and
// clearServiceOverrides has no need to list the web pages.
ServiceAddress g_webMap{"DROVEL_WEB_MAP_ADDRESS", QStringLiteral("https://maps.google.com/maps"), isWebPageAddress,
                        [](const QString &) { return false; }, {}};
ServiceAddress g_paymentPrivacy{"DROVEL_PAYMENT_PRIVACY_PAGE", QStringLiteral("https://stripe.com/privacy"), isWebPageAddress,
                                [](const QString &) { return false; }, {}};

// The comma expression registers the reset while the program's statics are set up; the flag itself
// only carries that call.
const bool g_registered = (kit::Shared::registerReset([] {
                               ServerSettings::clearLoopbackOverride();
                               ServerSettings::clearServiceOverrides();
                           }),
                           true);
} // namespace

bool ServerSettings::isValidProductionAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // A path is allowed as long as the address ends in a slash.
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
        // The inner block releases the lock before the environment is read.
        std::lock_guard lock(g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString fromEnv = qEnvironmentVariable("DROVEL_LOOPBACK_SERVER");
    // A valid loopback server wins over DROVEL_API_BASE; a refused one is passed over and the next
    // source is tried.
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
    // The stored key comes before the environment here, and an empty stored key counts as missing.
    if (auto stored = kit::UserDefaults::standard().string(QStringLiteral("mapKitKey")); stored && !stored->isEmpty())
        return *stored;
    const QString fromEnv = qEnvironmentVariable("DROVEL_MAP_KEY");
    return fromEnv.isEmpty() ? kDefaultMapKey : fromEnv;
}

QString ServerSettings::mapServiceBaseAddress()
{
    return g_mapService.value();
}

bool ServerSettings::setMapServiceLoopbackOverride(const QString &address)
{
    return g_mapService.setOverride(address);
}

QString ServerSettings::googleDirectionsAddress()
{
    return g_directions.value();
}

bool ServerSettings::setGoogleDirectionsLoopbackOverride(const QString &address)
{
    return g_directions.setOverride(address);
}

QString ServerSettings::objectStorageEndpoint()
{
    return g_storage.value();
}

bool ServerSettings::setObjectStorageLoopbackOverride(const QString &address)
{
    return g_storage.setOverride(address);
}

QString ServerSettings::faceComparisonEndpoint()
{
    return g_faceComparison.value();
}

bool ServerSettings::setFaceComparisonLoopbackOverride(const QString &address)
{
    return g_faceComparison.setOverride(address);
}

QString ServerSettings::datagramHost()
{
    return g_datagramHost.value();
}

int ServerSettings::datagramPort()
{
    std::lock_guard lock(g_mutex);
    return g_datagramPortOverride > 0 ? g_datagramPortOverride : kDatagramPort;
}

bool ServerSettings::setDatagramLoopbackOverride(const QString &host, int port)
{
    // The port is tested first, so a bad one leaves the host as it was. setOverride takes the
    // mutex itself, so it must run before the lock below, or the call would deadlock.
    if (port <= 0 || port > 65535 || !g_datagramHost.setOverride(host))
        return false;
    std::lock_guard lock(g_mutex);
    g_datagramPortOverride = port;
    return true;
}

QString ServerSettings::webMapDirectionsAddress()
{
    return g_webMap.value();
}

QString ServerSettings::paymentPrivacyPageAddress()
{
    return g_paymentPrivacy.value();
}

void ServerSettings::clearServiceOverrides()
{
    std::lock_guard lock(g_mutex);
    // Clears the texts directly, as the mutex is already held.
    for (ServiceAddress *service : {&g_mapService, &g_directions, &g_storage, &g_faceComparison, &g_datagramHost})
        service->overridden.clear();
    g_datagramPortOverride = 0;
}

} // namespace drovel
