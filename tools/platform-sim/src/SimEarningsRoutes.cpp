// The agent's weekly earnings, made up day by day from the date alone: the same week always gives
// the same numbers, so a test or the demo can page through it and ask for it again.
#include "PlatformSim.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <memory>
#include <cmath>
#include <QJsonArray>
#include <QJsonObject>

namespace drovel::sim {
namespace {

// Tasks on one page, counted across the days and not per day.
constexpr int pageSize = 10;

// A small deterministic generator seeded by the day.
quint32 mix(quint32 x)
{
    // Unsigned arithmetic wraps at 32 bits, which the multiplications rely on. Shifts and odd
    // multipliers can be undone, so two different inputs never give the same result.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// The Julian day number is the only input, so the weekly report can rebuild a day for each page
// and find the same tasks in the same order. Paging by offset depends on that.
QJsonArray dayTasks(const QDate &day)
{
    const quint32 seed = mix(quint32(day.toJulianDay()));
    const int count = int(seed % 7); // 0 to 6 tasks
    QJsonArray tasks;
    for (int i = 0; i < count; ++i) {
        // Every made-up field of a task comes from this one number, so changing the formula
        // changes the whole task, not just its total.
        const quint32 r = mix(seed + quint32(i) * 7919U);
        const double total = double(500 + r % 4500) / 100.0; // 5.00 to 49.99
        // The index stays below 6, so ten ids per day are enough to keep job ids unique: day
        // 2460000, index 3 gives 24600003. Start times run from 08 to 18 o'clock in two-hour
        // steps. Only the day's last task can have status 3, when r is divisible by 5.
        tasks.append(QJsonObject{{"job_id", qint64(day.toJulianDay()) * 10 + i},
                                 {"job_type", QString::number(r % 2)},
                                 {"job_status", i == count - 1 && r % 5 == 0 ? 3 : 2},
                                 {"time", QStringLiteral("%1:%2").arg(8 + i * 2, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'))},
                                 {"date", QLocale::c().toString(day, QStringLiteral("ddd, d MMM"))},
                                 {"total", total},
                                 {"duration", QStringLiteral("%1 min").arg(10 + r % 50)},
                                 {"distance", QStringLiteral("%1 km").arg(1 + r % 20)},
                                 {"order_id", QString::number(40000 + r % 60000)}});
    }
    return tasks;
}

// Rounds to whole cents, as adding doubles can leave a tiny remainder. An empty day gives 0.
double sumOf(const QJsonArray &tasks)
{
    double sum = 0;
    for (const QJsonValue &task : tasks)
        sum += task.toObject().value(QStringLiteral("total")).toDouble();
    return std::round(sum * 100) / 100;
}

SimReply refused(const QString &message)
{
    return SimReply::json({{"status", 400}, {"message", message}, {"data", QJsonObject()}});
}

// Builds all the days first and then cuts the page out of them, since the totals and the next
// offset need the full task count whichever page is asked for.
SimReply weeklyReport(const RecordedRequest &r, PlatformSim &)
{
    const QDate start = QDate::fromString(r.parameters.value(QStringLiteral("start_date")).toString(), QStringLiteral("yyyy-MM-dd"));
    // Through QVariant, 7 and "7" are both accepted. A missing or unreadable value becomes 0,
    // which is refused for the number of days but means the first page for the offset.
    const qint64 days = r.parameters.value(QStringLiteral("num_of_days")).toVariant().toLongLong();
    const qint64 offset = r.parameters.value(QStringLiteral("offset")).toVariant().toLongLong();
    if (!start.isValid() || (days != 1 && days != 7) || offset < 0)
        return refused(QStringLiteral("Invalid parameters"));
    QJsonArray report;
    QList<QJsonArray> tasksByDay;
    double weekTotal = 0, hourlyTotal = 0;
    for (int i = 0; i < days; ++i) {
        const QDate day = start.addDays(i);
        const QJsonArray tasks = dayTasks(day);
        const double total = sumOf(tasks);
        // The added 17 gives these earnings a seed apart from the day's tasks, so they are not
        // derived from the task total. The range is 0.00 to 119.99.
        const double hourly = double(mix(quint32(day.toJulianDay()) + 17U) % 12000) / 100.0;
        weekTotal += total;
        hourlyTotal += hourly;
        tasksByDay << tasks;
        report.append(QJsonObject{{"date", day.toString(QStringLiteral("dd"))},
                                  {"day", QLocale::c().toString(day, QStringLiteral("ddd"))},
                                  {"day_id", day.dayOfWeek()},
                                  {"total", total},
                                  {"hourly_earnings_data", QJsonObject{{"earnings", hourly},
                                                                       {"onDutyTime", QStringLiteral("%1h").arg(int(hourly) % 9)}}}});
    }
    // The page: the tasks from the offset on, grouped by their day.
    QJsonArray page;
    // position counts every task of the period, shown only those put on this page.
    qint64 position = 0, shown = 0;
    for (const QJsonArray &tasks : tasksByDay) {
        QJsonArray section;
        for (const QJsonValue &task : tasks) {
            if (position >= offset && shown < pageSize) {
                section.append(task);
                ++shown;
            }
            // Must advance for skipped tasks and after the page is full too: once the loops end it
            // is the total that the next offset, the distance and the duration are worked out
            // from.
            ++position;
        }
        // A day with nothing on this page gets no section, so a section's index does not tell its
        // weekday.
        if (!section.isEmpty())
            page.append(section);
    }
    // With 23 tasks, offset 10 shows 10 and gives 20 as the next offset; offset 20 shows 3 and
    // gives -1, the end. An offset past the last task gives an empty page and -1.
    const qint64 next = offset + shown < position ? offset + shown : -1;
    // The week_ figures cover the whole period and stay the same on each page: 23 tasks make 92 km
    // and 575 min.
    QJsonObject data{{"week_total", std::round(weekTotal * 100) / 100},
                     {"week_distance", QStringLiteral("%1 km").arg(position * 4)},
                     {"week_duration", QStringLiteral("%1 min").arg(position * 25)},
                     {"week_hourly_earnings", QJsonObject{{"earnings", std::round(hourlyTotal * 100) / 100}}},
                     {"offset", next},
                     {"week_tasks", page}};
    // A one-day request gets the tasks and totals without the per-day report.
    if (days == 7)
        data.insert(QStringLiteral("week_report"), report);
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", data}});
}

// A period's start as the incentive screen sends it: with the time of day, or the date alone.
QDate periodDay(const QJsonValue &value)
{
    const QString text = value.toString();
    QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // Accepts 10 characters, as in 2024-03-05, or 19, as in 2024-03-05T00:00:00; the time is not
    // read. Other lengths give an invalid date, which incentiveReport refuses.
    return text.size() == 10 || text.size() == 19 ? day : QDate();
}

// The incentive plan: targets of 5, 10 and 15 tasks, a per-task offer from the 15th, and a history
// of the period's days, each made up from its date.
SimReply incentiveReport(const RecordedRequest &r, PlatformSim &)
{
    const QDate start = periodDay(r.parameters.value(QStringLiteral("start_date")));
    const QDate end = periodDay(r.parameters.value(QStringLiteral("end_date")));
    // Both ends count: start equal to end is one day, and the widest period accepted, 31 days
    // apart, covers 32 dates.
    if (!start.isValid() || !end.isValid() || start > end || start.daysTo(end) > 31)
        return refused(QStringLiteral("Invalid period"));
    QJsonArray history;
    qint64 completed = 0;
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        // Uses its own seed offset, so these counts of 0 to 3 tasks do not match the tasks the
        // weekly report shows for the same date.
        const quint32 r = mix(quint32(day.toJulianDay()) + 101U);
        const int tasks = int(r % 4);
        completed += tasks;
        // Days without tasks are left out, so the history can be shorter than the period.
        if (tasks == 0)
            continue;
        history.append(QJsonObject{{"incentives", tasks * 5},
                                   {"task_completed_today", tasks},
                                   {"creation_datetime", day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T10:30:00.000Z")}});
    }
    const QJsonArray targets{QJsonObject{{"id", 1}, {"target_task", 5}, {"incentive", 10}},
                             QJsonObject{{"id", 2}, {"target_task", 10}, {"incentive", 25}},
                             QJsonObject{{"id", 3}, {"target_task", 15}, {"incentive", 45}}};
    const QJsonObject plan{{"bulk_task_target", targets},
                           {"pertask_target", QJsonObject{{"start_from_task", 15}, {"incentive", 2}}}};
    const QJsonObject data{{"total_tasks", completed},
                           {"currency", QStringLiteral("$")},
                           {"weekly_report", history},
                           {"plan_info", plan},
                           {"amount", completed >= 5 ? 10 : 0},
                           {"perTaskAmount", completed > 15 ? (completed - 15) * 2 : 0}};
    // Here "data" is an array holding one object, unlike the plain object of the weekly report.
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", QJsonArray{data}}});
}

} // namespace

QList<PlatformSim::Route> earningsRoutes(const PlatformSim &)
{
    // The customer ratings given, by job: a job is rated once.
    struct Ratings {
        // Guards byJob.
        QMutex mutex;
        QHash<QString, double> byJob;
    };
    auto ratings = std::make_shared<Ratings>();
    const PlatformSim::Handler addRating = [ratings](const RecordedRequest &r, PlatformSim &) {
        const QJsonValue job = r.parameters.value(QStringLiteral("job_id"));
        const double rating = r.parameters.value(QStringLiteral("rating")).toDouble();
        // A job_id sent as a number is refused, as is a missing rating, which reads as 0.
        if (!job.isString() || job.toString().isEmpty() || rating < 1 || rating > 5)
            return refused(QStringLiteral("Invalid rating"));
        // Covers the lookup and the insert together; otherwise two requests for one job at the
        // same moment could both be accepted.
        QMutexLocker lock(&ratings->mutex);
        if (ratings->byJob.contains(job.toString()))
            return refused(QStringLiteral("This task has already been rated"));
        ratings->byJob.insert(job.toString(), rating);
        return SimReply::json({{"status", 200},
                               {"message", QStringLiteral("Thank you for rating")},
                               {"data", QJsonObject{{"job_id", job}, {"rating", rating}}}});
    };
    // job_id is not among the keys listed for add_ratings; the handler checks it itself.
    return {
        {QStringLiteral("fetch_fleet_weekly_job_report"), QStringLiteral("POST"),
         {QStringLiteral("start_date"), QStringLiteral("offset"), QStringLiteral("num_of_days")}, true, weeklyReport},
        {QStringLiteral("incentive/getIncentiveFleetReport"), QStringLiteral("POST"),
         {QStringLiteral("start_date"), QStringLiteral("end_date")}, true, incentiveReport},
        {QStringLiteral("add_ratings"), QStringLiteral("POST"), {QStringLiteral("rating"), QStringLiteral("comment")}, true,
         addRating},
    };
}

} // namespace drovel::sim
