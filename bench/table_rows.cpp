// Checking and writing back a table field of 1,000 rows and 12 columns (the table field screen's
// validateRows and applyRowEdits), side by side with one bare pass over the same rows reading each
// cell's value as text. The goal: at most 3 times the bare pass.
#include "RatioReporter.h"

#include "fields/TaskTableController.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Both benchmarks work on one task, built once from generated JSON, whose only custom field is the
// table. BarePass just reads the table's body, while CheckAndWriteBack gives the task to a screen
// that checks the rows and writes them back into it. Because the table is shared, the writing side
// restores the body after each round, which keeps the input the same for every round and for both
// benchmarks.
constexpr int rows = 1000;
constexpr int columns = 12;

// Text, number and phone columns, every one required, with a status column among them.
QJsonObject tableJson()
{
    const char *types[] = {"text", "number", "phone", "status"};
    QJsonArray head;
    for (int c = 0; c < columns; ++c) {
        // c % 3 cycles through text, number and phone. Column 5 would be a phone column (5 % 3 =
        // 2) but is made the status column, which leaves four text, four number, three phone and
        // one status.
        const QString type = QString::fromLatin1(c == 5 ? "status" : types[c % 3]);
        head.append(QJsonObject{{"type", type}, {"label", QStringLiteral("Column %1").arg(c)}, {"required", 1}, {"app_side", 1}});
    }
    QJsonArray body;
    for (int r = 0; r < rows; ++r) {
        QJsonArray row;
        for (int c = 0; c < columns; ++c) {
            // The type is read back from the head, so a cell always agrees with its column.
            const QString type = head.at(c).toObject().value("type").toString();
            // Every cell gets a value, so no required column is left empty. Numbers are real JSON
            // numbers, such as 2 * 3 + 4 = 10 in row 2, column 4; a status is one of the strings
            // "0", "1" and "2".
            QJsonValue value = type == QLatin1String("number") ? QJsonValue(r * 3 + c)
                               : type == QLatin1String("status") ? QJsonValue(QString::number(r % 3))
                               : type == QLatin1String("phone")  ? QJsonValue(QStringLiteral("+61 3 9555 %1").arg(1000 + r))
                                                                 : QJsonValue(QStringLiteral("Item %1 of row %2").arg(c).arg(r));
            row.append(QJsonObject{{"head", QStringLiteral("Column %1").arg(c)}, {"val", value}});
        }
        body.append(row);
    }
    return {{"head", head}, {"body", body}, {"subHead", QJsonArray()}};
}

drovel::TaskPtr task()
{
    // Made on the first call and then shared, so a change to its table through one caller is seen
    // by the next.
    static const drovel::TaskPtr made = drovel::TasksAssignedToDate::initWithJSON(QJsonObject{
        {"job_id", 1},
        {"job_status", 4},
        {"fields", QJsonObject{{"custom_field", QJsonArray{QJsonObject{
                                   {"label", "Stock"}, {"data_type", "Table"}, {"app_side", "1"}, {"data", tableJson()}}}}}}});
    return made;
}

void BarePass(benchmark::State &state)
{
    const QJsonArray body = task()->customFieldArray->at(0)->taskTableData->body;
    for (auto _ : state) {
        // Adding up the lengths makes the pass use the text of all 12,000 cells. The step through
        // QVariant is needed because toString() on a JSON number gives an empty string.
        qsizetype characters = 0;
        for (const QJsonValue &row : body)
            for (const QJsonValue &cell : row.toArray())
                characters += cell.toObject().value(QLatin1String("val")).toVariant().toString().size();
        benchmark::DoNotOptimize(characters);
    }
}

void CheckAndWriteBack(benchmark::State &state)
{
    drovel::TaskTableController screen;
    screen.currentTask = task();
    screen.selectedIndex = 0;
    // A reference, not a copy: it must be the table inside the task the screen holds for the
    // restore below to reach it.
    drovel::TaskTableData &table = *task()->customFieldArray->at(0)->taskTableData;
    // Keeps the rows as they came. Qt's arrays share data until one is written to, so later
    // changes to the table's body leave this one alone.
    const QJsonArray original = table.body;
    for (auto _ : state) {
        const bool passed = screen.validateRows();
        screen.applyRowEdits();
        benchmark::DoNotOptimize(passed);
        // The restore is kept out of the measured time. It also runs after the last round, so the
        // shared task is left as it was built.
        state.PauseTiming();
        table.body = original; // each round writes into the table as it came
        state.ResumeTiming();
    }
}

BENCHMARK(BarePass)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAndWriteBack)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The two names must match the registered functions, as the reporter finds the runs by them.
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("check and write-back / bare pass (goal: at most 3x)", "CheckAndWriteBack", "BarePass");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
