/*
 * Checks that a profile survives being archived and read back, and which rights it grants.
 * archivedData writes a CBOR map of selected fields, and fromArchivedData rebuilds the profile,
 * filling gaps with fallbacks and taking the session's tokens from SessionSecrets instead of the
 * archive. The rights tests then ask the profile and its actions what the agent may do; those
 * answers also depend on the Singleton's availability statuses and selected task, so the tests set
 * these before asking.
 */
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
std::shared_ptr<FleetInfoDetails> fullProfile()
{
    return std::make_shared<FleetInfoDetails>(QJsonDocument::fromJson(test::fixture("profile/full.json")).object());
}

// The result is null if the archive is refused, so callers that dereference it directly rely on
// the archive being readable.
std::shared_ptr<FleetInfoDetails> roundTrip(const FleetInfoDetails &p)
{
    return FleetInfoDetails::fromArchivedData(p.archivedData());
}

QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(ProfileArchive, RoundTripKeepsTheArchivedValues)
{
    const auto p = fullProfile();
    // These fields get values other than their fallbacks, so a field left out of the archive would
    // show as a difference after reading.
    p->isEditable = 1;
    p->tagsArray = QStringList{"a", "b"};
    p->showTagsDropDown = true;
    const auto back = roundTrip(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fleetId, 123);
    EXPECT_EQ(back->name, p->name);
    EXPECT_EQ(back->email, p->email);
    EXPECT_EQ(back->transportType, QString("2"));
    EXPECT_EQ(back->heatMap_type, 3);
    EXPECT_EQ(back->pickUpTextColor, "1");
    EXPECT_EQ(back->deliveryTileColor, "#2E7D32");
    EXPECT_EQ(back->isEditable, 1);
    EXPECT_EQ(back->numberOfTasksInSubscriptedPlan, 20);
    EXPECT_EQ(back->agentType, 2);
    EXPECT_EQ(back->subscriptionPlanName, "Pro");
    EXPECT_EQ(back->subscriptionPlanDescription, "Unlimited tasks");
    EXPECT_EQ(back->tagsArray, p->tagsArray);
    EXPECT_EQ(back->showTagsDropDown, std::optional<bool>(true));
    EXPECT_EQ(back->rightsArray, p->rightsArray);
    EXPECT_EQ(back->rightsArrayType, p->rightsArrayType);
    EXPECT_EQ(back->cancelReasons, p->cancelReasons);
    EXPECT_EQ(back->teams->teamId, 12);
    EXPECT_EQ(back->teams->tagName, "central");
    EXPECT_EQ(back->verifyOtpBeforeJobStatus, 4);
    EXPECT_EQ(back->pagination_default_limit, 25);
    EXPECT_EQ(back->callFleetAs, "Driver");
    EXPECT_TRUE(back->tncVerified);
    EXPECT_TRUE(back->isFreelancingOn);
    EXPECT_EQ(back->fleetActions.keys(), (QList<qint64>{1, 2, 7}));
    ASSERT_TRUE(back->signup_template_data);
    ASSERT_EQ(back->signup_template_data->size(), 2);
    EXPECT_EQ(back->signup_template_data->at(1)->label, "licence_photo");

    // A second profile is needed because the ride list must have entries to prove that they are
    // archived too.
    const FleetInfoDetails taxi(QJsonDocument::fromJson(test::fixture("profile/taxi_in_progress.json")).object());
    const auto taxiBack = roundTrip(taxi);
    ASSERT_TRUE(taxiBack->taxi_rides);
    ASSERT_EQ(taxiBack->taxi_rides->size(), 2);
    EXPECT_EQ(taxiBack->taxi_rides->at(1)->jobId, 9002);
    EXPECT_EQ(taxiBack->taxi_rides->at(1)->customerUsername, QString("Current Rider"));
    EXPECT_FALSE(Singleton::shared().selectedTaskDetails) << "reading an archive has no side effects";

    // Rights answer the same after the round trip.
    auto &state = Singleton::shared();
    // The answers may draw on the Singleton's statuses, so the original and the restored profile
    // are compared under both 0 and 1.
    for (int view : {0, 1}) {
        state.availabilityViewStatus = view;
        state.availabilityEditStatus = view;
        EXPECT_EQ(back->canCreateTask(), p->canCreateTask());
        EXPECT_EQ(back->canViewAvailability(), p->canViewAvailability());
        EXPECT_EQ(back->canEditAvailability(), p->canEditAvailability());
    }
}

TEST(ProfileArchive, LeavesOutSecretsAndTheSettingsItDoesNotKeep)
{
    const auto p = fullProfile();
    // With a status of 1 in the profile, the 0 found after reading proves that the Stripe status
    // is not archived.
    p->stripeDetails->status = 1;
    const QByteArray data = p->archivedData();
    // CBOR stores text as plain UTF-8 bytes, so searching the raw archive finds a secret under
    // whatever key it might have been written.
    for (const char *secret : {"test-access-token-123", "test-chat-token", "not-a-real-password",
                               "test-secret-key", "test-google-key", "test-mapbox-token"})
        EXPECT_FALSE(data.contains(secret)) << secret;

    // This read happens before any token is stored, so it shows what the archive alone provides:
    // no access token and an empty chat token.
    const auto back = FleetInfoDetails::fromArchivedData(data);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->accessToken) << "no session token stored";
    EXPECT_EQ(back->murmo_token, "");
    EXPECT_FALSE(back->password);
    EXPECT_EQ(back->stripeDetails->status, 0);
    // The profile had "HH:mm" and "MM/DD/YYYY". Neither is archived, so the restored one has the
    // defaults of a newly parsed empty profile.
    EXPECT_EQ(back->timeFormat, "hh:mm a");
    EXPECT_EQ(back->dateFormat, "dd MMM yyyy");
    EXPECT_FALSE(back->mapConfig);
    EXPECT_EQ(back->maps->planType, 1);
    EXPECT_EQ(back->aws->aws_secret_key, "");
    EXPECT_FALSE(back->aws->recognition);
    EXPECT_EQ(back->googleMaps->api_key, "");
    EXPECT_EQ(back->isHeatMapEnabled, 0);
    EXPECT_TRUE(back->app_web_view_token && back->app_web_view_token->isEmpty());
    EXPECT_EQ(back->rangeForDistance, 500);

    // The session's tokens come back from the secure store.
    SessionSecrets::setAccessToken("test-access-token-123");
    SessionSecrets::setChatToken("test-chat-token");
    const auto restored = FleetInfoDetails::fromArchivedData(data);
    EXPECT_EQ(restored->accessToken, QString("test-access-token-123"));
    EXPECT_EQ(restored->murmo_token, "test-chat-token");
}

TEST(ProfileArchive, AbsentValuesAndMissingKeysReadBackWithTheirFallbacks)
{
    // The fields are cleared after parsing because the parser would give several of them defaults,
    // and the archive has to see them as absent.
    FleetInfoDetails p(QJsonObject{});
    p.fleetId.reset();
    p.nexus.reset();
    p.showTagsDropDown.reset();
    p.teams.reset();
    p.tagsArray.reset();
    p.taxi_rides.reset();
    const auto back = roundTrip(p);
    EXPECT_FALSE(back->fleetId);
    EXPECT_EQ(back->nexus, std::optional<qint64>(0)) << "nexus comes back 0 and present";
    EXPECT_FALSE(back->showTagsDropDown);
    EXPECT_FALSE(back->teams);
    EXPECT_FALSE(back->tagsArray);
    EXPECT_FALSE(back->taxi_rides);
    // This list was not cleared above, so it comes back present and empty, in contrast to the
    // absent lists before it.
    EXPECT_TRUE(back->signup_template_data && back->signup_template_data->isEmpty());

    // The archive is built by hand so that it can lack nearly every key. It still names its record
    // under $class, as archivedData does.
    kit::KeyedArchiver nearlyEmpty;
    nearlyEmpty.encode(QStringLiteral("$class"), QStringLiteral("FleetInfoDetails"));
    nearlyEmpty.encode(QStringLiteral("name"), QStringLiteral("x"));
    const auto sparse = FleetInfoDetails::fromArchivedData(nearlyEmpty.encodedData());
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->name, QString("x"));
    // Fallbacks for missing keys are not the parser's defaults: the agent type is 0 and not 1, and
    // the page limit is absent and not 50. Code that relies on parsed defaults must not expect
    // them after reading a sparse archive.
    EXPECT_EQ(sparse->heatMap_type, 0);
    EXPECT_EQ(sparse->isEditable, 0);
    EXPECT_EQ(sparse->numberOfTasksInSubscriptedPlan, 0) << "not the -2 of a parsed profile";
    EXPECT_EQ(sparse->agentType, 0);
    EXPECT_FALSE(sparse->pagination_default_limit);
    EXPECT_EQ(sparse->tags, QString(""));
    EXPECT_TRUE(sparse->fleetActions.isEmpty());

    // The reader is stricter than the JSON parser: the text "12" is not turned into a fleet id. A
    // list with one wrong entry is dropped whole, and so is an action map whose key, "one", is not
    // a number.
    kit::KeyedArchiver mistyped;
    mistyped.encode(QStringLiteral("$class"), QStringLiteral("FleetInfoDetails"));
    mistyped.encode(QStringLiteral("fleetId"), QStringLiteral("12"));
    mistyped.encode(QStringLiteral("rightsArray"), QCborValue(QCborArray{"a", 1}));
    QCborMap badActions;
    badActions.insert(QStringLiteral("one"), QCborMap());
    mistyped.encode(QStringLiteral("fleetActions"), QCborValue(badActions));
    const auto wrong = FleetInfoDetails::fromArchivedData(mistyped.encodedData());
    EXPECT_FALSE(wrong->fleetId);
    EXPECT_TRUE(wrong->rightsArray.isEmpty());
    EXPECT_TRUE(wrong->fleetActions.isEmpty());

    // Unreadable bytes, a different record's archive and empty data all give null instead of a
    // profile with fallbacks, so callers can tell that nothing was restored.
    EXPECT_FALSE(FleetInfoDetails::fromArchivedData("not an archive"));
    EXPECT_FALSE(FleetInfoDetails::fromArchivedData(FilterStatus::archivedList({}))) << "another record's archive";
    EXPECT_FALSE(FleetInfoDetails::fromArchivedData(QByteArray()));
}

// Archives written by earlier versions must keep reading: every key with its kind, none more.
TEST(ProfileArchive, KeysAndKindsStayReadable)
{
    // Keys are grouped by the CBOR type they are stored with. True and False are separate types,
    // so a flag's group depends on its value in the fixture. Each list must be in the order that
    // sorting gives, which goes by character code: "agentWallet" comes before
    // "agent_hourly_earnings" because a capital W sorts before an underscore. A field added to the
    // archive has to be added here as well.
    const QMap<QCborValue::Type, QStringList> expected = {
        {QCborValue::Integer,
         {"activeTasks", "agentType", "agentWallet", "agent_hourly_earnings", "agent_incentives", "appCaching",
          "app_web_view", "automatic_barcode", "availability_days_limit", "bankInfoRequired", "batteryUsage",
          "calendarEditStatus", "calendarViewStatus", "capacity_management", "checkr", "checkrAuth",
          "compare_face_using_sdk", "faceAuthentication", "fleetId", "fleet_signup", "hasRouting",
          "has_invoicing_module", "heatMap_type", "isActive", "isAvailable", "isCreateTaskAvailable", "isEarning",
          "isEditable", "isFaceProfileImage", "isScanToAssignAvailable", "isTagsEnabled", "isTeamEnabled",
          "isUDPEnabled", "is_merchant", "layoutType", "murmo_chat", "nexus", "numberOfTasksInSubscriptedPlan",
          "onDemand", "otpEnabledForTask", "pagination_default_limit", "paytm", "paytm_agent_commision",
          "paytm_transfer_mode", "peer2peer_chat_disabled", "rating_comments", "registrationStatus", "showTags",
          "showTeams", "stripeConnect", "taskView", "userId", "verifyOtpBeforeJobStatus", "video_Call"}},
        {QCborValue::String,
         {"$class", "admin_action_message", "callFleetAs", "callMurmoAs", "callTaskAs", "color", "companyName",
          "delivery_text_color", "delivery_tile_color", "distanceIn", "email", "endDateOfSubscriptionPlan",
          "fleetImage", "fleet_signup_info", "lastLoginDatetime", "license", "name", "notiTone", "phone",
          "pickup_text_color", "pickup_tile_color", "startDateOfSubscriptionPlan", "subscriptionPlanDescription",
          "subscriptionPlanName", "tags", "tncLink", "transportDesc", "transportType"}},
        {QCborValue::Array,
         {"cancelReasons", "rightsArray", "rightsArrayType", "selectedTags", "signup_template_data", "tagsArray",
          "taxi_rides", "teamsArray"}},
        {QCborValue::Map, {"fleetActions", "teams"}},
        {QCborValue::False, {"isDefaultSorted", "showTagsDropDown"}},
        {QCborValue::True, {"isFreelancingOn", "showFreelancerTask", "showTNC", "tncVerified"}},
    };
    const auto p = fullProfile();
    // The expected table lists this flag under False, so it needs a definite value before
    // archiving.
    p->showTagsDropDown = false;
    // Decoding the bytes as plain CBOR bypasses fromArchivedData, whose fallbacks would hide a
    // missing key or a changed type.
    const QCborMap archived = QCborValue::fromCbor(p->archivedData()).toMap();
    QMap<QCborValue::Type, QStringList> found;
    for (auto it = archived.begin(); it != archived.end(); ++it)
        found[it.value().type()] << it.key().toString();
    for (auto &keys : found)
        keys.sort();
    // Comparing whole maps catches extra keys as well as missing ones and ones stored with another
    // type.
    EXPECT_EQ(found, expected);
}

TEST(ProfileRights, CreatingTasksAndAvailability)
{
    auto &state = Singleton::shared();
    // Without a type-1 action the create_task value decides: 1 allows creating, while 0 and an
    // absent value do not.
    FleetInfoDetails none(obj(R"({"create_task": 1})"));
    EXPECT_TRUE(none.canCreateTask());
    none.isCreateTaskAvailable = 0;
    EXPECT_FALSE(none.canCreateTask());
    none.isCreateTaskAvailable.reset();
    EXPECT_FALSE(none.canCreateTask());

    // The type-1 action takes precedence, so its false outweighs the create_task of 1.
    const FleetInfoDetails denied(obj(R"({"create_task": 1, "fleet_actions": [{"action_type": 1, "create": false}]})"));
    EXPECT_FALSE(denied.canCreateTask());

    const FleetInfoDetails availability(obj(R"({"fleet_actions": [{"action_type": 7, "read": false, "update": true}]})"));
    // The statuses are set to the opposite of the action's rights. If they were consulted, viewing
    // would be allowed and editing refused, the reverse of what is expected.
    state.availabilityViewStatus = 1;
    state.availabilityEditStatus = 0;
    EXPECT_FALSE(availability.canViewAvailability()) << "the type-7 action decides";
    EXPECT_TRUE(availability.canEditAvailability());

    // With no type-7 action the Singleton's statuses still set above decide: 1 allows viewing and
    // 0 refuses editing.
    const FleetInfoDetails fallback(QJsonObject{});
    EXPECT_TRUE(fallback.canViewAvailability());
    EXPECT_FALSE(fallback.canEditAvailability());
    state.availabilityViewStatus = 2;
    EXPECT_FALSE(fallback.canViewAvailability()) << "only the value 1 grants it";
}

TEST(ProfileRights, EditingAndChangingTheSelectedTask)
{
    auto &state = Singleton::shared();
    const FleetInfoDetails none(QJsonObject{});
    const FleetInfoDetails rights(obj(R"({"fleet_actions": [{"action_type": 1, "update": true, "change_job_status": true}]})"));
    // This action exists but grants neither right, which separates a refusal by the action from
    // the missing action in none.
    const FleetInfoDetails noUpdate(obj(R"({"fleet_actions": [{"action_type": 1, "change_job_status": false}]})"));
    // The action is owned by the rights profile, which must outlive this reference.
    const auto &action = *rights.fleetActions[1];

    // The rights are granted here, so the refusal comes only from the missing selected task. This
    // check must stay ahead of the assignment below.
    EXPECT_FALSE(rights.canUpdateSelectedTask()) << "no task is open";
    EXPECT_FALSE(action.canUpdateSelectedTask());

    state.selectedTaskDetails = TasksAssignedToDate::initWithJSON(QJsonObject{});
    EXPECT_TRUE(rights.canUpdateSelectedTask()) << "a task without a status";
    EXPECT_TRUE(action.canUpdateSelectedTask());
    // Of the statuses tried, only 2 and 8 block the change: 7 gives true and 8 gives false. The
    // profile and its type-1 action must agree for each one, and a permitting status does not help
    // a profile without the rights.
    for (int status : {0, 1, 2, 3, 4, 7, 8, 9}) {
        state.selectedTaskDetails->jobStatus = status;
        const bool expected = status != 2 && status != 8;
        EXPECT_EQ(rights.canUpdateSelectedTask(), expected) << status;
        EXPECT_EQ(action.canUpdateSelectedTask(), expected) << status;
        EXPECT_FALSE(none.canUpdateSelectedTask()) << "no type-1 action";
        EXPECT_FALSE(noUpdate.canUpdateSelectedTask());
        EXPECT_FALSE(noUpdate.fleetActions[1]->canUpdateSelectedTask());
    }
}
