#pragma once
#include <QtGlobal>

namespace drovel {

// The state of a list filled page by page, as each of its requests was asked for: the list's
// generation (moved on whenever the list is emptied or replaced) and the offset the page starts at.
// A reply is applied only while the list is still in that state: a page asked before a reset, or
// from an offset the list no longer ends at, would put another list's rows into this one. A page
// from offset 0 replaces the list. Main thread.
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
