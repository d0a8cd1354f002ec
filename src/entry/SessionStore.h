#pragma once
#include <QtGlobal>
#include <memory>

namespace drovel {

class FleetInfoDetails;

// What every sign-in road does with the agent record it accepts, and the end of an expired session.
class SessionStore {
public:
    enum class Source {
        reply, // a log-in reply: its access token replaces the stored one (removed when it has none)
        cache, // the offline start's cached record, which holds no secret: the stored token stays
    };

    // Main thread. A new session begins (Auxillary::beginSession: nothing asked before applies to
    // it, and the store's offline work is the agent's from now on); the record becomes the session's
    // profile (availability rights included); the access token, "batteryUsage" and "teamId" are
    // stored; the map kit gets its key; tracking follows the duty status.
    static void storeSession(const std::shared_ptr<FleetInfoDetails> &record, Source source = Source::reply);
    // Caches the record in the local store for offline starts (sync 1 after a reply, 0 offline).
    static void saveUserInfo(const FleetInfoDetails &record, qint64 sync);
    // A 101 from the platform: the clean-up, keeping the agent's unsent offline work.
    static void endExpiredSession();
};

} // namespace drovel
