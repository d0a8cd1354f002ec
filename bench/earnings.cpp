// The weekly earnings: a week's reply of 7 day lists of 300 tasks read into records with each task's
// row text, against bare QJsonDocument reading the same keys (goal: at most 2x); and one frame of the
// seven bar cells growing, against bare QPainter drawing the same paths (goal: at most 1.5x).
#include "RatioReporter.h"

#include "earnings/BarGraphCell.h"
#include "earnings/EarningModel.h"
#include "earnings/WeeklyReportReply.h"

#include "kit/core/Clock.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Runs two pairs of benchmarks, setting library code beside a bare Qt version of the same work.
// One pair parses a generated JSON reply and walks its jobs; the other paints seven bar cells into
// an image. A Week holds those cells and its constructor moves the manual clock on, so main has to
// switch the clock to manual before a benchmark builds one. The reporter pairs the results by
// function name.
constexpr int days = 7;
constexpr int tasksPerDay = 300;
constexpr int cellWidth = 46;
constexpr int cellHeight = 233;

QByteArray weekReply()
{
    QJsonArray weekTasks, report;
    for (int d = 0; d < days; ++d) {
        QJsonArray tasks;
        // The day is worth 1000 in the id, more than the 300 tasks of a day, so ids do not
        // collide: the last task of the last day gets 24606299. Order ids do repeat from day to
        // day.
        for (int t = 0; t < tasksPerDay; ++t)
            tasks.append(QJsonObject{{"job_id", 24600000 + d * 1000 + t}, {"job_type", "Delivery"}, {"job_status", 2 + t % 2},
                                     {"time", "10:15"}, {"date", "Mon, 14 Dec"}, {"total", 12.5 + t},
                                     {"duration", "25 min"}, {"distance", "4 km"}, {"order_id", QString::number(40000 + t)}});
        weekTasks.append(tasks);
        report.append(QJsonObject{{"date", "14"}, {"day", "Mon"}, {"day_id", d + 1}, {"total", 120.5},
                                  {"hourly_earnings_data", QJsonObject{{"earnings", 40}, {"onDutyTime", "5h"}}}});
    }
    const QJsonObject data{{"week_total", 999.5}, {"offset", -1}, {"week_report", report}, {"week_tasks", weekTasks}};
    return QJsonDocument(QJsonObject{{"status", 200}, {"message", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

void BareWeekRead(benchmark::State &state)
{
    const QByteArray bytes = weekReply();
    for (auto _ : state) {
        // Parsing sits inside the timed loop here and in WeekReplyIntoRows, so the ratio compares
        // whole reads of the same bytes, not just the walk over 2,100 jobs.
        const QJsonObject data = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toObject();
        qint64 sum = 0;
        for (const QJsonValue &day : data.value(QStringLiteral("week_tasks")).toArray())
            for (const QJsonValue &value : day.toArray()) {
                const QJsonObject job = value.toObject();
                // Adding up numbers and text lengths forces the nine values of a job to be read.
                // The first job gives 24600000 + 2, then 39 characters of text, then 12 from its
                // total of 12.5 cut to a whole number: 24600053.
                sum += job.value(QStringLiteral("job_id")).toInteger() + job.value(QStringLiteral("job_status")).toInteger();
                for (const char *key : {"job_type", "time", "date", "duration", "distance", "order_id"})
                    sum += job.value(QLatin1String(key)).toString().size();
                sum += qint64(job.value(QStringLiteral("total")).toDouble());
            }
        benchmark::DoNotOptimize(sum);
    }
}

void WeekReplyIntoRows(benchmark::State &state)
{
    const QByteArray bytes = weekReply();
    const drovel::EarningModel model;
    for (auto _ : state) {
        // Kept in a named variable because the loops below hold references into its lists.
        const auto reply = drovel::WeeklyReportReply::read(QJsonDocument::fromJson(bytes).object());
        qsizetype length = 0;
        for (const QList<drovel::WEEK_JOBS> &day : *reply->weekTasks)
            for (const drovel::WEEK_JOBS &job : day)
                length += model.taskEarningText(job).runs().size();
        benchmark::DoNotOptimize(length);
    }
}

// Seven cells part way up their growth.
struct Week {
    Week()
    {
        for (int i = 0; i < days; ++i) {
            auto cell = std::make_unique<drovel::BarGraphCell>();
            cell->resize(cellWidth, cellHeight);
            cell->widthOfCell = cellWidth;
            cell->resetBar();
            // The cells get values from 0.3 to 0.9, so the seven bars differ. The last argument is
            // a quarter of the one before it.
            cell->drawBar(QColor(70, 149, 246), QColor(70, 149, 246), -1, 0.3 + 0.1 * i, 155.33333333333334,
                          38.833333333333336);
            cell->drawGridLines(i, 155.33333333333334);
            cells.push_back(std::move(cell));
        }
        // Advanced once, after the last cell has been started, so the seven share the same elapsed
        // time. The clock then stands still, and repeated frames paint the same moment.
        kit::Clock::advance(0.15);
    }
    std::vector<std::unique_ptr<drovel::BarGraphCell>> cells;
};

void BarePainterFrame(benchmark::State &state)
{
    const Week week;
    QImage frame(cellWidth * days, cellHeight, QImage::Format_ARGB32_Premultiplied);
    // The same paths and clips, computed beforehand.
    struct Shape {
        QPainterPath bar, shadow, lines;
        QRectF barClip, shadowClip;
    };
    std::vector<Shape> shapes;
    // The masks are read after Week has moved the clock, so the clips match the cells' part-grown
    // state. The shadow clip is widened by 2 because the widest shadow stroke below is 4 wide and
    // reaches 2 to either side of its path.
    for (const auto &cell : week.cells)
        shapes.push_back({cell->drawPath, cell->shadowPath, cell->linePath, *cell->presentedMask(*cell->outlineShape),
                          cell->presentedMask(*cell->shadowShape)->adjusted(-2, -2, 2, 2)});
    const QColor blue(70, 149, 246);
    for (auto _ : state) {
        frame.fill(Qt::white);
        // Created anew per frame, after the fill, and destroyed at the end of the iteration, so
        // painting on the image has ended before it is filled again.
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < days; ++i) {
            // The outer save undoes the translation, so the next offset counts from the frame's
            // left edge: the last cell starts at 6 * 46 = 276. The inner saves keep the bar's clip
            // and the shadow's clip apart.
            painter.save();
            painter.translate(i * cellWidth, 0);
            const Shape &s = shapes[size_t(i)];
            QPen grid(QColor(0, 0, 0, 13), 0.5);
            grid.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(s.lines, grid);
            painter.save();
            painter.setClipRect(s.barClip);
            painter.fillPath(s.bar, blue);
            painter.restore();
            painter.save();
            painter.setClipRect(s.shadowClip);
            // Four strokes build a soft edge: r of 2, 1.5, 1 and 0.5 gives widths 4, 3, 2 and 1
            // with alphas 0.02, 0.04, 0.06 and 0.08. The narrower, stronger strokes land on the
            // wider ones, so the shade deepens towards the path.
            for (double r = 2; r > 0; r -= 0.5) {
                QColor shade = blue;
                shade.setAlphaF(float(0.2 * (1 - r / 2.5) / 2));
                painter.strokePath(s.shadow, QPen(shade, r * 2));
            }
            painter.restore();
            painter.restore();
        }
    }
}

void BarCellsFrame(benchmark::State &state)
{
    const Week week;
    QImage frame(cellWidth * days, cellHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        for (int i = 0; i < days; ++i) {
            painter.save();
            painter.translate(i * cellWidth, 0);
            // Nothing is prepared outside the loop here, so whatever the cell works out while
            // painting counts towards its time.
            week.cells[size_t(i)]->paintContent(painter);
            painter.restore();
        }
    }
}

BENCHMARK(BareWeekRead)->Unit(benchmark::kMillisecond);
BENCHMARK(WeekReplyIntoRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePainterFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarCellsFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first;
    // it lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::Clock::useManual();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        // The measured benchmark comes first and its baseline second. The names must match the
        // registered functions, so renaming one means changing it here too.
        r.printRatio("week reply read into rows / bare JSON read (goal: at most 2x)", "WeekReplyIntoRows", "BareWeekRead");
        r.printRatio("bar cells' frame / bare painter (goal: at most 1.5x)", "BarCellsFrame", "BarePainterFrame");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
