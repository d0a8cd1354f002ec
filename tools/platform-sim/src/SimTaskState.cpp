// Status changes and the task state they move: every path reads and writes the one task board.
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include <QDir>
#include <QJsonArray>

namespace drovel::sim {
namespace {

// A job id or status as the platform takes it: a number or numeric text.
std::optional<qint64> numberOf(const QJsonValue &v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    // Spaces around the text are allowed: " 7 " gives 7, while a missing value gives nothing.
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

SimReply failure(int status, const QString &message, const QJsonObject &data = {})
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", data}});
}

// What a completed task earned and cost, as the completion reply tells it.
QJsonObject completionData(qint64 jobId)
{
    // The figures are the same for each job and agree with one another: 6.2 * 0.8 is 4.96, and
    // 4.50 + 4.96 is the 9.46 in "total_fields", so change them together. Some amounts are sent as
    // text and others as numbers, and a reader of the reply meets both.
    const QJsonArray earnings{QJsonObject{{"display_name", "Base fare"}, {"key", "base"}, {"type", "1"},
                                          {"expression", "4.5"}, {"replaced_exp", "4.5"}, {"sum", "4.50"}},
                              QJsonObject{{"display_name", "Distance"}, {"key", "distance"}, {"type", 2},
                                          {"expression", "km*0.8"}, {"replaced_exp", "6.2*0.8"}, {"sum", "4.96"}}};
    const QJsonArray pricing{QJsonObject{{"display_name", "Delivery charge"}, {"key", "charge"}, {"type", 1},
                                         {"expression", "12"}, {"replaced_exp", "12"}, {"sum", "12.00"}}};
    return {{"job_id", jobId},
            {"formula_fields", earnings},
            {"customer_formula_fields", pricing},
            {"total_distance", 6.2},
            {"total_duration", "18"},
            {"total_fields", "9.46"},
            {"customer_total_fields", 12},
            {"is_rating_comment_enabled", 1}};
}

// Sends the change to the board as an online one, without a stamp, and lets the outcome pick the
// reply.
SimReply changeJobStatus(const RecordedRequest &r, PlatformSim &s)
{
    const auto jobId = numberOf(r.parameters.value(QStringLiteral("job_id")));
    const auto status = numberOf(r.parameters.value(QStringLiteral("job_status")));
    if (!jobId || !status)
        return failure(201, QStringLiteral("Invalid job or status"));
    TaskBoard &board = s.taskBoard();
    switch (board.apply(*jobId, int(*status))) {
    case TaskBoard::Outcome::finished:
        return failure(201, QStringLiteral("This task is already finished"));
    case TaskBoard::Outcome::pickupUnfinished:
        // The "job_id" sent back is the pickup's, not that of the delivery asked about.
        return failure(410, QStringLiteral("Pickup not completed"),
                       {{"job_id", *board.unfinishedPickup(*jobId)}});
    // A repeated request is answered like the first, so a client that missed the reply can send it
    // again and still get 200.
    case TaskBoard::Outcome::applied:
    case TaskBoard::Outcome::unchanged:
        break;
    }
    // Decided by the requested status, so a repeated 2 gets the completion figures again.
    const QJsonObject data = *status == 2 ? completionData(*jobId) : QJsonObject{{"job_id", *jobId}};
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Status updated")}, {"data", data}});
}

// An unreadable id and an unknown job get the same 201. A task that is found goes out as the only
// item of an array, with the board's live status in place of the one it was added with.
SimReply viewTask(const RecordedRequest &r, PlatformSim &s)
{
    const auto jobId = numberOf(r.parameters.value(QStringLiteral("job_id")));
    const auto task = jobId ? s.taskBoard().task(*jobId) : std::nullopt;
    if (!task)
        return failure(201, QStringLiteral("Task not found"));
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", QJsonArray{*task}}});
}

QStringList taskFixtures()
{
    const QDir tasks(PlatformSim::defaultDataDir() + QStringLiteral("/../../../tests/fixtures/tasks"));
    QStringList paths;
    // Name order matters because a job found in two files keeps the task from the later one. A
    // missing directory gives no paths, so nothing is seeded.
    for (const QString &name : tasks.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths << tasks.filePath(name);
    return paths;
}

} // namespace

// Seeding happens when the routes are built, not per request. Building them again for the same
// simulator would put the fixture jobs back to their fixture statuses while leaving their logs in
// place.
QList<PlatformSim::Route> taskStateRoutes(const PlatformSim &sim)
{
    sim.taskBoard().seedFromFiles(taskFixtures());
    const QString post = QStringLiteral("POST");
    return {{QStringLiteral("change_job_status"), post, {QStringLiteral("job_id"), QStringLiteral("job_status")}, true,
             changeJobStatus},
            // The status list's change: the same board, so a refused step answers as the other does.
            {QStringLiteral("fleet/change_job_status"), post, {QStringLiteral("job_status")}, true, changeJobStatus},
            {QStringLiteral("view_task_via_id"), post, {QStringLiteral("job_id")}, true, viewTask}};
}

} // namespace drovel::sim
