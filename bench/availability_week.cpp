// A 60-day week availability reply read into days plus every dot's slot status of the grid, against
// a bare QJsonDocument parse looping over the same slots (goal: at most 2x).
#include "RatioReporter.h"

#include "availability/AvailabilityModel.h"
#include "model/AvailabilityDay.h"
#include "state/Singleton.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

constexpr int days = 60;
constexpr int slotsPerDay = 96;
// Has to divide slotsPerDay for the grid loop to reach every slot: 96 / 4 = 24 items a day.
constexpr int dotsPerCell = 4;

QByteArray weekReply()
{
    QJsonArray list;
    for (int d = 0; d < days; ++d) {
        QJsonArray slots;
        // Slot 37 is named "9:15-x", without zero padding. As 7 % 3 = 1, the status steps through
        // 0, 1, 2 and each day starts one step further, so a day holds 32 slots of each status and
        // sums to 96.
        for (int s = 0; s < slotsPerDay; ++s)
            slots.append(QJsonObject{{"slot_timming", QStringLiteral("%1:%2-x").arg(s / 4).arg(s % 4 * 15)},
                                     {"available_status", (s * 7 + d) % 3},
                                     {"slot_start_time", "09:00"},
                                     {"slot_end_time", "09:15"},
                                     {"jobs", QJsonArray()}});
        list.append(QJsonObject{{"day_id", d}, {"date_time", "2026-12-16"}, {"is_day_blocked", 0}, {"slots", slots}});
    }
    const QJsonObject data{{"days", list}, {"availability_days_limit", days}};
    return QJsonDocument(QJsonObject{{"status", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

void BareWeekLoop(benchmark::State &state)
{
    // Built outside the loop, so writing the JSON is not timed.
    const QByteArray bytes = weekReply();
    for (auto _ : state) {
        const QJsonObject data = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toObject();
        // Comes to 60 * 96 = 5760 for this reply. Handing the sum to DoNotOptimize keeps the
        // compiler from dropping the reads.
        qint64 sum = 0;
        for (const QJsonValue &day : data.value(QStringLiteral("days")).toArray())
            for (const QJsonValue &slot : day.toObject().value(QStringLiteral("slots")).toArray())
                sum += slot.toObject().value(QStringLiteral("available_status")).toInteger();
        benchmark::DoNotOptimize(sum);
    }
}

void WeekIntoGrid(benchmark::State &state)
{
    const QByteArray bytes = weekReply();
    const drovel::AvailabilityModel model;
    for (auto _ : state) {
        // The parse is timed here as in BareWeekLoop, so the ratio shows what reading into days
        // and the grid lookups add to it.
        const auto week = drovel::AvailabilityWeekReply::read(QJsonDocument::fromJson(bytes).object());
        // gridSlotStatus is not passed the week, so the days go into the shared Singleton before
        // the lookups start.
        drovel::Singleton::shared().availabilityData = week->days;
        qint64 sum = 0;
        // 60 * 96 / 4 = 1440 items of 4 dots make 5760 lookups, as many as the slots the bare loop
        // reads.
        for (int item = 0; item < days * slotsPerDay / dotsPerCell; ++item)
            for (int dot = 0; dot < dotsPerCell; ++dot)
                sum += model.gridSlotStatus(item, days, dotsPerCell, dot);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BareWeekLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(WeekIntoGrid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        // The names have to match the benchmark functions; after a rename on one side only, the
        // line is no longer printed.
        r.printRatio("60-day week read into the grid / bare JSON loop (goal: at most 2x)", "WeekIntoGrid", "BareWeekLoop");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
