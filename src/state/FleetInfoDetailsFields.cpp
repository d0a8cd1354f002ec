// The profile's plain fields, each named once: reply key and kind, archive key and what a missing
// archive value gives. Listed in archive order. Values with rules of their own (session effects,
// nested objects, lists of records, secrets) are read and archived in code beside the table.
#include "state/FleetInfoDetails.h"

#include "model/RecordField.h"
#include "util/ProfileJson.h"

namespace drovel {
namespace {
using P = FleetInfoDetails;
using record::field;
using record::Missing;
using namespace profile_json;

// A list of texts only; a list holding anything else is refused whole.
std::optional<QStringList> texts(const QJsonObject &o, const QString &key)
{
    // A key the reply lacks gives an undefined value here, which fails the array test below just
    // as null, a number or a lone text does.
    const QJsonValue value = o.value(key);
    // No list and an empty list stay apart: a missing key returns nullopt, while [] passes this
    // test, skips the loop and returns a set but empty list.
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    // The loop either reaches the end or drops what it has gathered. ["late", "closed"] gives both
    // texts in reply order; ["late", 3] returns nullopt at the second element, and "late" goes
    // with it.
    for (const auto &e : value.toArray()) {
        // Numbers and null are not turned into text. Without this test toString() would give an
        // empty string for them, and a blank entry would slip into the list unnoticed.
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

// A text, or the empty text when the reply has none.
QString textOrEmpty(const QJsonObject &o, const QString &key)
{
    // json::text can answer with no value, and value_or turns that into an empty string. The
    // fleet_signup_info row reads through this function, so after reading, an absent text and an
    // empty one look the same there.
    return json::text(o, key).value_or(QString());
}

// The rows take their reader as a plain function pointer. The cast names the exact signature,
// object and key in, optional text out, so the right json::text is picked even if the name is
// overloaded.
const auto text = static_cast<std::optional<QString> (*)(const QJsonObject &, const QString &)>(&json::text);
// Shorthand for a row's last argument, which settles what an archive without that key gives. Rows
// that leave it out take the default of field().
constexpr auto zero = Missing::zero;
} // namespace

// encode() and the archive constructor walk this same table, so their keys cannot drift apart. A
// full row holds a member pointer, a reply key with its reader, then the archive key. The two keys
// may differ: layoutType is read from "layout_type" and archived as "layoutType". Rows with a
// reader but no second key, such as accessToken, stay out of the archive; the archive constructor
// fills accessToken and murmo_token from SessionSecrets after record::decode has run.
std::span<const record::Field<FleetInfoDetails>> FleetInfoDetails::fields()
{
    // Changing an archive key makes profiles already stored lose that value and fall back to the
    // row's rule for missing ones. Renaming a C++ member does no such harm, because the keys are
    // separate strings. A field without a row, such as teams or password, is not touched by
    // record::encode or record::decode and needs code of its own. The array takes its length from
    // the rows, so adding one needs no count changed.
    static const record::Field<P> table[] = {
        field(&P::heatMap_type, "heatMap_type", number, "heatMap_type"),
        field(&P::pickUpTileColor, "pickup_tile_color"),
        field(&P::pickUpTextColor, "pickup_text_color"),
        field(&P::deliveryTextColor, "delivery_text_color"),
        field(&P::deliveryTileColor, "delivery_tile_color"),
        field(&P::compare_face_using_sdk, "compare_face_using_sdk", numberOrText, "compare_face_using_sdk"),
        field(&P::fleetId, "fleetId"),
        field(&P::fleetImage, "fleet_image", text, "fleetImage"),
        field(&P::email, "email"),
        field(&P::phone, "phone", text, "phone"),
        field(&P::transportType, "transportType"),
        field(&P::transportDesc, "transport_desc", text, "transportDesc"),
        field(&P::license, "license", text, "license"),
        field(&P::color, "color", text, "color"),
        field(&P::userId, "user_id", numberOrText, "userId"),
        field(&P::automaticBarcode, "automatic_barcode", numberOrText, "automatic_barcode"),
        field(&P::registrationStatus, "registration_status", numberOrText, "registrationStatus"),
        field(&P::lastLoginDatetime, "last_login_datetime", text, "lastLoginDatetime"),
        field(&P::isActive, "is_acive", numberOrText, "isActive"),
        field(&P::isAvailable, "isAvailable"),
        field(&P::name, "name"),
        field(&P::hasRouting, "has_routing", numberOrText, "hasRouting"),
        field(&P::notiTone, "noti_tone", text, "notiTone"),
        field(&P::layoutType, "layout_type", numberOrText, "layoutType"),
        field(&P::isCreateTaskAvailable, "create_task", wholeNumberOrText, "isCreateTaskAvailable"),
        field(&P::batteryUsage, "battery_usage", numberOrText, "batteryUsage"),
        field(&P::appCaching, "app_caching", numberOrText, "appCaching"),
        field(&P::calendarViewStatus, "calendarViewStatus"),
        field(&P::calendarEditStatus, "calendarEditStatus"),
        field(&P::isUDPEnabled, "enable_UDP", numberOrText, "isUDPEnabled"),
        field(&P::availability_days_limit, "availability_days_limit", numberOrText, "availability_days_limit"),
        field(&P::agent_hourly_earnings, "agent_hourly_earnings", numberOrText, "agent_hourly_earnings"),
        field(&P::fleet_signup_info, "fleet_signup_info", textOrEmpty, "fleet_signup_info"),
        field(&P::admin_action_message, "admin_action_message", text, "admin_action_message"),
        field(&P::isEarning, "earnings", numberOrText, "isEarning"),
        field(&P::rating_comments, "rating_comments", numberOrText, "rating_comments"),
        field(&P::peer2peer_chat_disabled, "peer2peer_chat_disabled", numberOrText, "peer2peer_chat_disabled"),
        field(&P::paytm, "paytm", numberOrText, "paytm"),
        field(&P::paytm_transfer_mode, "paytm_transfer_mode", numberOrText, "paytm_transfer_mode"),
        field(&P::is_merchant, "is_merchant", numberOrText, "is_merchant"),
        field(&P::paytm_agent_commision, "paytm_agent_commision", numberOrText, "paytm_agent_commision"),
        field(&P::murmo_chat, "zibo_chat", numberOrText, "murmo_chat"),
        field(&P::agent_incentives, "agent_incentives", numberOrText, "agent_incentives"),
        field(&P::faceAuthentication, "face_authentication", numberOrText, "faceAuthentication"),
        field(&P::isFaceProfileImage, "is_face_profile_image", numberOrText, "isFaceProfileImage"),
        field(&P::has_invoicing_module, "has_invoicing_module", numberOrText, "has_invoicing_module"),
        field(&P::app_web_view, "app_web_view", numberOrText, "app_web_view"),
        field(&P::fleet_signup, "fleet_signup", numberOrText, "fleet_signup"),
        field(&P::isScanToAssignAvailable, "barcode", wholeNumberOrText, "isScanToAssignAvailable"),
        field(&P::tagsArray, "tagsArray"),
        field(&P::teamsArray, "teamsArray"),
        field(&P::isTeamEnabled, "is_team_enabled", numberOrText, "isTeamEnabled"),
        field(&P::isTagsEnabled, "is_tags_enabled", numberOrText, "isTagsEnabled"),
        field(&P::showTagsDropDown, "showTagsDropDown"),
        field(&P::selectedTags, "selectedTags"),
        field(&P::showTeams, "show_team", numberOrText, "showTeams"),
        field(&P::showTags, "show_tags", numberOrText, "showTags"),
        field(&P::callMurmoAs, "call_zibo_as", text, "callMurmoAs"),
        field(&P::callTaskAs, "call_tasks_as", text, "callTaskAs"),
        field(&P::tags, "tags", text, "tags", zero),
        field(&P::isEditable, "isEditable"),
        field(&P::tncVerified, "terms_and_conditions", flagElseFalse, "tncVerified"),
        field(&P::tncLink, "terms_and_conditions_url", text, "tncLink"),
        field(&P::showTNC, "terms_and_conditions_enabled", flagElseFalse, "showTNC"),
        field(&P::rightsArray, "rightsArray"),
        field(&P::nexus, "nexus", numberOrText, "nexus", zero),
        field(&P::taskView, "task_view", numberOrText, "taskView", zero),
        field(&P::activeTasks, "active_tasks", numberOrText, "activeTasks", zero),
        field(&P::onDemand, "on_demand", numberOrText, "onDemand", zero),
        field(&P::otpEnabledForTask, "customer_otp_service", numberOrText, "otpEnabledForTask", zero),
        field(&P::video_Call, "is_video_enabled", numberOrText, "video_Call", zero),
        field(&P::agentWallet, "fleet_wallet", numberOrText, "agentWallet", zero),
        field(&P::capacity_management, "capacity_management", numberOrText, "capacity_management", zero),
        field(&P::callFleetAs, "call_fleet_as", text, "callFleetAs"),
        field(&P::stripeConnect, "stripe_connect", numberOrText, "stripeConnect", zero),
        field(&P::bankInfoRequired, "bank_info_required", numberOrText, "bankInfoRequired", zero),
        field(&P::checkr, "checkr", numberOrText, "checkr", zero),
        field(&P::companyName, "company_name", text, "companyName"),
        field(&P::checkrAuth, "checkr_authorization", numberOrText, "checkrAuth", zero),
        field(&P::distanceIn, "distance_in", text, "distanceIn", zero),
        field(&P::isDefaultSorted, "task_sorting", flag, "isDefaultSorted"),
        field(&P::cancelReasons, "cancel_reasons", texts, "cancelReasons"),
        field(&P::isFreelancingOn, "freelancer", flagNumberTruncated, "isFreelancingOn"),
        field(&P::showFreelancerTask, "show_freelancer_task", flagNumberTruncated, "showFreelancerTask"),
        field(&P::startDateOfSubscriptionPlan, "startDateOfSubscriptionPlan"),
        field(&P::endDateOfSubscriptionPlan, "endDateOfSubscriptionPlan"),
        field(&P::subscriptionPlanName, "subscriptionPlanName"),
        field(&P::subscriptionPlanDescription, "subscriptionPlanDescription"),
        field(&P::numberOfTasksInSubscriptedPlan, "numberOfTasksInSubscriptedPlan"),
        field(&P::agentType, "agentType"),
        field(&P::verifyOtpBeforeJobStatus, "verifyOtpBeforeJobStatus", zero),
        field(&P::pagination_default_limit, "pagination_default_limit", number, "pagination_default_limit"),
        // Read from the reply, never archived: the session's secrets live in the secure store, the
        // formats and the heat map's switch come with the next log-in.
        field(&P::accessToken, "access_token", text),
        field(&P::murmo_token, "zibo_token", text),
        field(&P::dateFormat, "date_format", text),
        field(&P::timeFormat, "time_format", text),
        field(&P::isHeatMapEnabled, "is_heatMap_enabled", numberOrText),
    };
    // The span carries the length but owns nothing. It stays valid because the table is static,
    // built on the first call and kept until the program ends; a plain local array would be gone
    // before the caller walked it.
    return table;
}

} // namespace drovel
