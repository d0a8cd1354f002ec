#pragma once
#include "state/SessionEpoch.h"

#include <QtGlobal>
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
public:
    // What a request asked: it holds the list's state weakly, so it can be judged where the list is
    // out of reach, and reads as superseded once the list itself is gone.
    struct Asked {
        quint64 generation = 0;
        quint64 session = 0;
        qint64 offset = 0;
        std::weak_ptr<const quint64> list;

        bool isCurrent() const
        {
            const auto now = list.lock();
            return now && *now == generation && session == SessionEpoch::current();
        }
    };

    PagedList() = default;
    PagedList(const PagedList &) = delete;
    PagedList &operator=(const PagedList &) = delete;

    // The list is emptied, or its next first page is to replace it: every request asked so far is
    // superseded.
    void reset() { ++*m_generation; }
    Asked ask(qint64 offset) const { return {*m_generation, SessionEpoch::current(), offset, m_generation}; }
    // A request whose reply replaces the whole list: the requests asked before it are superseded.
    Asked askAnew()
    {
        reset();
        return ask(0);
    }
    // No reset and no end of the session since the request was asked.
    bool isCurrent(const Asked &asked) const
    {
        return asked.list.lock() == m_generation && asked.isCurrent();
    }
    // The reply fits the list holding this much: current, and the page either replaces the list or
    // starts where it ends.
    bool fits(const Asked &asked, qint64 held) const
    {
        return isCurrent(asked) && (asked.offset == 0 || asked.offset == held);
    }

private:
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

} // namespace drovel
