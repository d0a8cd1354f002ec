#include "state/ServerSettings.h"

#include "kit/Shared.h"
#include "kit/UserDefaults.h"

#include <QHostAddress>
#include <QUrl>
#include <mutex>

namespace drovel {
namespace {
const QString kDefaultProduction = QStringLiteral("https://api.ferrowisk.product/");
const QString kDefaultMapKey = QStringLiteral("Qm4Xk8Tz2Wv6Ln0Rb5Hj9Pd3Fs7Ce1Gy4Uo8Nt2");

std::mutex g_mutex;
QString g_override;
const bool g_registered = (kit::Shared::registerReset([] { ServerSettings::clearLoopbackOverride(); }), true);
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

} // namespace drovel
