// Self sign-up: "fleet_signup" makes a new agent waiting for the one-time code, with a token of its
// own. A login id already taken (by a known agent or an earlier sign-up) is refused. Each signed-up
// agent's profile is kept here and moves through the registration states: 2 code pending, 3 code
// confirmed, 4 under review after the template, then 5, 6 or 7 as "sim/registration_status" (the
// office's decision) sets it, and 1 once the agent acknowledges.
#include "PlatformSim.h"
#include "SimAgents.h"
#include "SimServices.h"

#include <QJsonArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <memory>

namespace drovel::sim {
namespace {

// The state behind the sign-up handlers, which may run at the same time; `mutex` guards all the
// other members.
struct SignedUp {
    QMutex mutex;
    // Kept in lower case, so lookups must lower the id too.
    QSet<QString> loginIds;
    int next = 1;
    // When each token last asked for a new code, within the last minute.
    QHash<QString, QList<qint64>> resends;
    // The profile of each signed-up agent, by token.
    QHash<QString, QJsonObject> profiles;
};

// The one-time code every new agent receives.
const QString oneTimeCode = QStringLiteral("1234");
constexpr int resendsPerMinute = 5;

// The status goes into the body; json is given no separate code.
SimReply refused(int status, const QString &message)
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", QJsonObject()}});
}

// The login ids of the agents the stand-in starts with.
QSet<QString> knownLoginIds(const PlatformSim &sim)
{
    QSet<QString> ids;
    // A missing or misshapen fixture reads as an empty array, which leaves no id reserved.
    for (const QJsonValue &agent : sim.readFixture(QStringLiteral("agents.json")).value(QStringLiteral("agents")).toArray())
        ids.insert(agent.toObject().value(QStringLiteral("login_id")).toString().toLower());
    return ids;
}

SimReply answer(const QString &message, const QJsonObject &data)
{
    return SimReply::json({{"status", 200}, {"message", message}, {"data", data}});
}

// The consent documents a company configures; "Drovel" stands for the company's name, and each page
// names a remote picture and carries a script, neither of which a reader should load or run.
std::optional<QByteArray> consentPage(const QString &name)
{
    static const QHash<QString, QPair<QString, QString>> pages{
        {QStringLiteral("summary"),
         {QStringLiteral("A Summary of Your Rights Under the Fair Credit Reporting Act"),
          QStringLiteral("Drovel may obtain information about you from a consumer reporting agency. You have the right to "
                         "know what is in your file and to dispute incomplete or inaccurate information.")}},
        {QStringLiteral("disclosure"),
         {QStringLiteral("Disclosure Regarding Background Investigation"),
          QStringLiteral("Drovel may obtain a consumer report about you for employment purposes from a background check "
                         "provider before and during your engagement.")}},
        {QStringLiteral("authorization"),
         {QStringLiteral("Authorization of Background Investigation"),
          QStringLiteral("I authorize Drovel and its background check provider to obtain the reports described in the "
                         "disclosure I received.")}},
    };
    const auto page = pages.constFind(name);
    if (page == pages.cend())
        return std::nullopt;
    // Both texts go in through one arg call, which replaces the markers in a single pass, so a "%"
    // sequence inside the title cannot be taken for a marker. A reader that runs the script ends
    // up with the title "ran".
    return QStringLiteral("<html><head><script>document.title = 'ran';</script></head><body>"
                          "<img src=\"https://images.example.com/logo.png\" alt=\"logo\">"
                          "<h3>%1</h3><p>%2</p></body></html>")
        .arg(page->first, page->second)
        .toUtf8();
}

// A missing token reads as empty, which matches no profile, since the keys are the tokens made at
// sign-up.
QString tokenOf(const RecordedRequest &r) { return r.parameters.value(QStringLiteral("access_token")).toString(); }

} // namespace

// Handlers that work on a profile look it up by token and change it in place under the mutex. The
// state is held by a shared pointer that the lambdas copy, so it lasts as long as any of them.
// Each call starts a new state, so two route lists do not share sign-ups.
QList<PlatformSim::Route> signupRoutes(const PlatformSim &sim)
{
    auto state = std::make_shared<SignedUp>();
    state->loginIds = knownLoginIds(sim);
    const PlatformSim::Handler signup = [state](const RecordedRequest &r, PlatformSim &platform) {
        // A value that is missing or is not a JSON string reads as empty, so a number sent for a
        // required field is refused.
        const auto text = [&r](const char *key) { return r.parameters.value(QLatin1String(key)).toString(); };
        const QString loginId = text("login_id");
        // The first name is tested here, as the route's required keys do not list it. The last
        // name and phone may be empty, and a password of five characters is refused.
        if (loginId.isEmpty() || text("first_name").isEmpty() || text("email").isEmpty() || text("password").size() < 6)
            return refused(201, QStringLiteral("Please fill in every field"));
        QString token;
        int id = 0;
        {
            QMutexLocker lock(&state->mutex);
            // The test and the insert share one lock, so two requests for the same id cannot both
            // pass. Case is ignored: "Agent7" is taken once "agent7" exists.
            if (state->loginIds.contains(loginId.toLower()))
                return refused(201, QStringLiteral("This username is already taken"));
            state->loginIds.insert(loginId.toLower());
            // The first sign-up gets id 900001 and the token "signup-token-900001". The token is
            // unique because the counter only grows under the lock.
            id = 900000 + state->next++;
            token = QStringLiteral("signup-token-%1").arg(id);
        }
        // Makes the token known to the platform, as the following steps use routes that need one.
        // It runs after the lock is released, so the mutex is not held during a call into the
        // platform.
        platform.issueToken(token);
        const QString base = QStringLiteral("http://%1/").arg(QString::fromLatin1(r.header("Host")));
        // The storage credentials in the profile are the pair SimServices accepts from the start,
        // so files uploaded with them pass the signature check of the "s3/" route.
        QJsonObject info{{"fleet_id", id},
                         {"username", loginId},
                         {"name", (text("first_name") + QLatin1Char(' ') + text("last_name")).trimmed()},
                         {"first_name", text("first_name")},
                         {"last_name", text("last_name")},
                         {"email", text("email")},
                         {"phone", text("country_code") + QLatin1Char(' ') + text("phone")},
                         {"registration_status", 2},
                         {"checkr", 1},
                         {"checkr_authorization", 0},
                         {"is_team_enabled", 1},
                         {"fleet_signup_info", QStringLiteral("Questions about your application? Write to onboarding@example.com.")},
                         {"admin_action_message", QString()},
                         {"company_name", QStringLiteral("Loopback Logistics")},
                         {"aws", QJsonObject{{"aws_access_key_id", SimServices::storageAccessKeyId},
                                             {"aws_secret_key", SimServices::storageSecretKey}}},
                         {"checkr_document_url",
                          QJsonObject{{"first", base + QStringLiteral("checkr/summary")},
                                      {"second", base + QStringLiteral("checkr/disclosure")},
                                      {"third", base + QStringLiteral("checkr/authorization")}}},
                         {"signup_template_data",
                          platform.readFixture(QStringLiteral("signup_template.json")).value(QStringLiteral("signup_template_data"))}};
        {
            // The profile is stored before the reply goes out, so the client's next request finds
            // it. The login id was reserved under the earlier lock, so nobody can take it in
            // between.
            QMutexLocker lock(&state->mutex);
            state->profiles.insert(token, info);
        }
        // The token is added after storing, so it is in the reply but not in the kept profile; the
        // log-in and the acknowledgement add it to their own copies in the same way.
        info.insert(QStringLiteral("access_token"), token);
        const QJsonObject data{{"access_token", token}, {"registration_status", 2}, {"fleet_info", info}};
        return answer(QStringLiteral("Signed up"), data);
    };
    // The platform sends the new status as a text.
    const PlatformSim::Handler verify = [state](const RecordedRequest &r, PlatformSim &) {
        // The code is compared as text, so a JSON number 1234 is refused.
        if (r.parameters.value(QStringLiteral("otp")).toString() != oneTimeCode)
            return refused(201, QStringLiteral("Invalid OTP"));
        QMutexLocker lock(&state->mutex);
        // A token without a profile gets the same success reply, and nothing is changed.
        if (auto profile = state->profiles.find(tokenOf(r)); profile != state->profiles.end())
            profile->insert(QStringLiteral("registration_status"), 3);
        return answer(QStringLiteral("Verified"), {{"registration_status", "3"}});
    };
    // A signed-up agent's own profile; any other token is the known agents' log-in.
    const PlatformSim::Handler tokenLogin = [state, known = agents::accessTokenLogin()](const RecordedRequest &r,
                                                                                     PlatformSim &platform) {
        QJsonObject profile;
        {
            // Takes a copy under the lock, so the mutex is free again before the known agents'
            // handler is called.
            QMutexLocker lock(&state->mutex);
            profile = state->profiles.value(tokenOf(r));
        }
        // value() gives an empty object for an unknown token, and a kept profile is never empty,
        // so this test tells the two apart.
        if (profile.isEmpty())
            return known(r, platform);
        profile.insert(QStringLiteral("access_token"), tokenOf(r));
        return answer(QStringLiteral("Logged in successfully"), {{"fleet_info", QJsonArray{profile}}});
    };
    // Moves an agent from 7 to 1. Repeating the call is refused, because the status is then no
    // longer 7.
    const PlatformSim::Handler acknowledge = [state](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&state->mutex);
        auto profile = state->profiles.find(tokenOf(r));
        // The end test comes first, as the iterator may not be read when no profile was found.
        if (profile == state->profiles.end() || profile->value(QStringLiteral("registration_status")).toInt() != 7)
            return refused(201, QStringLiteral("Your account is not verified yet"));
        profile->insert(QStringLiteral("registration_status"), 1);
        // Copied after the status changed, so the reply already shows 1.
        QJsonObject info = *profile;
        info.insert(QStringLiteral("access_token"), tokenOf(r));
        return answer(QStringLiteral("Welcome aboard"), {{"fleet_info", QJsonArray{info}}, {"registration_status", "1"}});
    };
    const PlatformSim::Handler checkrConsent = [state](const RecordedRequest &r, PlatformSim &) {
        // Trimmed, so a value of spaces counts as missing.
        const auto text = [&r](const char *key) { return r.parameters.value(QLatin1String(key)).toString().trimmed(); };
        if (text("ssn_number").isEmpty() || text("signed_name").isEmpty())
            return refused(201, QStringLiteral("The SSN and the signature are required"));
        QMutexLocker lock(&state->mutex);
        // The profile records just the flag; the number and the signed name are checked for
        // presence and not kept.
        if (auto profile = state->profiles.find(tokenOf(r)); profile != state->profiles.end())
            profile->insert(QStringLiteral("checkr_authorization"), 1);
        return answer(QStringLiteral("Consent recorded"), {});
    };
    const PlatformSim::Handler termsConsent = [](const RecordedRequest &r, PlatformSim &) {
        // The value must be the text "1"; a JSON number 1 reads as empty and is refused. Nothing
        // is recorded.
        if (r.parameters.value(QStringLiteral("terms_and_conditions")).toString() != QLatin1String("1"))
            return refused(201, QStringLiteral("Please accept the terms"));
        return answer(QStringLiteral("Terms accepted"), {});
    };
    const PlatformSim::Handler consentDocument = [](const RecordedRequest &r, PlatformSim &) {
        // "checkr/summary" gives "summary", the page names being the last parts of the links made
        // at sign-up.
        const std::optional<QByteArray> page = consentPage(r.path.section(QLatin1Char('/'), 1));
        if (!page)
            return SimReply{404, "Not found", "text/plain"};
        return SimReply{200, *page, "text/html; charset=utf-8"};
    };
    // A template comes in from an agent who confirmed the code (3) or was asked again (6); its
    // fields must carry addresses, never a device's file paths.
    const PlatformSim::Handler submitTemplate = [state](const RecordedRequest &r, PlatformSim &) {
        const QJsonValue fields = r.parameters.value(QStringLiteral("fields"));
        // The fields must be a real JSON array; a string that contains one is refused.
        if (!fields.isArray())
            return refused(201, QStringLiteral("The template has no fields"));
        for (const QJsonValue &field : fields.toArray()) {
            const QString data = field.toObject().value(QStringLiteral("data")).toString();
            // "file:" is refused anywhere in the value, but a slash only at the start, because a
            // web address has slashes of its own. A field without text in `data` passes. All
            // fields are tested before the profile is touched, so a refusal changes nothing.
            if (data.contains(QLatin1String("file:")) || data.startsWith(QLatin1Char('/')))
                return refused(201, QStringLiteral("A file did not finish uploading"));
        }
        QMutexLocker lock(&state->mutex);
        auto profile = state->profiles.find(tokenOf(r));
        if (profile != state->profiles.end()) {
            const int status = profile->value(QStringLiteral("registration_status")).toInt();
            // Once the status is 4, a second submission is refused. From 6 it is accepted again,
            // and the new fields replace the earlier ones.
            if (status != 3 && status != 6)
                return refused(201, QStringLiteral("The template was already submitted"));
            profile->insert(QStringLiteral("registration_status"), 4);
            profile->insert(QStringLiteral("submitted_template"), fields);
        }
        // A token without a profile reaches this reply too, with nothing stored.
        return answer(QStringLiteral("Submitted"), {{"registration_status", "4"}});
    };
    // The office's decision on an application (a test or the demo stands in for the office).
    const PlatformSim::Handler decide = [state](const RecordedRequest &r, PlatformSim &) {
        QMutexLocker lock(&state->mutex);
        auto profile = state->profiles.find(tokenOf(r));
        if (profile == state->profiles.end())
            return refused(201, QStringLiteral("No such applicant"));
        // Going through a variant accepts both the number 7 and the text "7"; text that is not a
        // number becomes 0.
        profile->insert(QStringLiteral("registration_status"),
                        r.parameters.value(QStringLiteral("registration_status")).toVariant().toInt());
        // The message is replaced when one is sent; otherwise the earlier one stays.
        if (r.parameters.contains(QStringLiteral("admin_action_message")))
            profile->insert(QStringLiteral("admin_action_message"), r.parameters.value(QStringLiteral("admin_action_message")));
        return answer(QStringLiteral("Updated"), {});
    };
    // Limits requests by a sliding minute for each token. With requests at 0, 1, 2, 3 and 4
    // seconds, one at 30 seconds is refused, and one just after 60 seconds passes because the
    // first has dropped out.
    const PlatformSim::Handler resend = [state](const RecordedRequest &r, PlatformSim &) {
        const QString token = r.parameters.value(QStringLiteral("access_token")).toString();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QMutexLocker lock(&state->mutex);
        // Creates an empty list for a token not seen before. The reference stays valid because the
        // lock is held to the end of the handler.
        QList<qint64> &times = state->resends[token];
        // Old times go before the count, or they would still be held against the token. A time
        // exactly 60000 ms old still counts.
        times.removeIf([now](qint64 at) { return now - at > 60000; });
        if (times.size() >= resendsPerMinute)
            return refused(201, QStringLiteral("Too many requests. Please try again in a minute."));
        // Reached by accepted requests alone, so retrying while refused does not lengthen the
        // wait.
        times.append(now);
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("OTP sent")}, {"data", QJsonObject()}});
    };
    // The order is path, method, required parameters, whether a token is needed, and the handler.
    // Signing up needs no token because it creates one, and the consent pages are opened as plain
    // links. The office's route needs none either: the `access_token` it requires names the
    // applicant, not the caller.
    return {{QStringLiteral("fleet_signup"), QStringLiteral("POST"),
             {QStringLiteral("login_id"), QStringLiteral("password"), QStringLiteral("email")}, false, signup},
            {QStringLiteral("verify_fleet_signup_otp"), QStringLiteral("POST"), {QStringLiteral("otp")}, true, verify},
            {QStringLiteral("resend_signup_otp"), QStringLiteral("POST"), {}, true, resend},
            {QStringLiteral("fleet_access_token_login"), QStringLiteral("POST"), {}, true, tokenLogin},
            {QStringLiteral("acknowledge_signup_verification"), QStringLiteral("POST"), {}, true, acknowledge},
            {QStringLiteral("submit_signup_template"), QStringLiteral("POST"), {QStringLiteral("fields")}, true, submitTemplate},
            {QStringLiteral("insert_checkr_fleet"), QStringLiteral("POST"),
             {QStringLiteral("signed_name"), QStringLiteral("ssn_number"), QStringLiteral("copy_requested")}, true, checkrConsent},
            {QStringLiteral("update_fleet_consent"), QStringLiteral("POST"), {QStringLiteral("terms_and_conditions")}, true,
             termsConsent},
            {QStringLiteral("checkr/*"), QStringLiteral("GET"), {}, false, consentDocument},
            {QStringLiteral("sim/registration_status"), QStringLiteral("POST"),
             {QStringLiteral("access_token"), QStringLiteral("registration_status")}, false, decide}};
}

} // namespace drovel::sim
