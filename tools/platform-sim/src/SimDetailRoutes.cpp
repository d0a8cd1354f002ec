// The task detail's own paths: a masked call to the customer, the customer's video session, the
// invoice and the report of a finished task, and the check of the customer's one-time code.
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include <QJsonArray>
#include <QJsonObject>

namespace drovel::sim {
namespace {
SimReply maskedCall(const RecordedRequest &r, PlatformSim &)
{
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("You will receive a call shortly connecting you to the customer.")},
                           {"data", QJsonObject{{"job_id", r.parameters.value(QStringLiteral("job_id"))}}}});
}

// One session per request, named after the job, so a test can tell which call it opened.
SimReply videoSession(const RecordedRequest &r, PlatformSim &)
{
    const QString job = r.parameters.value(QStringLiteral("job_id")).toVariant().toString();
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Session created")},
                           {"data", QJsonObject{{"api_key", QStringLiteral("46000001")},
                                                {"session_id", QStringLiteral("session-") + job},
                                                {"token", QStringLiteral("T1==stand-in-token-") + job},
                                                {"call_log_id", 9000 + job.toLongLong() % 1000}}}});
}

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
    const qint64 job = r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong();
    if (r.parameters.value(QStringLiteral("otp")).toString() != sim.taskBoard().otp(job))
        return SimReply::json({{"status", 201}, {"message", QStringLiteral("Invalid OTP")}, {"data", QJsonObject()}});
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("OTP verified")}, {"data", QJsonObject()}});
}
// A finished task's report: two earning lines, no pricing lines, the distance as a number.
SimReply jobReport(const RecordedRequest &, PlatformSim &)
{
    const QJsonArray earnings{QJsonObject{{"display_name", "Base fare"}, {"sum", 10}, {"type", 0}},
                              QJsonObject{{"display_name", "Distance"}, {"sum", 2.5}, {"type", 0}}};
    return SimReply::json({{"status", 200},
                           {"message", QStringLiteral("Successful")},
                           {"data", QJsonObject{{"formula_fields", earnings},
                                                {"customer_formula_fields", QJsonArray()},
                                                {"total_distance", 12.5},
                                                {"total_duration", QStringLiteral("25 min")}}}});
}
} // namespace

QList<PlatformSim::Route> detailRoutes(const PlatformSim &sim)
{
    Q_UNUSED(sim);
    const QString post = QStringLiteral("POST");
    return {
        {QStringLiteral("masking"), post, {QStringLiteral("job_id")}, true, maskedCall},
        {QStringLiteral("generate_fleet_to_customer_opentok_session"), post, {QStringLiteral("user_id")}, true,
         videoSession},
        {QStringLiteral("get_extras"), post, {QStringLiteral("job_id")}, true, invoice},
        {QStringLiteral("verify_task_otp"), post, {QStringLiteral("otp")}, true, verifyOtp},
        {QStringLiteral("fetch_fleet_job_report"), post, {}, true, jobReport},
    };
}

} // namespace drovel::sim
