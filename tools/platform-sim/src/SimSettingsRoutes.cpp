/*
 * Builds the three routes behind the settings screen. The language list is a fixture, while the
 * tone and rights handlers test their parameters one after another and answer with the first
 * problem found. They keep no state, so an accepted request changes nothing that a later one could
 * see.
 */
#include "SimSettingsRoutes.h"

namespace drovel::sim {

namespace {

// The status is written into the JSON body, and `data` is an empty object for success and refusal
// alike.
SimReply reply(int status, const QString &message)
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", QJsonObject()}});
}

} // namespace

QList<PlatformSim::Route> settingsRoutes(const PlatformSim &sim)
{
    PlatformSim::Route languages;
    languages.path = QStringLiteral("ostrel/get_languages");
    languages.method = QStringLiteral("GET");
    // Set here so the list can be fetched before logging in; the other two routes keep the
    // default.
    languages.needsToken = false;
    languages.handler = sim.fixture(QStringLiteral("settings_languages.json"));

    PlatformSim::Route tone;
    tone.path = QStringLiteral("set_notification_tone");
    tone.requiredKeys = {QStringLiteral("tone"), QStringLiteral("fleet_id")};
    tone.handler = [](const RecordedRequest &r, PlatformSim &) {
        const QString value = r.parameters.value(QStringLiteral("tone")).toString();
        if (value != QStringLiteral("ping.caf") && value != QStringLiteral("ring.aif"))
            return reply(400, QStringLiteral("Unknown notification tone"));
        // The id must arrive as a JSON number: 7 passes, the text "7" is refused.
        if (!r.parameters.value(QStringLiteral("fleet_id")).isDouble())
            return reply(400, QStringLiteral("Invalid fleet"));
        return reply(200, QStringLiteral("Notification tone updated"));
    };

    PlatformSim::Route right;
    right.path = QStringLiteral("submit_fleet_right");
    right.requiredKeys = {QStringLiteral("right_type"), QStringLiteral("comments")};
    right.handler = [](const RecordedRequest &r, PlatformSim &) {
        if (!r.parameters.value(QStringLiteral("right_type")).isDouble())
            return reply(400, QStringLiteral("Invalid right"));
        // Trimming makes a reason of spaces count as empty.
        if (r.parameters.value(QStringLiteral("comments")).toString().trimmed().isEmpty())
            return reply(400, QStringLiteral("Giving a reason is Mandatory."));
        return reply(200, QStringLiteral("Your request has been submitted"));
    };
    return {languages, tone, right};
}

} // namespace drovel::sim
