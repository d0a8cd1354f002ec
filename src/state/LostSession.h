#pragma once

namespace drovel {

// Whether no session has begun or ended since a lost-session reply (101) ended the last one as it
// landed: then an alert telling the agent has nothing more to end. An alert raised otherwise (a
// sync pass's refusal) still ends the session on its OK.
// Main thread.
class LostSession {
public:
    // Called right after a landed 101 has ended the session.
    static void ended();
    static bool endedAlready();
    // A new session has begun.
    static void reset();
};

} // namespace drovel
