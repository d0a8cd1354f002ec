#include "state/FleetInfoDetails.h"

#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "state/ProfileArchive.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

namespace drovel {
using namespace profile_archive;

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Rights by action type; any key that is not a whole number, or value that is not a record,
// refuses the whole map.
std::optional<QMap<qint64, std::shared_ptr<FleetActions>>> decodeActions(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    QMap<qint64, std::shared_ptr<FleetActions>> out;
    const QCborMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.key().isInteger() || !it.value().isMap())
            return std::nullopt;
        out.insert(it.key().toInteger(), std::make_shared<FleetActions>(kit::KeyedUnarchiver(it.value().toMap())));
    }
    return out;
}
} // namespace

QByteArray FleetInfoDetails::archivedData() const
{
    kit::KeyedArchiver coder;
    encode(coder);
    return coder.encodedData();
}

std::shared_ptr<FleetInfoDetails> FleetInfoDetails::fromArchivedData(const QByteArray &data)
{
    const kit::KeyedUnarchiver coder(data);
    if (!coder.isValid())
        return nullptr;
    return std::make_shared<FleetInfoDetails>(coder);
}

// The session's secrets (access token, chat token) and the password are left out: the secrets
// live in the secure store, the password is never kept. Map-provider and storage settings, the
// payout account, the side menu's pages and the date formats are not archived either: a restored
// profile holds their defaults until the next log-in.
void FleetInfoDetails::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(key("heatMap_type"), heatMap_type);
    coder.encode(key("pickup_tile_color"), pickUpTileColor);
    coder.encode(key("pickup_text_color"), pickUpTextColor);
    coder.encode(key("delivery_text_color"), deliveryTextColor);
    coder.encode(key("delivery_tile_color"), deliveryTileColor);
    encodeNumberOrNull(coder, key("compare_face_using_sdk"), compare_face_using_sdk);
    encodeNumberOrNull(coder, key("fleetId"), fleetId);
    encodeTextOrNull(coder, key("fleetImage"), fleetImage);
    encodeTextOrNull(coder, key("email"), email);
    encodeTextOrNull(coder, key("phone"), phone);
    encodeTextOrNull(coder, key("transportType"), transportType);
    encodeTextOrNull(coder, key("transportDesc"), transportDesc);
    encodeTextOrNull(coder, key("license"), license);
    encodeTextOrNull(coder, key("color"), color);
    encodeNumberOrNull(coder, key("userId"), userId);
    encodeNumberOrNull(coder, key("automatic_barcode"), automaticBarcode);
    encodeNumberOrNull(coder, key("registrationStatus"), registrationStatus);
    encodeTextOrNull(coder, key("lastLoginDatetime"), lastLoginDatetime);
    encodeNumberOrNull(coder, key("isActive"), isActive);
    encodeNumberOrNull(coder, key("isAvailable"), isAvailable);
    encodeTextOrNull(coder, key("name"), name);
    if (teams) {
        kit::KeyedArchiver team;
        teams->encode(team);
        coder.encode(key("teams"), team);
    } else {
        coder.encode(key("teams"), QCborValue(nullptr));
    }
    encodeNumberOrNull(coder, key("hasRouting"), hasRouting);
    encodeTextOrNull(coder, key("notiTone"), notiTone);
    encodeNumberOrNull(coder, key("layoutType"), layoutType);
    encodeNumberOrNull(coder, key("isCreateTaskAvailable"), isCreateTaskAvailable);
    encodeNumberOrNull(coder, key("batteryUsage"), batteryUsage);
    encodeNumberOrNull(coder, key("appCaching"), appCaching);
    encodeNumberOrNull(coder, key("calendarViewStatus"), calendarViewStatus);
    encodeNumberOrNull(coder, key("calendarEditStatus"), calendarEditStatus);
    encodeTaxiRides(coder);
    encodeNumberOrNull(coder, key("isUDPEnabled"), isUDPEnabled);
    encodeNumberOrNull(coder, key("availability_days_limit"), availability_days_limit);
    encodeNumberOrNull(coder, key("agent_hourly_earnings"), agent_hourly_earnings);
    encodeSignupTemplate(coder);
    encodeTextOrNull(coder, key("fleet_signup_info"), fleet_signup_info);
    encodeTextOrNull(coder, key("admin_action_message"), admin_action_message);
    encodeNumberOrNull(coder, key("isEarning"), isEarning);
    encodeNumberOrNull(coder, key("rating_comments"), rating_comments);
    encodeNumberOrNull(coder, key("peer2peer_chat_disabled"), peer2peer_chat_disabled);
    encodeNumberOrNull(coder, key("paytm"), paytm);
    encodeNumberOrNull(coder, key("paytm_transfer_mode"), paytm_transfer_mode);
    encodeNumberOrNull(coder, key("is_merchant"), is_merchant);
    encodeNumberOrNull(coder, key("paytm_agent_commision"), paytm_agent_commision);
    encodeNumberOrNull(coder, key("murmo_chat"), murmo_chat);
    encodeNumberOrNull(coder, key("agent_incentives"), agent_incentives);
    encodeNumberOrNull(coder, key("faceAuthentication"), faceAuthentication);
    encodeNumberOrNull(coder, key("isFaceProfileImage"), isFaceProfileImage);
    encodeNumberOrNull(coder, key("has_invoicing_module"), has_invoicing_module);
    encodeNumberOrNull(coder, key("app_web_view"), app_web_view);
    encodeNumberOrNull(coder, key("fleet_signup"), fleet_signup);
    encodeNumberOrNull(coder, key("isScanToAssignAvailable"), isScanToAssignAvailable);
    encodeTextsOrNull(coder, key("tagsArray"), tagsArray);
    encodeTextsOrNull(coder, key("teamsArray"), teamsArray);
    encodeNumberOrNull(coder, key("isTeamEnabled"), isTeamEnabled);
    encodeNumberOrNull(coder, key("isTagsEnabled"), isTagsEnabled);
    encodeBoolOrNull(coder, key("showTagsDropDown"), showTagsDropDown);
    encodeTextsOrNull(coder, key("selectedTags"), selectedTags);
    encodeNumberOrNull(coder, key("showTeams"), showTeams);
    encodeNumberOrNull(coder, key("showTags"), showTags);
    encodeTextOrNull(coder, key("callMurmoAs"), callMurmoAs);
    coder.encode(key("callTaskAs"), callTaskAs);
    encodeTextOrNull(coder, key("tags"), tags);
    coder.encode(key("isEditable"), isEditable);
    coder.encode(key("tncVerified"), tncVerified);
    coder.encode(key("tncLink"), tncLink);
    coder.encode(key("showTNC"), showTNC);
    coder.encode(key("rightsArray"), rightsArray);
    encodeIntegers(coder, key("rightsArrayType"), rightsArrayType);
    encodeNumberOrNull(coder, key("nexus"), nexus);
    encodeNumberOrNull(coder, key("taskView"), taskView);
    encodeNumberOrNull(coder, key("activeTasks"), activeTasks);
    encodeNumberOrNull(coder, key("onDemand"), onDemand);
    encodeNumberOrNull(coder, key("otpEnabledForTask"), otpEnabledForTask);
    encodeNumberOrNull(coder, key("video_Call"), video_Call);
    encodeNumberOrNull(coder, key("agentWallet"), agentWallet);
    encodeNumberOrNull(coder, key("capacity_management"), capacity_management);
    coder.encode(key("callFleetAs"), callFleetAs);
    encodeNumberOrNull(coder, key("stripeConnect"), stripeConnect);
    encodeNumberOrNull(coder, key("bankInfoRequired"), bankInfoRequired);
    encodeNumberOrNull(coder, key("checkr"), checkr);
    coder.encode(key("companyName"), companyName);
    encodeNumberOrNull(coder, key("checkrAuth"), checkrAuth);
    encodeTextOrNull(coder, key("distanceIn"), distanceIn);
    coder.encode(key("isDefaultSorted"), isDefaultSorted);
    QCborMap actions;
    for (auto it = fleetActions.begin(); it != fleetActions.end(); ++it) {
        kit::KeyedArchiver action;
        if (it.value())
            it.value()->encode(action);
        actions.insert(it.key(), action.map());
    }
    coder.encode(key("fleetActions"), QCborValue(actions));
    coder.encode(key("cancelReasons"), cancelReasons);
    coder.encode(key("isFreelancingOn"), isFreelancingOn);
    coder.encode(key("showFreelancerTask"), showFreelancerTask);
    coder.encode(key("startDateOfSubscriptionPlan"), startDateOfSubscriptionPlan);
    coder.encode(key("endDateOfSubscriptionPlan"), endDateOfSubscriptionPlan);
    coder.encode(key("subscriptionPlanName"), subscriptionPlanName);
    coder.encode(key("subscriptionPlanDescription"), subscriptionPlanDescription);
    coder.encode(key("numberOfTasksInSubscriptedPlan"), numberOfTasksInSubscriptedPlan);
    coder.encode(key("agentType"), agentType);
    encodeNumberOrNull(coder, key("verifyOtpBeforeJobStatus"), verifyOtpBeforeJobStatus);
    encodeNumberOrNull(coder, key("pagination_default_limit"), pagination_default_limit);
}

FleetInfoDetails::FleetInfoDetails(const kit::KeyedUnarchiver &c)
{
    resetToDefaults();
    heatMap_type = decodeNumber(c, key("heatMap_type")).value_or(0);
    pickUpTileColor = c.decodeString(key("pickup_tile_color"));
    pickUpTextColor = c.decodeString(key("pickup_text_color"));
    deliveryTextColor = c.decodeString(key("delivery_text_color"));
    deliveryTileColor = c.decodeString(key("delivery_tile_color"));
    compare_face_using_sdk = decodeNumber(c, key("compare_face_using_sdk"));
    fleetId = decodeNumber(c, key("fleetId"));
    fleetImage = decodeText(c, key("fleetImage"));
    const QString token = SessionSecrets::accessToken();
    accessToken = token.isEmpty() ? Text() : Text(token);
    email = decodeText(c, key("email"));
    phone = decodeText(c, key("phone"));
    password.reset();
    transportType = decodeText(c, key("transportType"));
    transportDesc = decodeText(c, key("transportDesc"));
    license = decodeText(c, key("license"));
    color = decodeText(c, key("color"));
    userId = decodeNumber(c, key("userId"));
    automaticBarcode = decodeNumber(c, key("automatic_barcode"));
    registrationStatus = decodeNumber(c, key("registrationStatus"));
    lastLoginDatetime = decodeText(c, key("lastLoginDatetime"));
    isActive = decodeNumber(c, key("isActive"));
    isAvailable = decodeNumber(c, key("isAvailable"));
    name = decodeText(c, key("name"));
    const QCborValue team = c.decodeValue(key("teams"));
    teams = team.isMap() ? std::make_shared<AssignedTeamDetails>(kit::KeyedUnarchiver(team.toMap())) : nullptr;
    hasRouting = decodeNumber(c, key("hasRouting"));
    notiTone = decodeText(c, key("notiTone"));
    layoutType = decodeNumber(c, key("layoutType"));
    isCreateTaskAvailable = decodeNumber(c, key("isCreateTaskAvailable"));
    batteryUsage = decodeNumber(c, key("batteryUsage"));
    appCaching = decodeNumber(c, key("appCaching"));
    calendarViewStatus = decodeNumber(c, key("calendarViewStatus"));
    calendarEditStatus = decodeNumber(c, key("calendarEditStatus"));
    isUDPEnabled = decodeNumber(c, key("isUDPEnabled"));
    availability_days_limit = decodeNumber(c, key("availability_days_limit"));
    agent_hourly_earnings = decodeNumber(c, key("agent_hourly_earnings"));
    decodeTaskRecords(c);
    fleet_signup_info = decodeText(c, key("fleet_signup_info"));
    admin_action_message = decodeText(c, key("admin_action_message"));
    isEarning = decodeNumber(c, key("isEarning"));
    rating_comments = decodeNumber(c, key("rating_comments"));
    peer2peer_chat_disabled = decodeNumber(c, key("peer2peer_chat_disabled"));
    paytm = decodeNumber(c, key("paytm"));
    paytm_transfer_mode = decodeNumber(c, key("paytm_transfer_mode"));
    is_merchant = decodeNumber(c, key("is_merchant"));
    paytm_agent_commision = decodeNumber(c, key("paytm_agent_commision"));
    murmo_chat = decodeNumber(c, key("murmo_chat"));
    agent_incentives = decodeNumber(c, key("agent_incentives"));
    faceAuthentication = decodeNumber(c, key("faceAuthentication"));
    isFaceProfileImage = decodeNumber(c, key("isFaceProfileImage"));
    murmo_token = SessionSecrets::chatToken();
    has_invoicing_module = decodeNumber(c, key("has_invoicing_module"));
    app_web_view = decodeNumber(c, key("app_web_view"));
    fleet_signup = decodeNumber(c, key("fleet_signup"));
    isScanToAssignAvailable = decodeNumber(c, key("isScanToAssignAvailable"));
    tagsArray = decodeTexts(c, key("tagsArray"));
    teamsArray = decodeTexts(c, key("teamsArray"));
    isTeamEnabled = decodeNumber(c, key("isTeamEnabled"));
    isTagsEnabled = decodeNumber(c, key("isTagsEnabled"));
    showTagsDropDown = decodeBool(c, key("showTagsDropDown"));
    selectedTags = decodeTexts(c, key("selectedTags"));
    showTeams = decodeNumber(c, key("showTeams"));
    showTags = decodeNumber(c, key("showTags"));
    callMurmoAs = decodeText(c, key("callMurmoAs"));
    callTaskAs = c.decodeString(key("callTaskAs"));
    tags = decodeText(c, key("tags")).value_or(QString());
    isEditable = decodeNumber(c, key("isEditable")).value_or(0);
    tncVerified = c.decodeBool(key("tncVerified"));
    tncLink = c.decodeString(key("tncLink"));
    showTNC = c.decodeBool(key("showTNC"));
    rightsArray = decodeTexts(c, key("rightsArray")).value_or(QStringList());
    rightsArrayType = decodeIntegers(c, key("rightsArrayType")).value_or(QList<qint64>());
    nexus = decodeNumber(c, key("nexus")).value_or(0);
    taskView = decodeNumber(c, key("taskView")).value_or(0);
    activeTasks = decodeNumber(c, key("activeTasks")).value_or(0);
    onDemand = decodeNumber(c, key("onDemand")).value_or(0);
    otpEnabledForTask = decodeNumber(c, key("otpEnabledForTask")).value_or(0);
    video_Call = decodeNumber(c, key("video_Call")).value_or(0);
    agentWallet = decodeNumber(c, key("agentWallet")).value_or(0);
    capacity_management = decodeNumber(c, key("capacity_management")).value_or(0);
    callFleetAs = c.decodeString(key("callFleetAs"));
    stripeConnect = decodeNumber(c, key("stripeConnect")).value_or(0);
    bankInfoRequired = decodeNumber(c, key("bankInfoRequired")).value_or(0);
    checkr = decodeNumber(c, key("checkr")).value_or(0);
    companyName = c.decodeString(key("companyName"));
    checkrAuth = decodeNumber(c, key("checkrAuth")).value_or(0);
    distanceIn = decodeText(c, key("distanceIn")).value_or(QString());
    isDefaultSorted = c.decodeBool(key("isDefaultSorted"));
    fleetActions = decodeActions(c.decodeValue(key("fleetActions"))).value_or(QMap<qint64, std::shared_ptr<FleetActions>>());
    cancelReasons = decodeTexts(c, key("cancelReasons")).value_or(QStringList());
    isFreelancingOn = c.decodeBool(key("isFreelancingOn"));
    showFreelancerTask = c.decodeBool(key("showFreelancerTask"));
    startDateOfSubscriptionPlan = c.decodeString(key("startDateOfSubscriptionPlan"));
    endDateOfSubscriptionPlan = c.decodeString(key("endDateOfSubscriptionPlan"));
    subscriptionPlanName = c.decodeString(key("subscriptionPlanName"));
    subscriptionPlanDescription = c.decodeString(key("subscriptionPlanDescription"));
    numberOfTasksInSubscriptedPlan = decodeNumber(c, key("numberOfTasksInSubscriptedPlan")).value_or(0);
    agentType = decodeNumber(c, key("agentType")).value_or(0);
    verifyOtpBeforeJobStatus = decodeNumber(c, key("verifyOtpBeforeJobStatus")).value_or(0);
    pagination_default_limit = decodeNumber(c, key("pagination_default_limit"));
}

bool FleetInfoDetails::canCreateTask() const
{
    if (const auto action = fleetActions.value(1))
        return action->create;
    return isCreateTaskAvailable == 1;
}

bool FleetInfoDetails::availabilityRight(AvailabilityFlag flag, int fallback) const
{
    if (const auto action = fleetActions.value(7))
        return flag == AvailabilityFlag::read ? action->read : action->update;
    return fallback == 1;
}

bool FleetInfoDetails::canViewAvailability() const
{
    return availabilityRight(AvailabilityFlag::read, Singleton::shared().availabilityViewStatus);
}

bool FleetInfoDetails::canEditAvailability() const
{
    return availabilityRight(AvailabilityFlag::update, Singleton::shared().availabilityEditStatus);
}

} // namespace drovel
