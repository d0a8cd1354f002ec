/*
 * Finds the agent's position from an installed function first and from the user defaults second.
 * The function is kept in source(), guarded by g_mutex, and either result must be a valid
 * coordinate to count.
 */
#include "state/AgentPosition.h"

#include "state/Singleton.h"

#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QLocale>
#include <mutex>

namespace drovel {
namespace {
std::mutex g_mutex;

// Call with g_mutex held, as the reference leads to shared state. The first call also registers
// the reset, which takes the mutex itself and so must not run during registration.
AgentPosition::FixSource &source()
{
    static AgentPosition::FixSource s;
    static const bool registered = [] {
        kit::Shared::registerReset([] {
            std::lock_guard lock(g_mutex);
            source() = nullptr;
        });
        return true;
    }();
    (void)registered;
    return s;
}

std::optional<double> degrees(const QVariant &v)
{
    bool ok = false;
    // Text is read in the C locale, so " 12.5 " gives 12.5 whatever the device's language. A
    // missing value fails to convert and gives nullopt.
    const double d = v.typeId() == QMetaType::QString ? QLocale::c().toDouble(v.toString().trimmed(), &ok)
                                                      : v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

std::optional<QGeoCoordinate> AgentPosition::currentFix()
{
    FixSource fix;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and called outside it, so a slow function does not block others.
        fix = source();
    }
    if (!fix)
        return std::nullopt;
    const auto coordinate = fix();
    return coordinate && coordinate->isValid() ? coordinate : std::nullopt;
}

std::optional<QGeoCoordinate> AgentPosition::lastStoredLocation()
{
    const auto stored = kit::UserDefaults::standard().dictionary(keys::lastUserLocation);
    if (!stored)
        return std::nullopt;
    const auto latitude = degrees(stored->value(QStringLiteral("latitude")));
    const auto longitude = degrees(stored->value(QStringLiteral("longitude")));
    // Tests presence, not value: 0 is a proper latitude or longitude.
    if (!latitude || !longitude)
        return std::nullopt;
    const QGeoCoordinate coordinate(*latitude, *longitude);
    // Numbers out of range, such as a latitude of 95, count as no location.
    return coordinate.isValid() ? std::optional<QGeoCoordinate>(coordinate) : std::nullopt;
}

std::optional<QGeoCoordinate> AgentPosition::now()
{
    if (const auto fix = currentFix())
        return fix;
    return lastStoredLocation();
}

void AgentPosition::setCurrentFixSource(FixSource fix)
{
    std::lock_guard lock(g_mutex);
    source() = std::move(fix);
}

} // namespace drovel
