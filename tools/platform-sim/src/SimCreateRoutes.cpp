// New tasks the agent puts together and edits of a task the agent may change: created tasks join
// the board, so their statuses and "view_task_via_id" answer for them like any other.
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <atomic>

namespace drovel::sim {
namespace {

// Job ids of created tasks, above every fixture's.
std::atomic<qint64> nextCreatedJob{7'000'001};

// The status goes into the JSON body; an edit of a finished task passes 201 instead of the default
// 400.
SimReply refused(const QString &message, int status = 400)
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", QJsonObject()}});
}

// The task a created point becomes, in the platform's task format.
QJsonObject createdTask(const QJsonObject &point, qint64 job, int jobType, int status, const QString &relationship)
{
    // Types 0 and 1 are pickups and deliveries with a single time; from 2 on a task has a start
    // and an end.
    const bool visit = jobType >= 2;
    QJsonObject task{{"job_id", job},
                     {"job_type", jobType},
                     {"job_status", status},
                     {"pickup_delivery_relationship", relationship},
                     {"customer_username", point.value(QStringLiteral("name")).toString()},
                     {"customer_email", point.value(QStringLiteral("email")).toString()},
                     {"customer_phone", point.value(QStringLiteral("phone")).toString()},
                     {"job_address", point.value(QStringLiteral("address")).toString()},
                     {"job_latitude", point.value(QStringLiteral("latitude")).toString()},
                     {"job_longitude", point.value(QStringLiteral("longitude")).toString()},
                     {"job_description", point.value(QStringLiteral("description")).toString()},
                     {"template_name", point.value(QStringLiteral("template_name")).toString()}};
    if (visit) {
        task.insert(QStringLiteral("job_pickup_datetime"), point.value(QStringLiteral("start_time")).toString());
        task.insert(QStringLiteral("job_delivery_datetime"), point.value(QStringLiteral("end_time")).toString());
    } else {
        // A pickup's time goes under the pickup key and a delivery's under the delivery key; the
        // other key is left out instead of being sent empty.
        task.insert(jobType == 0 ? QStringLiteral("job_pickup_datetime") : QStringLiteral("job_delivery_datetime"),
                    point.value(QStringLiteral("time")).toString());
    }
    return task;
}

// Checks the whole request before it reserves ids or adds a task, so a refusal leaves the board as
// it was.
SimReply createTasks(const RecordedRequest &r, PlatformSim &sim)
{
    const QJsonObject &p = r.parameters;
    const QJsonArray pickups = p.value(QStringLiteral("pickups")).toArray();
    const QJsonArray deliveries = p.value(QStringLiteral("deliveries")).toArray();
    const QJsonArray appointments = p.value(QStringLiteral("appointments")).toArray();
    // toArray has already turned a missing or wrongly typed list into an empty one, so the type is
    // checked on the raw value. All three keys must be there, even for empty lists.
    for (const QString &list : {QStringLiteral("pickups"), QStringLiteral("deliveries"), QStringLiteral("appointments")})
        if (!p.value(list).isArray())
            return refused(QStringLiteral("Invalid ") + list);
    // The flags must tell what the lists hold.
    if (p.value(QStringLiteral("has_pickup")).toInt(-1) != (pickups.isEmpty() ? 0 : 1)
        || p.value(QStringLiteral("has_delivery")).toInt(-1) != (deliveries.isEmpty() ? 0 : 1))
        return refused(QStringLiteral("Pickup and delivery flags do not match the points"));
    if (pickups.isEmpty() && deliveries.isEmpty() && appointments.isEmpty())
        return refused(QStringLiteral("Add at least one point"));
    // Sent to others: unassigned; otherwise the agent's own, accepted.
    const int status = p.value(QStringLiteral("auto_assign")).toInt() == 1 ? 6 : 7;
    // Reserves the whole run of ids in one atomic step, so requests handled at the same time
    // cannot share any. Two pickups and one delivery in the first request take 7000001 to 7000003,
    // and the next request starts at 7000004. The first id also names the relationship that all
    // tasks of the request carry.
    const qint64 first = nextCreatedJob.fetch_add(pickups.size() + deliveries.size() + appointments.size());
    const QString relationship = QStringLiteral("created-%1").arg(first);
    const int layout = p.value(QStringLiteral("layout_type")).toInt();
    QJsonArray jobs;
    qint64 job = first;
    // Hands out the reserved ids in the order of the calls below: pickups, deliveries, then
    // appointments. It takes one per point, which is what the reservation counted, so a list added
    // here must be counted there too.
    const auto add = [&](const QJsonArray &points, int jobType) {
        for (const QJsonValue &point : points) {
            sim.taskBoard().addTask(createdTask(point.toObject(), job, jobType, status, relationship));
            jobs.append(job++);
        }
    };
    add(pickups, 0);
    add(deliveries, 1);
    // The platform numbers field visits 2 and appointments 3.
    add(appointments, layout == 1 ? 3 : 2);
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Successful")},
                           {"data", QJsonObject{{"job_ids", jobs}, {"pickup_delivery_relationship", relationship}}}});
}

// An edit of a task the board knows: its keys replace the task's; a finished task stays as it is.
SimReply editTask(const RecordedRequest &r, PlatformSim &sim)
{
    // Going through a variant accepts the id as a number or as text; anything unreadable becomes
    // 0.
    const qint64 job = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    // The edits go into this local object, and the board sees none of them until addTask at the
    // end.
    std::optional<QJsonObject> task = sim.taskBoard().task(job);
    if (!task)
        return refused(QStringLiteral("Task not found"));
    const int status = task->value(QStringLiteral("job_status")).toInt();
    if (TaskBoard::isFinished(status))
        return refused(QStringLiteral("This task is already completed"), 201);
    // Some keys have another name in an edit than in a stored task. Keys not listed keep their own
    // name, so a new parameter lands in the task unchanged.
    static const QHash<QString, QString> renamed{{QStringLiteral("customer_address"), QStringLiteral("job_address")},
                                                 {QStringLiteral("latitude"), QStringLiteral("job_latitude")},
                                                 {QStringLiteral("longitude"), QStringLiteral("job_longitude")},
                                                 {QStringLiteral("meta_data"), QStringLiteral("fields")}};
    for (auto it = r.parameters.constBegin(); it != r.parameters.constEnd(); ++it) {
        // The token belongs to the request and not to the task, and the status cannot be changed
        // by an edit.
        if (it.key() == QLatin1String("access_token") || it.key() == QLatin1String("job_status"))
            continue;
        if (it.key() == QLatin1String("meta_data")) {
            // The list is moved to the place where a task holds it: {"items": X} becomes "fields":
            // {"custom_field": X}, replacing the earlier fields as a whole.
            task->insert(QStringLiteral("fields"), QJsonObject{{"custom_field", it->toObject().value(QStringLiteral("items"))}});
            continue;
        }
        task->insert(renamed.value(it.key(), it.key()), *it);
    }
    // Writes back the status read before the edits, so the stored task has it as a number.
    task->insert(QStringLiteral("job_status"), status);
    sim.taskBoard().addTask(*task);
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Task updated successfully")}, {"data", QJsonObject()}});
}

} // namespace

QList<PlatformSim::Route> createRoutes(const PlatformSim &)
{
    const QString post = QStringLiteral("POST");
    return {
        {QStringLiteral("fleet_create_multiple_tasks"), post,
         {QStringLiteral("fleet_id"), QStringLiteral("pickups"), QStringLiteral("deliveries"),
          QStringLiteral("appointments"), QStringLiteral("has_pickup"), QStringLiteral("has_delivery"),
          QStringLiteral("layout_type"), QStringLiteral("team_id")},
         true, createTasks},
        {QStringLiteral("fleet/edit_task"), post, {QStringLiteral("job_id")}, true, editTask},
    };
}

} // namespace drovel::sim
