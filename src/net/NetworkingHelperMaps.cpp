/*
 * Talks to the map service and to Google directions: it builds addresses and bodies from the
 * shared agent details and settings, sends them, and hands the parsed replies back on the main
 * thread. An address builder returns empty text when something it needs is missing, and serviceUrl
 * turns that into a failure before a request is made. Replies are parsed with replyObject, and the
 * activity indicator is cleared along with the answer. Directions requests to the map service also
 * share a stored start time that throttles them.
 */
#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"
#include "net/Logging.h"

#include "net/Completion.h"
#include "net/IJReachability.h"
#include "state/FleetInfoDetails.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/cloud/UrlSigner.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace drovel {
namespace {

// Key of the stored start time of a directions request. requestDirections reads it to throttle; it
// is written there or in onDirectionsResponse.
const QString kLastDirectionsCall = QStringLiteral("lastTimeDirectionAPICalled");
// Compared with a strict less-than: 5 seconds after the stored start is too soon, 6 seconds is let
// through.
constexpr qint64 kDirectionsThrottleSeconds = 6;

// A value as a query component: a typed "&", "=" or "#" cannot start another parameter.
QString queryValue(const QString &value)
{
    // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing. "A&B 1" becomes
    // "A%26B%201".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The comma is joined on after the encoding so that it stays a literal separator; encoding the
// whole pair would turn it into %2C.
QString coordinatePair(double latitude, double longitude)
{
    return queryValue(NetworkingHelper::coordinateText(latitude)) + QLatin1Char(',')
        + queryValue(NetworkingHelper::coordinateText(longitude));
}

void showUnableToConnect()
{
    const QString message = unableToConnectText();
    // Callers may be on a worker thread, so the banner hook is looked up and called on the main
    // thread.
    kit::Dispatch::main([message] {
        if (NetworkingHelper::services().showErrorMessage)
            NetworkingHelper::services().showErrorMessage(message, ERROR_TYPE::error);
        else
            qCWarning(lcNet).noquote() << message;
    });
}

// requestGoogleDirections runs on worker threads, so the change is queued to the main thread
// instead of being made in place.
void setIndicatorOnMain(bool visible)
{
    kit::Dispatch::main([visible] { setNetworkActivityIndicator(visible); });
}

// The provider part of the search and reverse geocoding addresses: the agent's map token, the
// provider number and its credential. Absent when the settings cannot make one.
struct ProviderQuery {
    // Kept apart from the tail because the callers place it earlier, with a parameter of their own
    // (zoom or skip_cache) in between.
    QString token;
    // Starts with "&", so it has to follow an address that already has a query.
    QString tail;
};

std::optional<ProviderQuery> providerQuery(const FleetInfoDetails &agent)
{
    const std::optional<qint64> type = agent.mapConfig ? agent.mapConfig->type : std::nullopt;
    // Provider 0 goes without a credential, while 2 and 3 add one below. Provider 1, which
    // directionsRequestBody does handle, gives no query here, nor does an unknown or absent
    // number.
    if (!type || (*type != 0 && *type != 2 && *type != 3))
        return std::nullopt;
    const QString token = agent.OstrelMaps ? agent.OstrelMaps->ios_fm_key : QString();
    if (token.isEmpty())
        return std::nullopt;
    // For type 2 the finished tail is "&type=ios&offering=1&options=2&api_key=" followed by the
    // encoded key.
    QString tail = QStringLiteral("&type=ios&offering=1&options=%1").arg(*type);
    if (*type == 2)
        tail += QStringLiteral("&api_key=") + queryValue(agent.googleMaps ? agent.googleMaps->api_key : QString());
    else if (*type == 3)
        tail += QStringLiteral("&access_token=") + queryValue(agent.mapBox ? agent.mapBox->access_token : QString());
    return ProviderQuery{token, tail};
}

// The reply's top-level object; absent for no body, a body that is no JSON (after the console line)
// or JSON of another kind.
std::optional<QJsonObject> replyObject(const std::optional<QByteArray> &body, const char *notJsonLine)
{
    if (!body)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
    // A null document means the parsing failed, which includes an empty body. A JSON array passes
    // this test and is dropped below without a log line.
    if (doc.isNull()) {
        qCDebug(lcNet).noquote() << notJsonLine;
        return std::nullopt;
    }
    return doc.isObject() ? std::optional<QJsonObject>(doc.object()) : std::nullopt;
}

// A missing result becomes an empty object, so a directions caller recognises failure by
// emptiness.
void deliverOnMain(const std::optional<QJsonObject> &result, NetworkingHelper::DirectionsCompletion completion)
{
    kit::Dispatch::main([result, completion = std::move(completion)] {
        setNetworkActivityIndicator(false);
        completion(result.value_or(QJsonObject()));
    });
}

std::optional<QUrl> serviceUrl(const QString &text)
{
    // Strict mode rejects characters that should have been percent-encoded, so values must be
    // encoded before they get here.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

URLRequest getRequest(const QUrl &url)
{
    URLRequest request;
    request.url = url;
    request.method = "GET";
    request.timeoutInterval = 60;
    return request;
}

// The place search's and the geocode's road: offline the banner and a failure, an address that
// cannot be made a failure, otherwise the reply goes to the handler.
void getFromMapService(const QString &address, const CompletionContext &context, ReplyCompletion completion,
                       void (*handler)(const std::optional<QByteArray> &, const ReplyCompletion &))
{
    const bool online = IJReachability::isConnectedToNetwork();
    const auto url = serviceUrl(address);
    if (!online || !url) {
        if (!online)
            showUnableToConnect();
        answerOnMain(context, [completion = std::move(completion)] { completion(false, {}); });
        return;
    }
    setIndicatorOnMain(true);
    NSURLSession::shared().dataTask(getRequest(*url), [completion = guarded(context, std::move(completion)),
                                                       handler](const DataTaskResult &r) {
                                        handler(r.data, completion);
                                    });
}

} // namespace

// Gives the two points as JSON text, origin first, with the coordinates as strings.
// directionsRequestBody carries this text as one string value, not as a nested array. Without
// agent details it is empty.
QString NetworkingHelper::buildDirectionsPoints(double originLatitude, double originLongitude,
                                                double destinationLatitude, double destinationLongitude)
{
    if (!Singleton::shared().fleetDetails)
        return {};
    const QJsonArray points{
        QJsonObject{{QStringLiteral("lat"), coordinateText(originLatitude)},
                    {QStringLiteral("lng"), coordinateText(originLongitude)}},
        QJsonObject{{QStringLiteral("lat"), coordinateText(destinationLatitude)},
                    {QStringLiteral("lng"), coordinateText(destinationLongitude)}},
    };
    return QString::fromUtf8(QJsonDocument(points).toJson(QJsonDocument::Compact));
}

void NetworkingHelper::requestDirections(double originLatitude, double originLongitude, double destinationLatitude,
                                         double destinationLongitude, DirectionsCompletion completion,
                                         Ask context)
{
    const CompletionContext recipient(context);
    // Taken once, so that the throttle test, the stored time and onDirectionsResponse all use the
    // same moment.
    const QDateTime start = kit::Clock::now();
    auto &defaults = kit::UserDefaults::standard();
    const auto last = defaults.date(kLastDirectionsCall);
    // A stored time ahead of the clock (the clock was set back) is no recent call: it must not
    // hold every request back until the clock catches up.
    if (last && *last <= start) {
        // With a stored time at second 100, a call at 105 gets an empty object and sends nothing,
        // while one at 106 goes ahead. In that case the stored time is not moved here;
        // onDirectionsResponse does it.
        if (last->secsTo(start) < kDirectionsThrottleSeconds) {
            answerOnMain(recipient, [completion = std::move(completion)] { completion({}); });
            return;
        }
    } else {
        // Written before sending, so a repeat within the window is held back even while this
        // request is still unanswered.
        defaults.setDate(kLastDirectionsCall, start);
    }

    const QJsonObject body = directionsRequestBody(
        buildDirectionsPoints(originLatitude, originLongitude, destinationLatitude, destinationLongitude));
    setIndicatorOnMain(true);
    URLRequest request;
    request.url = QUrl(ServerSettings::mapServiceBaseAddress() + QStringLiteral("directions"));
    request.method = "POST";
    request.timeoutInterval = 60;
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    NSURLSession::shared().dataTask(std::move(request),
                                    [start, completion = guarded(recipient, std::move(completion))](
                                        const DataTaskResult &r) {
                                        onDirectionsResponse(r.data, start, completion);
                                    });
}

// The time is stored before the body is looked at, so a failed reply counts towards the throttle
// too. A request started at second 100 and answered at 104 lets the next one go at 106, not 110.
void NetworkingHelper::onDirectionsResponse(const std::optional<QByteArray> &body, const QDateTime &startTime,
                                            DirectionsCompletion completion)
{
    // Measured from when this request started, not from when it was answered.
    kit::UserDefaults::standard().setDate(kLastDirectionsCall, startTime);
    deliverOnMain(replyObject(body, "Error in fetching map"), std::move(completion));
}

// Plan type 2 identifies itself with a client id, a channel and a signature; every other type
// sends the map key. A missing agent or plan gives empty text, which both callers treat as a
// failure.
QString NetworkingHelper::buildGoogleDirectionsURL(double originLatitude, double originLongitude,
                                                   double destinationLatitude, double destinationLongitude)
{
    const auto agent = Singleton::shared().fleetDetails;
    if (!agent || !agent->maps)
        return {};
    const GoogleMaps &plan = *agent->maps;
    const QString address = ServerSettings::googleDirectionsAddress()
        + QStringLiteral("/maps/api/directions/json?origin=") + coordinatePair(originLatitude, originLongitude)
        + QStringLiteral("&destination=") + coordinatePair(destinationLatitude, destinationLongitude)
        + QStringLiteral("&sensor=false&mode=driving");
    if (plan.planType != 2)
        return address + QStringLiteral("&key=") + queryValue(plan.mapKey);

    // Gives "DROVEL_AGENT_iOS:" followed by the bundle identifier, or by nothing when there is
    // none. queryValue then turns the colon into %3A.
    const QString channel = QStringLiteral("DROVEL AGENT").replace(QLatin1Char(' '), QLatin1Char('_'))
        + QStringLiteral("_iOS:") + Singleton::shared().frameworkBundleIdentifier().value_or(QString());
    // All other parameters must be in place by now: the signature is computed over this exact
    // text, so one added afterwards would not be covered.
    const QString clientAddress = address + QStringLiteral("&client=") + queryValue(plan.clientId)
        + QStringLiteral("&channel=") + queryValue(channel);
    // A client address that cannot be signed is not sent at all: never unsigned, never over http.
    const auto signature = kit::UrlSigner::signature(clientAddress, plan.signature);
    if (!signature)
        return {};
    return clientAddress + QStringLiteral("&signature=") + *signature;
}

void NetworkingHelper::fetchGoogleDirections(double originLatitude, double originLongitude,
                                             double destinationLatitude, double destinationLongitude,
                                             DirectionsCompletion completion, Ask context)
{
    const CompletionContext recipient(context);
    const auto url = serviceUrl(
        buildGoogleDirectionsURL(originLatitude, originLongitude, destinationLatitude, destinationLongitude));
    if (!url) {
        answerOnMain(recipient, [completion = std::move(completion)] { completion({}); });
        return;
    }
    URLRequest request = getRequest(*url);
    NSURLSession::shared().dataTask(std::move(request), [completion = guarded(recipient, std::move(completion))](
                                                            const DataTaskResult &r) {
        onGoogleDirectionsResponse(r.data, completion);
    });
}

// Blocks the calling thread until the reply is in. Every failure returns an empty object, so a
// caller cannot tell being offline from an unusable reply.
QJsonObject NetworkingHelper::requestGoogleDirections(double originLatitude, double originLongitude,
                                                      double destinationLatitude, double destinationLongitude)
{
    if (!IJReachability::isConnectedToNetwork()) {
        showUnableToConnect();
        return {};
    }
    // Waiting for the reply here would freeze the interface, so the main thread is turned away
    // before anything is sent.
    if (kit::Dispatch::isMainThread()) {
        qCWarning(lcNet).noquote() << "The blocking directions request is for worker threads; use fetchGoogleDirections.";
        return {};
    }
    const QString url =
        buildGoogleDirectionsURL(originLatitude, originLongitude, destinationLatitude, destinationLongitude);
    if (!serviceUrl(url))
        return {};
    setIndicatorOnMain(true);
    const auto doc = NSURLSession::requestSynchronousJSONWithURLString(url);
    setIndicatorOnMain(false);
    return doc && doc->isObject() ? doc->object() : QJsonObject();
}

void NetworkingHelper::onGoogleDirectionsResponse(const std::optional<QByteArray> &body,
                                                  DirectionsCompletion completion)
{
    deliverOnMain(replyObject(body, "Error"), std::move(completion));
}

// An empty coordinate, a missing agent or an unusable provider gives empty text, which
// reverseGeocode answers as a failure.
QString NetworkingHelper::buildReverseGeocodeURL(const QString &latitude, const QString &longitude)
{
    const auto agent = Singleton::shared().fleetDetails;
    if (!agent || latitude.isEmpty() || longitude.isEmpty())
        return {};
    const auto provider = providerQuery(*agent);
    if (!provider)
        return {};
    return ServerSettings::mapServiceBaseAddress() + QStringLiteral("search_reverse?lat=") + queryValue(latitude)
        + QStringLiteral("&lng=") + queryValue(longitude) + QStringLiteral("&fm_token=") + queryValue(provider->token)
        + QStringLiteral("&zoom=18") + provider->tail;
}

QString NetworkingHelper::buildPlaceSearchURL(const QString &searchText)
{
    const auto agent = Singleton::shared().fleetDetails;
    if (!agent)
        return {};
    // The position comes from the stored last location, not from an argument; with none stored
    // there is no address.
    const auto stored = kit::UserDefaults::standard().dictionary(keys::lastUserLocation);
    if (!stored)
        return {};
    const QVariant latitude = stored->value(QStringLiteral("latitude"));
    const QVariant longitude = stored->value(QStringLiteral("longitude"));
    // Only values stored as strings count: a latitude stored as a number is treated as missing,
    // and the address is then empty.
    const QString latitudeText = latitude.typeId() == QMetaType::QString ? latitude.toString() : QString();
    const QString longitudeText = longitude.typeId() == QMetaType::QString ? longitude.toString() : QString();
    const auto provider = providerQuery(*agent);
    if (!provider || latitudeText.isEmpty() || longitudeText.isEmpty())
        return {};
    const qint64 skipCache = agent->OstrelMaps ? agent->OstrelMaps->skip_cache : 0;
    return ServerSettings::mapServiceBaseAddress() + QStringLiteral("search?text=") + queryValue(searchText)
        + QStringLiteral("&currentlatitude=") + queryValue(latitudeText) + QStringLiteral("&currentlongitude=")
        + queryValue(longitudeText) + QStringLiteral("&fm_token=") + queryValue(provider->token)
        + QStringLiteral("&skip_cache=%1").arg(skipCache) + provider->tail;
}

// Unlike the place search and the geocode, being offline shows no banner here; the caller just
// gets false and empty text.
void NetworkingHelper::reverseGeocode(const QString &urlText, AddressCompletion completion, Ask context)
{
    const CompletionContext recipient(context);
    const auto url = serviceUrl(urlText);
    if (!IJReachability::isConnectedToNetwork() || !url) {
        answerOnMain(recipient, [completion = std::move(completion)] { completion(false, {}); });
        return;
    }
    setIndicatorOnMain(true);
    NSURLSession::shared().dataTask(getRequest(*url), [completion = guarded(recipient, std::move(completion))](
                                                          const DataTaskResult &r) {
        onReverseGeocodeResponse(r.data, completion);
    });
}

// Success needs a numeric status equal to 200 and an object under data; a status sent as the text
// "200" is a failure.
void NetworkingHelper::onReverseGeocodeResponse(const std::optional<QByteArray> &body, AddressCompletion completion)
{
    const auto reply = replyObject(body, "Error");
    const auto data = reply ? reply->value(replyKey::data) : QJsonValue();
    // Whatever came back, the caller hears once: an unusable reply is a failure, not silence.
    const bool usable = reply && reply->value(replyKey::status).isDouble()
        && reply->value(replyKey::status).toDouble() == 200 && data.isObject();
    // A usable reply whose address is missing or not a string still counts as success, with empty
    // text.
    const QString address = usable ? data.toObject().value(QStringLiteral("address")).toString() : QString();
    kit::Dispatch::main([usable, address, completion = std::move(completion)] {
        setNetworkActivityIndicator(false);
        completion(usable, address);
    });
}

// An address that cannot be built reaches getFromMapService as empty text and comes back as a
// failure, with no request made.
void NetworkingHelper::searchAddress(const QString &searchText, ReplyCompletion completion, Ask context)
{
    getFromMapService(buildPlaceSearchURL(searchText), context, std::move(completion), onPlaceSearchReply);
}

// Unlike the place search, nothing is added here from the agent's settings: the parameters must
// bring whatever the service needs.
void NetworkingHelper::geocodePlace(const QJsonObject &parameters, ReplyCompletion completion, Ask context)
{
    QString text = ServerSettings::mapServiceBaseAddress() + QStringLiteral("geocode");
    // With no parameters the question mark is left out too, and the address ends in "geocode".
    if (!parameters.isEmpty())
        text += QLatin1Char('?') + queryString(parameters);
    getFromMapService(text, context, std::move(completion), onGeocodeReply);
}

} // namespace drovel
