/*
 * Answers the sign-in requests from one fixture list of agents, which is read again for each
 * lookup. Each handler takes its parameters from the request, picks the first agent that matches,
 * and builds either a refusal or a reply from that agent's entry. Both log-in handlers end in the
 * same reply, which joins the agent's own profile fixture with the token. Nothing is stored here:
 * the only state a handler changes is the simulator's, when a log-in issues a token.
 */
#include "SimAgents.h"

#include <QJsonArray>

namespace drovel::sim::agents {
namespace {
const QString kAgents = QStringLiteral("agents.json");

QJsonArray all(const PlatformSim &sim)
{
    return sim.readFixture(kAgents).value(QStringLiteral("agents")).toArray();
}

// The first match in fixture order wins, so an entry placed earlier hides a later one with the
// same login id. An empty object means no agent matched, which callers test with isEmpty().
QJsonObject find(const PlatformSim &sim, const std::function<bool(const QJsonObject &)> &match)
{
    for (const QJsonValue &agent : all(sim))
        if (match(agent.toObject()))
            return agent.toObject();
    return {};
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// The 201 is the status field inside the JSON body, and data stays an object, though an empty one.
SimReply refusal(const QString &message)
{
    return SimReply::json({{"status", 201}, {"message", message}, {"data", QJsonObject()}});
}

// The log-in reply of an agent: its profile with the token, an empty notification list, its prompt.
SimReply loginReply(PlatformSim &sim, const QJsonObject &agent, const QString &token)
{
    // The profile comes from the fixture the agent's entry names; the insert then replaces any
    // access_token that fixture already holds.
    QJsonObject profile = sim.readFixture(text(agent, "profile"));
    profile.insert(QStringLiteral("access_token"), token);
    const QJsonObject data{
        {"fleet_info", QJsonArray{profile}},
        {"notification_center",
         QJsonObject{{"count", 0}, {"server_time", QStringLiteral("2023-11-14 22:13:20")}, {"data", QJsonArray()}}},
        {"popup", agent.value(QStringLiteral("popup")).toObject()},
    };
    return SimReply::json({{"status", 200}, {"message", QStringLiteral("Logged in successfully")}, {"data", data}});
}
} // namespace

QStringList validTokens(const PlatformSim &sim)
{
    QStringList tokens;
    // An agent without the token_valid key counts as valid, because toBool falls back to true.
    for (const QJsonValue &agent : all(sim))
        if (agent.toObject().value(QStringLiteral("token_valid")).toBool(true))
            tokens << text(agent.toObject(), "access_token");
    return tokens;
}

PlatformSim::Handler login()
{
    return [](const RecordedRequest &r, PlatformSim &sim) {
        const QString loginId = r.parameters.value(QStringLiteral("login_id")).toString().trimmed();
        QJsonObject agent;
        // The mere presence of the password key picks the road, so an empty password is still
        // checked as a password and never as an API key.
        if (r.parameters.contains(QStringLiteral("password"))) {
            const QString password = r.parameters.value(QStringLiteral("password")).toString();
            agent = find(sim, [&](const QJsonObject &a) {
                // Login id and e-mail ignore case; the password must match exactly.
                const bool named = text(a, "login_id").compare(loginId, Qt::CaseInsensitive) == 0
                                   || text(a, "email").compare(loginId, Qt::CaseInsensitive) == 0;
                return named && text(a, "password") == password;
            });
            if (agent.isEmpty())
                return refusal(QStringLiteral("Invalid username or password"));
        } else {
            const QString key = r.parameters.value(QStringLiteral("api_key")).toString();
            agent = find(sim, [&](const QJsonObject &a) { return text(a, "login_id") == loginId && text(a, "api_key") == key; });
            if (agent.isEmpty())
                return refusal(QStringLiteral("Invalid login id or API key"));
        }
        const QString token = text(agent, "access_token");
        // The token is issued only after an agent was found, so a refused log-in leaves the
        // simulator as it was.
        sim.issueToken(token);
        return loginReply(sim, agent, token);
    };
}

PlatformSim::Handler accessTokenLogin()
{
    return [](const RecordedRequest &r, PlatformSim &sim) {
        const QString token = r.parameters.value(QStringLiteral("access_token")).toString();
        QJsonObject agent = find(sim, [&](const QJsonObject &a) { return text(a, "access_token") == token; });
        if (agent.isEmpty())
            agent = find(sim, [&](const QJsonObject &a) { return text(a, "access_token") == PlatformSim::defaultAccessToken; });
        // The reply carries the token that was sent, even when the profile is the default agent's.
        return loginReply(sim, agent, token);
    };
}

PlatformSim::Handler forgotPassword()
{
    return [](const RecordedRequest &r, PlatformSim &sim) {
        const QString email = r.parameters.value(QStringLiteral("email")).toString().trimmed();
        const QJsonObject agent =
            find(sim, [&](const QJsonObject &a) { return text(a, "email").compare(email, Qt::CaseInsensitive) == 0; });
        if (agent.isEmpty())
            return refusal(QStringLiteral("This email is not registered with us"));
        return SimReply::json({{"status", 200},
                               {"message", QStringLiteral("A reset link has been sent to your email")},
                               {"data", QJsonObject()}});
    };
}

} // namespace drovel::sim::agents
