// The profile's sub-records, each read (and archived, where it is) through one table of fields.
#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/CheckrURL.h"
#include "state/FleetActions.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "model/RecordField.h"
#include "util/ProfileJson.h"
#include "state/StripeDetails.h"

namespace drovel {
using namespace profile_json;
using record::field;

namespace {
// The cast fixes one signature of json::text, so the tables below can name it as a plain function
// pointer.
const auto text = static_cast<std::optional<QString> (*)(const QJsonObject &, const QString &)>(&json::text);

// Takes the table's length from its array type, so a call names only the table. The span points at
// the table and copies nothing, so the table must outlive it; those here last as long as the
// program.
template <typename R, std::size_t N>
std::span<const record::Field<R>> fields(const record::Field<R> (&table)[N])
{
    return table;
}

using FA = FleetActions;
// Each row ties a member to its JSON key, the function that reads it and, last, its archive key.
// The two keys may differ: updateTask is read from "change_job_status" but archived as
// "updateTask". Renaming an archive key cuts the member off from entries already saved under the
// old one.
const record::Field<FA> fleetActionFields[] = {
    field(&FA::actionType, "action_type", wholeNumberOrText, "actionType"),
    field(&FA::create, "create", flag, "create"),
    field(&FA::update, "update", flag, "update"),
    field(&FA::updateTask, "change_job_status", flag, "updateTask"),
    field(&FA::read, "read", flag, "read"),
    field(&FA::updateProfilePic, "update_profile_pic", flag, "updateProfilePic"),
    field(&FA::updateCustomField, "update_custom_field", flag, "updateCustomField"),
    field(&FA::createUnassignedTask, "create_unassigned_task", flag, "createUnassignedTask"),
};

const record::Field<StripeDetails> stripeFields[] = {
    field(&StripeDetails::country, "country", text, "country"),
    field(&StripeDetails::currency, "currency", text, "currency"),
    field(&StripeDetails::status, "status", numberOrText, "status"),
};

using Team = AssignedTeamDetails;
// Only the team's name passes Missing::zero; the other two rows keep the default handling of a
// missing value.
const record::Field<Team> teamFields[] = {
    field(&Team::teamId, "team_id", numberOrText, "teamId"),
    field(&Team::teamName, "team_name", text, "teamName", record::Missing::zero),
    field(&Team::tagName, "tag_name", text, "tagName"),
};

// Rows without an archive key belong to records that are only read from JSON here. A record that
// is to be archived needs a key in each row, as in the tables above.
const record::Field<CheckrURL> checkrFields[] = {
    field(&CheckrURL::first, "first", text),
    field(&CheckrURL::second, "second", text),
    field(&CheckrURL::third, "third", text),
};

// The map key alone is read through trimmedText. The signature comes from "signature_key" here,
// but from "signature" in the GOOGLEMaps table, so the two tables can't share rows.
const record::Field<GoogleMaps> directionsFields[] = {
    field(&GoogleMaps::planType, "plan_type", numberOrText),
    field(&GoogleMaps::clientId, "client_id", text),
    field(&GoogleMaps::mapKey, "map_key", trimmedText),
    field(&GoogleMaps::signature, "signature_key", text),
};

// "setMap" is the server's spelling of the key, unlike the underscored names in the other tables.
const record::Field<MapConfig> mapConfigFields[] = {
    field(&MapConfig::setMap, "setMap", numberOrText),
    field(&MapConfig::type, "type", numberOrText),
};

const record::Field<GOOGLEMaps> googleFields[] = {
    field(&GOOGLEMaps::api_key, "api_key", text),
    field(&GOOGLEMaps::client_id, "client_id", text),
    field(&GOOGLEMaps::signature_key, "signature", text),
};

// skip_cache is a plain number, not an optional one, and is read with wholeNumber where the
// optional numbers use numberOrText.
const record::Field<ostrelMap> ostrelFields[] = {
    field(&ostrelMap::ios_fm_key, "ios_fm_key", text),
    field(&ostrelMap::skip_cache, "skip_cache", wholeNumber),
};

const record::Field<HereMap> hereFields[] = {
    field(&HereMap::app_code, "app_code", text),
    field(&HereMap::app_id, "app_id", text),
};

const record::Field<MapBox> mapBoxFields[] = {
    field(&MapBox::access_token, "access_token", text),
};

// Covers the flat keys only; the constructor reads the nested "rekognition" object itself.
const record::Field<AWS> awsFields[] = {
    field(&AWS::aws_access_key_id, "aws_access_key_id", text),
    field(&AWS::aws_secret_key, "aws_secret_key", text),
    field(&AWS::s3_base_url, "s3_base_url", text),
};
} // namespace

FleetActions::FleetActions(const QJsonObject &json)
{
    // The members already hold their initial values when the body runs, so the table works on a
    // complete object.
    record::readJson(*this, json, fields(fleetActionFields));
}

FleetActions::FleetActions(const kit::KeyedUnarchiver &coder)
{
    record::decode(*this, coder, fields(fleetActionFields));
}

// Uses the same table as the constructor that reads the archive, so both agree on the keys. A new
// member needs only a row there to be read, archived and restored.
void FleetActions::encode(kit::KeyedArchiver &coder) const
{
    record::encode(*this, coder, fields(fleetActionFields));
}

StripeDetails::StripeDetails(const QJsonObject &json)
{
    record::readJson(*this, json, fields(stripeFields));
}

StripeDetails::StripeDetails(const kit::KeyedUnarchiver &coder)
{
    record::decode(*this, coder, fields(stripeFields));
}

void StripeDetails::encode(kit::KeyedArchiver &coder) const
{
    record::encode(*this, coder, fields(stripeFields));
}

AssignedTeamDetails::AssignedTeamDetails(const QJsonObject &json)
{
    record::readJson(*this, json, fields(teamFields));
}

AssignedTeamDetails::AssignedTeamDetails(const kit::KeyedUnarchiver &coder)
{
    record::decode(*this, coder, fields(teamFields));
}

void AssignedTeamDetails::encode(kit::KeyedArchiver &coder) const
{
    record::encode(*this, coder, fields(teamFields));
}

CheckrURL::CheckrURL(const QJsonObject &json)
{
    record::readJson(*this, json, fields(checkrFields));
}

GoogleMaps::GoogleMaps(const QJsonObject &json)
{
    record::readJson(*this, json, fields(directionsFields));
}

MapConfig::MapConfig(const QJsonObject &json)
{
    record::readJson(*this, json, fields(mapConfigFields));
}

GOOGLEMaps::GOOGLEMaps(const QJsonObject &json)
{
    record::readJson(*this, json, fields(googleFields));
}

ostrelMap::ostrelMap(const QJsonObject &json)
{
    record::readJson(*this, json, fields(ostrelFields));
}

HereMap::HereMap(const QJsonObject &json)
{
    record::readJson(*this, json, fields(hereFields));
}

MapBox::MapBox(const QJsonObject &json)
{
    record::readJson(*this, json, fields(mapBoxFields));
}

AWS::AWS(const QJsonObject &json)
{
    record::readJson(*this, json, fields(awsFields));
    // Without this object, recognition keeps its initial value. The two texts are looked up inside
    // the object, not beside it, and are given by position, so their order must follow
    // Rekognition's.
    if (const auto inner = json::object(json, QStringLiteral("rekognition")))
        recognition = Rekognition{displayText(*inner, QStringLiteral("access_key_id")),
                                  displayText(*inner, QStringLiteral("secret_access_key_id"))};
}

} // namespace drovel
