#include "SimMenuRoutes.h"
#include "SimTaskBoard.h"

#include <QDate>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>

namespace drovel::sim {

namespace {

SimReply reply(int status, const QString &message, const QJsonObject &data = {})
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", data}});
}

// The code must not be empty: a task without an order_id or barcode reads as empty text and would
// match it. The comparison is exact and case-sensitive, and a numeric job_id such as 1203 matches
// the code "1203".
bool matches(const QJsonObject &task, const QString &code)
{
    const QJsonValue jobId = task.value(QStringLiteral("job_id"));
    return task.value(QStringLiteral("order_id")).toString() == code
           || task.value(QStringLiteral("barcode")).toString() == code
           || (jobId.isDouble() && QString::number(jobId.toInteger()) == code);
}

// Tasks come in groups, so each list is an array of arrays. Matches from the plain tasks come
// before those from the routed ones.
QList<qint64> matchingJobs(const GeneratedDay &day, const QString &code)
{
    QList<qint64> jobs;
    for (const QJsonArray &groups : {day.tasks, day.routedTasks})
        for (const QJsonValue &group : groups)
            for (const QJsonValue &task : group.toArray())
                if (matches(task.toObject(), code))
                    jobs << task.toObject().value(QStringLiteral("job_id")).toInteger();
    return jobs;
}

} // namespace

PlatformSim::Route scanTasksRoute(ScanDaySource source)
{
    PlatformSim::Route route;
    route.path = QStringLiteral("scan_tasks");
    route.requiredKeys = {QStringLiteral("barcode")};
    // The source is captured by value because the handler runs long after this function has
    // returned.
    route.handler = [source](const RecordedRequest &r, PlatformSim &sim) {
        const QString code = r.parameters.value(QStringLiteral("barcode")).toString().trimmed();
        // An empty or blank code is stopped here, before matches() sees it, and ends in the "No
        // task found" reply.
        const QList<qint64> jobs = code.isEmpty() ? QList<qint64>()
                                                  : matchingJobs(source(r.parameters.value(QStringLiteral("access_token")).toString()), code);
        if (jobs.isEmpty())
            return reply(400, QStringLiteral("No task found for this barcode"));
        // Assigned to the agent who scanned it, unless it is over already.
        for (qint64 job : jobs)
            if (!TaskBoard::isFinished(sim.taskBoard().status(job).value_or(0)))
                sim.taskBoard().setStatus(job, 0);
        // Lists every match, including finished jobs whose status was left alone, and the count in
        // the message does the same.
        QJsonArray ids;
        for (qint64 job : jobs)
            ids.append(job);
        return reply(200, jobs.size() == 1 ? QStringLiteral("Task assigned successfully")
                                           : QStringLiteral("%1 tasks assigned successfully").arg(jobs.size()),
                     {{"job_ids", ids}});
    };
    return route;
}

QList<PlatformSim::Route> menuRoutes(const PlatformSim &sim)
{
    // The demo agent scans today's generated day, made once; the tasks agent its own day; everyone
    // else the fixture day.
    struct Days {
        // Guards the demo day and its date, which change while the routes are in use; the other
        // two days are set once, before any request.
        QMutex mutex;
        std::optional<GeneratedDay> demo;
        QDate demoDate;
        GeneratedDay fixture;
        GeneratedDay tasksAgent;
    };
    // The source below holds this pointer, which keeps the days alive after menuRoutes returns.
    auto days = std::make_shared<Days>();
    days->fixture = dayFromJson(sim.readFixture(QStringLiteral("day_tasks.json")));
    days->tasksAgent = dayFromJson(sim.readFixture(QStringLiteral("tasks_agent_day.json")));
    PlatformSim::Route scan = scanTasksRoute([days](const QString &token) {
        QMutexLocker lock(&days->mutex);
        if (token == QStringLiteral("tasks-access-token"))
            return days->tasksAgent;
        if (token != QStringLiteral("demo-access-token"))
            return days->fixture;
        if (!days->demo || days->demoDate != QDate::currentDate()) {
            days->demoDate = QDate::currentDate();
            days->demo = generateDay(days->demoDate);
        }
        // Copied out before the lock is released, so the caller can search its day while another
        // request replaces the stored one.
        return *days->demo;
    });

    PlatformSim::Route supportEmail;
    supportEmail.path = QStringLiteral("get_support_email");
    supportEmail.handler = [](const RecordedRequest &, PlatformSim &) {
        return reply(200, QStringLiteral("Success"), {{"email", QStringLiteral("help@platform-sim.test")}});
    };

    PlatformSim::Route teamsTags;
    teamsTags.path = QStringLiteral("get_teams_tags_onsignup");
    teamsTags.handler = [](const RecordedRequest &, PlatformSim &) {
        return reply(200, QStringLiteral("Success"),
                     {{"teams", QJsonArray{QStringLiteral("North"), QStringLiteral("Docklands")}},
                      {"tags", QJsonArray{QStringLiteral("Bike"), QStringLiteral("Fragile")}}});
    };
    return {scan, supportEmail, teamsTags};
}

} // namespace drovel::sim
