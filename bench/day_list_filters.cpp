// The home screen's day list from a day of 1,000 tasks (pickup-delivery chains of four, every
// status, points around a southern city): the whole filtering pipeline once per sort option.
// No goal beyond reporting; the orders are quadratic by design, so these show what a full day costs.
//
// Run with --benchmark_repetitions=7 and read the medians.
#include "model/TasksAssignedToDate.h"
#include "state/AgentPosition.h"
#include "state/FilterStatus.h"
#include "state/Singleton.h"
#include "state/TaskFiltering.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGeoCoordinate>
#include <benchmark/benchmark.h>

using namespace drovel;

namespace {
const QGeoCoordinate city(-33.92, 18.42);

TaskFiltering::Groups day(bool pool)
{
    TaskFiltering::Groups groups;
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 0));
    for (int chain = 0; chain < 250; ++chain) {
        QList<TaskPtr> group;
        for (int i = 0; i < 4; ++i) {
            const int id = chain * 4 + i;
            const auto at = city.atDistanceAndAzimuth(100.0 * ((id * 37) % 200), (id * 53) % 360);
            const QString when = start.addSecs(60 * ((id * 7919) % 600)).toString("yyyy-MM-dd HH:mm:ss");
            auto task = TasksAssignedToDate::initWithJSON(QJsonObject{
                {"job_id", id},
                {"job_type", i % 2},
                {"job_status", QList<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}[id % 9]},
                {"job_pickup_datetime", when},
                {"job_delivery_datetime", when},
                {"pickup_delivery_relationship", QString::number(chain)},
                {"job_pickup_latitude", QString::number(at.latitude(), 'f', 6)},
                {"job_pickup_longitude", QString::number(at.longitude(), 'f', 6)},
                {"job_latitude", QString::number(at.latitude(), 'f', 6)},
                {"job_longitude", QString::number(at.longitude(), 'f', 6)},
                {"order_id", QString("ORD-%1").arg(id)}});
            (i % 2 ? task->hasPickup : task->hasDelivery) = 1;
            if (pool && chain % 2 == 0) {
                task->broadcast_type = 4;
                task->isShortestTime = task->is_shortest_time_pool_enabled = 1;
                task->shortest_same_pickup_radius = 800;
                task->isAddPoolSort = true;
            }
            group << task;
        }
        groups << group;
    }
    return groups;
}

void Filtered(benchmark::State &state)
{
    auto &s = Singleton::shared();
    const int option = int(state.range(0)); // -1 none, 0 time, 1 distance, 2 pool
    const auto groups = day(option == 2);
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(city); });
    for (auto _ : state) {
        s.isclearFilter = false;
        s.sortingDictionary.clear();
        for (int i = 0; i < 2; ++i)
            s.sortingDictionary << std::make_shared<FilterStatus>(QString::number(i), 0, i == option, i == option, 0);
        benchmark::DoNotOptimize(TaskFiltering::getFilteredTasks(groups, false));
    }
}
BENCHMARK(Filtered)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
