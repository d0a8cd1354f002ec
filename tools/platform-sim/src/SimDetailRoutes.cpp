// The task detail's own paths: a masked call to the customer, the customer's video session, the
// invoice and the report of a finished task, the check of the customer's one-time code, the task's
// PDF and the tasks of its group.
#include "PlatformSim.h"
#include "SimDayGenerator.h"
#include "SimServices.h"
#include "SimTaskBoard.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QJsonObject>

namespace drovel::sim {
namespace {
// Answers with the job id just as it was sent, number or text, and starts no call.
SimReply maskedCall(const RecordedRequest &r, PlatformSim &)
{
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("You will receive a call shortly connecting you to the customer.")},
                           {"data", QJsonObject{{"job_id", r.parameters.value(QStringLiteral("job_id"))}}}});
}

// One session per request, named after the job, so a test can tell which call it opened.
SimReply videoSession(const RecordedRequest &r, PlatformSim &)
{
    // Going through a variant accepts the id as a number or as text, so 800123 and "800123" name
    // the same session. The log id keeps the last three digits, here 9123; an id that isn't a
    // number gives 9000.
    const QString job = r.parameters.value(QStringLiteral("job_id")).toVariant().toString();
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Session created")},
                           {"data", QJsonObject{{"api_key", QStringLiteral("46000001")},
                                                {"session_id", QStringLiteral("session-") + job},
                                                {"token", QStringLiteral("T1==stand-in-token-") + job},
                                                {"call_log_id", 9000 + job.toLongLong() % 1000}}}});
}

// The amounts are the same for any job; just the task number in the heading changes. The invoice
// is reported as already paid.
SimReply invoice(const RecordedRequest &r, PlatformSim &)
{
    const QString job = r.parameters.value(QStringLiteral("job_id")).toVariant().toString();
    const QString html = QStringLiteral("<html><body><h3>Invoice</h3><p>Task #%1</p><table>"
                                        "<tr><td>Delivery</td><td>12.00</td></tr>"
                                        "<tr><td>Total</td><td><b>12.00</b></td></tr></table></body></html>")
                             .arg(job);
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Successful")},
                           {"data", QJsonObject{{"invoice_html", html}, {"is_payment_complete", 1}}}});
}
// The customer's code for the job: accepted with an empty "data" object, refused with a message.
SimReply verifyOtp(const RecordedRequest &r, PlatformSim &sim)
{
    // The route insists on the code but not on the job id, so a request without one is checked
    // against job 0.
    const qint64 job = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    // The code must come as JSON text: toString gives an empty string for a JSON number, unlike
    // the job id above, which is read through a variant.
    if (r.parameters.value(QStringLiteral("otp")).toString() != sim.taskBoard().otp(job))
        return SimReply::json({{"status", 201}, {"message", QStringLiteral("Invalid OTP")}, {"data", QJsonObject()}});
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("OTP verified")}, {"data", QJsonObject()}});
}
// A finished task's report: two earning lines and a highlighted total, no pricing lines, the
// distance as a number.
SimReply jobReport(const RecordedRequest &, PlatformSim &)
{
    // The sums mix numbers and text on purpose of the reply's shape: 10 and 2.5 are numbers, while
    // their total is the text "12.5". A client has to read both forms.
    const QJsonArray earnings{QJsonObject{{"display_name", "Base fare"}, {"sum", 10}, {"type", 0}},
                              QJsonObject{{"display_name", "Distance"}, {"sum", 2.5}, {"type", 0}},
                              QJsonObject{{"display_name", "Total"}, {"sum", "12.5"}, {"type", 2}}};
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Successful")},
                           {"data", QJsonObject{{"formula_fields", earnings},
                                                {"customer_formula_fields", QJsonArray()},
                                                {"total_distance", 12.5},
                                                {"total_duration", QStringLiteral("25 min")}}}});
}

// The task's PDF, drawn here with its job id, customer and address, kept under "files/" and
// answered with its address.
SimReply exportTaskPdf(const RecordedRequest &r, PlatformSim &sim)
{
    // Reads the id as a number or as text; a missing or unreadable one becomes 0 and goes through
    // the same board lookup.
    const qint64 job = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    const std::optional<QJsonObject> task = sim.taskBoard().task(job);
    // The document is drawn from the board's copy of the task, so a task that the board doesn't
    // hold gets an error reply and nothing is stored.
    if (!task)
        return SimReply::json({{"status", 400}, {"message", QStringLiteral("Task not found")}, {"data", QJsonObject()}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed first, which ends the drawing and
        // completes the PDF, and then the writer. Reading the buffer before that would give an
        // unfinished document.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one drawing unit is one point. An A4 page is about 595 units wide,
        // so the rule drawn from 40 to 540 fits. Page size and resolution are set before the
        // painter starts, so that it works with them.
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("Task %1").arg(job));
        QPainter painter(&writer);
        QFont heading = painter.font();
        heading.setPointSize(20);
        heading.setBold(true);
        painter.setFont(heading);
        painter.drawText(QPointF(40, 60), QStringLiteral("Task #%1").arg(job));
        QFont body = painter.font();
        body.setPointSize(12);
        body.setBold(false);
        painter.setFont(body);
        painter.drawText(QPointF(40, 100), QStringLiteral("Customer: ") + task->value(QStringLiteral("customer_username")).toString());
        painter.drawText(QPointF(40, 122), QStringLiteral("Address: ") + task->value(QStringLiteral("job_address")).toString());
        painter.drawLine(QPointF(40, 136), QPointF(540, 136));
    }
    // The name depends on the job id alone, so exporting a task again uses the same name. The
    // storage key and the returned address are both built from it and have to stay in step.
    const QString name = QStringLiteral("task-%1.pdf").arg(job);
    sim.services().storeObject(QStringLiteral("files/") + name, {buffer.data(), "application/pdf", {}, {}});
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Successful")},
                           {"data", sim.baseUrl() + QStringLiteral("files/") + name}});
}

// The tasks sharing the asked relationship (or the asked job's), from the board and the day.
SimReply relatedTasks(const RecordedRequest &r, PlatformSim &sim)
{
    // A relationship in the request wins. The job id is used just when there is none, and then the
    // task has to be on the board for its relationship to be found.
    QString relationship = r.parameters.value(QStringLiteral("pickup_delivery_relationship")).toString();
    const qint64 job = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    if (relationship.isEmpty())
        if (const std::optional<QJsonObject> task = sim.taskBoard().task(job))
            relationship = task->value(QStringLiteral("pickup_delivery_relationship")).toString();
    QJsonArray group;
    // Stops here because a task without the key also reads as an empty relationship; going on
    // would return all the unrelated tasks as one group.
    if (relationship.isEmpty())
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Successful")}, {"data", group}});
    QSet<qint64> seen;
    // Adds a task if its relationship matches and its id is new. The first copy offered is the one
    // kept, so the order of the sources below decides which version the client sees.
    const auto take = [&](const QJsonObject &task) {
        const qint64 id = task.value(QStringLiteral("job_id")).toVariant().toLongLong();
        if (task.value(QStringLiteral("pickup_delivery_relationship")).toString() == relationship && !seen.contains(id)) {
            seen.insert(id);
            group.append(task);
        }
    };
    // The board goes first so that its version of a task, rather than the copy in the day, ends up
    // in the reply.
    for (const QJsonObject &task : sim.taskBoard().related(relationship))
        take(task);
    // The agent's day: the demo agent's made-up one, or the fixture day.
    const GeneratedDay day = r.parameters.value(QStringLiteral("access_token")).toString() == QLatin1String("demo-access-token")
        ? generateDay(QDate::currentDate())
        : dayFromJson(sim.readFixture(QStringLiteral("day_tasks.json")));
    // Listed and routed groups are searched, offers are not.
    for (const QJsonArray &groups : {day.tasks, day.routedTasks})
        for (const QJsonValue &tasks : groups)
            for (const QJsonValue &task : tasks.toArray())
                take(task.toObject());
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Successful")}, {"data", group}});
}
} // namespace

QList<PlatformSim::Route> detailRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    const QString post = QStringLiteral("POST");
    // The braces give the path, the method and the keys a request must carry, with the handler
    // last. Where job_id isn't among those keys, the handler has to cope without it: read through
    // a variant, a missing id becomes 0 or empty text.
    return {
        {QStringLiteral("masking"), post, {QStringLiteral("job_id")}, true, maskedCall},
        {QStringLiteral("generate_fleet_to_customer_opentok_session"), post, {QStringLiteral("user_id")}, true,
         videoSession},
        {QStringLiteral("get_extras"), post, {QStringLiteral("job_id")}, true, invoice},
        {QStringLiteral("verify_task_otp"), post, {QStringLiteral("otp")}, true, verifyOtp},
        {QStringLiteral("fetch_fleet_job_report"), post, {}, true, jobReport},
        {QStringLiteral("fleet/export_task_pdf"), post, {}, true, exportTaskPdf},
        {QStringLiteral("get_related_tasks_fleet"), post, {QStringLiteral("version")}, true, relatedTasks},
    };
}

} // namespace drovel::sim
