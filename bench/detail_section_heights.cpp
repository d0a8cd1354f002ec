// The header heights of every section of a task with 300 custom fields, as the detail sheet gives
// them to its table, side by side with one bare QFontMetrics::boundingRect pass over the same
// titles in the header's font. The goal: at most 3x.
#include "RatioReporter.h"

#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int fields = 300;
// Ten kinds against three title lengths: a pairing comes back after 30 fields, so 300 fields hold
// each of the 30 pairings ten times.
const QStringList kinds{"Text", "Number", "Date", "Dropdown", "Checkbox", "Image", "Document", "Telephone", "Email", "URL"};

// The number makes every title different, so no measurement can stand in for another field's. Both
// benchmarks take their titles from here, which keeps the texts equal.
QString titleOf(int i)
{
    // Short, two-line and long titles in turn.
    switch (i % 3) {
    case 0: return QStringLiteral("Field %1").arg(i);
    case 1: return QStringLiteral("Delivery instructions for the back entrance, field %1").arg(i);
    default: return QStringLiteral("Please confirm that the recipient signed the paper manifest and kept a copy, field %1").arg(i);
    }
}

// The task, its model and the sheet that shows them. The sheet holds a pointer to the model, so it
// is declared after it and destroyed before it.
struct Fixture {
    drovel::TaskPtr task;
    drovel::DetailModel model;
    drovel::JobDetailView sheet;
    Fixture()
    {
        drovel::Singleton::shared().fleetDetails = std::make_shared<drovel::FleetInfoDetails>(QJsonObject{});
        task = drovel::TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 1}, {"job_status", 1}}, std::nullopt);
        QList<drovel::CustomFieldsPtr> list;
        for (int i = 0; i < fields; ++i) {
            auto field = drovel::CustomFields::initWithJSON(QJsonObject{{"label", QStringLiteral("f%1").arg(i)},
                                                                       {"data_type", kinds[i % kinds.size()]},
                                                                       {"app_side", "1"}});
            // Replaces the display name after the JSON is read, so the long title is set apart
            // from the short label such as "f12".
            field->displayLabelName = titleOf(i);
            list << field;
        }
        task->customFieldArray = list;
        // The sheet is not handed the task directly: it is published through the Singleton, with
        // its fields complete, before setUpTable runs.
        drovel::Singleton::shared().selectedTaskDetails = task;
        sheet.model = &model;
        // The width has to stay equal to the 365 given to titleWidth in BareTitleMeasure;
        // otherwise the two sides wrap at different places and the ratio compares unequal work.
        sheet.resize(365, 700);
        sheet.setUpTable();
    }
};

// First called from main once QApplication exists, as fonts and widgets need it. Later calls
// return the same fixture.
Fixture &fixture()
{
    static Fixture made;
    return made;
}

void BareTitleMeasure(benchmark::State &state)
{
    const QFont font = drovel::DetailHeaderView::titleFont();
    const int width = int(drovel::DetailHeaderView::titleWidth(365));
    QStringList titles;
    for (int i = 0; i < fields; ++i)
        titles << titleOf(i);
    // Font, width and titles are prepared above, so the timed part is one QFontMetrics and a
    // wrapped measurement of each title.
    for (auto _ : state) {
        const QFontMetrics metrics(font);
        double total = 0;
        // The width makes the title wrap, while 100000 leaves height for any number of lines; only
        // the resulting height is summed.
        for (const QString &title : titles)
            total += metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, title).height();
        benchmark::DoNotOptimize(total);
    }
}

void SheetHeaderHeights(benchmark::State &state)
{
    Fixture &f = fixture();
    // Counted from the model setUpTable worked with, not from the fields constant, so any section
    // beyond the custom fields is measured too.
    const int sections = int(f.model.sections.size());
    // The same sheet serves every iteration, so heights it might keep between calls would count in
    // its favour.
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < sections; ++s)
            total += f.sheet.sectionHeaderHeight(s);
        benchmark::DoNotOptimize(total);
    }
}

// Both sides share one unit, because printRatio divides the times without converting them.
BENCHMARK(BareTitleMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(SheetHeaderHeights)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Builds the sheet before the benchmarks start, so its setup falls outside both timed loops.
    fixture();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("sheet header heights / bare title measure (goal: at most 3x)", "SheetHeaderHeights", "BareTitleMeasure");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
