// Self sign-up: "fleet_signup" makes a new agent waiting for the one-time code, with a token of its
// own. A login id already taken (by a known agent or an earlier sign-up) is refused.
#include "PlatformSim.h"

#include <QJsonArray>
#include <QMutex>
#include <QSet>
#include <memory>

namespace drovel::sim {
namespace {

struct SignedUp {
    QMutex mutex;
    QSet<QString> loginIds;
    int next = 1;
};

SimReply refused(int status, const QString &message)
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", QJsonObject()}});
}

// The login ids of the agents the stand-in starts with.
QSet<QString> knownLoginIds(const PlatformSim &sim)
{
    QSet<QString> ids;
    for (const QJsonValue &agent : sim.readFixture(QStringLiteral("agents.json")).value(QStringLiteral("agents")).toArray())
        ids.insert(agent.toObject().value(QStringLiteral("login_id")).toString().toLower());
    return ids;
}

} // namespace

QList<PlatformSim::Route> signupRoutes(const PlatformSim &sim)
{
    auto state = std::make_shared<SignedUp>();
    state->loginIds = knownLoginIds(sim);
    const PlatformSim::Handler signup = [state](const RecordedRequest &r, PlatformSim &platform) {
        const auto text = [&r](const char *key) { return r.parameters.value(QLatin1String(key)).toString(); };
        const QString loginId = text("login_id");
        if (loginId.isEmpty() || text("first_name").isEmpty() || text("email").isEmpty() || text("password").size() < 6)
            return refused(201, QStringLiteral("Please fill in every field"));
        QString token;
        int id = 0;
        {
            QMutexLocker lock(&state->mutex);
            if (state->loginIds.contains(loginId.toLower()))
                return refused(201, QStringLiteral("This username is already taken"));
            state->loginIds.insert(loginId.toLower());
            id = 900000 + state->next++;
            token = QStringLiteral("signup-token-%1").arg(id);
        }
        platform.issueToken(token);
        const QJsonObject info{{"fleet_id", id},
                               {"username", loginId},
                               {"first_name", text("first_name")},
                               {"last_name", text("last_name")},
                               {"email", text("email")},
                               {"phone", text("country_code") + QLatin1Char(' ') + text("phone")},
                               {"registration_status", 2},
                               {"checkr", 1},
                               {"checkrAuth", 0}};
        const QJsonObject data{{"access_token", token}, {"registration_status", 2}, {"fleet_info", info}};
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Signed up")}, {"data", data}});
    };
    return {{QStringLiteral("fleet_signup"), QStringLiteral("POST"),
             {QStringLiteral("login_id"), QStringLiteral("password"), QStringLiteral("email")}, false, signup}};
}

} // namespace drovel::sim
