/*
 * A scrolling list that keeps widgets only for rows on or near the screen. rebuild asks for
 * counts, headers and footers; layoutRows turns the counts into a rectangle for each row;
 * showVisibleCells compares those rectangles with the scrolled area, returns cells that left it to
 * a pool and has makeCell supply the missing ones. Scrolling repeats only that last step.
 * Inserting or deleting rows moves the existing cells to their new paths when the counts agree
 * with the data source, and rebuilds otherwise. m_counts must be current before layoutRows, and
 * the layout before showVisibleCells.
 */
#include "kit/ui/ItemListView.h"
#include "kit/core/Logging.h"
#include "kit/ui/Gestures.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QVariant>
#include <algorithm>

namespace kit {
namespace {
// Rows this close to the screen get their cells early, so a short scroll shows no gap.
constexpr int preloadMargin = 40;
} // namespace

void RefreshControl::pull()
{
    if (m_refreshing)
        return;
    // Set before the handler runs, so a pull made from inside it is ignored.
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
    // The content is sized by the layout methods, not by the scroll area.
    setWidgetResizable(false);
    // The recogniser belongs to the content widget, so its locations are content coordinates with
    // the scroll offset already included.
    new TapGestureRecognizer(m_content, [this](GestureRecognizer &g) { handleTap(g.location()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { showVisibleCells(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { showVisibleCells(); });
}

void ItemListView::setScrollsHorizontally(bool horizontal)
{
    m_horizontal = horizontal;
}

ItemListView::~ItemListView() = default;

int ItemListView::numberOfItems(int section) const
{
    return section >= 0 && section < m_counts.size() ? m_counts[section] : 0;
}

bool ItemListView::exists(const IndexPath &path) const
{
    return path.section >= 0 && path.section < m_counts.size() && path.row >= 0 && path.row < m_counts[path.section];
}

// Answers from the last layout, whereas exists asks m_counts; the two can differ until layoutRows
// has run. An unknown path gives an empty rectangle.
QRect ItemListView::rectFor(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return {};
    const QList<QRect> &rects = m_sections[path.section].rects;
    return path.row >= 0 && path.row < rects.size() ? rects[path.row] : QRect();
}

void ItemListView::registerCell(const QString &identifier, CellFactory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

QWidget *ItemListView::dequeueReusableCell(const QString &identifier, const IndexPath &path)
{
    QWidget *cell = nullptr;
    if (auto pool = m_pool.find(identifier); pool != m_pool.end() && !pool->isEmpty()) {
        cell = pool->takeLast();
    } else {
        // An unregistered identifier yields an empty function, caught below.
        const CellFactory factory = m_factories.value(identifier);
        if (!factory) {
            qCWarning(lcKit) << "kit: no cell registered for" << identifier;
            return nullptr;
        }
        cell = factory();
        if (!cell)
            return nullptr;
        // recycle reads this property to find the pool the cell goes back to.
        cell->setProperty(reuseIdentifierProperty, identifier);
        // Owned from the start, so a cell the data source drops is not lost.
        cell->setParent(m_content);
    }
    // The data source fills the cell at the size it will show at.
    if (const QRect rect = rectFor(path); rect.isValid())
        cell->resize(rect.size());
    return cell;
}

void ItemListView::reloadData()
{
    // Done while m_cells still maps the path to its cell; rebuild empties that map. Unlike rebuild
    // alone, a reload drops the selection.
    if (m_selected)
        markSelected(*m_selected, false);
    m_selected.reset();
    rebuild();
}

void ItemListView::rebuild()
{
    // Cells go back to the pool before the data source is asked, so that rows made below can reuse
    // them.
    recycleAll();
    qDeleteAll(m_headers);
    qDeleteAll(m_footers);
    m_headers.clear();
    m_footers.clear();
    QList<int> counts;
    const int sections = std::max(0, sectionCount());
    for (int s = 0; s < sections; ++s) {
        // Negative counts are taken as zero.
        counts.append(std::max(0, itemCount(s)));
        if (QWidget *h = makeHeader(s))
            m_headers.insert(s, h);
        // When footers are made in view, showVisibleFooters creates them as they scroll in.
        if (!makesFootersInView)
            if (QWidget *f = makeFooter(s))
                m_footers.insert(s, f);
    }
    m_counts = counts;
    m_loaded = true;
    for (QWidget *w : m_headers)
        w->setParent(m_content);
    for (QWidget *w : m_footers)
        w->setParent(m_content);
    // The selection is kept by position: it survives as long as its path exists, whatever the row
    // now holds.
    if (m_selected && !exists(*m_selected))
        m_selected.reset();
    layoutRows();
    showVisibleCells();
}

void ItemListView::reloadSections(const QList<int> &sections)
{
    // The whole list is rebuilt, but only a selection in one of the named sections is lost.
    for (int s : sections)
        if (m_selected && m_selected->section == s) {
            markSelected(*m_selected, false);
            m_selected.reset();
        }
    rebuild();
}

void ItemListView::reloadItems(const QList<IndexPath> &paths)
{
    // All paths are checked before any cell is touched, so a bad one leads to a full reload and
    // not a half-done one.
    for (const IndexPath &p : paths) {
        if (!exists(p)) {
            qCWarning(lcKit) << "kit: reload of a row that does not exist; reloading everything";
            reloadData();
            return;
        }
    }
    for (const IndexPath &p : paths) {
        if (m_selected == p)
            m_selected.reset();
        // Taking the cell out of m_cells makes showVisibleCells see the row as missing and ask for
        // it again.
        if (QWidget *cell = m_cells.take(p))
            recycle(cell);
    }
    // Sizes may have changed with the content.
    layoutRows();
    showVisibleCells();
}

// Compares the data source with the counts a change should have produced. On a mismatch it
// rebuilds from the source and returns nothing, and the caller must stop there, since cells and
// layout are already new. With counts 3 and 2 and one row inserted in section 0, the source must
// report 4 and 2.
std::optional<QList<int>> ItemListView::countsAfter(const QList<int> &expected, const char *change)
{
    QList<int> counts;
    for (int s = 0, n = std::max(0, sectionCount()); s < n; ++s)
        counts.append(std::max(0, itemCount(s)));
    if (counts == expected)
        return counts;
    rebuild();
    qCWarning(lcKit) << "kit: rows" << change << "do not match the data source; the list shows the data source";
    return std::nullopt;
}

void ItemListView::insertItems(const QList<IndexPath> &paths)
{
    QList<int> expected = m_counts;
    for (const IndexPath &p : paths)
        if (p.section >= 0 && p.section < expected.size())
            ++expected[p.section];
    // moved needs ascending order, because each shift affects the next test. Inserting rows 1 and
    // 3 takes old row 2 to 3 and then to 4; tested in the order 3, 1 it would stop at 3, a new
    // row's place.
    QList<IndexPath> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    const auto moved = [&](IndexPath p) {
        for (const IndexPath &q : sorted)
            if (q.section == p.section && q.row <= p.row)
                ++p.row;
        return p;
    };
    // Shifted before the counts are checked, because a rebuild there keeps and marks m_selected by
    // its new path.
    if (m_selected)
        m_selected = moved(*m_selected);

    const std::optional<QList<int>> counts = countsAfter(expected, "inserted");
    if (!counts)
        return;
    // Cells keep their rows: only the new rows on screen ask the data source.
    QHash<IndexPath, QWidget *> cells;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        cells.insert(moved(it.key()), it.value());
    m_cells = cells;
    m_counts = *counts;
    layoutRows();
    showVisibleCells();
}

void ItemListView::deleteItems(const QList<IndexPath> &paths)
{
    QList<int> expected = m_counts;
    for (const IndexPath &p : paths)
        if (p.section >= 0 && p.section < expected.size())
            --expected[p.section];
    // Paths are positions before the deletion, so each is compared with the unshifted row and the
    // order does not matter. Deleting rows 1 and 3 takes old row 4 to 2.
    const auto moved = [&](IndexPath p) {
        int shift = 0;
        for (const IndexPath &q : paths)
            if (q.section == p.section && q.row < p.row)
                ++shift;
        p.row -= shift;
        return p;
    };
    if (m_selected)
        m_selected = paths.contains(*m_selected) ? std::nullopt : std::optional(moved(*m_selected));

    // Cells stay under their old paths until the counts are confirmed; on a mismatch the rebuild
    // recycles them all.
    const std::optional<QList<int>> counts = countsAfter(expected, "deleted");
    if (!counts)
        return;
    QHash<IndexPath, QWidget *> cells;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (paths.contains(it.key()))
            recycle(it.value());
        else
            cells.insert(moved(it.key()), it.value());
    }
    m_cells = cells;
    m_counts = *counts;
    layoutRows();
    showVisibleCells();
}

void ItemListView::insertSections(const QList<int> &sections)
{
    // Each shift feeds the next test: inserting sections 0 and 2 takes a selection in section 1 to
    // 2 and then to 3.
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
            // Counted first and applied once, so each test sees the old section. Deleting 0 and 2
            // moves a selection in section 3 to 1.
            int shift = 0;
            for (int s : sections)
                if (s < m_selected->section)
                    ++shift;
            m_selected->section -= shift;
        }
    }
    rebuild();
}

// Flows the items of each section from left to right, wrapping into lines, with headers and
// footers between. Items as wide as the list get one line each, which makes a plain table.
void ItemListView::layoutRows()
{
    if (m_horizontal) {
        layoutLine();
        return;
    }
    // The list's own width: the viewport catches up only once the list has been shown.
    const int width = this->width();
    QList<Section> sections(m_counts.size());
    int y = 0;
    if (m_tableHeader) {
        m_tableHeader->setGeometry(0, 0, width, m_tableHeader->height());
        y = m_tableHeader->height();
    }
    for (int s = 0; s < m_counts.size(); ++s) {
        if (QWidget *h = m_headers.value(s)) {
            const int hh = headerHeight(s, h);
            // A header of no height is not drawn (a widget may refuse to shrink to nothing).
            h->setGeometry(0, y, width, hh);
            h->setVisible(hh > 0);
            y += hh;
        } else {
            // Space can be reserved for a header without a widget.
            y += headerHeight(s, nullptr);
        }
        Section &section = sections[s];
        const int n = m_counts[s];
        section.rects.resize(n);
        section.lineBottoms.resize(n);
        int x = 0, lineHeight = 0, lineStart = 0;
        // Gives all items of a finished line the same bottom, at least one pixel below its top, so
        // pathsIn can search the bottoms and still find lines of no height.
        const auto endLine = [&](int end) {
            const int bottom = y + std::max(lineHeight, 1);
            std::fill(section.lineBottoms.begin() + lineStart, section.lineBottoms.begin() + end, bottom);
        };
        for (int r = 0; r < n; ++r) {
            const QSize size = cellSize({s, r}, width);
            // The first item on a line is never wrapped, only cut to the width. With width 320,
            // items 100 wide and spacing 10, items start at 0, 110 and 220; the fourth would start
            // at 330 and wraps.
            if (x > 0 && x + size.width() > width) {
                endLine(r);
                y += lineHeight + lineSpacing;
                x = 0;
                lineHeight = 0;
                lineStart = r;
            }
            const QRect rect(x, y, std::min(size.width(), width), size.height());
            section.rects[r] = rect;
            x += rect.width() + itemSpacing;
            lineHeight = std::max(lineHeight, rect.height());
        }
        // Closes the last line. An empty section fills nothing and adds no height.
        endLine(n);
        y += lineHeight;
        if (QWidget *f = makesFootersInView ? nullptr : m_footers.value(s)) {
            const int fh = footerHeight(s, f);
            f->setGeometry(0, y, width, fh);
            f->setVisible(fh > 0);
            section.footer = QRect(0, y, width, fh);
            y += fh;
        } else {
            const int fh = footerHeight(s, nullptr);
            // Kept even without a widget, since showVisibleFooters decides from this rectangle
            // whether to make one.
            section.footer = QRect(0, y, width, fh);
            y += fh;
        }
    }
    if (m_tableFooter) {
        m_tableFooter->setGeometry(0, y, width, m_tableFooter->height());
        y += m_tableFooter->height();
    }
    // Stored before the resize and the new scroll range: a clamped scroll value signals a change,
    // and showVisibleCells then reads this layout.
    m_sections = sections;
    m_layoutWidth = width;
    m_content->resize(width, y);
    // Set here too: a list not shown yet has no scroll range from its viewport, yet may be scrolled.
    verticalScrollBar()->setRange(0, std::max(0, y - height()));
}

// One line across every section, each item at the top; the content is as wide as the items.
void ItemListView::layoutLine()
{
    QList<Section> sections(m_counts.size());
    int x = 0, bottom = 0;
    for (int s = 0; s < m_counts.size(); ++s) {
        Section &section = sections[s];
        const int n = m_counts[s];
        section.rects.resize(n);
        section.lineBottoms.resize(n);
        for (int r = 0; r < n; ++r) {
            const QSize size = cellSize({s, r}, this->width());
            // Spacing goes before each item but the first, across section borders too, so none
            // trails at the end. Three items 100 wide with spacing 10 give a content width of 320.
            if (x > 0)
                x += itemSpacing;
            section.rects[r] = QRect(x, 0, size.width(), size.height());
            section.lineBottoms[r] = std::max(size.height(), 1);
            bottom = std::max(bottom, size.height());
            x += size.width();
        }
    }
    m_sections = sections;
    m_layoutWidth = this->width();
    // At least as tall as the list, so taps below short items still land on the content.
    m_content->resize(x, std::max(bottom, height()));
    horizontalScrollBar()->setRange(0, std::max(0, x - this->width()));
    verticalScrollBar()->setRange(0, 0);
}

QRect ItemListView::visibleRect() const
{
    // The list's own size is used, as in the layout, and not the viewport's.
    if (m_horizontal)
        return QRect(QPoint(horizontalScrollBar()->value(), 0), size());
    // A negative width means that no column range has been set.
    if (m_columnsWidth >= 0)
        return QRect(m_columnsLeft, verticalScrollBar()->value(), m_columnsWidth, height());
    return QRect(QPoint(0, verticalScrollBar()->value()), size());
}

void ItemListView::setVisibleColumns(int left, int width)
{
    if (left == m_columnsLeft && width == m_columnsWidth)
        return;
    m_columnsLeft = left;
    m_columnsWidth = width;
    showVisibleCells();
}

QList<IndexPath> ItemListView::pathsIn(const QRect &area) const
{
    QList<IndexPath> paths;
    if (m_horizontal) {
        for (int s = 0; s < m_sections.size(); ++s)
            for (int r = 0; r < m_sections[s].rects.size(); ++r) {
                const QRect &rect = m_sections[s].rects[r];
                // An item of no width counts as one pixel, so it can still get a cell.
                if (rect.left() <= area.right() && rect.left() + std::max(rect.width(), 1) > area.left())
                    paths.append({s, r});
            }
        return paths;
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        const auto first = std::upper_bound(section.lineBottoms.begin(), section.lineBottoms.end(), area.top());
        for (auto r = int(first - section.lineBottoms.begin()); r < section.rects.size(); ++r) {
            const QRect &rect = section.rects[r];
            // Tops never decrease within a section, so nothing further down can be in view.
            if (rect.top() > area.bottom())
                break;
            if (m_columnsWidth >= 0 && (rect.left() > area.right() || rect.right() < area.left()))
                continue;
            // By rows alone: a row of no height still has a cell while its place is in view.
            if (rect.top() + std::max(rect.height(), 1) > area.top())
                paths.append({s, r});
        }
    }
    return paths;
}

void ItemListView::showVisibleFooters(const QRect &area)
{
    for (auto it = m_footers.begin(); it != m_footers.end();) {
        const int s = it.key();
        if (s < m_sections.size() && m_sections[s].footer.intersects(area)) {
            it.value()->setGeometry(m_sections[s].footer);
            ++it;
        } else {
            // Footers that leave the area are deleted, not pooled; the loop below makes them again
            // when they return.
            delete it.value();
            it = m_footers.erase(it);
        }
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        const QRect &rect = m_sections[s].footer;
        if (rect.height() <= 0 || !rect.intersects(area) || m_footers.contains(s))
            continue;
        if (QWidget *footer = makeFooter(s)) {
            footer->setParent(m_content);
            footer->setGeometry(rect);
            footer->show();
            m_footers.insert(s, footer);
        }
    }
}

void ItemListView::showVisibleCells()
{
    // The margin widens the area only along the scrolling direction.
    const QRect area = m_horizontal ? visibleRect().adjusted(-preloadMargin, 0, preloadMargin, 0)
                                    : visibleRect().adjusted(0, -preloadMargin, 0, preloadMargin);
    if (makesFootersInView)
        showVisibleFooters(area);
    const QList<IndexPath> wanted = pathsIn(area);
    const QSet<IndexPath> keep(wanted.begin(), wanted.end());
    // Cells are given back first, so the rows coming in can reuse them.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (keep.contains(it.key())) {
            ++it;
        } else {
            QWidget *cell = it.value();
            // Taken out of the map first, because recycle may delete the cell.
            it = m_cells.erase(it);
            recycle(cell);
        }
    }
    for (const IndexPath &p : wanted) {
        if (QWidget *cell = m_cells.value(p)) {
            // A kept cell is placed again, as a new layout may have moved its row.
            cell->setGeometry(rectFor(p));
            cell->setVisible(!rectFor(p).isEmpty());
        } else {
            realise(p);
        }
    }
}

void ItemListView::realise(const IndexPath &path)
{
    QWidget *cell = makeCell(path);
    // Without a cell the path stays out of m_cells, so the next pass asks for it again.
    if (!cell)
        return;
    // Reparenting hides a widget in Qt, so it is done only when needed and before the cell is
    // shown.
    if (cell->parentWidget() != m_content)
        cell->setParent(m_content);
    // Must precede markSelected, which finds the cell through this map.
    m_cells.insert(path, cell);
    cell->setGeometry(rectFor(path));
    if (m_selected == path)
        markSelected(path, true);
    // A row of no height is not drawn (a cell may refuse to shrink to nothing).
    cell->setVisible(!rectFor(path).isEmpty());
    cellPlaced(path, cell);
}

void ItemListView::recycle(QWidget *cell)
{
    const QString identifier = cell->property(reuseIdentifierProperty).toString();
    // A cell that did not come from dequeueReusableCell has no identifier and no pool to return
    // to, so it is deleted.
    if (identifier.isEmpty()) {
        delete cell;
        return;
    }
    cell->hide();
    // Otherwise the next row to use this cell would look selected.
    if (cell->property(selectedProperty).toBool())
        cell->setProperty(selectedProperty, false);
    m_pool[identifier].append(cell);
}

void ItemListView::recycleAll()
{
    const QList<QWidget *> cells = m_cells.values();
    m_cells.clear();
    for (QWidget *cell : cells)
        recycle(cell);
}

namespace {
void replaceView(QPointer<QWidget> &slot, QWidget *view, QWidget *parent)
{
    // Setting the same view again must stop here, or the delete below would destroy the view about
    // to be installed.
    if (slot == view)
        return;
    delete slot.data();
    slot = view;
    if (view) {
        view->setParent(parent);
        // setParent leaves the view hidden.
        view->show();
    }
}
} // namespace

void ItemListView::setTableHeaderView(QWidget *view)
{
    replaceView(m_tableHeader, view, m_content);
    // The header's height moves every row below it.
    layoutRows();
    showVisibleCells();
}

void ItemListView::setTableFooterView(QWidget *view)
{
    replaceView(m_tableFooter, view, m_content);
    layoutRows();
    showVisibleCells();
}

void ItemListView::setBackgroundView(QWidget *view)
{
    // Parented to the viewport, not the content, so it stays still while the rows scroll over it.
    replaceView(m_background, view, viewport());
    if (view) {
        view->setGeometry(viewport()->rect());
        view->lower();
    }
}

void ItemListView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Only the first showing loads; a list already filled by reloadData is left as it is.
    if (!m_loaded)
        reloadData();
}

void ItemListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_background)
        m_background->setGeometry(viewport()->rect());
    // Row sizes depend on the width alone, so a change of height needs only a new scroll range.
    // The horizontal layout also uses the height for its content.
    if (width() != m_layoutWidth || m_horizontal)
        layoutRows();
    else
        verticalScrollBar()->setRange(0, std::max(0, m_content->height() - height()));
    showVisibleCells();
}

QWidget *ItemListView::cellAt(const IndexPath &path) const
{
    QWidget *cell = m_cells.value(path);
    // Cells made early in the preload margin exist but do not count as visible.
    return cell && visibleRect().intersects(rectFor(path)) ? cell : nullptr;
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
    // The hash has no order, so the paths are sorted to return cells from top to bottom.
    std::sort(paths.begin(), paths.end());
    QList<QWidget *> cells;
    for (const IndexPath &p : paths)
        cells.append(m_cells.value(p));
    return cells;
}

void ItemListView::markSelected(const IndexPath &path, bool selected)
{
    // A selected row off screen may have no cell; realise marks it when one is made.
    if (QWidget *cell = m_cells.value(path)) {
        cell->setProperty(selectedProperty, selected);
        cell->update();
    }
}

// Selecting from code moves the mark and scrolls but notifies nobody; didSelect and didDeselect
// are called by tapItem.
void ItemListView::selectItem(const IndexPath &path, ScrollPosition position)
{
    if (!exists(path))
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
    if (!m_allowsSelection || !exists(path))
        return;
    // Tapping the selected row again skips this part but still reports didSelect.
    if (m_selected && *m_selected != path) {
        // A copy is needed, since deselectItem clears m_selected while the old path is still in
        // use.
        const IndexPath old = *m_selected;
        deselectItem(old);
        didDeselect(old);
    }
    selectItem(path);
    didSelect(path);
}

void ItemListView::handleTap(QPointF at)
{
    const QPoint point = at.toPoint();
    // pathsIn chooses by lines and can return neighbours on the same line, so the rectangle is
    // tested too. A tap in the spacing between items selects nothing.
    for (const IndexPath &p : pathsIn(QRect(point, QSize(1, 1))))
        if (rectFor(p).contains(point)) {
            tapItem(p);
            return;
        }
}

void ItemListView::scrollToItem(const IndexPath &path, ScrollPosition position)
{
    if (!exists(path))
        return;
    const QRect r = rectFor(path);
    const int h = height();
    QScrollBar *bar = verticalScrollBar();
    // For a row from 400 to 449 in a list 300 high, top scrolls to 400, middle to 424 - 150 = 274
    // and bottom to 150. With none, a row already fully in view does not scroll.
    switch (position) {
    case ScrollPosition::top:
        bar->setValue(r.top());
        break;
    case ScrollPosition::middle:
        bar->setValue(r.center().y() - h / 2);
        break;
    case ScrollPosition::bottom:
        bar->setValue(r.bottom() - h + 1);
        break;
    case ScrollPosition::none:
        if (r.top() < bar->value())
            bar->setValue(r.top());
        else if (r.bottom() >= bar->value() + h)
            bar->setValue(r.bottom() - h + 1);
        break;
    }
    // Called directly because an unchanged scroll value sends no signal.
    showVisibleCells();
}

void ItemListView::setRefreshControl(RefreshControl *control)
{
    m_refresh = control;
    if (control && !control->parent())
        control->setParent(this);
    // Made once; its action reads m_refresh when it runs, so a later control is used without a new
    // recogniser.
    if (!m_pull) {
        m_pull = new PanGestureRecognizer(viewport(), [this](GestureRecognizer &g) {
            auto &pan = static_cast<PanGestureRecognizer &>(g);
            // Decided on release: the list must be at its top and the drag at least the threshold
            // long downwards.
            if (g.state() == GestureRecognizer::State::ended && m_refresh && verticalScrollBar()->value() == 0
                && pan.translation().y() >= RefreshControl::threshold)
                m_refresh->pull();
        });
        m_pull->setCancelsTouchesInView(false);
    }
}

} // namespace kit
