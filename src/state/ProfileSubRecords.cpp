#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/CheckrURL.h"
#include "state/FleetActions.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "model/ArchiveSupport.h"
#include "util/ProfileJson.h"
#include "state/StripeDetails.h"

namespace drovel {
using namespace profile_json;

FleetActions::FleetActions(const QJsonObject &json)
{
    assign(actionType, wholeNumberOrText(json, QStringLiteral("action_type")));
    assign(create, flag(json, QStringLiteral("create")));
    assign(update, flag(json, QStringLiteral("update")));
    assign(read, flag(json, QStringLiteral("read")));
    assign(createUnassignedTask, flag(json, QStringLiteral("create_unassigned_task")));
    assign(updateTask, flag(json, QStringLiteral("change_job_status")));
    assign(updateProfilePic, flag(json, QStringLiteral("update_profile_pic")));
    assign(updateCustomField, flag(json, QStringLiteral("update_custom_field")));
}

FleetActions::FleetActions(const kit::KeyedUnarchiver &coder)
    : actionType(coder.decodeInteger(QStringLiteral("actionType"))),
      create(coder.decodeBool(QStringLiteral("create"))),
      update(coder.decodeBool(QStringLiteral("update"))),
      read(coder.decodeBool(QStringLiteral("read"))),
      createUnassignedTask(coder.decodeBool(QStringLiteral("createUnassignedTask"))),
      updateTask(coder.decodeBool(QStringLiteral("updateTask"))),
      updateProfilePic(coder.decodeBool(QStringLiteral("updateProfilePic"))),
      updateCustomField(coder.decodeBool(QStringLiteral("updateCustomField")))
{
}

void FleetActions::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("actionType"), actionType);
    coder.encode(QStringLiteral("create"), create);
    coder.encode(QStringLiteral("update"), update);
    coder.encode(QStringLiteral("updateTask"), updateTask);
    coder.encode(QStringLiteral("read"), read);
    coder.encode(QStringLiteral("updateProfilePic"), updateProfilePic);
    coder.encode(QStringLiteral("updateCustomField"), updateCustomField);
    coder.encode(QStringLiteral("createUnassignedTask"), createUnassignedTask);
}

StripeDetails::StripeDetails(const QJsonObject &json)
{
    assign(country, json::text(json, QStringLiteral("country")));
    assign(currency, json::text(json, QStringLiteral("currency")));
    assign(status, numberOrText(json, QStringLiteral("status")));
}

StripeDetails::StripeDetails(const kit::KeyedUnarchiver &coder)
    : country(coder.decodeString(QStringLiteral("country"))),
      currency(coder.decodeString(QStringLiteral("currency"))),
      status(coder.decodeInteger(QStringLiteral("status")))
{
}

void StripeDetails::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("country"), country);
    coder.encode(QStringLiteral("currency"), currency);
    coder.encode(QStringLiteral("status"), status);
}

AssignedTeamDetails::AssignedTeamDetails(const QJsonObject &json)
{
    assign(teamId, numberOrText(json, QStringLiteral("team_id")));
    assign(teamName, json::text(json, QStringLiteral("team_name")));
    assign(tagName, json::text(json, QStringLiteral("tag_name")));
}

AssignedTeamDetails::AssignedTeamDetails(const kit::KeyedUnarchiver &coder)
    : teamId(archive::integer(coder, QStringLiteral("teamId"))),
      teamName(archive::text(coder, QStringLiteral("teamName")).value_or(QString())),
      tagName(coder.decodeString(QStringLiteral("tagName")))
{
}

void AssignedTeamDetails::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("teamId"), archive::integerOrNull(teamId));
    coder.encode(QStringLiteral("teamName"), archive::textOrNull(teamName));
    coder.encode(QStringLiteral("tagName"), tagName);
}

CheckrURL::CheckrURL(const QJsonObject &json)
{
    assign(first, json::text(json, QStringLiteral("first")));
    assign(second, json::text(json, QStringLiteral("second")));
    assign(third, json::text(json, QStringLiteral("third")));
}

GoogleMaps::GoogleMaps(const QJsonObject &json)
{
    assign(planType, numberOrText(json, QStringLiteral("plan_type")));
    assign(clientId, json::text(json, QStringLiteral("client_id")));
    assign(mapKey, trimmedText(json, QStringLiteral("map_key")));
    assign(signature, json::text(json, QStringLiteral("signature_key")));
}

MapConfig::MapConfig(const QJsonObject &json)
{
    assign(setMap, numberOrText(json, QStringLiteral("setMap")));
    assign(type, numberOrText(json, QStringLiteral("type")));
}

GOOGLEMaps::GOOGLEMaps(const QJsonObject &json)
{
    assign(api_key, json::text(json, QStringLiteral("api_key")));
    assign(client_id, json::text(json, QStringLiteral("client_id")));
    assign(signature_key, json::text(json, QStringLiteral("signature")));
}

ostrelMap::ostrelMap(const QJsonObject &json)
{
    assign(ios_fm_key, json::text(json, QStringLiteral("ios_fm_key")));
    assign(skip_cache, wholeNumber(json, QStringLiteral("skip_cache")));
}

HereMap::HereMap(const QJsonObject &json)
{
    assign(app_code, json::text(json, QStringLiteral("app_code")));
    assign(app_id, json::text(json, QStringLiteral("app_id")));
}

MapBox::MapBox(const QJsonObject &json)
{
    assign(access_token, json::text(json, QStringLiteral("access_token")));
}

AWS::AWS(const QJsonObject &json)
{
    assign(aws_access_key_id, json::text(json, QStringLiteral("aws_access_key_id")));
    assign(aws_secret_key, json::text(json, QStringLiteral("aws_secret_key")));
    assign(s3_base_url, json::text(json, QStringLiteral("s3_base_url")));
    if (const auto inner = json::object(json, QStringLiteral("rekognition")))
        recognition = Rekognition{displayText(*inner, QStringLiteral("access_key_id")),
                                  displayText(*inner, QStringLiteral("secret_access_key_id"))};
}

} // namespace drovel
