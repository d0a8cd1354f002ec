// A day of 1,000 task rows in a kit::TableView, beside a bare QListView whose delegate paints the
// same rows: the first paint (build, load, lay out, render) and one scroll step (a screen down, then
// render). The goal: 1,000 tasks cost what one screenful costs, so kit's first paint of 1,000 rows is
// set beside its first paint of 10.
//
// Run with --benchmark_repetitions=7: the ratios are taken from the medians.
#include "RatioReporter.h"

#include "kit/ui/TableView.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {
constexpr int rowWidth = 375;
constexpr int rowHeight = 120;
const QSize screen(375, 667);

QString title(int row) { return QStringLiteral("Task %1").arg(100000 + row); }
QString address(int row) { return QStringLiteral("%1 Harbour Street, Unit %2").arg(row % 200 + 1).arg(row % 7 + 1); }
QString timeSlot(int row)
{
    return QStringLiteral("%1:00 - %1:30").arg(6 + row % 14, 2, 10, QLatin1Char('0'));
}

// A task row as a screen builds one: three labels in a column.
class TaskCell : public QWidget {
public:
    TaskCell()
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(m_title = new QLabel);
        column->addWidget(m_address = new QLabel);
        column->addWidget(m_time = new QLabel);
        QFont bold = m_title->font();
        bold.setBold(true);
        m_title->setFont(bold);
    }
    void show(int row)
    {
        m_title->setText(title(row));
        m_address->setText(address(row));
        m_time->setText(timeSlot(row));
    }

private:
    QLabel *m_title;
    QLabel *m_address;
    QLabel *m_time;
};

struct TaskRows : kit::TableViewDataSource {
    int count;
    explicit TaskRows(int count) : count(count) {}
    int numberOfRows(kit::TableView &, int) override { return count; }
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override
    {
        auto *cell = static_cast<TaskCell *>(table.dequeueReusableCell(QStringLiteral("task"), path));
        cell->show(path.row);
        return cell;
    }
};

struct KitList {
    explicit KitList(int rows) : source(rows)
    {
        table.resize(screen);
        table.rowHeight = rowHeight;
        table.registerCell(QStringLiteral("task"), [] { return new TaskCell; });
        table.setDataSource(&source);
        table.reloadData();
        table.show();
    }
    TaskRows source;
    kit::TableView table;
};

// The same rows painted by a delegate: what an item view costs at its leanest.
class TaskDelegate : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {rowWidth, rowHeight}; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &panel, painter, option.widget);
        const int row = index.row();
        const QRect lines = option.rect.adjusted(11, 11, -11, -11);
        const int line = lines.height() / 3;
        painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const int align = Qt::AlignLeft | Qt::AlignVCenter;
        painter->drawText(lines.adjusted(0, 0, 0, -2 * line), align, index.data().toString());
        painter->setFont(option.font);
        painter->drawText(lines.adjusted(0, line, 0, -line), align, address(row));
        painter->drawText(lines.adjusted(0, 2 * line, 0, 0), align, timeSlot(row));
        painter->restore();
    }
};

struct BareList {
    explicit BareList(int rows)
    {
        QStringList titles;
        for (int i = 0; i < rows; ++i)
            titles.append(title(i));
        model.setStringList(titles);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setFrameShape(QFrame::NoFrame);
        // As kit's lists: no scroll bars taking room or paint.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(screen);
        view.show();
        view.doItemsLayout();
    }
    QStringListModel model;
    TaskDelegate delegate;
    QListView view;
};

QAbstractScrollArea &widgetOf(KitList &list) { return list.table; }
QAbstractScrollArea &widgetOf(BareList &list) { return list.view; }

template <typename List> void FirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        auto list = std::make_unique<List>(int(state.range(0)));
        QPixmap pixels = widgetOf(*list).grab();
        benchmark::DoNotOptimize(pixels);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

template <typename List> void ScrollStep(benchmark::State &state)
{
    List list(int(state.range(0)));
    QScrollBar *bar = widgetOf(list).verticalScrollBar();
    for (auto _ : state) {
        // From the bottom, back to the top: a jump of many screens, rare enough not to count.
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + screen.height());
        QPixmap pixels = widgetOf(list).grab();
        benchmark::DoNotOptimize(pixels);
    }
}

BENCHMARK(FirstPaint<KitList>)->Name("KitFirstPaint")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPaint<BareList>)->Name("ListViewFirstPaint")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollStep<KitList>)->Name("KitScrollStep")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollStep<BareList>)->Name("ListViewScrollStep")->Arg(1000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the ratios of CPU times (steadier than wall time on a shared machine;
// all the work runs on the calling thread), from the medians when the runs were repeated.
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        [](const RatioReporter &r) {
            r.printRatio("first paint, kit / QListView, 1,000 rows", "KitFirstPaint/1000", "ListViewFirstPaint/1000");
            r.printRatio("scroll step, kit / QListView, 1,000 rows", "KitScrollStep/1000", "ListViewScrollStep/1000");
            r.printRatio("kit first paint, 1,000 rows / 10 rows", "KitFirstPaint/1000", "KitFirstPaint/10");
        },
        RatioReporter::Time::cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
