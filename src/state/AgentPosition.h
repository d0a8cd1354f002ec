#pragma once
#include <QGeoCoordinate>
#include <functional>
#include <optional>

namespace drovel {

// Where the agent is, for every query that measures from the agent. A fix is a fix wherever it
// lies: south of the equator and west of Greenwich included.
class AgentPosition {
public:
    using FixSource = std::function<std::optional<QGeoCoordinate>()>;

    // The location tracker's latest fix; absent until the tracker has one.
    static std::optional<QGeoCoordinate> currentFix();
    // The last location kept in the user defaults ("lastUserLocation": "latitude" and "longitude",
    // numbers or numeric texts); absent when missing or unreadable.
    static std::optional<QGeoCoordinate> lastStoredLocation();
    // The agent's position now: the current fix, else the last stored location.
    static std::optional<QGeoCoordinate> now();

    // The location tracker installs how its latest fix is read.
    static void setCurrentFixSource(FixSource source);
};

} // namespace drovel
