#pragma once
#include <QHash>
#include "kit/ui/ItemListView.h"

namespace kit {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView &) { return 1; }
    virtual int numberOfRows(TableView &table, int section) = 0;
    // The row's cell: a new one, or one from the table's dequeueReusableCell; the table owns it.
    // Asked only when the row comes on screen, again each time it does.
    virtual QWidget *cellForRow(TableView &table, const IndexPath &path) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // Negative: the table's row height.
    virtual double heightForRow(TableView &, const IndexPath &) { return -1; }
    virtual QWidget *viewForHeader(TableView &, int) { return nullptr; }
    // Negative: the header view's own height (0 without one).
    virtual double heightForHeader(TableView &, int) { return -1; }
    virtual QWidget *viewForFooter(TableView &, int) { return nullptr; }
    virtual double heightForFooter(TableView &, int) { return -1; }
    virtual void didSelectRow(TableView &, const IndexPath &) {}
    virtual void didDeselectRow(TableView &, const IndexPath &) {}
    // The row's cell has just been placed and is about to show.
    virtual void willDisplayCell(TableView &, QWidget *, const IndexPath &) {}
};

// A table: one column of rows in sections, fed by a data source and told about taps by a delegate.
class TableView : public ItemListView {
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr) : ItemListView(parent) {}

    void setDataSource(TableViewDataSource *source) { m_source = source; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }
    TableViewDataSource *dataSource() const { return m_source; }
    TableViewDelegate *delegate() const { return m_delegate; }
    double rowHeight = 44;
    // Rows whose delegate height is negative take the height their cell asks for (its minimum
    // height, else its size hint, never less than rowHeight) once the cell has been made; until
    // then rowHeight stands in.
    bool automaticRowHeights = false;

    int numberOfRows(int section) const { return numberOfItems(section); }
    QWidget *cellForRow(const IndexPath &path) const { return cellAt(path); }
    void reloadRows(const QList<IndexPath> &paths) { reloadItems(paths); }
    void insertRows(const QList<IndexPath> &paths) { insertItems(paths); }
    void deleteRows(const QList<IndexPath> &paths) { deleteItems(paths); }
    void selectRow(const IndexPath &path, ScrollPosition position = ScrollPosition::none) { selectItem(path, position); }
    void deselectRow(const IndexPath &path) { deselectItem(path); }
    void scrollToRow(const IndexPath &path, ScrollPosition position) { scrollToItem(path, position); }
    std::optional<IndexPath> indexPathForSelectedRow() const { return selectedIndexPath(); }
    // Measures the made rows of automatic height again and moves the rows below, keeping every cell
    // (a row growing with its text keeps the keyboard).
    void beginUpdates() {}
    void endUpdates();

protected:
    int sectionCount() override;
    int itemCount(int section) override;
    QWidget *makeCell(const IndexPath &path) override;
    QSize cellSize(const IndexPath &path, int width) override;
    QWidget *makeHeader(int section) override;
    int headerHeight(int section, QWidget *header) override;
    QWidget *makeFooter(int section) override;
    int footerHeight(int section, QWidget *footer) override;
    void cellPlaced(const IndexPath &path, QWidget *cell) override;
    void didSelect(const IndexPath &path) override;
    void didDeselect(const IndexPath &path) override;

private:
    TableViewDataSource *m_source = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    // Whether the row's measured height changed.
    bool measure(const IndexPath &path, QWidget *cell);
    QHash<IndexPath, int> m_measured;
    bool m_relayoutQueued = false;
};

} // namespace kit
