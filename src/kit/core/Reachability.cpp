/*
 * Answers whether the network can be reached from Qt's network information, unless a forced answer
 * stands in front of it. The signal leaves by two paths: the backend's own changes, held back
 * while an answer is forced, and force(), when it flips the result. Both send what isReachable()
 * says at that moment.
 */
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace kit {

Reachability &Reachability::shared()
{
    static SharedInstance<Reachability> instance([] { return new Reachability; });
    return instance.get();
}

Reachability::Reachability()
{
    // The default backend needs D-Bus; the glib one works on a plain machine.
    m_backendLoaded = QNetworkInformation::instance()
                      || QNetworkInformation::loadBackendByName(QStringLiteral("glib"))
                      || QNetworkInformation::loadDefaultBackend();
    // Null when no backend loaded: nothing is connected then, and only force() can emit.
    if (auto *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] {
            if (!forced())
                Q_EMIT reachabilityChanged(isReachable());
        });
    }
}

bool Reachability::isReachable() const
{
    if (const auto forced = this->forced())
        return *forced;
    auto *info = QNetworkInformation::instance();
    if (!info)
        return true;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Unknown:
        // The glib backend cannot always tell; a request then decides for itself.
        return true;
    default:
        return true;
    }
}

void Reachability::force(std::optional<bool> reachable)
{
    const bool before = isReachable();
    // Stored as 1, 0 or -1 for none. With the network up, force(false) emits false, and
    // force(std::nullopt) after it emits true.
    m_forced.store(reachable ? int(*reachable) : kNotForced);
    const bool after = isReachable();
    if (before != after)
        Q_EMIT reachabilityChanged(after);
}

} // namespace kit
