/*
 * Lists the pool's open entries from a fixture, leaving out those the task board has a status for
 * and moving the rest to the day asked. Declining writes a status to that board, so the next
 * listing drops the entry; the two handlers share nothing else.
 */
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include <QDate>
#include <QJsonArray>

namespace drovel::sim {
namespace {
const QString jobDate = QStringLiteral("job_date");

// The fixture's tasks moved to the day asked for, so any day shows the same pool.
QJsonObject onDay(QJsonObject task, const QString &day)
{
    for (const char *key : {"job_pickup_datetime", "job_delivery_datetime", "job_time"}) {
        const QString text = task.value(QLatin1String(key)).toString();
        // The first 10 characters are the date and the rest is kept: "yyyy-MM-dd 09:30" becomes
        // the new day followed by " 09:30". An absent or shorter text has no time to keep and
        // stays as it is.
        if (text.size() > 10)
            task.insert(QLatin1String(key), day + text.mid(10));
    }
    return task;
}

QJsonArray tasksOnDay(const QJsonValue &tasks, const QString &day)
{
    QJsonArray moved;
    for (const QJsonValue &task : tasks.toArray())
        moved.append(task.isObject() ? QJsonValue(onDay(task.toObject(), day)) : task);
    return moved;
}

// An entry leaves the pool once the platform holds a status for any of its tasks (accepted or
// declined by this agent).
bool isTaken(const QJsonObject &entry, const TaskBoard &board)
{
    // One task with a status takes the whole entry out, even if its other tasks have none.
    // toVariant() accepts an id sent as a number or as text.
    for (const char *list : {"pickups", "deliveries"})
        for (const QJsonValue &task : entry.value(QLatin1String(list)).toArray())
            if (board.status(task.toObject().value(QStringLiteral("job_id")).toVariant().toLongLong()))
                return true;
    return false;
}

SimReply freelancerJobs(const RecordedRequest &r, PlatformSim &sim)
{
    const QString asked = r.parameters.value(jobDate).toString();
    // A day that does not parse becomes empty, which leaves the fixture's own dates in place
    // instead of refusing the request.
    const QString day = QDate::fromString(asked, QStringLiteral("yyyy-MM-dd")).isValid() ? asked : QString();
    QJsonObject reply = sim.readFixture(QStringLiteral("pool_tasks.json"));
    QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    QJsonArray open;
    for (const QJsonValue &value : data.value(QStringLiteral("freelancer_tasks")).toArray()) {
        QJsonObject entry = value.toObject();
        if (isTaken(entry, sim.taskBoard()))
            continue;
        if (!day.isEmpty())
            for (const char *list : {"pickups", "deliveries"})
                entry.insert(QLatin1String(list), tasksOnDay(entry.value(QLatin1String(list)), day));
        open.append(entry);
    }
    data.insert(QStringLiteral("freelancer_tasks"), open);
    reply.insert(QStringLiteral("data"), data);
    return SimReply::json(reply);
}

// Declined by this agent: the platform keeps the task declined (8), so it leaves the pool.
SimReply declineFreelancerJob(const RecordedRequest &r, PlatformSim &sim)
{
    const qint64 jobId = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    // Only the named job gets the status, yet isTaken() then hides its entry with all its pickups
    // and deliveries.
    sim.taskBoard().setStatus(jobId, 8);
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Task declined")}, {"data", QJsonObject()}});
}
} // namespace

QList<PlatformSim::Route> poolRoutes(const PlatformSim &sim)
{
    const QString post = QStringLiteral("POST");
    return {
        {QStringLiteral("get_freelancer_jobs"), post, {jobDate}, true, freelancerJobs},
        {QStringLiteral("decline_freelancer_job"), post,
         {QStringLiteral("job_id"), QStringLiteral("pickup_delivery_relationship")}, true, declineFreelancerJob},
        {QStringLiteral("get_templates"), post, {QStringLiteral("fleet_id"), QStringLiteral("layout_type")}, true,
         sim.fixture(QStringLiteral("templates.json"))},
    };
}

} // namespace drovel::sim
