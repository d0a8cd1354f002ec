/*
 * Checks how map requests are built, throttled, sent and answered, against a simulated platform
 * and, for the Google directions, a second simulator over https. useProvider gives the signed-in
 * agent a known provider and keys, the body and address builders read them, and the Answer and
 * Outcome recorders take what the completions deliver. Completions come through the main queue, so
 * a test waits or drains it before reading a result. The clock, the stored defaults and the agent
 * are shared state, set up before the call that depends on them.
 */
#include "support/ServiceTest.h"

#include "SimServices.h"
#include "net/NetworkingHelper.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QSslConfiguration>
#include <QUrlQuery>

using namespace drovel;
using drovel::test::Outcome;
using drovel::test::waitUntil;

namespace {

using H = NetworkingHelper;
// The defaults key holding the start of the last directions call, read and written here directly
// to see or move that start.
const QString kLastCall = QStringLiteral("lastTimeDirectionAPICalled");

// What a directions or address completion received.
template <class... Args>
struct Answer {
    // A count rather than a flag, so that a second answer shows.
    int calls = 0;
    bool onMain = false;
    // Decayed copies, as a reference argument may not outlive the call that delivered it.
    std::tuple<std::decay_t<Args>...> values;

    // The function captures this recorder by address, so the recorder must outlive the request it
    // is handed to.
    std::function<void(Args...)> completion()
    {
        return [this](Args... args) {
            values = std::make_tuple(std::decay_t<Args>(args)...);
            onMain = kit::Dispatch::isMainThread();
            // Raised last: once wait() sees the count, the values and the thread are already
            // recorded.
            ++calls;
        };
    }
    // Returns at the first answer, so it cannot rule out a second one; tests of "exactly once"
    // also check the count.
    bool wait() { return waitUntil([this] { return calls > 0; }); }
};
using Directions = Answer<const QJsonObject &>;
using Address = Answer<bool, const QString &>;

// Fills in the keys of all the providers whatever the type, so that a key of the wrong provider
// would show in a result. Several keys hold &, = or #, which must be encoded to survive in a
// query.
void useProvider(FleetInfoDetails &agent, std::optional<qint64> type)
{
    agent.mapConfig = std::make_shared<MapConfig>();
    agent.mapConfig->type = type;
    agent.OstrelMaps->ios_fm_key = "fm&token";
    agent.OstrelMaps->skip_cache = 1;
    agent.googleMaps->api_key = "g=key";
    // With no client id, provider 2 is asked by api_key; a client id switches it to client_id and
    // signature.
    agent.googleMaps->client_id = {};
    agent.googleMaps->signature_key = "gsig";
    agent.hereMaps->app_id = "here-id";
    agent.hereMaps->app_code = "here-code";
    agent.mapBox->access_token = "mb#token";
}

QUrlQuery queryOf(const QString &address)
{
    // Strict parsing rejects a badly encoded address instead of repairing it, so an encoding slip
    // shows up as missing items.
    return QUrlQuery(QUrl(address, QUrl::StrictMode));
}

class MapServices : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        agent = test::signInAgent();
        useProvider(*agent, 2);
        // The position is stored as texts; stored as numbers it yields no search address, which a
        // test below checks.
        kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "30.7"}, {"longitude", "76.8"}});
    }

    // Starts a request between two fixed points and does not wait, so the caller can check that
    // nothing was answered before the call returned.
    Directions directions()
    {
        Directions answer;
        H::shared().requestDirections(30.0, 76.5, 30.25, 76.0, answer.completion());
        return answer;
    }

    std::shared_ptr<FleetInfoDetails> agent;
};

} // namespace

TEST(DirectionsBody, ProviderKeysFollowTheMapConfiguration)
{
    // Asked before any agent is signed in: options is 0, the type ends in 0, and there is neither
    // a provider key nor an fm_token.
    EXPECT_EQ(H::directionsRequestBody("P"), (QJsonObject{{"points", "P"}, {"driving_mode", "car"}, {"options", 0},
                                                          {"offering", "1"}, {"type", "ios-DROVEL AGENT-0"}}));
    auto agent = test::signInAgent();
    struct Case {
        std::optional<qint64> type;
        QString clientId;
        QJsonObject providerKeys;
        qint64 options;
    };
    // Types 1 to 3 send their own number as options, with their own keys. Types 0, 4, -1 and an
    // unset one fall back to options 0 and no provider key. Type 2 is listed twice because the
    // client id decides which keys it sends.
    const QList<Case> cases{
        {1, {}, {{"app_id", "here-id"}, {"app_code", "here-code"}}, 1},
        {2, {}, {{"api_key", "g=key"}}, 2},
        {2, "client", {{"client_id", "client"}, {"signature", "gsig"}}, 2},
        {3, {}, {{"access_token", "mb#token"}}, 3},
        {0, {}, {}, 0},
        {4, {}, {}, 0},
        {-1, {}, {}, 0},
        {std::nullopt, {}, {}, 0},
    };
    for (const Case &c : cases) {
        useProvider(*agent, c.type);
        // Must follow useProvider, which empties the client id.
        agent->googleMaps->client_id = c.clientId;
        QJsonObject expected{{"points", "P"}, {"driving_mode", "car"}, {"options", c.options}, {"offering", "1"},
                             {"type", "ios-DROVEL AGENT-77"}, {"fm_token", "fm&token"}};
        for (auto it = c.providerKeys.begin(); it != c.providerKeys.end(); ++it)
            expected.insert(it.key(), it.value());
        // Comparing whole objects also catches a key that should not be there. An unset type
        // prints as -99, since -1 is a case of its own.
        EXPECT_EQ(H::directionsRequestBody("P"), expected) << "type " << c.type.value_or(-99);
    }
    // An empty token leaves the field out rather than sending it blank.
    agent->OstrelMaps->ios_fm_key.clear();
    EXPECT_FALSE(H::directionsRequestBody("P").contains("fm_token"));
}

TEST(DirectionsPoints, CompactListOfCoordinateTexts)
{
    // With nobody signed in the result is empty; signing in is all it takes to get the list for
    // the same points.
    EXPECT_EQ(H::buildDirectionsPoints(30.0, 76.5, 30.25, 76.0), "");
    test::signInAgent();
    EXPECT_EQ(H::buildDirectionsPoints(30.0, 76.5, 30.25, 76.0),
              R"([{"lat":"30.0","lng":"76.5"},{"lat":"30.25","lng":"76.0"}])");
    // Coordinates are written as short texts that keep a decimal part: -180 becomes "-180.0",
    // while 1e-7 takes the exponent form "1e-07".
    EXPECT_EQ(H::buildDirectionsPoints(-0.1, 76.7794179, 1e-7, -180),
              R"([{"lat":"-0.1","lng":"76.7794179"},{"lat":"1e-07","lng":"-180.0"}])");
}

TEST_F(MapServices, DirectionsAreThrottledForSixSecondsFromTheLastStart)
{
    // The exact comparisons with this time need a test clock that stands still between advances.
    const QDateTime first = kit::Clock::now();
    Directions sent = directions();
    EXPECT_EQ(kit::UserDefaults::standard().date(kLastCall), first) << "stored before sending";
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.onMain);
    EXPECT_TRUE(std::get<0>(sent.values).value("data").toObject().contains("paths"));
    const auto r = sim.requests("maps/directions").value(0);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.parameters.value("points").toString(), R"([{"lat":"30.0","lng":"76.5"},{"lat":"30.25","lng":"76.0"}])");

    kit::Clock::advance(5.9);
    Directions throttled = directions();
    EXPECT_EQ(throttled.calls, 0) << "never answered before returning";
    ASSERT_TRUE(throttled.wait());
    // Gives a second answer, if one were queued, the chance to run before the count is checked.
    kit::Dispatch::drainMain();
    EXPECT_EQ(throttled.calls, 1);
    EXPECT_TRUE(throttled.onMain);
    // A throttled call gets an empty object, sends nothing and leaves the stored start alone, so
    // repeated calls cannot prolong the wait.
    EXPECT_TRUE(std::get<0>(throttled.values).isEmpty());
    EXPECT_EQ(sim.requests("maps/directions").size(), 1);
    EXPECT_EQ(kit::UserDefaults::standard().date(kLastCall), first);

    // 5.9 s was refused; 0.1 s more makes exactly 6.0 s since the first start, which is enough.
    // The new start is therefore 6000 ms after the first.
    kit::Clock::advance(0.1);
    Directions again = directions();
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(sim.requests("maps/directions").size(), 2);
    EXPECT_EQ(kit::UserDefaults::standard().date(kLastCall), first.addMSecs(6000)) << "the reply stores its start";
}

TEST_F(MapServices, ALastCallInTheFutureDoesNotLockDirections)
{
    // A start three days ahead would give a negative elapsed time, below six seconds until the
    // clock caught up. The call is sent instead and brings the stored start back to now.
    kit::UserDefaults::standard().setDate(kLastCall, kit::Clock::now().addDays(3));
    Directions answer = directions();
    ASSERT_TRUE(answer.wait());
    EXPECT_FALSE(std::get<0>(answer.values).isEmpty());
    EXPECT_EQ(kit::UserDefaults::standard().date(kLastCall), kit::Clock::now());
}

TEST_F(MapServices, DirectionsFailuresStillAnswerOnce)
{
    // Status 200 with a body that is not JSON: the completion still runs, with an empty object.
    sim.setReply("maps/directions", {200, "not json", "text/plain"});
    Directions garbage = directions();
    ASSERT_TRUE(garbage.wait());
    EXPECT_TRUE(std::get<0>(garbage.values).isEmpty());

    // Moves past the six-second throttle, so the next empty answer comes from the stopped
    // simulator and not from a refused call.
    kit::Clock::advance(10);
    sim.stop();
    Directions unreachable = directions();
    ASSERT_TRUE(unreachable.wait());
    EXPECT_EQ(unreachable.calls, 1);
    EXPECT_TRUE(std::get<0>(unreachable.values).isEmpty());
}

TEST_F(MapServices, SearchAndReverseAddressesEncodeEveryValue)
{
    // The text holds the characters that would break a query value: & starts a parameter, = splits
    // name from value and # starts the fragment.
    const QString search = H::buildPlaceSearchURL("a&b=c #d");
    EXPECT_TRUE(search.startsWith(sim.baseUrl() + "maps/search?text="));
    const QUrlQuery q = queryOf(search);
    // Full decoding is asked for because the default form can leave encoded delimiters as they
    // are.
    EXPECT_EQ(q.queryItemValue("text", QUrl::FullyDecoded), "a&b=c #d");
    EXPECT_FALSE(q.hasQueryItem("b")) << "typed text cannot add a parameter";
    EXPECT_EQ(q.queryItemValue("fm_token", QUrl::FullyDecoded), "fm&token");
    EXPECT_EQ(q.queryItemValue("api_key", QUrl::FullyDecoded), "g=key");
    // Taken from the last user location stored in SetUp, not from an argument.
    EXPECT_EQ(q.queryItemValue("currentlatitude"), "30.7");
    EXPECT_EQ(q.queryItemValue("skip_cache"), "1");
    EXPECT_EQ(q.queryItemValue("offering"), "1");

    useProvider(*agent, 3);
    const QUrlQuery reverse = queryOf(H::buildReverseGeocodeURL("30.7", "76.8"));
    EXPECT_EQ(reverse.queryItemValue("access_token", QUrl::FullyDecoded), "mb#token");
    EXPECT_EQ(reverse.queryItemValue("zoom"), "18");
    EXPECT_EQ(reverse.queryItemValue("options"), "3");

    // Type 0 has no key to add, so the address ends with the fields common to the providers.
    useProvider(*agent, 0);
    EXPECT_TRUE(H::buildReverseGeocodeURL("30.7", "76.8").endsWith("&offering=1&options=0"));

    // Nothing to build from: Here as provider, no token, no position, numbers for the stored position.
    useProvider(*agent, 1);
    EXPECT_EQ(H::buildReverseGeocodeURL("30.7", "76.8"), "");
    EXPECT_EQ(H::buildPlaceSearchURL("x"), "");
    // Back to a provider that can build an address, so the blank latitude alone explains the empty
    // result.
    useProvider(*agent, 2);
    EXPECT_EQ(H::buildReverseGeocodeURL("", "76.8"), "");
    agent->OstrelMaps->ios_fm_key.clear();
    EXPECT_EQ(H::buildReverseGeocodeURL("30.7", "76.8"), "");
    // Restores the token cleared above, leaving the numeric position as the only reason for the
    // empty result.
    useProvider(*agent, 2);
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", 30.7}, {"longitude", 76.8}});
    EXPECT_EQ(H::buildPlaceSearchURL("x"), "");
    Singleton::shared().fleetDetails.reset();
    EXPECT_EQ(H::buildReverseGeocodeURL("30.7", "76.8"), "");
}

TEST_F(MapServices, SearchGeocodeAndReverseGeocodeAgainstTheMapService)
{
    Outcome found;
    H::shared().searchAddress("12 Harbour & Co", found.completion());
    ASSERT_TRUE(found.wait());
    EXPECT_TRUE(found.success);
    EXPECT_TRUE(found.onMain);
    // The simulator sees the typed text again after decoding, so the & did not cut it short.
    EXPECT_EQ(lastParameters("maps/search").value("text").toString(), "12 Harbour & Co");

    Outcome place;
    H::shared().geocodePlace({{"placeId", "sim-place-1&x=1"}, {"offering", 1}}, place.completion());
    ASSERT_TRUE(place.wait());
    EXPECT_TRUE(place.success);
    EXPECT_EQ(lastParameters("maps/geocode").value("placeId").toString(), "sim-place-1&x=1");
    EXPECT_EQ(lastParameters("maps/geocode").value("offering").toString(), "1");

    Address address;
    H::shared().reverseGeocode(H::buildReverseGeocodeURL("30.7", "76.8"), address.completion());
    ASSERT_TRUE(address.wait());
    EXPECT_EQ(std::get<0>(address.values), true);
    EXPECT_EQ(std::get<1>(address.values), "12 Harbour Road, Sample City");
    // Lets work queued behind the answer finish before the indicator is read.
    kit::Dispatch::drainMain();
    EXPECT_FALSE(H::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(MapServices, OfflineOrUnbuildableRequestsAnswerOnceWithAFailure)
{
    QStringList banners;
    H::Services services;
    services.showErrorMessage = [&](const QString &message, ERROR_TYPE) { banners << message; };
    H::setServices(services);

    useProvider(*agent, 1); // no search address can be built
    Outcome noAddress;
    H::shared().searchAddress("x", noAddress.completion());
    // An empty address, as the builder returns when it has nothing to build from, is answered as a
    // failure too.
    Address badUrl;
    H::shared().reverseGeocode("", badUrl.completion());
    EXPECT_EQ(noAddress.calls + badUrl.calls, 0) << "never answered before returning";
    kit::Dispatch::drainMain();
    EXPECT_EQ(noAddress.calls, 1);
    EXPECT_TRUE(noAddress.onMain);
    EXPECT_FALSE(noAddress.success);
    EXPECT_EQ(badUrl.calls, 1);
    EXPECT_TRUE(badUrl.onMain);

    kit::Reachability::shared().force(false);
    Outcome search, geocode;
    Address reverse;
    H::shared().searchAddress("x", search.completion());
    H::shared().geocodePlace({}, geocode.completion());
    // This address is complete, so only the missing connection can stop the request.
    H::shared().reverseGeocode(sim.baseUrl() + "maps/search_reverse?lat=1", reverse.completion());
    EXPECT_EQ(search.calls + geocode.calls + reverse.calls, 0);
    kit::Dispatch::drainMain();
    EXPECT_EQ(search.calls + geocode.calls + reverse.calls, 3);
    EXPECT_TRUE(search.onMain && geocode.onMain && reverse.onMain);
    EXPECT_FALSE(search.success || geocode.success || std::get<0>(reverse.values));
    // The list covers the whole test, so two banners also means that the unbuildable requests
    // above showed none.
    EXPECT_EQ(banners.size(), 2) << "search and geocode show the no-connection banner";
    EXPECT_TRUE(sim.requests().isEmpty());
    // Removes the hook, which refers to the local banner list, before that list goes out of scope.
    H::setServices({});
}

TEST(ReverseGeocodeReply, EveryReplyIsAnsweredExactlyOnce)
{
    struct Case {
        std::optional<QByteArray> body;
        bool success;
        QString address;
    };
    // Success needs the number 200 as status and an object as data: 201, the text "200" and a text
    // as data all fail. An object without an address still succeeds, with an empty address. No
    // body at all stands for a request that got no reply.
    const QList<Case> cases{
        {std::nullopt, false, {}},
        {QByteArray("abc"), false, {}},
        {QByteArray("[1]"), false, {}},
        {QByteArray(R"({"status":201,"data":{"address":"x"}})"), false, {}},
        {QByteArray(R"({"status":"200","data":{"address":"x"}})"), false, {}},
        {QByteArray(R"({"status":200,"data":"x"})"), false, {}},
        {QByteArray(R"({"status":200,"data":{}})"), true, {}},
        {QByteArray(R"({"status":200,"data":{"address":"1 Main St"}})"), true, "1 Main St"},
    };
    for (const Case &c : cases) {
        Address answer;
        H::onReverseGeocodeResponse(c.body, answer.completion());
        const QString body = QString::fromUtf8(c.body.value_or("(none)"));
        // Even a reply that fails at once is answered through the main queue, so nothing has run
        // before the drain.
        EXPECT_EQ(answer.calls, 0) << body.toStdString();
        kit::Dispatch::drainMain();
        EXPECT_EQ(answer.calls, 1) << body.toStdString();
        EXPECT_TRUE(answer.onMain) << body.toStdString();
        EXPECT_EQ(std::get<0>(answer.values), c.success) << body.toStdString();
        EXPECT_EQ(std::get<1>(answer.values), c.address) << body.toStdString();
    }
}

// The directions web service over https only, keyed or with a signed client address.
class GoogleDirections : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        const auto tls = sim::PlatformSim::testCertificate();
        ASSERT_TRUE(tls);
        ASSERT_TRUE(secure.startHttps(tls->first, tls->second));
        // The default TLS configuration belongs to the whole process, so it is kept here for
        // TearDown to put back. The test certificate has to be added to it before the first
        // request, or the handshake with the simulator would fail.
        before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(tls->first);
        QSslConfiguration::setDefaultConfiguration(trusting);
        // The base address ends in a slash, cut here because the built address puts its own before
        // "maps".
        ASSERT_TRUE(ServerSettings::setGoogleDirectionsLoopbackOverride(secure.baseUrl().chopped(1)));
        agent = test::signInAgent();
    }
    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(before);
        secure.stop();
        ServiceSimTest::TearDown();
    }
    // Waits for the completion before returning, so the local recorder is still there when it
    // runs. It uses EXPECT because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    QJsonObject fetch()
    {
        Directions answer;
        H::shared().fetchGoogleDirections(30, 76.5, 30.25, 76, answer.completion());
        EXPECT_TRUE(answer.wait());
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.onMain);
        return std::get<0>(answer.values);
    }

    sim::PlatformSim secure;
    QSslConfiguration before;
    std::shared_ptr<FleetInfoDetails> agent;
};

TEST_F(GoogleDirections, KeyedAndSignedRequestsAreAcceptedAndNeverSentInTheClear)
{
    // Plan type 1 sends the map key, whose & must appear as %26 in the address; whole degrees are
    // written with ".0".
    agent->maps->planType = 1;
    agent->maps->mapKey = "k&ey";
    const QString keyed = H::buildGoogleDirectionsURL(30, 76.5, 30.25, 76);
    EXPECT_EQ(keyed, secure.baseUrl() + "maps/api/directions/json?origin=30.0,76.5&destination=30.25,76.0"
                                        "&sensor=false&mode=driving&key=k%26ey");
    EXPECT_EQ(fetch().value("status").toString(), "OK");

    // Plan type 2 sends a client id and a signature made with the agent's signing key, instead of
    // the map key.
    agent->maps->planType = 2;
    agent->maps->clientId = "gme-client";
    agent->maps->signature = sim::SimServices::directionsSigningKey;
    const QString signed_ = H::buildGoogleDirectionsURL(30, 76.5, 30.25, 76);
    EXPECT_TRUE(signed_.startsWith("https://"));
    EXPECT_EQ(queryOf(signed_).queryItemValue("channel", QUrl::FullyDecoded),
              "DROVEL_AGENT_iOS:product.ferrowisk.Drovel");
    EXPECT_EQ(fetch().value("status").toString(), "OK") << "the stand-in checked the signature";

    agent->maps->signature = "c29tZS1vdGhlci1rZXk="; // a valid key, but not the account's
    // The key decodes, so the request is signed and sent; the refusal comes back as the service's
    // own status, not as an empty reply.
    EXPECT_EQ(fetch().value("status").toString(), "REQUEST_DENIED");

    // A key that cannot sign gives no address at all, never an unsigned http one.
    secure.clearRequests();
    // The spaces and the ! lie outside the base64 alphabet, so there is no key to sign with.
    agent->maps->signature = "not base64 !";
    EXPECT_EQ(H::buildGoogleDirectionsURL(30, 76.5, 30.25, 76), "");
    EXPECT_TRUE(fetch().isEmpty());
    // The list was cleared just before, so it covers the last fetch alone: an empty address sends
    // nothing.
    EXPECT_TRUE(secure.requests().isEmpty());
}

TEST_F(GoogleDirections, TheBlockingFormRunsOnWorkersOnly)
{
    agent->maps->planType = 1;
    agent->maps->mapKey = "key";
    // The test body runs on the main thread, where the blocking call returns an empty object at
    // once instead of waiting for the network.
    EXPECT_TRUE(H::shared().requestGoogleDirections(30, 76.5, 30.25, 76).isEmpty());
    EXPECT_TRUE(secure.requests().isEmpty()) << "the main thread is never held";

    QJsonObject reply;
    // The reply is a local filled in by reference, so it can be read only once the worker has
    // finished.
    test::onWorker([&] { reply = H::shared().requestGoogleDirections(30, 76.5, 30.25, 76); });
    EXPECT_EQ(reply.value("status").toString(), "OK");
    EXPECT_EQ(secure.requests().value(0).header("Content-Type"), "application/json");
}

TEST(ServiceSettings, AddressesAreHttpsAndOverridesStayOnLoopback)
{
    EXPECT_TRUE(ServerSettings::mapServiceBaseAddress().startsWith("https://"));
    EXPECT_TRUE(ServerSettings::googleDirectionsAddress().startsWith("https://"));
    EXPECT_TRUE(ServerSettings::objectStorageEndpoint().startsWith("https://"));
    // Read before the datagram override below replaces it.
    EXPECT_EQ(ServerSettings::datagramPort(), 8015);

    EXPECT_FALSE(ServerSettings::setMapServiceLoopbackOverride("http://10.0.0.1/maps/"));
    // The host is loopback, but plain http is refused here; the next line shows that https does
    // not excuse a path and query.
    EXPECT_FALSE(ServerSettings::setGoogleDirectionsLoopbackOverride("http://127.0.0.1:9"));
    EXPECT_FALSE(ServerSettings::setGoogleDirectionsLoopbackOverride("https://127.0.0.1:9/path?x=1"));
    EXPECT_FALSE(ServerSettings::setObjectStorageLoopbackOverride("http://example.com"));
    EXPECT_FALSE(ServerSettings::setDatagramLoopbackOverride("192.168.1.5", 9000));
    EXPECT_TRUE(ServerSettings::setDatagramLoopbackOverride("127.0.0.1", 9000));
    // The accepted override replaces host and port together.
    EXPECT_EQ(ServerSettings::datagramHost(), "127.0.0.1");
    EXPECT_EQ(ServerSettings::datagramPort(), 9000);
}
