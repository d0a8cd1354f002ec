#pragma once
#include <QtGlobal>
#include <optional>

namespace drovel {

// How a customer video call ended, as the platform counts it.
enum class OpenTokCallStatus : qint64 {
    accepted = 1,
    decline = 2,
    networkIssue = 4,
    completed = 5,
    missed = 3,
};

// The status with that raw value; none outside 1 to 5.
inline std::optional<OpenTokCallStatus> openTokCallStatus(qint64 rawValue)
{
    if (rawValue < 1 || rawValue > 5)
        return std::nullopt;
    return static_cast<OpenTokCallStatus>(rawValue);
}

} // namespace drovel
