#pragma once
#include <QtGlobal>
#include <functional>

// The end of a signed-in session: everything of the agent's that the process holds is wiped, except
// the work made offline and not yet sent, which belongs to the agent until the agent chooses to
// give it up (a confirmed log-out) or another agent signs in on the device.
namespace drovel::Auxillary {

enum class SessionEnd {
    // The platform ended the session (status 101) or the host cleared it: the unsent offline work
    // (changed tasks, status changes, pending files) stays for the same agent's next sign-in, whose
    // first sync pass sends it.
    expired,
    // The agent confirmed a log-out: the unsent work and its files go with the rest.
    loggedOut,
};

// Main thread; idempotent. Cancels the requests in flight (a location upload is left to finish),
// stops a running sync pass, empties the store (and, at a log-out, the agent's folders), forgets the
// session's records, keys, lists and filters, and runs the hooks of location tracking and the chat
// kit. Shows nothing, navigates nowhere.
void clearUserSession(SessionEnd end = SessionEnd::expired);
// Empties the session's four filter-option lists.
void resetFilterOptions();

// Main thread, at each sign-in, before anything of the new session is kept: the session's number
// moves on (nothing asked before, in the last session or with none, applies to this one), offline
// work kept for another agent is discarded, and the store's work is the signed-in agent's from now
// on.
void beginSession(qint64 fleetId);
// Whether offline work may be kept now; the store asks before each write of it. Only in a session,
// whose agent owns the store's work from then on; with none the agent is told to sign in. Main
// thread.
bool keepsOfflineWork();
// Discards every unsent change and pending file, with the files, and leaves nothing deleted from
// the store in its files.
void discardOfflineWork();

// What the clean-up stops in subsystems built elsewhere; each owner adds its hook at start.
enum class SessionHook {
    locationTracking, // stop tracking, empty the location queue, treat the next fix as the first
    chatKit,          // clear the chat kit's user
};
// Returns an id for removeSessionHook.
int addSessionHook(SessionHook when, std::function<void()> hook);
void removeSessionHook(int id);

} // namespace drovel::Auxillary
