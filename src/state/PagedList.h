#pragma once
#include <QtGlobal>

namespace drovel {

// The state of a list a request fills, as each of its requests was asked for: the list's generation
// (moved on whenever the list is emptied or replaced) and the offset the page starts at. A reply is
// applied only while the list is still in that state: the platform does not match replies to
// requests, so a reply asked before a reset (another day, month or filter, a reload, a clear), or
// for an offset the list no longer ends at, would put another list's rows into this one. A page
// from offset 0 replaces the list. Every list or session model a request fills keeps one, beside
// the list, and asks through it. Main thread.
class PagedList {
public:
    struct Asked {
        quint64 generation = 0;
        qint64 offset = 0;
    };

    // The list is emptied, or its next first page is to replace it: every request asked so far is
    // superseded.
    void reset() { ++m_generation; }
    Asked ask(qint64 offset) const { return {m_generation, offset}; }
    // A request whose reply replaces the whole list: the requests asked before it are superseded.
    Asked askAnew()
    {
        reset();
        return ask(0);
    }
    // No reset since the request was asked.
    bool isCurrent(const Asked &asked) const { return asked.generation == m_generation; }
    // The reply fits the list holding this much: no reset since, and the page either replaces the
    // list or starts where it ends.
    bool fits(const Asked &asked, qint64 held) const
    {
        return isCurrent(asked) && (asked.offset == 0 || asked.offset == held);
    }

private:
    quint64 m_generation = 0;
};

} // namespace drovel
