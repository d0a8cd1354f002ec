/*
 * Shows sections of cells in a scroll area and handles selection, taps, row and section changes
 * and pull to refresh. Counts, widgets and sizes come from hooks such as itemCount, makeCell and
 * cellSize; rebuild creates every cell up front, and layoutCells places them and records their
 * rectangles in m_rects, which taps, scrolling and visibility rely on. The data source must be
 * changed before an insert or delete method is called, since those rebuild from it and use the
 * given paths just to move the selection and to check row counts.
 */
#include "kit/ItemListView.h"
#include "kit/Gestures.h"

#include <QDebug>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>

namespace kit {

void RefreshControl::pull()
{
    if (m_refreshing)
        return;
    // Set before the handler runs, so a handler that finishes the refresh at once is not overruled
    // afterwards.
    m_refreshing = true;
    if (m_handler)
        m_handler();
}

ItemListView::ItemListView(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // Scroll indicators overlay the content on the phone; here they take no width either.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_content);
    // layoutCells sizes the content itself, and the scroll area must not override that.
    setWidgetResizable(false);
    new TapGestureRecognizer(m_content, [this](GestureRecognizer &g) { handleTap(g.location()); });
}

ItemListView::~ItemListView() = default;

// Answers from the counts of the last rebuild, not from the data source; an unknown section has 0
// rows.
int ItemListView::numberOfItems(int section) const
{
    return section >= 0 && section < m_counts.size() ? m_counts[section] : 0;
}

// Drops the selection without calling didDeselect, whereas a plain rebuild keeps it where the row
// still exists.
void ItemListView::reloadData()
{
    if (m_selected)
        markSelected(*m_selected, false);
    m_selected.reset();
    rebuild();
}

// Deletes and remakes every cell, header and footer, so widget pointers obtained earlier must not
// be used after this.
void ItemListView::rebuild()
{
    qDeleteAll(m_cells);
    qDeleteAll(m_headers);
    qDeleteAll(m_footers);
    m_cells.clear();
    m_headers.clear();
    m_footers.clear();
    m_counts.clear();
    const int sections = std::max(0, sectionCount());
    for (int s = 0; s < sections; ++s) {
        const int n = std::max(0, itemCount(s));
        m_counts.append(n);
        if (QWidget *h = makeHeader(s))
            m_headers.insert(s, h);
        if (QWidget *f = makeFooter(s))
            m_footers.insert(s, f);
        for (int r = 0; r < n; ++r)
            if (QWidget *cell = makeCell({s, r}))
                m_cells.insert({s, r}, cell);
    }
    for (QWidget *w : m_headers)
        w->setParent(m_content);
    for (QWidget *w : m_footers)
        w->setParent(m_content);
    for (QWidget *w : m_cells)
        w->setParent(m_content);
    // The fresh cells carry no selection mark, so it is set again, or the selection is dropped
    // when its row is gone.
    if (m_selected) {
        if (m_selected->section < m_counts.size() && m_selected->row < m_counts[m_selected->section])
            markSelected(*m_selected, true);
        else
            m_selected.reset();
    }
    layoutCells();
}

// The whole list is rebuilt; the given sections only decide whether the selection is lost.
void ItemListView::reloadSections(const QList<int> &sections)
{
    for (int s : sections)
        if (m_selected && m_selected->section == s) {
            markSelected(*m_selected, false);
            m_selected.reset();
        }
    rebuild();
}

void ItemListView::reloadItems(const QList<IndexPath> &paths)
{
    // All paths are checked before a cell is touched, so a bad one leads to a single full reload
    // and not a half-finished change.
    for (const IndexPath &p : paths) {
        if (p.section >= m_counts.size() || p.row >= m_counts[p.section] || p.row < 0) {
            qWarning() << "kit: reload of a row that does not exist; reloading everything";
            reloadData();
            return;
        }
    }
    for (const IndexPath &p : paths) {
        // take returns null for a row without a cell, which delete accepts.
        delete m_cells.take(p);
        if (m_selected == p)
            m_selected.reset();
        if (QWidget *cell = makeCell(p)) {
            cell->setParent(m_content);
            m_cells.insert(p, cell);
        }
    }
    layoutCells();
}

void ItemListView::insertItems(const QList<IndexPath> &paths)
{
    QList<int> expected = m_counts;
    for (const IndexPath &p : paths)
        if (p.section >= 0 && p.section < expected.size())
            ++expected[p.section];
    QList<IndexPath> sorted = paths;
    // Inserted paths are positions after the insertion, so they are applied in ascending order.
    // With row 2 selected and rows 3 and 2 inserted, 2 moves it to 3 and then 3 moves it to 4; in
    // the given order it would stop at 3.
    std::sort(sorted.begin(), sorted.end());
    if (m_selected)
        for (const IndexPath &p : sorted)
            if (p.section == m_selected->section && p.row <= m_selected->row)
                ++m_selected->row;
    rebuild();
    if (m_counts != expected)
        qWarning() << "kit: rows inserted do not match the data source; the list shows the data source";
}

void ItemListView::deleteItems(const QList<IndexPath> &paths)
{
    QList<int> expected = m_counts;
    for (const IndexPath &p : paths)
        if (p.section >= 0 && p.section < expected.size())
            --expected[p.section];
    if (m_selected) {
        if (paths.contains(*m_selected)) {
            m_selected.reset();
        } else {
            // Deleted paths are positions before the deletion, so each is compared with the old
            // row and the shift is applied once. With row 4 selected and rows 1 and 3 deleted, it
            // becomes 2; lowering it inside the loop would stop at 3.
            int shift = 0;
            for (const IndexPath &p : paths)
                if (p.section == m_selected->section && p.row < m_selected->row)
                    ++shift;
            m_selected->row -= shift;
        }
    }
    rebuild();
    if (m_counts != expected)
        qWarning() << "kit: rows deleted do not match the data source; the list shows the data source";
}

void ItemListView::insertSections(const QList<int> &sections)
{
    if (m_selected)
        for (int s : sections)
            if (s <= m_selected->section)
                ++m_selected->section;
    rebuild();
}

void ItemListView::deleteSections(const QList<int> &sections)
{
    if (m_selected) {
        if (sections.contains(m_selected->section)) {
            m_selected.reset();
        } else {
            // Old section indexes are compared with the old selection here too, for the same
            // reason as in deleteItems.
            int shift = 0;
            for (int s : sections)
                if (s < m_selected->section)
                    ++shift;
            m_selected->section -= shift;
        }
    }
    rebuild();
}

// Places cells from left to right and wraps when the next one does not fit, between each section's
// header and footer. At width 320 with spacing 10 and cells of 150, two share a line and the
// third, due at 320, starts a new one.
void ItemListView::layoutCells()
{
    // The list's own width: the viewport catches up only once the list has been shown.
    const int width = this->width();
    int y = 0;
    for (int s = 0; s < m_counts.size(); ++s) {
        if (QWidget *h = m_headers.value(s)) {
            const int hh = headerHeight(s, h);
            h->setGeometry(0, y, width, hh);
            h->show();
            y += hh;
        } else {
            // The height is asked for even without a header widget, so a section can have an empty
            // gap above it.
            y += headerHeight(s, nullptr);
        }
        int x = 0, lineHeight = 0;
        for (int r = 0; r < m_counts[s]; ++r) {
            const IndexPath p{s, r};
            const QSize size = cellSize(p, width);
            // The test for x keeps a cell wider than the list from leaving an empty line above it;
            // its width is cut to the list's below.
            if (x > 0 && x + size.width() > width) {
                y += lineHeight + lineSpacing;
                x = 0;
                lineHeight = 0;
            }
            const QRect rect(x, y, std::min(size.width(), width), size.height());
            // Recorded even when the row has no cell, so it still takes up room and can be tapped
            // or scrolled to.
            m_rects.insert(p, rect);
            if (QWidget *cell = m_cells.value(p)) {
                cell->setGeometry(rect);
                cell->show();
            }
            x += rect.width() + itemSpacing;
            lineHeight = std::max(lineHeight, rect.height());
        }
        y += lineHeight;
        if (QWidget *f = m_footers.value(s)) {
            const int fh = footerHeight(s, f);
            f->setGeometry(0, y, width, fh);
            f->show();
            y += fh;
        } else {
            y += footerHeight(s, nullptr);
        }
    }
    // m_rects is overwritten rather than cleared above, so rectangles of rows that no longer exist
    // must go, or they would still catch taps.
    for (auto it = m_rects.begin(); it != m_rects.end();)
        it = (it.key().section < m_counts.size() && it.key().row < m_counts[it.key().section]) ? std::next(it)
                                                                                               : m_rects.erase(it);
    m_content->resize(width, y);
}

void ItemListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutCells();
}

// Null means either that the row has no cell or that it is scrolled out of view.
QWidget *ItemListView::cellAt(const IndexPath &path) const
{
    QWidget *cell = m_cells.value(path);
    if (!cell)
        return nullptr;
    const QRect visible(QPoint(0, verticalScrollBar()->value()), size());
    return visible.intersects(m_rects.value(path)) ? cell : nullptr;
}

std::optional<IndexPath> ItemListView::indexPathFor(const QWidget *cell) const
{
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        if (it.value() == cell)
            return it.key();
    return std::nullopt;
}

QList<QWidget *> ItemListView::visibleCells() const
{
    QList<IndexPath> paths;
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        if (cellAt(it.key()))
            paths.append(it.key());
    // Sorted by section and row, so callers do not depend on the order in which m_cells is walked.
    std::sort(paths.begin(), paths.end());
    QList<QWidget *> cells;
    for (const IndexPath &p : paths)
        cells.append(m_cells.value(p));
    return cells;
}

void ItemListView::markSelected(const IndexPath &path, bool selected)
{
    if (QWidget *cell = m_cells.value(path)) {
        cell->setProperty(selectedProperty, selected);
        // Changing the property does not repaint the cell by itself.
        cell->update();
    }
}

// Selecting from code does not call didSelect; tapItem does that itself. A path outside the
// current counts changes nothing.
void ItemListView::selectItem(const IndexPath &path, ScrollPosition position)
{
    if (path.section >= m_counts.size() || path.row < 0 || path.row >= m_counts[path.section])
        return;
    if (m_selected)
        markSelected(*m_selected, false);
    m_selected = path;
    markSelected(path, true);
    scrollToItem(path, position);
}

void ItemListView::deselectItem(const IndexPath &path)
{
    if (m_selected != path)
        return;
    markSelected(path, false);
    m_selected.reset();
}

void ItemListView::tapItem(const IndexPath &path)
{
    if (!m_allowsSelection || path.section >= m_counts.size() || path.row < 0 || path.row >= m_counts[path.section])
        return;
    // Tapping the row that is already selected skips this block, yet didSelect is called again
    // below.
    if (m_selected && *m_selected != path) {
        // A copy is needed because deselectItem empties m_selected, while didDeselect still has to
        // be told the path.
        const IndexPath old = *m_selected;
        deselectItem(old);
        didDeselect(old);
    }
    selectItem(path);
    didSelect(path);
}

void ItemListView::handleTap(QPointF at)
{
    for (auto it = m_rects.begin(); it != m_rects.end(); ++it)
        if (it.value().contains(at.toPoint())) {
            tapItem(it.key());
            // The loop must end here: didSelect may have changed the rows, and with them m_rects,
            // under the iterator.
            return;
        }
}

void ItemListView::scrollToItem(const IndexPath &path, ScrollPosition position)
{
    if (!m_rects.contains(path))
        return;
    const QRect r = m_rects.value(path);
    const int h = height();
    QScrollBar *bar = verticalScrollBar();
    switch (position) {
    case ScrollPosition::top:
        bar->setValue(r.top());
        break;
    case ScrollPosition::middle:
        bar->setValue(r.center().y() - h / 2);
        break;
    case ScrollPosition::bottom:
        // QRect's bottom is the last pixel inside, hence the 1. A row at 500 of height 40 has
        // bottom 539; in a view of 400 the bar goes to 140, showing 140 to 539.
        bar->setValue(r.bottom() - h + 1);
        break;
    // Moves as little as possible, and not at all when the row is already fully in view.
    case ScrollPosition::none:
        if (r.top() < bar->value())
            bar->setValue(r.top());
        else if (r.bottom() >= bar->value() + h)
            bar->setValue(r.bottom() - h + 1);
        break;
    }
}

void ItemListView::setRefreshControl(RefreshControl *control)
{
    m_refresh = control;
    // A control that already has a parent keeps it; otherwise the list becomes its owner.
    if (control && !control->parent())
        control->setParent(this);
    // The recognizer is made once and looks up m_refresh at the end of each pan, so the control
    // can be replaced or set to null later.
    if (!m_pull) {
        m_pull = new PanGestureRecognizer(viewport(), [this](GestureRecognizer &g) {
            auto &pan = static_cast<PanGestureRecognizer &>(g);
            // A pull counts only when the pan ends with the list at its top and has moved down by
            // at least the threshold.
            if (g.state() == GestureRecognizer::State::ended && m_refresh && verticalScrollBar()->value() == 0
                && pan.translation().y() >= RefreshControl::threshold)
                m_refresh->pull();
        });
        m_pull->setCancelsTouchesInView(false);
    }
}

} // namespace kit
