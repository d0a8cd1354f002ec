// Self sign-up: "fleet_signup" makes a new agent waiting for the one-time code, with a token of its
// own. A login id already taken (by a known agent or an earlier sign-up) is refused.
#include "PlatformSim.h"

#include <QJsonArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <memory>

namespace drovel::sim {
namespace {

struct SignedUp {
    QMutex mutex;
    QSet<QString> loginIds;
    int next = 1;
    // When each token last asked for a new code, within the last minute.
    QHash<QString, QList<qint64>> resends;
};

// The one-time code every new agent receives.
const QString oneTimeCode = QStringLiteral("1234");
constexpr int resendsPerMinute = 5;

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
    // The platform sends the new status as a text.
    const PlatformSim::Handler verify = [](const RecordedRequest &r, PlatformSim &) {
        if (r.parameters.value(QStringLiteral("otp")).toString() != oneTimeCode)
            return refused(201, QStringLiteral("Invalid OTP"));
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Verified")},
                               {"data", QJsonObject{{"registration_status", "3"}}}});
    };
    const PlatformSim::Handler resend = [state](const RecordedRequest &r, PlatformSim &) {
        const QString token = r.parameters.value(QStringLiteral("access_token")).toString();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QMutexLocker lock(&state->mutex);
        QList<qint64> &times = state->resends[token];
        times.removeIf([now](qint64 at) { return now - at > 60000; });
        if (times.size() >= resendsPerMinute)
            return refused(201, QStringLiteral("Too many requests. Please try again in a minute."));
        times.append(now);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("OTP sent")}, {"data", QJsonObject()}});
    };
    return {{QStringLiteral("fleet_signup"), QStringLiteral("POST"),
             {QStringLiteral("login_id"), QStringLiteral("password"), QStringLiteral("email")}, false, signup},
            {QStringLiteral("verify_fleet_signup_otp"), QStringLiteral("POST"), {QStringLiteral("otp")}, true, verify},
            {QStringLiteral("resend_signup_otp"), QStringLiteral("POST"), {}, true, resend}};
}

} // namespace drovel::sim
