/*
 * Checks that table and collection views know the place of every item while building widgets just
 * around the visible part. Tasks, Tiles and Sections act as data source and delegate in one and
 * count what the views ask for; the tests compare those counts and the geometry with sums worked
 * out from the item sizes. A change to the rows is made in the data source first and then
 * announced to the table. Each view is declared after its data source, so it is destroyed first.
 */
#include "kit/ui/CollectionView.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/TableView.h"

#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <gtest/gtest.h>

using namespace kit;

namespace {
const QString taskCell = QStringLiteral("task");

// A long list of tasks: rows of 120 points, 60 for the ones whose name starts with "new". Cells come
// from the reuse pool, or fresh for each row when `reuse` is off.
struct Tasks : TableViewDataSource, TableViewDelegate {
    explicit Tasks(int count, bool reuse) : reuse(reuse)
    {
        for (int i = 0; i < count; ++i)
            names.append(QString::number(i));
    }
    QStringList names;
    bool reuse;
    int asked = 0;
    int made = 0;
    int live = 0;
    // Kept for comparing addresses, not for use: a label in here may have been destroyed.
    QSet<QWidget *> everMade;

    QLabel *newCell()
    {
        auto *label = new QLabel;
        ++made;
        ++live;
        everMade.insert(label);
        // The connection has no context object to end it, so Tasks has to outlive its labels;
        // otherwise live would be counted down in a dead object.
        QObject::connect(label, &QObject::destroyed, [this] { --live; });
        return label;
    }
    void attach(TableView &table)
    {
        table.registerCell(taskCell, [this] { return newCell(); });
        table.setDataSource(this);
        table.setDelegate(this);
    }
    int numberOfRows(TableView &, int) override { return int(names.size()); }
    QWidget *cellForRow(TableView &table, const IndexPath &p) override
    {
        ++asked;
        // The cast holds because the factory registered in attach makes labels and nothing else.
        // The text is set each time, as a pooled label still carries its former row.
        auto *label = static_cast<QLabel *>(reuse ? table.dequeueReusableCell(taskCell, p) : newCell());
        label->setText(names[p.row]);
        return label;
    }
    double heightForRow(TableView &, const IndexPath &p) override
    {
        return names[p.row].startsWith(QStringLiteral("new")) ? 60 : 120;
    }
};

QString textAt(TableView &t, IndexPath p)
{
    auto *l = qobject_cast<QLabel *>(t.anyCellAt(p));
    return l ? l->text() : QString();
}

// Reads the selection from the cells' own property and not from the table's record, so it tells
// what the cells show. Each cell passed in must be serving a row, since its index path is
// dereferenced. Selected rows 1 and 3 would give "1,3".
QString selectedRows(const QList<QWidget *> &cells, TableView &table)
{
    QStringList rows;
    for (QWidget *cell : cells)
        if (cell->property(ItemListView::selectedProperty).toBool())
            rows.append(QString::number(table.indexPathFor(cell)->row));
    return rows.join(',');
}
} // namespace

// A screen of 600 points holds five rows and a bit of the next; the list builds about that many.
TEST(ItemListView, AThousandRowsCostAScreenfulWithOrWithoutReuse)
{
    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse ? "dequeued cells" : "fresh cells");
        Tasks tasks(1000, reuse);
        TableView table;
        table.resize(375, 600);
        tasks.attach(table);
        table.reloadData();
        table.show();
        // 600 / 120 gives five rows in view; seven leaves room for a margin of two.
        EXPECT_LE(tasks.asked, 7);
        EXPECT_LE(tasks.live, 7);
        EXPECT_EQ(table.visibleCells().size(), 5);
        EXPECT_EQ(table.rectFor({0, 999}), QRect(0, 999 * 120, 375, 120)) << "every row has its place";
        EXPECT_FALSE(table.anyCellAt({0, 999}));

        int mostLive = 0;
        // Steps of 250 are shorter than the 600-point view, so no row is jumped over. The last
        // stop is 119250, where the view ends at 119850, 30 points above row 999; that row is
        // found afterwards because cells are also built just outside the view.
        for (int y = 0; y <= table.verticalScrollBar()->maximum(); y += 250) {
            table.verticalScrollBar()->setValue(y);
            mostLive = std::max(mostLive, tasks.live);
        }
        // At y = 250 the view runs from 250 to 850 and touches rows 2 to 7, which is six rows;
        // eight allows one more on either side.
        EXPECT_LE(mostLive, 8);
        EXPECT_EQ(textAt(table, {0, 999}), QStringLiteral("999")) << "the last row is reached";
        if (reuse) {
            EXPECT_LE(tasks.made, 8) << "scrolling takes cells from the pool";
            EXPECT_GE(tasks.asked, 1000) << "each row is asked for as it comes in";
        } else {
            EXPECT_GE(tasks.made, 1000);
        }
        for (QWidget *cell : table.visibleCells())
            EXPECT_EQ(cell->geometry(), table.rectFor(*table.indexPathFor(cell)));
    }
}

TEST(ItemListView, ReusedCellsShowTheirOwnRowAndTheSelectionFollowsTheRow)
{
    Tasks tasks(1000, true);
    TableView table;
    table.resize(375, 600);
    tasks.attach(table);
    table.reloadData();
    table.show();
    EXPECT_EQ(table.dequeueReusableCell(QStringLiteral("unknown"), {0, 0}), nullptr);

    Touch::tap(table.contentView(), table.rectFor({0, 1}).center());
    ASSERT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 1}));
    QWidget *selectedCell = table.cellForRow({0, 1});
    const QSet<QWidget *> firstScreen = tasks.everMade;

    table.scrollToRow({0, 500}, ItemListView::ScrollPosition::top);
    ASSERT_TRUE(table.cellForRow({0, 500})) << "the far row is built";
    EXPECT_EQ(textAt(table, {0, 500}), QStringLiteral("500"));
    EXPECT_FALSE(table.anyCellAt({0, 1}));
    // The fallback row -1 makes a cell that serves no row fail the check. Row 499 is allowed
    // because a row just above the top may be built as well.
    for (QWidget *cell : firstScreen)
        EXPECT_GE(table.indexPathFor(cell).value_or(IndexPath{0, -1}).row, 499)
            << "the first screen's cells serve the far rows";
    EXPECT_LE(tasks.made, firstScreen.size() + 1) << "a screen with part of one more row takes one more cell";
    // This cell took the tap for row 1 but now shows a far row, so its mark has to go; the
    // selection itself stays with row 1, which has no cell at the moment.
    EXPECT_FALSE(selectedCell->property(ItemListView::selectedProperty).toBool()) << "reused for another row";
    EXPECT_EQ(selectedRows(table.visibleCells(), table), QString());

    // A tap far down moves the selection; the old row's cell is not there to clear.
    Touch::tap(table.contentView(), table.rectFor({0, 502}).center());
    EXPECT_EQ(selectedRows(table.visibleCells(), table), QStringLiteral("502"));
    table.selectRow({0, 1}, ItemListView::ScrollPosition::top);
    EXPECT_EQ(selectedRows(table.visibleCells(), table), QStringLiteral("1"));
    table.scrollToRow({0, 502}, ItemListView::ScrollPosition::middle);
    // Position none still brings the row into view, as row 1 is among the visible cells
    // afterwards.
    table.scrollToRow({0, 1}, ItemListView::ScrollPosition::none);
    EXPECT_EQ(selectedRows(table.visibleCells(), table), QStringLiteral("1")) << "still selected when back";
}

// The rows after an insert or delete move by the changed row's height; cells on screen stay and only
// rows new to the screen are asked for.
TEST(ItemListView, InsertsAndDeletesMoveTheRowsAfterThem)
{
    Tasks tasks(1000, true);
    TableView table;
    table.resize(375, 600);
    tasks.attach(table);
    table.reloadData();
    table.selectRow({0, 2});
    QWidget *first = table.cellForRow({0, 0});

    tasks.names.insert(1, QStringLiteral("new"));
    int asked = tasks.asked;
    table.insertRows({{0, 1}});
    EXPECT_EQ(tasks.asked, asked + 1);
    EXPECT_EQ(table.cellForRow({0, 0}), first);
    EXPECT_EQ(table.rectFor({0, 1}), QRect(0, 120, 375, 60));
    // Old row 1 now starts at 120 + 60 = 180, below the short new row. The last row, now 1000,
    // starts at 60 + 999 * 120 = 119940.
    EXPECT_EQ(table.rectFor({0, 2}), QRect(0, 180, 375, 120));
    EXPECT_EQ(table.rectFor({0, 1000}).top(), 60 + 999 * 120);
    EXPECT_EQ(textAt(table, {0, 2}), QStringLiteral("1"));
    EXPECT_EQ(table.cellForRow({0, 2})->geometry(), table.rectFor({0, 2}));
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(table.anyCellAt({0, 3})->property(ItemListView::selectedProperty).toBool());

    // Removing index 0 twice takes out "0" and "new", which are rows 0 and 1 in the numbering
    // deleteRows gets. 1001 - 2 leaves 999 rows, row i shows i + 1, and the selection goes from 3
    // to 1.
    tasks.names.removeAt(0);
    tasks.names.removeAt(0);
    asked = tasks.asked;
    table.deleteRows({{0, 0}, {0, 1}});
    EXPECT_EQ(table.numberOfRows(0), 999);
    EXPECT_EQ(table.rectFor({0, 0}), QRect(0, 0, 375, 120));
    EXPECT_EQ(table.rectFor({0, 998}).top(), 998 * 120);
    EXPECT_FALSE(table.rectFor({0, 999}).isValid());
    EXPECT_EQ(textAt(table, {0, 0}), QStringLiteral("1"));
    EXPECT_EQ(textAt(table, {0, 5}), QStringLiteral("6"));
    // The rows move up by 120 + 60 = 180 points, which makes room for at most two more rows of 120
    // at the bottom.
    EXPECT_LE(tasks.asked, asked + 2) << "only the rows that came up";
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 1}));
}

namespace {
struct Tiles : CollectionViewDataSource, CollectionViewDelegate {
    int count = 1000;
    int asked = 0;
    IndexPath last{-1, -1};
    int numberOfItems(CollectionView &, int) override { return count; }
    QWidget *cellForItem(CollectionView &collection, const IndexPath &p) override
    {
        ++asked;
        return collection.dequeueReusableCell(QStringLiteral("tile"), p);
    }
    void didSelectItem(CollectionView &, const IndexPath &p) override { last = p; }
};
} // namespace

TEST(ItemListView, CollectionBuildsOnlyTheLinesInView)
{
    Tiles tiles;
    CollectionView collection;
    collection.resize(200, 400);
    collection.itemSize = QSize(90, 60);
    collection.setSpacing(10, 5);
    collection.registerCell(QStringLiteral("tile"), [] { return new QWidget; });
    collection.setDataSource(&tiles);
    collection.setDelegate(&tiles);
    collection.reloadData();
    collection.show();
    EXPECT_LE(tiles.asked, 16) << "seven lines of two in view, one more in the margin";
    EXPECT_EQ(collection.rectFor({0, 501}), QRect(100, 250 * 65, 90, 60));

    collection.scrollToItem({0, 501}, ItemListView::ScrollPosition::middle);
    ASSERT_TRUE(collection.cellForItem({0, 501}));
    EXPECT_EQ(collection.cellForItem({0, 501})->geometry(), collection.rectFor({0, 501}));
    EXPECT_FALSE(collection.anyCellAt({0, 0}));
    Touch::tap(collection.contentView(), collection.rectFor({0, 500}).center());
    EXPECT_EQ(tiles.last, (IndexPath{0, 500}));
    // x = 95 lies in the gap from 90 to 100 beside item 500, so the last pick stays as it was.
    Touch::tap(collection.contentView(), QPoint(95, collection.rectFor({0, 500}).center().y()));
    EXPECT_EQ(tiles.last, (IndexPath{0, 500})) << "the gap between items is no item";
}

// A thousand sections, each with a footer of known height: only the footers in view exist, each
// where its section ends, and scrolling brings the others in.
TEST(ItemListView, FootersInViewOnlyWhenAsked)
{
    // A section takes 2 * 50 + 40 = 140 points, so footer n starts at n * 140 + 100. A view of 600
    // points holds four of them, at 100, 240, 380 and 520. Since heightForFooter gives the height
    // without a widget, the places are known before a footer is made.
    struct Sections : TableViewDataSource, TableViewDelegate {
        int made = 0;
        int numberOfSections(TableView &) override { return 1000; }
        int numberOfRows(TableView &, int) override { return 2; }
        QWidget *cellForRow(TableView &, const IndexPath &) override { return new QLabel; }
        double heightForRow(TableView &, const IndexPath &) override { return 50; }
        double heightForFooter(TableView &, int) override { return 40; }
        QWidget *viewForFooter(TableView &, int section) override
        {
            ++made;
            return new QLabel(QString::number(section));
        }
    } sections;
    for (const bool inView : {false, true}) {
        SCOPED_TRACE(inView ? "in view" : "all");
        sections.made = 0;
        TableView table;
        table.resize(375, 600);
        table.makesFootersInView = inView;
        table.setDataSource(&sections);
        table.setDelegate(&sections);
        table.reloadData();
        table.show();
        if (!inView) {
            EXPECT_EQ(sections.made, 1000);
            continue;
        }
        EXPECT_LE(sections.made, 6);
        ASSERT_NE(table.footerView(0), nullptr);
        EXPECT_EQ(table.footerView(0)->geometry(), QRect(0, 100, 375, 40));
        EXPECT_EQ(table.footerView(999), nullptr);
        table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
        ASSERT_NE(table.footerView(999), nullptr);
        EXPECT_EQ(qobject_cast<QLabel *>(table.footerView(999))->text(), "999");
        EXPECT_EQ(table.footerView(999)->geometry(), QRect(0, 999 * 140 + 100, 375, 40));
        EXPECT_EQ(table.footerView(0), nullptr);
    }
}

// The list's header and footer scroll with the rows and push them down; the background stays put
// behind them; each row tells the delegate it is about to show.
TEST(ItemListView, HeaderFooterAndBackgroundFrameTheRows)
{
    struct Shown : Tasks {
        using Tasks::Tasks;
        QList<int> shown;
        void willDisplayCell(TableView &, QWidget *, const IndexPath &p) override { shown << p.row; }
    } tasks(3, true);
    TableView table;
    table.resize(300, 600);
    tasks.attach(table);
    auto *header = new QWidget;
    // The width of 10 gives way to the list's 300, while the height of 200 is kept and sets where
    // the rows begin.
    header->resize(10, 200);
    table.setTableHeaderView(header);
    auto *footer = new QWidget;
    footer->resize(10, 75);
    table.setTableFooterView(footer);
    QPointer<QWidget> background = new QWidget;
    table.setBackgroundView(background);
    table.reloadData();

    EXPECT_EQ(table.rectFor({0, 0}).top(), 200);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(footer->geometry(), QRect(0, 200 + 3 * 120, 300, 75));
    EXPECT_EQ(table.contentView()->height(), 200 + 360 + 75);
    EXPECT_EQ(background->parentWidget(), table.viewport());
    // The three rows end at 560, inside the 600 points, so each is announced once, in order.
    EXPECT_EQ(tasks.shown, QList<int>({0, 1, 2}));

    table.setBackgroundView(nullptr);
    // Taking the background away also deletes it, as the guarded pointer shows.
    EXPECT_TRUE(background.isNull());
    table.setTableHeaderView(nullptr);
    EXPECT_EQ(table.rectFor({0, 0}).top(), 0);
}
