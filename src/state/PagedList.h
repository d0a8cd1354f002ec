#pragma once
#include "state/SessionEpoch.h"

#include <QtGlobal>
#include <functional>
#include <memory>

namespace drovel {

// The state of a list a request fills, as each of its requests was asked for: the list's generation
// (moved on whenever the list is emptied or replaced), the session it was asked in, and the offset
// the page starts at. A reply is applied only while the list is still in that state: the platform
// does not match replies to requests, so a reply asked before a reset (another day, month or filter,
// a reload, a clear, the session's end), or for an offset the list no longer ends at, would put
// another list's rows into this one. A page from offset 0 replaces the list. Every list or session
// model a request fills keeps one beside the list (not beside a screen that only draws it) and asks
// through it; the request carries what it asked (net's Ask::forList), so a superseded reply is
// dropped before its completion. Main thread.
class PagedList {
    struct State {
        quint64 generation = 0;
        std::function<qint64()> held;
    };

public:
    // What a request asked: it holds the list's state weakly, so it can be judged where the list is
    // out of reach, and reads as superseded once the list itself is gone.
    struct Asked {
        quint64 generation = 0;
        SessionEpoch::Mark session; // asked with no session, it is current in none
        qint64 offset = 0;
        std::weak_ptr<const State> list;

        bool isCurrent() const
        {
            const auto now = list.lock();
            return now && now->generation == generation && session.holds();
        }
        // Not reset since, and the page either replaces the list or starts where it now ends (when
        // the list says where that is). The session is judged apart: a reply that ended its own
        // session is still told.
        bool fits() const
        {
            const auto now = list.lock();
            return now && now->generation == generation && (offset == 0 || !now->held || offset == now->held());
        }
    };

    PagedList() = default;
    // `held` gives where the list's next page starts (its rows, or the offset it has reached): a
    // page asked from elsewhere no longer fits. Called on the main thread while the list lives.
    explicit PagedList(std::function<qint64()> held) { m_state->held = std::move(held); }
    PagedList(const PagedList &) = delete;
    PagedList &operator=(const PagedList &) = delete;

    // The list is emptied, or its next first page is to replace it: every request asked so far is
    // superseded.
    void reset() { ++m_state->generation; }
    Asked ask(qint64 offset) const { return {m_state->generation, SessionEpoch::Mark(), offset, m_state}; }
    // A request whose reply replaces the whole list: the requests asked before it are superseded.
    Asked askAnew()
    {
        reset();
        return ask(0);
    }
    // No reset and no end of the session since the request was asked.
    bool isCurrent(const Asked &asked) const { return asked.list.lock() == m_state && asked.isCurrent(); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace drovel
