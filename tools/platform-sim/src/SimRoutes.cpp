// The paths the stand-in answers out of the box. Adding one is one entry: path, method,
// required keys, and a fixture or a handler.
#include "PlatformSim.h"
#include "SimOfflineLedger.h"

namespace drovel::sim {
namespace {
// The platform applies what it receives and names the job in its answer.
PlatformSim::Handler applyingOfflineData()
{
    return [](const RecordedRequest &r, PlatformSim &s) {
        s.offlineLedger().applyOfflineData(r.parameters);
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
} // namespace
} // namespace drovel::sim

namespace drovel::sim {

QList<PlatformSim::Route> builtInRoutes(const PlatformSim &sim)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    return {
        // Sign-in and session
        {QStringLiteral("v2/fleetLoginViaSdk"), post, {QStringLiteral("api_key"), QStringLiteral("login_id")}, false,
         sim.fixture(QStringLiteral("login.json"))},
        {QStringLiteral("fleet_access_token_login"), post, {}, true, sim.fixture(QStringLiteral("login.json"))},
        {QStringLiteral("fleet_logout"), post, {}, true,
         [](const RecordedRequest &r, PlatformSim &s) {
             s.revokeToken(r.parameters.value(QStringLiteral("access_token")).toString());
             return SimReply::json(s.readFixture(QStringLiteral("ok.json")));
         }},
        {QStringLiteral("ostrel/get_languages"), get, {}, false, sim.fixture(QStringLiteral("languages.json"))},
        {QStringLiteral("ostrel/get_app_translations"), get, {}, false, sim.fixture(QStringLiteral("translations.json"))},

        // Offline sync, custom fields, task details, location, status
        {QStringLiteral("update_offline_data"), post,
         {QStringLiteral("fleet_id"), QStringLiteral("job_id"), QStringLiteral("data")}, true, applyingOfflineData()},
        {QStringLiteral("update_custom_fields"), post, {QStringLiteral("job_id"), QStringLiteral("custom_field_label")},
         true, applyingUpload(QStringLiteral("update_custom_fields"), QStringLiteral("ok.json"))},
        {QStringLiteral("add_task_details"), post, {QStringLiteral("job_id"), QStringLiteral("type")}, true,
         applyingUpload(QStringLiteral("add_task_details"), QStringLiteral("task_detail_added.json"))},
        {QStringLiteral("delete_task_detail"), post, {QStringLiteral("job_id"), QStringLiteral("type")}, true,
         applyingUpload(QStringLiteral("delete_task_detail"), QStringLiteral("ok.json"))},
        {QStringLiteral("update_fleet_location"), post, {QStringLiteral("location")}, true,
         sim.fixture(QStringLiteral("ok.json"))},
        {QStringLiteral("change_job_status"), post, {QStringLiteral("job_id"), QStringLiteral("job_status")}, true,
         sim.fixture(QStringLiteral("ok.json"))},

        // Uploads with files
        {QStringLiteral("edit_profile_information2"), post, {}, true, sim.fixture(QStringLiteral("ok.json"))},
        {QStringLiteral("update_stripe_docs_fleet"), post, {}, true, sim.fixture(QStringLiteral("ok.json"))},
    };
}

} // namespace drovel::sim
