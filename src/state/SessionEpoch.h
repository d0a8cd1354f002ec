#pragma once
#include <QtGlobal>

namespace drovel {

// Which session the agent is in: moved on each time a session ends (a log-out, a lost session,
// another agent's sign-in), so anything asked in an earlier one can tell it no longer belongs.
// Any thread.
class SessionEpoch {
public:
    static quint64 current();
    // Only where the session ends, before anything of it is undone.
    static void advance();
};

} // namespace drovel
