/*
 * Checks how a profile is parsed from JSON and which effects it has once it becomes the session
 * profile. Constructing a FleetInfoDetails only fills its fields; installAsSessionProfile stores
 * it in the Singleton and writes user settings, the crash reporter's identity and the chat token.
 * installFromFleetInfo does the same for the objects of a log-in list, and a queued push can later
 * change the installed profile. Because those effects land in process-wide state, the tests seed
 * that state with recognisable values first and then look for what changed and what did not.
 */
#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/CheckrURL.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "support/TestEnvironment.h"

#include "kit/core/Analytics.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace drovel;
using kit::UserDefaults;

namespace {
// Qt returns an empty object for malformed JSON, so a typing error in a case's text does not fail
// here; it shows up as a profile with default values.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// As with obj, a fixture that does not parse as a JSON object becomes an empty profile.
QJsonObject fixtureObject(const char *name)
{
    return QJsonDocument::fromJson(test::fixture(QString::fromLatin1(name))).object();
}

UserDefaults &defaults()
{
    return UserDefaults::standard();
}
} // namespace

TEST(FleetInfoDetails, FullProfileThroughEveryConversionKind)
{
    // The profile is constructed and never installed, so the checks below concern parsing alone.
    const FleetInfoDetails p(fixtureObject("profile/full.json"));
    // number or text, from numbers, texts and Booleans
    EXPECT_EQ(p.fleetId, 123);
    EXPECT_EQ(p.userId, 42);
    EXPECT_EQ(p.batteryUsage, 1);
    EXPECT_EQ(p.capacity_management, 1);
    EXPECT_EQ(p.calendarViewStatus, 1);
    EXPECT_EQ(p.numberOfTasksInSubscriptedPlan, 20);
    // number (texts refused)
    EXPECT_EQ(p.heatMap_type, 3);
    EXPECT_EQ(p.pagination_default_limit, 25);
    // whole number or text
    EXPECT_EQ(p.isCreateTaskAvailable, 1);
    EXPECT_EQ(p.isScanToAssignAvailable, 1);
    // texts, kept as received
    EXPECT_EQ(p.name, QString("Agent One"));
    EXPECT_EQ(p.email, QString("agent.one@example.test"));
    EXPECT_EQ(p.phone, QString("+1 555 0100"));
    EXPECT_EQ(p.dateFormat, "MM/DD/YYYY");
    EXPECT_EQ(p.timeFormat, "HH:mm");
    EXPECT_EQ(p.callFleetAs, "Driver");
    EXPECT_EQ(p.callTaskAs, "Order");
    EXPECT_EQ(p.admin_action_message, QString(""));
    EXPECT_EQ(p.accessToken, QString("test-access-token-123"));
    EXPECT_EQ(p.murmo_token, "test-chat-token");
    EXPECT_EQ(p.password, QString("")) << "the password is never kept";
    EXPECT_EQ(p.transportType, QString("2"));
    // display texts of the tile colours
    EXPECT_EQ(p.deliveryTileColor, "#2E7D32");
    EXPECT_EQ(p.pickUpTextColor, "1");
    // flags of the three kinds
    EXPECT_TRUE(p.tncVerified);
    EXPECT_TRUE(p.showTNC);
    EXPECT_FALSE(p.isDefaultSorted);
    EXPECT_TRUE(p.isFreelancingOn) << "1.5 truncates to 1";
    EXPECT_TRUE(p.showFreelancerTask);
    // one-time code status: the number under the first key wins over the second key's text
    EXPECT_EQ(p.verifyOtpBeforeJobStatus, 4);
    EXPECT_EQ(p.agentType, 2);
    // lists
    EXPECT_EQ(p.cancelReasons, (QStringList{"Customer not available", "Wrong address"}));
    EXPECT_EQ(p.rightsArray, (QStringList{"Create tasks", "Edit profile"}));
    EXPECT_EQ(p.rightsArrayType, (QList<qint64>{1, 2, 7}));
    ASSERT_TRUE(p.app_web_view_token);
    ASSERT_EQ(p.app_web_view_token->size(), 2);
    EXPECT_EQ(p.app_web_view_token->at(1).url, QString("")) << "a missing url is present and empty";
    EXPECT_EQ(p.teams->teamId, 12) << "the last team object wins";
    EXPECT_EQ(p.teams->teamName, QString("Central"));
    // sub-records
    EXPECT_EQ(p.fleetActions.keys(), (QList<qint64>{1, 2, 7}));
    EXPECT_TRUE(p.fleetActions[1]->updateCustomField);
    EXPECT_EQ(p.stripeDetails->status, 1);
    EXPECT_EQ(p.checkrURL->third, "https://checkr.example.test/consent/3");
    EXPECT_EQ(p.maps->planType, 2);
    EXPECT_EQ(p.maps->mapKey, "test-map-key");
    // This record is null when the profile has no usable map_config, unlike maps or googleMaps, so
    // it must be tested before it is dereferenced.
    ASSERT_TRUE(p.mapConfig);
    EXPECT_EQ(p.mapConfig->type, 2);
    EXPECT_EQ(p.googleMaps->signature_key, "test-google-signature");
    EXPECT_EQ(p.OstrelMaps->skip_cache, 1);
    EXPECT_EQ(p.hereMaps->app_id, "test-here-id");
    EXPECT_EQ(p.mapBox->access_token, "test-mapbox-token");
    ASSERT_TRUE(p.aws->recognition);
    EXPECT_EQ(p.aws->recognition->secret_access_key_id, "12345");
    EXPECT_EQ(p.subscriptionPlanDescription, "Unlimited tasks");
    ASSERT_TRUE(p.signup_template_data);
    ASSERT_EQ(p.signup_template_data->size(), 2);
    EXPECT_EQ(p.signup_template_data->first()->dataType, "Text");
    // An empty list is still present, which differs from an absent one; both parts of the
    // condition are needed to tell them apart.
    EXPECT_TRUE(p.taxi_rides && p.taxi_rides->isEmpty());
}

TEST(FleetInfoDetails, EmptyObjectGivesTheDefaultsAndTouchesNothingElse)
{
    // Every setting gets a value other than the one an empty profile would give it, such as layout
    // 2 against 0, so that an unwanted write during construction becomes visible.
    defaults().setInteger("layoutType", 2);
    defaults().setInteger("appCaching", 1);
    defaults().setInteger("userAvailableStatus", 1);
    defaults().setData("sortingDictionary", "x");
    kit::CrashReports::setUserIdentifier("someone");
    auto &state = Singleton::shared();
    state.isTaxiTask = true;
    state.availabilityViewStatus = 1;

    const FleetInfoDetails p(fixtureObject("profile/empty.json"));
    EXPECT_EQ(p.transportType, QString("4"));
    EXPECT_EQ(p.timeFormat, "hh:mm a");
    EXPECT_EQ(p.dateFormat, "dd MMM yyyy");
    EXPECT_EQ(p.agentType, 1);
    EXPECT_EQ(p.pagination_default_limit, 50);
    // This fallback belongs to parsing. Reading an archive that lacks the value gives 0 instead.
    EXPECT_EQ(p.numberOfTasksInSubscriptedPlan, -2);
    EXPECT_EQ(p.rangeForDistance, 500);
    EXPECT_TRUE(p.isRangingEnabled);
    EXPECT_EQ(p.callFleetAs, "Agent");
    // Only this sub-record is missing for an empty object. The maps and teams records below exist
    // with their own defaults, so they can be dereferenced.
    EXPECT_FALSE(p.mapConfig);
    EXPECT_EQ(p.fleetId, 0);
    EXPECT_EQ(p.appCaching, 0);
    EXPECT_EQ(p.maps->planType, 1);
    EXPECT_EQ(p.teams->teamId, 0);
    EXPECT_TRUE(p.fleetActions.isEmpty());

    // A blank record is not a session profile: settings, reporter and taxi state stay as they were.
    EXPECT_EQ(defaults().integer("layoutType"), 2);
    EXPECT_EQ(defaults().integer("appCaching"), 1);
    EXPECT_EQ(defaults().integer("userAvailableStatus"), 1);
    EXPECT_TRUE(defaults().contains("sortingDictionary"));
    EXPECT_EQ(kit::CrashReports::userIdentifier(), "someone");
    EXPECT_TRUE(state.isTaxiTask);
    EXPECT_EQ(state.availabilityViewStatus, 1);
    // Parsing does not make a profile the session's own; that takes an explicit install call.
    EXPECT_FALSE(state.fleetDetails);
}

TEST(FleetInfoDetails, InstallingAppliesTheSessionEffects)
{
    // The content is irrelevant: the entry only has to exist so that the test can see whether
    // installing removes it.
    defaults().setData("sortingDictionary", "x");
    auto profile = std::make_shared<FleetInfoDetails>(fixtureObject("profile/full.json"));
    FleetInfoDetails::installAsSessionProfile(profile);

    auto &state = Singleton::shared();
    // The Singleton holds the same object and not a copy, so later changes through either pointer
    // are seen by both.
    EXPECT_EQ(state.fleetDetails, profile);
    EXPECT_EQ(defaults().integer("userAvailableStatus"), 1);
    EXPECT_EQ(defaults().integer("layoutType"), 1);
    EXPECT_EQ(defaults().integer("appCaching"), 1);
    EXPECT_EQ(state.availabilityEditStatus, 1);
    EXPECT_EQ(state.availabilityViewStatus, 1);
    EXPECT_EQ(kit::CrashReports::userIdentifier(), "Agent One");
    EXPECT_EQ(kit::CrashReports::userEmail(), "agent.one@example.test");
    EXPECT_TRUE(defaults().contains("sortingDictionary")) << "task_sorting 0 keeps the agent's sorting";
    EXPECT_EQ(SessionSecrets::chatToken(), "test-chat-token");

    // An empty session profile still writes the layout and caching settings, and only those.
    defaults().setInteger("userAvailableStatus", 1);
    FleetInfoDetails::installAsSessionProfile(std::make_shared<FleetInfoDetails>(QJsonObject()));
    EXPECT_EQ(defaults().integer("layoutType"), 0);
    // The stored kind is checked as well as the value, to show that an integer 0 was really
    // written.
    EXPECT_EQ(defaults().kind("appCaching"), UserDefaults::Kind::Integer);
    EXPECT_EQ(defaults().integer("appCaching"), 0);
    EXPECT_EQ(defaults().integer("userAvailableStatus"), 1);
    // Without a name or a fleet id there is nothing to identify the user by, so the reporter keeps
    // the previous identity.
    EXPECT_EQ(kit::CrashReports::userIdentifier(), "Agent One");
}

TEST(FleetInfoDetails, SessionEffectsOfSingleKeys)
{
    // The check takes no argument because it looks at process-wide state after the profile built
    // from json has been installed.
    struct Case {
        const char *json;
        std::function<void()> check;
    };
    // The reporter gets the name if there is one and the fleet id as text otherwise. A duty status
    // reaches the settings as the number 1 but not as the text "1". The text "false" for
    // task_sorting counts as true and removes the saved sorting, whereas 0 keeps it. An edit
    // status that is not a number leaves the Singleton's earlier value of 5 alone.
    const Case cases[] = {
        {R"({"fleet_id": 123})", [] { EXPECT_EQ(kit::CrashReports::userIdentifier(), "123"); }},
        {R"({"fleet_id": 123, "name": "Ann"})", [] { EXPECT_EQ(kit::CrashReports::userIdentifier(), "Ann"); }},
        {R"({"is_available": 1})", [] { EXPECT_EQ(defaults().integer("userAvailableStatus"), 1); }},
        {R"({"is_available": "1"})", [] { EXPECT_FALSE(defaults().contains("userAvailableStatus")); }},
        {R"({"task_sorting": "false"})", [] { EXPECT_FALSE(defaults().contains("sortingDictionary")); }},
        {R"({"task_sorting": 0})", [] { EXPECT_TRUE(defaults().contains("sortingDictionary")); }},
        {R"({"fleet_calendar__edit_status": "x"})",
         [] { EXPECT_EQ(Singleton::shared().availabilityEditStatus, 5); }},
    };
    // Effects of one case would otherwise leak into the next, so settings, reporter and edit
    // status are set again before each install. The 5 is a marker that shows whether the status
    // was overwritten.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        defaults().removeAll();
        defaults().setData("sortingDictionary", "x");
        kit::CrashReports::setUserIdentifier("");
        Singleton::shared().availabilityEditStatus = 5;
        FleetInfoDetails::installAsSessionProfile(std::make_shared<FleetInfoDetails>(obj(c.json)));
        c.check();
    }
}

TEST(FleetInfoDetails, KeysWithTheirOwnRules)
{
    // Here the check receives the parsed profile, and nothing is installed.
    struct Case {
        const char *json;
        std::function<void(const FleetInfoDetails &)> check;
    };
    // Similar looking keys follow different rules. Any text but "0" tried for task_sorting counts
    // as true, even "false", while terms_and_conditions refuses "yes" and accepts "2". An agent
    // type of 2.7 truncates to 2, and "abc" falls back to 1. Lists are all or nothing: one entry
    // of the wrong kind empties cancel_reasons, fleet_rights, fleet_actions or
    // signup_template_data. When two actions share a type, the later one replaces the earlier. The
    // one-time code status takes the text "3" only under its second key.
    const Case cases[] = {
        {R"({"transport_type": ""})", [](auto &p) { EXPECT_EQ(p.transportType, QString("4")); }},
        {R"({"transport_type": 2.5})", [](auto &p) { EXPECT_EQ(p.transportType, QString("2.5")); }},
        {R"({"transport_type": " x "})", [](auto &p) { EXPECT_EQ(p.transportType, QString(" x ")); }},
        {R"({"transport_type": [1]})", [](auto &p) { EXPECT_EQ(p.transportType, QString("4")); }},
        {R"({"task_sorting": "false"})", [](auto &p) { EXPECT_TRUE(p.isDefaultSorted); }},
        {R"({"task_sorting": "0"})", [](auto &p) { EXPECT_FALSE(p.isDefaultSorted); }},
        {R"({"terms_and_conditions": "yes"})", [](auto &p) { EXPECT_FALSE(p.tncVerified); }},
        {R"({"terms_and_conditions": "2"})", [](auto &p) { EXPECT_TRUE(p.tncVerified); }},
        {R"({"terms_and_conditions": true})", [](auto &p) { EXPECT_TRUE(p.tncVerified); }},
        {R"({"fleet_type": "abc"})", [](auto &p) { EXPECT_EQ(p.agentType, 1); }},
        {R"({"fleet_type": "3"})", [](auto &p) { EXPECT_EQ(p.agentType, 3); }},
        {R"({"fleet_type": 2.7})", [](auto &p) { EXPECT_EQ(p.agentType, 2); }},
        {R"({"verify_otp_before_job_status": "3"})", [](auto &p) { EXPECT_EQ(p.verifyOtpBeforeJobStatus, 0); }},
        {R"({"verifyOtpBeforeJobStatus": "3"})", [](auto &p) { EXPECT_EQ(p.verifyOtpBeforeJobStatus, 3); }},
        {R"({"create_task": 1.5, "battery_usage": 1.5})",
         [](auto &p) {
             // The same 1.5 is refused by the field that wants a whole number, leaving 0, and
             // truncated to 1 by the one that takes any number.
             EXPECT_EQ(p.isCreateTaskAvailable, 0);
             EXPECT_EQ(p.batteryUsage, 1);
         }},
        {R"({"fleet_rights": [{"right_text": "A"}, {"right_type": 3}]})",
         [](auto &p) {
             // Texts and types are collected separately. The first entry supplies only "A" and the
             // second only 3, so equal positions in the two lists need not come from the same
             // right.
             EXPECT_EQ(p.rightsArray, QStringList{"A"});
             EXPECT_EQ(p.rightsArrayType, QList<qint64>{3});
         }},
        {R"({"fleet_rights": [{"right_text": "A"}, "B"]})", [](auto &p) { EXPECT_TRUE(p.rightsArray.isEmpty()); }},
        {R"({"fleet_rights": [{"right_type": 1e30}]})", [](auto &p) { EXPECT_TRUE(p.rightsArrayType.isEmpty()); }},
        {R"({"fleet_actions": [{"action_type": 1, "create": true}, {"action_type": 1, "create": false}]})",
         [](auto &p) { EXPECT_FALSE(p.fleetActions[1]->create); }},
        {R"({"fleet_actions": [{"action_type": 1}, 3]})", [](auto &p) { EXPECT_TRUE(p.fleetActions.isEmpty()); }},
        {R"({"map_config": {"type": 1}})",
         [](auto &p) {
             // A map_config without a section for a map provider still leaves that provider's
             // record in place with empty keys, so callers can read it without a null check.
             ASSERT_TRUE(p.mapConfig);
             EXPECT_EQ(p.googleMaps->api_key, "");
         }},
        {R"({"map_config": "x"})", [](auto &p) { EXPECT_FALSE(p.mapConfig); }},
        {R"({"app_task_tile_color": {"delivery_tile_color": "#111", "pickup_text_color": 1}})",
         [](auto &p) {
             // Each colour is read on its own: the number 1 turns into the text "1", and the two
             // colours that were not sent stay empty.
             EXPECT_EQ(p.deliveryTileColor, "#111");
             EXPECT_EQ(p.pickUpTextColor, "1");
             EXPECT_EQ(p.deliveryTextColor, "");
             EXPECT_EQ(p.pickUpTileColor, "");
         }},
        {R"({"cancel_reasons": ["a", 1]})", [](auto &p) { EXPECT_TRUE(p.cancelReasons.isEmpty()); }},
        {R"({"earnings": "lots", "is_merchant": "no", "fleet_signup": "x", "is_video_enabled": "y", "paytm": 1})",
         [](auto &p) {
             // An unusable text gives 0 for its own field and does not stop the parsing of the
             // others.
             EXPECT_EQ(p.isEarning, 0);
             EXPECT_EQ(p.is_merchant, 0);
             EXPECT_EQ(p.video_Call, 0);
             EXPECT_EQ(p.paytm, 1) << "later keys are still read";
         }},
        {R"({"teams": []})", [](auto &p) { ASSERT_TRUE(p.teams); EXPECT_EQ(p.teams->teamId, 0); }},
        {R"({"fleet_signup_info": 3})", [](auto &p) { EXPECT_EQ(p.fleet_signup_info, QString("")); }},
        {R"({"is_available": true})", [](auto &p) { EXPECT_EQ(p.isAvailable, 1); }},
        {R"({"signup_template_data": [{"label": "a", "data_type": "Text"}, 1]})",
         [](auto &p) { EXPECT_TRUE(p.signup_template_data->isEmpty()); }},
    };
    // Each profile is a temporary that lives until its check returns, so a check must not keep
    // references to it. The trace adds the JSON to a failure message, since all cases share these
    // lines.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(FleetInfoDetails(obj(c.json)));
    }
}

TEST(FleetInfoDetails, LastObjectOfTheLogInListWins)
{
    // Unlike the lists inside a profile, this one skips an entry that is not an object and carries
    // on. The first profile sets the layout to 2, then the second has no layout_type and writes 0.
    const QJsonArray list{QJsonObject{{"fleet_id", 1}, {"layout_type", 2}}, QJsonValue("junk"),
                          QJsonObject{{"fleet_id", 2}}};
    const auto installed = FleetInfoDetails::installFromFleetInfo(list);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->fleetId, 2);
    EXPECT_EQ(Singleton::shared().fleetDetails, installed);
    EXPECT_EQ(defaults().integer("layoutType"), 0) << "each profile's effects apply in list order";

    // With no object in the list, or no list at all, the result is null and the profile installed
    // before stays in the session.
    EXPECT_FALSE(FleetInfoDetails::installFromFleetInfo(QJsonArray{1, "x"}));
    EXPECT_FALSE(FleetInfoDetails::installFromFleetInfo(QJsonValue("x")));
    EXPECT_EQ(Singleton::shared().fleetDetails, installed);
}

TEST(FleetInfoDetails, DutyPushChangesTheSessionProfilesDutyStatus)
{
    auto &state = Singleton::shared();
    // Assigning the profile directly skips installAsSessionProfile, so the test starts from a duty
    // status of 1 in the profile without the install effects.
    state.fleetDetails = std::make_shared<FleetInfoDetails>(obj(R"({"is_available": 1})"));
    // openQueuedPush takes its work from this shared queue, so the push has to be there before the
    // call. Its is_available of 0 must reach both the profile and the saved setting.
    NetworkingHelper::shared().notificationArray = {
        std::make_shared<NotificationDataObject>(obj(R"({"flag": 7, "is_available": 0})"))};
    state.openQueuedPush();
    EXPECT_EQ(state.fleetDetails->isAvailable, 0);
    EXPECT_EQ(defaults().integer("userAvailableStatus"), 0);
}
