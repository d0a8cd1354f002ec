// The day's task list: the cost of filling one (reused) row cell (route label, both text lines, note, rail,
// veil) in a list of 100 and of 1,000 tasks, with saved filters archived. Goal: the same cost per
// row however long the list, since what rows share is worked out once per reload.
//
// Run with --benchmark_repetitions=7 and read the medians.
#include "RatioReporter.h"

#include "entry/AllScenes.h"
#include "model/TasksAssignedToDate.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListCell.h"
#include "widgets/JobListTable.h"

#include "kit/ui/Nib.h"
#include "kit/core/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace drovel;

namespace {

QList<QList<TaskPtr>> day(int tasks)
{
    QList<QList<TaskPtr>> groups;
    for (int chain = 0; chain < tasks / 5; ++chain) {
        QList<TaskPtr> group;
        for (int i = 0; i < 5; ++i) {
            const int id = chain * 5 + i;
            auto task = TasksAssignedToDate::initWithJSON(QJsonObject{
                {"job_id", id}, {"job_type", i % 2}, {"job_status", id % 5}, {"is_routed", 1}, {"route_id", chain / 3},
                {"RouteNumber", chain / 3 + 1}, {"customer_username", "Customer"}, {"job_address", "1 High Street"},
                {"job_pickup_name", "Depot"}, {"job_pickup_address", "2 Quay Street"}, {"other_dates_job_count", 2}});
            task->jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("09:30 AM");
            task->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("10:15 AM");
            group << task;
        }
        groups << group;
    }
    return groups;
}

void RowFill(benchmark::State &state)
{
    std::unique_ptr<JobListTable> table(kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable")));
    table->filteredTasksListArray = day(int(state.range(0)));
    table->reloadData();
    kit::TableView &list = *table->taskListTable;
    const int sections = list.numberOfSections();
    int section = 0;
    int row = 0;
    JobListCell cell;
    for (auto _ : state) {
        table->configureCell(cell, {section, row});
        benchmark::DoNotOptimize(cell.firstLine->text());
        if (++row == list.numberOfRows(section)) {
            row = 0;
            section = (section + 1) % sections;
        }
    }
}
BENCHMARK(RowFill)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    registerAllScenes();
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{});
    // A saved filter list, so a row that read the archive would show it.
    QList<std::shared_ptr<FilterStatus>> saved;
    for (int i = 0; i < 20; ++i)
        saved << std::make_shared<FilterStatus>(QString::number(i), i, false, false, 0);
    kit::UserDefaults::standard().setData(keys::filterDictionary, FilterStatus::archivedList(saved));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        [](const RatioReporter &r) { r.printRatio("row fill, 1,000 tasks / 100 tasks", "RowFill/1000", "RowFill/100"); },
        RatioReporter::Time::cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
