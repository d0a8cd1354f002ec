/*
 * Answers the base list's questions from the data source and the delegate, with defaults where
 * either is null. A row's height comes from the delegate, else from an earlier measurement if
 * automatic heights are on, else from rowHeight. A cell can be measured only once it exists, so
 * placing it may reveal a new height, which is stored and followed by a fresh layout.
 */
#include "kit/ui/TableView.h"
#include "kit/core/Dispatch.h"

#include <QPointer>

#include <cmath>

namespace kit {
namespace {
int sized(double asked, QWidget *view)
{
    // Zero is a height like any other; only a negative one falls back to the view's size hint.
    if (asked >= 0)
        return int(std::lround(asked));
    return view ? view->sizeHint().height() : 0;
}
} // namespace

int TableView::sectionCount()
{
    return m_source ? m_source->numberOfSections(*this) : 0;
}

int TableView::itemCount(int section)
{
    return m_source ? m_source->numberOfRows(*this, section) : 0;
}

QWidget *TableView::makeCell(const IndexPath &path)
{
    return m_source ? m_source->cellForRow(*this, path) : nullptr;
}

QSize TableView::cellSize(const IndexPath &path, int width)
{
    const double h = m_delegate ? m_delegate->heightForRow(*this, path) : -1;
    if (h >= 0)
        return QSize(width, int(std::lround(h)));
    if (automaticRowHeights)
        return QSize(width, m_measured.value(path, int(std::lround(rowHeight))));
    return QSize(width, int(std::lround(rowHeight)));
}

void TableView::cellPlaced(const IndexPath &path, QWidget *cell)
{
    // The delegate goes first, so that whatever it changes in the cell counts in the measurement.
    if (m_delegate && cell)
        m_delegate->willDisplayCell(*this, cell, path);
    if (!measure(path, cell))
        return;
    // Once per round: the rows below move down together.
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    // The guarded pointer covers a table deleted before the queued call runs.
    Dispatch::main([self = QPointer<TableView>(this)] {
        if (!self)
            return;
        // Cleared before the reload, so that cells placed during it can queue another round.
        self->m_relayoutQueued = false;
        self->reloadItems({});
    });
}

bool TableView::measure(const IndexPath &path, QWidget *cell)
{
    // A height given by the delegate wins, and such a row is never measured.
    if (!automaticRowHeights || !cell || (m_delegate && m_delegate->heightForRow(*this, path) >= 0))
        return false;
    int needed = cell->minimumHeight();
    if (needed <= 0) {
        const QSize hint = cell->sizeHint();
        needed = hint.isValid() ? hint.height() : 0;
    }
    needed = std::max(needed, int(std::lround(rowHeight)));
    // With a rowHeight of 44, a cell asking for 60 is stored and reported once; measured again at
    // 60 it reports no change, which lets the relayouts come to an end. A cell asking for 30 is
    // raised to 44, equals the default and is not stored.
    if (m_measured.value(path, int(std::lround(rowHeight))) == needed)
        return false;
    m_measured.insert(path, needed);
    return true;
}

void TableView::endUpdates()
{
    bool changed = false;
    // The measurement stands left of the || so that it runs for each made row; the other way round
    // it would stop after the first change. One reload then serves them all.
    for (const IndexPath &path : madePaths())
        changed = measure(path, anyCellAt(path)) || changed;
    if (changed)
        reloadItems({});
}

QWidget *TableView::makeHeader(int section)
{
    return m_delegate ? m_delegate->viewForHeader(*this, section) : nullptr;
}

int TableView::headerHeight(int section, QWidget *header)
{
    return sized(m_delegate ? m_delegate->heightForHeader(*this, section) : -1, header);
}

QWidget *TableView::makeFooter(int section)
{
    return m_delegate ? m_delegate->viewForFooter(*this, section) : nullptr;
}

int TableView::footerHeight(int section, QWidget *footer)
{
    return sized(m_delegate ? m_delegate->heightForFooter(*this, section) : -1, footer);
}

void TableView::didSelect(const IndexPath &path)
{
    if (m_delegate)
        m_delegate->didSelectRow(*this, path);
}

void TableView::didDeselect(const IndexPath &path)
{
    if (m_delegate)
        m_delegate->didDeselectRow(*this, path);
}

} // namespace kit
