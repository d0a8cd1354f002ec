#pragma once
#include <QtGlobal>

namespace drovel {

// Which session the agent is in: moved on each time a session ends (a log-out, a lost session,
// another agent's sign-in) and each time one begins (a sign-in), so anything asked in an earlier
// one, or while there was none, can tell it no longer belongs. From the launch a session is open
// (the stored one resumes); after an end none is until the next sign-in. Any thread.
class SessionEpoch {
public:
    static quint64 current();
    // Whether a session is open now.
    static bool open();
    // Only where the session ends, before anything of it is undone.
    static void advance();
    // Only where a sign-in is accepted, before anything of the new session is kept.
    static void begin();

    // The session a road was started in, for the moment it resumes (after a sync pass, a queue, a
    // timer, a reply): it goes on only in that session, and never when it was started with none.
    class Mark {
    public:
        Mark();
        bool holds() const;
        quint64 epoch() const { return m_epoch; }

    private:
        quint64 m_epoch;
    };
};

} // namespace drovel
