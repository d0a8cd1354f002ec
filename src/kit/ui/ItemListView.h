#pragma once
#include "kit/ui/IndexPath.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

namespace kit {

class PanGestureRecognizer;

// Pull-to-refresh: a drag down past the top of the list starts it; the owner ends it.
class RefreshControl : public QObject {
    Q_OBJECT
public:
    explicit RefreshControl(std::function<void()> valueChanged = {}, QObject *parent = nullptr)
        : QObject(parent), m_handler(std::move(valueChanged))
    {
    }
    void beginRefreshing() { m_refreshing = true; }
    void endRefreshing() { m_refreshing = false; }
    bool isRefreshing() const { return m_refreshing; }
    // As a pull by the user: starts refreshing and tells the owner, unless already refreshing.
    void pull();
    // How far a drag must pull the list down, in points.
    static constexpr double threshold = 60;

private:
    std::function<void()> m_handler;
    bool m_refreshing = false;
};

// The engine behind tables and collections: sections of cells with headers and footers, laid out in
// one scrolling column (cells flow into lines when narrower than the list), with selection, reloads,
// inserts and deletes.
//
// Only the rows on screen (and a short margin around it) have cells: rects come from the sizes the
// subclass gives, and a cell is asked for when its row scrolls in. A row scrolled out gives its cell
// back: to the reuse pool when the cell came from dequeueReusableCell (or carries
// reuseIdentifierProperty), else the cell is destroyed. Headers and footers are built for every
// section, since their heights may come from the views themselves; footers only while in view with
// makesFootersInView.
class ItemListView : public QScrollArea {
    Q_OBJECT
public:
    enum class ScrollPosition { none, top, middle, bottom };
    using CellFactory = std::function<QWidget *()>;

    explicit ItemListView(QWidget *parent = nullptr);
    ~ItemListView() override;

    void reloadData();
    void reloadSections(const QList<int> &sections);
    void reloadItems(const QList<IndexPath> &paths);
    // The data source must already hold the change; a count that does not add up reloads everything.
    void insertItems(const QList<IndexPath> &paths);
    void deleteItems(const QList<IndexPath> &paths);
    void insertSections(const QList<int> &sections);
    void deleteSections(const QList<int> &sections);

    // Cells made for an identifier are kept for reuse once their rows scroll out.
    void registerCell(const QString &identifier, CellFactory factory);
    // For the data source: a pooled cell of that kind, else a new one from its factory (null, with a
    // warning, for an identifier never registered). The data source sets its content either way.
    QWidget *dequeueReusableCell(const QString &identifier, const IndexPath &path);

    int numberOfSections() const { return int(m_counts.size()); }
    int numberOfItems(int section) const;
    // The cell at the path while it is on screen, else null.
    QWidget *cellAt(const IndexPath &path) const;
    // The cell at the path while it exists: rows on screen or just beside it have one, others not.
    QWidget *anyCellAt(const IndexPath &path) const { return m_cells.value(path); }
    // The rows whose cells are made now.
    QList<IndexPath> madePaths() const { return m_cells.keys(); }
    std::optional<IndexPath> indexPathFor(const QWidget *cell) const;
    QList<QWidget *> visibleCells() const;
    // Known for every row, whether it has a cell or not.
    QRect rectFor(const IndexPath &path) const;
    QWidget *headerView(int section) const { return m_headers.value(section); }
    QWidget *footerView(int section) const { return m_footers.value(section); }

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    // Footers made only while their sections are in view, for lists of many sections whose footer
    // heights the subclass knows without the views.
    bool makesFootersInView = false;
    // All items in one line that scrolls sideways (an attachment strip); no headers or footers. Set before the first reload.
    void setScrollsHorizontally(bool horizontal);
    bool scrollsHorizontally() const { return m_horizontal; }
    // For a vertical list inside a view that moves it sideways: only the columns from left, width
    // wide, are in view, so only they get cells. A negative width puts every column in view.
    void setVisibleColumns(int left, int width);
    std::optional<IndexPath> selectedIndexPath() const { return m_selected; }
    // Selects without telling the delegate, as a program selection does.
    void selectItem(const IndexPath &path, ScrollPosition position = ScrollPosition::none);
    void deselectItem(const IndexPath &path);
    // As a tap on the cell: selects it and tells the delegate.
    void tapItem(const IndexPath &path);
    void scrollToItem(const IndexPath &path, ScrollPosition position);

    RefreshControl *refreshControl() const { return m_refresh; }
    void setRefreshControl(RefreshControl *control);

    QWidget *contentView() const { return m_content; }

    // A view above the first section and one below the last, scrolling with the rows at their own
    // heights; the list takes them over (a replaced one is deleted). Vertical lists only.
    void setTableHeaderView(QWidget *view);
    QWidget *tableHeaderView() const { return m_tableHeader; }
    void setTableFooterView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooter; }
    // A view behind the rows filling the list's visible area, not scrolling (a placeholder, an empty
    // state); the list takes it over.
    void setBackgroundView(QWidget *view);
    QWidget *backgroundView() const { return m_background; }
    static constexpr const char *selectedProperty = "kitSelected";
    static constexpr const char *reuseIdentifierProperty = "kitReuseIdentifier";

protected:
    virtual int sectionCount() = 0;
    virtual int itemCount(int section) = 0;
    virtual QWidget *makeCell(const IndexPath &path) = 0;
    virtual QSize cellSize(const IndexPath &path, int width) = 0;
    virtual QWidget *makeHeader(int) { return nullptr; }
    virtual int headerHeight(int, QWidget *header) { return header ? header->sizeHint().height() : 0; }
    virtual QWidget *makeFooter(int) { return nullptr; }
    virtual int footerHeight(int, QWidget *footer) { return footer ? footer->sizeHint().height() : 0; }
    // A cell has just been made and placed at its row's rectangle.
    virtual void cellPlaced(const IndexPath &, QWidget *) {}
    virtual void didSelect(const IndexPath &) {}
    virtual void didDeselect(const IndexPath &) {}
    int itemSpacing = 0;
    int lineSpacing = 0;

    void resizeEvent(QResizeEvent *event) override;
    // A list never loaded loads as it first shows: its owner may fill its source after setting it.
    void showEvent(QShowEvent *event) override;

private:
    struct Section {
        QList<QRect> rects;
        // The bottom of each row's line (a line of no height counts one point): it never decreases
        // along a section, so the rows in view are found by a search.
        QList<int> lineBottoms;
        QRect footer;
    };

    bool exists(const IndexPath &path) const;
    void rebuild();
    // The data source's item counts when they are what the change (rows "inserted" or "deleted")
    // leaves; otherwise the list is built again from the data source, the mismatch logged, and
    // nothing answered.
    std::optional<QList<int>> countsAfter(const QList<int> &expected, const char *change);
    void layoutRows();
    void layoutLine();
    void showVisibleCells();
    void showVisibleFooters(const QRect &area);
    QRect visibleRect() const;
    QList<IndexPath> pathsIn(const QRect &area) const;
    void realise(const IndexPath &path);
    void recycle(QWidget *cell);
    void recycleAll();
    void markSelected(const IndexPath &path, bool selected);
    void handleTap(QPointF at);

    QWidget *m_content;
    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;
    QPointer<QWidget> m_background;
    QList<int> m_counts;
    bool m_loaded = false; // the counts have been asked of the source
    QList<Section> m_sections;
    int m_layoutWidth = -1;
    QHash<IndexPath, QWidget *> m_cells;
    QHash<QString, CellFactory> m_factories;
    QHash<QString, QList<QWidget *>> m_pool;
    QHash<int, QWidget *> m_headers;
    QHash<int, QWidget *> m_footers;
    std::optional<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_horizontal = false;
    int m_columnsLeft = 0;
    int m_columnsWidth = -1;
    QPointer<RefreshControl> m_refresh;
    PanGestureRecognizer *m_pull = nullptr;
};

} // namespace kit
