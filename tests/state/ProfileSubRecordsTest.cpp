/*
 * Checks how the small records of the profile are read from JSON and from a keyed archive. The
 * tests build a record from a JSON literal, then compare its fields directly or after one encode
 * and decode cycle. Conversion rules differ from field to field, so an expectation on one field
 * says nothing about its neighbours.
 */
#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "state/StripeDetails.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Malformed text yields an empty object, so a typo in a literal shows up as absent keys and
// fallback values, not as a parse error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Works for a record that has a const encode and a constructor taking an unarchiver. The copy is
// built from the encoded bytes alone and shares nothing with the original.
template <typename Record>
Record roundTrip(const Record &record)
{
    kit::KeyedArchiver coder;
    record.encode(coder);
    return Record(kit::KeyedUnarchiver(coder.encodedData()));
}
} // namespace

TEST(ProfileSubRecords, FleetActionFlagsFollowTheirOwnRules)
{
    const FleetActions a(obj(R"({"action_type": "7", "create": true, "update": 0, "read": "0",
        "change_job_status": "false", "update_profile_pic": 2, "create_unassigned_task": ""})"));
    EXPECT_EQ(a.actionType, 7);
    EXPECT_TRUE(a.create);
    EXPECT_FALSE(a.update);
    EXPECT_FALSE(a.read);
    EXPECT_TRUE(a.updateTask) << "only the text 0 is false";
    EXPECT_TRUE(a.updateProfilePic);
    EXPECT_FALSE(a.updateCustomField);
    EXPECT_TRUE(a.createUnassignedTask) << "the empty text is true";

    // Only whole numbers count here: the word and the fraction 7.5 both give 0, whereas planType
    // below cuts 2.9 down to 2.
    EXPECT_EQ(FleetActions(obj(R"({"action_type": "seven"})")).actionType, 0);
    EXPECT_EQ(FleetActions(obj(R"({"action_type": 7.5})")).actionType, 0);
}

TEST(ProfileSubRecords, NumbersAndTextsOfTheMapAndStorageRecords)
{
    EXPECT_EQ(GoogleMaps(obj(R"({"plan_type": "2"})")).planType, 2);
    EXPECT_EQ(GoogleMaps(obj(R"({"plan_type": 2.9})")).planType, 2);
    // The fallback of planType is 1, not 0.
    EXPECT_EQ(GoogleMaps(obj(R"({"plan_type": "two"})")).planType, 1);
    EXPECT_EQ(GoogleMaps(obj(R"({"map_key": " \n key \t"})")).mapKey, "key");
    EXPECT_EQ(ostrelMap(obj(R"({"skip_cache": "1"})")).skip_cache, 0);
    EXPECT_EQ(ostrelMap(obj(R"({"skip_cache": 1})")).skip_cache, 1);
    EXPECT_EQ(MapConfig(obj(R"({"type": "3"})")).type, 3);
    EXPECT_EQ(StripeDetails(obj(R"({"status": "x"})")).status, 0);

    // The nested object decides presence: without it there is no recognition at all, while an
    // empty one gives a record with two empty texts.
    EXPECT_FALSE(AWS(obj(R"({"aws_access_key_id": "k"})")).recognition);
    const auto empty = AWS(obj(R"({"rekognition": {}})")).recognition;
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->access_key_id, "");
    EXPECT_EQ(empty->secret_access_key_id, "");
    const auto numbers = AWS(obj(R"({"rekognition": {"access_key_id": 12, "secret_access_key_id": 2.5}})")).recognition;
    EXPECT_EQ(numbers->access_key_id, "12");
    EXPECT_EQ(numbers->secret_access_key_id, "2.5");
    EXPECT_FALSE(AWS(obj(R"({"rekognition": "x"})")).recognition);
}

TEST(ProfileSubRecords, TeamIdThatIsNotANumberStaysZeroAndPresent)
{
    const AssignedTeamDetails team(obj(R"({"team_id": "12a", "team_name": "North"})"));
    EXPECT_EQ(team.teamId, std::optional<qint64>(0));
    EXPECT_EQ(team.teamName, QString("North"));
}

TEST(ProfileSubRecords, ArchivesReadBackWithTheirFallbacks)
{
    AssignedTeamDetails team(obj(R"({"team_name": "North", "tag_name": "n"})"));
    team.teamId.reset();
    team.teamName.reset();
    const auto teamBack = roundTrip(team);
    EXPECT_FALSE(teamBack.teamId);
    EXPECT_EQ(teamBack.teamName, QString("")) << "a null team name reads back empty";
    EXPECT_EQ(teamBack.tagName, "n");

    StripeDetails stripe(obj(R"({"country": "US", "status": 1})"));
    EXPECT_EQ(roundTrip(stripe).status, 1);
    EXPECT_EQ(roundTrip(stripe).country, "US");
    // Only country is written, so status finds nothing to decode and falls back to 0.
    kit::KeyedArchiver withoutStatus;
    withoutStatus.encode(QStringLiteral("country"), QStringLiteral("US"));
    EXPECT_EQ(StripeDetails(kit::KeyedUnarchiver(withoutStatus.encodedData())).status, 0);

    // The key change_job_status fills updateTask, which is why that flag is expected after the
    // cycle.
    const FleetActions action(obj(R"({"action_type": 1, "create": true, "change_job_status": 1,
        "update_custom_field": true})"));
    const auto back = roundTrip(action);
    EXPECT_EQ(back.actionType, 1);
    EXPECT_TRUE(back.create);
    EXPECT_TRUE(back.updateTask);
    EXPECT_TRUE(back.updateCustomField);
    EXPECT_FALSE(back.update);
    EXPECT_FALSE(back.read);
}
