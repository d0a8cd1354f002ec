// The paths the stand-in answers out of the box. Adding one is one entry: path, method,
// required keys, and a fixture or a handler.
#include "PlatformSim.h"
#include "SimAgents.h"
#include "SimOfflineLedger.h"
#include "SimServices.h"
#include "SimTables.h"
#include "SimTaskBoard.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::sim {
namespace {
// The platform applies what it receives and names the job in its answer.
PlatformSim::Handler applyingOfflineData()
{
    return [](const RecordedRequest &r, PlatformSim &s) {
        s.offlineLedger().applyOfflineData(r.parameters);
        s.taskBoard().applyOfflineData(r.parameters);
        s.tables().applyOfflineData(r.parameters);
        return SimReply::json({{"status", 200},
                               {"message", QStringLiteral("Success")},
                               {"data", QJsonObject{{"job_id", r.parameters.value(QStringLiteral("job_id"))}}}});
    };
}

PlatformSim::Handler applyingUpload(const QString &path, const QString &fixture)
{
    return [path, fixture](const RecordedRequest &r, PlatformSim &s) {
        s.offlineLedger().applyUpload(path, r.parameters);
        return SimReply::json(s.readFixture(fixture));
    };
}

// A removed note or barcode answers with the removed entry's id, as text; an image as before.
SimReply taskDetailDeleted(const RecordedRequest &r, PlatformSim &s)
{
    s.offlineLedger().applyUpload(QStringLiteral("delete_task_detail"), r.parameters);
    const QString type = r.parameters.value(QStringLiteral("type")).toString();
    if (type != QLatin1String("text_deleted") && type != QLatin1String("barcode_deleted"))
        return SimReply::json(s.readFixture(QStringLiteral("ok.json")));
    const QString id = r.parameters.value(QStringLiteral("id")).toVariant().toString();
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Deleted")},
                           {"data", QJsonObject{{"insertedID", id}}}});
}

// A custom field's change, by case: a removal ("status" "delete"), a file's address ("custom_url", or
// a signature's address as "data"), or a value. Each is kept in the ledger and echoed back; a file's
// answer is the address it is now kept under.
SimReply customFieldUpdate(const RecordedRequest &r, PlatformSim &s)
{
    s.offlineLedger().applyUpload(QStringLiteral("update_custom_fields"), r.parameters);
    const QString label = r.parameters.value(QStringLiteral("custom_field_label")).toString();
    const QString data = r.parameters.value(QStringLiteral("data")).toString();
    const QString address = r.parameters.value(QStringLiteral("custom_url")).toString();
    // A value is kept on the task, so the next fetch of the day shows it (a ride's destination).
    if (address.isEmpty() && r.parameters.value(QStringLiteral("status")).toString() != QStringLiteral("delete"))
        s.taskBoard().setCustomFieldData(r.parameters.value(QStringLiteral("job_id")).toVariant().toLongLong(), label, data);
    if (r.parameters.value(QStringLiteral("status")).toString() == QStringLiteral("delete"))
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Deleted")},
                               {"data", QJsonObject{{"label", label}, {"removed", data}}}});
    // A file's answer carries the address it is kept under.
    if (!address.isEmpty())
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Uploaded")}, {"data", address}});
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Updated")},
                           {"data", QJsonObject{{"label", label}, {"fleet_data", data}}}});
}

// The day's task locations around one town: how many and where follow from the day asked, so the
// same day always shows the same heat; some coordinates come as text, as the platform sends them.
SimReply heatMap(const RecordedRequest &r, PlatformSim &sim)
{
    const QString day = r.parameters.value(QStringLiteral("start_date")).toString();
    sim.services().recordHeatMapDay(day);
    quint32 seed = qHash(day) | 1u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return double(seed % 10000) / 10000.0;
    };
    QJsonArray data;
    const int count = 8 + int(next() * 20);
    for (int i = 0; i < count; ++i) {
        const double latitude = 51.4545 + (next() - 0.5) * 0.06 + (next() - 0.5) * 0.02;
        const double longitude = -2.5879 + (next() - 0.5) * 0.09 + (next() - 0.5) * 0.02;
        data.append(QJsonObject{{"job_id", 7000 + i},
                                {"job_latitude", i % 2 ? QJsonValue(QString::number(latitude, 'f', 6)) : QJsonValue(latitude)},
                                {"job_longitude", i % 2 ? QJsonValue(QString::number(longitude, 'f', 6)) : QJsonValue(longitude)}});
    }
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Successful")}, {"data", data}});
}
} // namespace

QList<PlatformSim::Route> builtInRoutes(const PlatformSim &sim)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    return {
        // Sign-in and session: the agents of data/agents.json
        {QStringLiteral("v2/fleetLoginViaSdk"), post, {QStringLiteral("api_key"), QStringLiteral("login_id")}, false,
         agents::login()},
        {QStringLiteral("fleet_access_token_login"), post, {}, true, agents::accessTokenLogin()},
        {QStringLiteral("fleet_forgot_password_from_email"), post, {QStringLiteral("email")}, false,
         agents::forgotPassword()},
        {QStringLiteral("users_forgot_password_from_email"), post, {QStringLiteral("email")}, false,
         agents::forgotPassword()},
        {QStringLiteral("ostrel/get_languages"), get, {}, false, sim.fixture(QStringLiteral("languages.json"))},
        {QStringLiteral("ostrel/get_app_translations"), get, {}, false, sim.fixture(QStringLiteral("translations.json"))},

        // Offline sync, custom fields, task details, location, status
        {QStringLiteral("update_offline_data"), post,
         {QStringLiteral("fleet_id"), QStringLiteral("job_id"), QStringLiteral("data")}, true, applyingOfflineData()},
        {QStringLiteral("update_custom_fields"), post, {QStringLiteral("job_id"), QStringLiteral("custom_field_label")},
         true, customFieldUpdate},
        {QStringLiteral("add_task_details"), post, {QStringLiteral("job_id"), QStringLiteral("type")}, true,
         applyingUpload(QStringLiteral("add_task_details"), QStringLiteral("task_detail_added.json"))},
        {QStringLiteral("delete_task_detail"), post, {QStringLiteral("job_id"), QStringLiteral("type")}, true,
         taskDetailDeleted},
        // Keeps the points it accepts, so tests see what arrived and how often.
        {QStringLiteral("update_fleet_location"), post, {QStringLiteral("location")}, true,
         [](const RecordedRequest &r, PlatformSim &s) {
             QList<QJsonObject> points;
             const QJsonArray sent =
                 QJsonDocument::fromJson(r.parameters.value(QStringLiteral("location")).toString().toUtf8()).array();
             for (const QJsonValue &point : sent)
                 points.append(point.toObject());
             QJsonArray acknowledged;
             for (const QJsonObject &point : s.keepLocationPoints(points))
                 acknowledged.append(point);
             QJsonObject reply = s.readFixture(QStringLiteral("ok.json"));
             reply.insert(QStringLiteral("location"),
                          QString::fromUtf8(QJsonDocument(acknowledged).toJson(QJsonDocument::Compact)));
             return SimReply::json(reply);
         }},
        {QStringLiteral("fleet/heat_map"), post,
         {QStringLiteral("start_date"), QStringLiteral("end_date"), QStringLiteral("heatMap_type")}, true, heatMap},
    };
}

} // namespace drovel::sim
