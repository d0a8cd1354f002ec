/*
 * Sends the agent's location text to the platform and builds the body of the map service's
 * directions request. Both upload methods end in postFleetLocation, which refuses early when a
 * setting or the connection is missing, and otherwise keeps a flag raised in the user defaults
 * until the request's recipient ends. That flag rests on a counter shared by overlapping uploads.
 */
#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"
#include "util/HttpMethods.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/Logging.h"
#include "state/FleetInfoDetails.h"
#include "state/MapConfig.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "util/DefaultsKeys.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

namespace drovel {
namespace {
// Uploads may overlap, so holds are counted: with two, 0 to 1 sets the stored flag, 1 to 2 and 2
// to 1 leave it alone, and 1 to 0 clears it.
int uploadHolds = 0; // main thread

void letGoOfUpload()
{
    if (--uploadHolds == 0)
        kit::UserDefaults::standard().setBool(keys::isHitInProgress, false);
}
} // namespace

// The returned handle carries no object; its deleter is what matters, giving the hold back when
// the last owner drops it.
LocationUploadHold holdLocationUpload()
{
    if (uploadHolds++ == 0)
        kit::UserDefaults::standard().setBool(keys::isHitInProgress, true);
    return LocationUploadHold(nullptr, [](void *) {
        // The last owner may let go on another thread. The counter is a plain int, so the
        // decrement is then queued to the main thread and the flag clears a little later.
        if (kit::Dispatch::isMainThread())
            letGoOfUpload();
        else
            kit::Dispatch::main(letGoOfUpload);
    });
}

void NetworkingHelper::updateFleetLocation(const QString &locations, ReplyCompletion completion, Ask context)
{
    postFleetLocation(locations, std::nullopt, std::move(completion), context);
}

void NetworkingHelper::updateFleetLocationTagged(const QString &locations, const QString &tag,
                                                 ReplyCompletion completion, Ask context)
{
    postFleetLocation(locations, tag, std::move(completion), context);
}

void NetworkingHelper::postFleetLocation(const QString &locations, const std::optional<QString> &tag,
                                         ReplyCompletion completion, Ask context)
{
    CompletionContext recipient(context);
    // Moves the completion out, so it may run once per call: each use below is followed by a
    // return.
    const auto refuse = [&](const QString &message) {
        answerOnMain(recipient, [completion = std::move(completion), message] {
            completion(false, {{replyKey::message, message}});
        });
    };
    const Singleton &session = Singleton::shared();
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        refuse(locationPathText());
        return;
    }
    QJsonObject body{{QStringLiteral("access_token"), session.getAccessToken()},
                     {QStringLiteral("location"), locations}};
    // With no known fleet id the field is left out, not sent as 0.
    if (session.fleetDetails && session.fleetDetails->fleetId)
        body.insert(QStringLiteral("fleet_id"), *session.fleetDetails->fleetId);
    if (!IJReachability::isConnectedToNetwork()) {
        refuse(unableToConnectText());
        return;
    }
    body.insert(QStringLiteral("net"), 1);
    if (tag)
        qCDebug(lcNet).noquote() << "location upload" << *tag;
    // The callback does nothing; its capture keeps the hold alive until the recipient ends. It
    // comes after the refusals, so a refused upload does not raise the flag.
    recipient.whenEnded([inFlight = holdLocationUpload()] {});
    sendJSONRequest(api::updateFleetLocation, body, http::post,
                    [locations, tagged = tag.has_value(),
                     recipient, completion = guarded(recipient, std::move(completion))](bool ok, const QJsonObject &reply) {
                        landOnMain(recipient, ok, reply); // its handler rewrites it
                        // A tagged caller removes only what the platform says it kept.
                        const QString kept = tagged ? reply.value(QStringLiteral("location")).toString() : locations;
                        onLocationUploadReply(ok, reply, kept, completion);
                    });
}

// The body carries provider credentials, so it is never written to the console.
QJsonObject NetworkingHelper::directionsRequestBody(const QString &points)
{
    const auto agent = Singleton::shared().fleetDetails;
    // Without a fleet id the type text below ends in 0, as in "ios-DROVEL AGENT-0".
    const qint64 fleetId = agent && agent->fleetId ? *agent->fleetId : 0;
    QJsonObject body{{QStringLiteral("points"), points},
                     {QStringLiteral("driving_mode"), QStringLiteral("car")},
                     {QStringLiteral("offering"), QStringLiteral("1")},
                     {QStringLiteral("type"), QStringLiteral("ios-DROVEL AGENT-%1").arg(fleetId)}};

    const std::optional<qint64> provider = agent && agent->mapConfig ? agent->mapConfig->type : std::nullopt;
    qint64 options = 0;
    // A provider number exists only if the agent does, so the pointer needs no second check. When
    // the matching settings are absent no branch runs: provider 2 without googleMaps sends options
    // 0 and no provider credential.
    if (provider == 1 && agent->hereMaps) {
        options = 1;
        body.insert(QStringLiteral("app_id"), agent->hereMaps->app_id);
        body.insert(QStringLiteral("app_code"), agent->hereMaps->app_code);
    } else if (provider == 2 && agent->googleMaps) {
        options = 2;
        // A client id wins over the api key; the two are not sent together.
        if (!agent->googleMaps->client_id.isEmpty()) {
            body.insert(QStringLiteral("client_id"), agent->googleMaps->client_id);
            body.insert(QStringLiteral("signature"), agent->googleMaps->signature_key);
        } else {
            body.insert(QStringLiteral("api_key"), agent->googleMaps->api_key);
        }
    } else if (provider == 3 && agent->mapBox) {
        options = 3;
        body.insert(QStringLiteral("access_token"), agent->mapBox->access_token);
    }
    body.insert(QStringLiteral("options"), options);
    if (agent && agent->OstrelMaps && !agent->OstrelMaps->ios_fm_key.isEmpty())
        body.insert(QStringLiteral("fm_token"), agent->OstrelMaps->ios_fm_key);
    return body;
}

} // namespace drovel
