#pragma once
#include <QString>
#include <optional>

namespace drovel {

enum class IJReachabilityType { wwan, wiFi, notConnected };

// The one question asked before a request: is there a route to the network right now?
// A true answer does not promise that the platform will answer.
class IJReachability {
public:
    IJReachability() = delete;

    // Synchronous, sends nothing, keeps no state; any thread.
    static bool isConnectedToNetwork();
    // The numeric address of the interface "en0", the one listed last; absent when there is none.
    static std::optional<QString> getIPAddress();
};

} // namespace drovel
