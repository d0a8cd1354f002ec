#include "state/FleetInfoDetails.h"

#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "model/ArchiveSupport.h"
#include "state/SessionSecrets.h"

namespace drovel {

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QCborValue textsOrNull(const std::optional<QStringList> &list)
{
    return list ? archive::textListValue(*list) : archive::null();
}

QCborValue integersValue(const QList<qint64> &list)
{
    QCborArray a;
    for (const qint64 n : list)
        a.append(n);
    return a;
}

// A list of whole numbers only; any other element refuses the whole list.
std::optional<QList<qint64>> integers(const QCborValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const auto &e : value.toArray()) {
        if (!e.isInteger())
            return std::nullopt;
        out << e.toInteger();
    }
    return out;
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
        if (!it.key().isInteger() || !archive::isRecord<FleetActions>(it.value()))
            return std::nullopt;
        out.insert(it.key().toInteger(), std::make_shared<FleetActions>(kit::KeyedUnarchiver(it.value().toMap())));
    }
    return out;
}
} // namespace

QByteArray FleetInfoDetails::archivedData() const
{
    return archive::record(*this).toCbor();
}

std::shared_ptr<FleetInfoDetails> FleetInfoDetails::fromArchivedData(const QByteArray &data)
{
    const kit::KeyedUnarchiver coder(data);
    if (!coder.isValid() || coder.decodeString(archive::classKey) != archiveClass())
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
    coder.encode(key("compare_face_using_sdk"), archive::integerOrNull(compare_face_using_sdk));
    coder.encode(key("fleetId"), archive::integerOrNull(fleetId));
    coder.encode(key("fleetImage"), archive::textOrNull(fleetImage));
    coder.encode(key("email"), archive::textOrNull(email));
    coder.encode(key("phone"), archive::textOrNull(phone));
    coder.encode(key("transportType"), archive::textOrNull(transportType));
    coder.encode(key("transportDesc"), archive::textOrNull(transportDesc));
    coder.encode(key("license"), archive::textOrNull(license));
    coder.encode(key("color"), archive::textOrNull(color));
    coder.encode(key("userId"), archive::integerOrNull(userId));
    coder.encode(key("automatic_barcode"), archive::integerOrNull(automaticBarcode));
    coder.encode(key("registrationStatus"), archive::integerOrNull(registrationStatus));
    coder.encode(key("lastLoginDatetime"), archive::textOrNull(lastLoginDatetime));
    coder.encode(key("isActive"), archive::integerOrNull(isActive));
    coder.encode(key("isAvailable"), archive::integerOrNull(isAvailable));
    coder.encode(key("name"), archive::textOrNull(name));
    coder.encode(key("teams"), teams ? archive::record(*teams) : archive::null());
    coder.encode(key("hasRouting"), archive::integerOrNull(hasRouting));
    coder.encode(key("notiTone"), archive::textOrNull(notiTone));
    coder.encode(key("layoutType"), archive::integerOrNull(layoutType));
    coder.encode(key("isCreateTaskAvailable"), archive::integerOrNull(isCreateTaskAvailable));
    coder.encode(key("batteryUsage"), archive::integerOrNull(batteryUsage));
    coder.encode(key("appCaching"), archive::integerOrNull(appCaching));
    coder.encode(key("calendarViewStatus"), archive::integerOrNull(calendarViewStatus));
    coder.encode(key("calendarEditStatus"), archive::integerOrNull(calendarEditStatus));
    encodeTaxiRides(coder);
    coder.encode(key("isUDPEnabled"), archive::integerOrNull(isUDPEnabled));
    coder.encode(key("availability_days_limit"), archive::integerOrNull(availability_days_limit));
    coder.encode(key("agent_hourly_earnings"), archive::integerOrNull(agent_hourly_earnings));
    encodeSignupTemplate(coder);
    coder.encode(key("fleet_signup_info"), archive::textOrNull(fleet_signup_info));
    coder.encode(key("admin_action_message"), archive::textOrNull(admin_action_message));
    coder.encode(key("isEarning"), archive::integerOrNull(isEarning));
    coder.encode(key("rating_comments"), archive::integerOrNull(rating_comments));
    coder.encode(key("peer2peer_chat_disabled"), archive::integerOrNull(peer2peer_chat_disabled));
    coder.encode(key("paytm"), archive::integerOrNull(paytm));
    coder.encode(key("paytm_transfer_mode"), archive::integerOrNull(paytm_transfer_mode));
    coder.encode(key("is_merchant"), archive::integerOrNull(is_merchant));
    coder.encode(key("paytm_agent_commision"), archive::integerOrNull(paytm_agent_commision));
    coder.encode(key("murmo_chat"), archive::integerOrNull(murmo_chat));
    coder.encode(key("agent_incentives"), archive::integerOrNull(agent_incentives));
    coder.encode(key("faceAuthentication"), archive::integerOrNull(faceAuthentication));
    coder.encode(key("isFaceProfileImage"), archive::integerOrNull(isFaceProfileImage));
    coder.encode(key("has_invoicing_module"), archive::integerOrNull(has_invoicing_module));
    coder.encode(key("app_web_view"), archive::integerOrNull(app_web_view));
    coder.encode(key("fleet_signup"), archive::integerOrNull(fleet_signup));
    coder.encode(key("isScanToAssignAvailable"), archive::integerOrNull(isScanToAssignAvailable));
    coder.encode(key("tagsArray"), textsOrNull(tagsArray));
    coder.encode(key("teamsArray"), textsOrNull(teamsArray));
    coder.encode(key("isTeamEnabled"), archive::integerOrNull(isTeamEnabled));
    coder.encode(key("isTagsEnabled"), archive::integerOrNull(isTagsEnabled));
    coder.encode(key("showTagsDropDown"), archive::flagOrNull(showTagsDropDown));
    coder.encode(key("selectedTags"), textsOrNull(selectedTags));
    coder.encode(key("showTeams"), archive::integerOrNull(showTeams));
    coder.encode(key("showTags"), archive::integerOrNull(showTags));
    coder.encode(key("callMurmoAs"), archive::textOrNull(callMurmoAs));
    coder.encode(key("callTaskAs"), callTaskAs);
    coder.encode(key("tags"), archive::textOrNull(tags));
    coder.encode(key("isEditable"), isEditable);
    coder.encode(key("tncVerified"), tncVerified);
    coder.encode(key("tncLink"), tncLink);
    coder.encode(key("showTNC"), showTNC);
    coder.encode(key("rightsArray"), rightsArray);
    coder.encode(key("rightsArrayType"), integersValue(rightsArrayType));
    coder.encode(key("nexus"), archive::integerOrNull(nexus));
    coder.encode(key("taskView"), archive::integerOrNull(taskView));
    coder.encode(key("activeTasks"), archive::integerOrNull(activeTasks));
    coder.encode(key("onDemand"), archive::integerOrNull(onDemand));
    coder.encode(key("otpEnabledForTask"), archive::integerOrNull(otpEnabledForTask));
    coder.encode(key("video_Call"), archive::integerOrNull(video_Call));
    coder.encode(key("agentWallet"), archive::integerOrNull(agentWallet));
    coder.encode(key("capacity_management"), archive::integerOrNull(capacity_management));
    coder.encode(key("callFleetAs"), callFleetAs);
    coder.encode(key("stripeConnect"), archive::integerOrNull(stripeConnect));
    coder.encode(key("bankInfoRequired"), archive::integerOrNull(bankInfoRequired));
    coder.encode(key("checkr"), archive::integerOrNull(checkr));
    coder.encode(key("companyName"), companyName);
    coder.encode(key("checkrAuth"), archive::integerOrNull(checkrAuth));
    coder.encode(key("distanceIn"), archive::textOrNull(distanceIn));
    coder.encode(key("isDefaultSorted"), isDefaultSorted);
    QCborMap actions;
    for (auto it = fleetActions.begin(); it != fleetActions.end(); ++it)
        if (it.value())
            actions.insert(it.key(), archive::record(*it.value()));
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
    coder.encode(key("verifyOtpBeforeJobStatus"), archive::integerOrNull(verifyOtpBeforeJobStatus));
    coder.encode(key("pagination_default_limit"), archive::integerOrNull(pagination_default_limit));
}

FleetInfoDetails::FleetInfoDetails(const kit::KeyedUnarchiver &c)
{
    resetToDefaults();
    heatMap_type = archive::integer(c, key("heatMap_type")).value_or(0);
    pickUpTileColor = c.decodeString(key("pickup_tile_color"));
    pickUpTextColor = c.decodeString(key("pickup_text_color"));
    deliveryTextColor = c.decodeString(key("delivery_text_color"));
    deliveryTileColor = c.decodeString(key("delivery_tile_color"));
    compare_face_using_sdk = archive::integer(c, key("compare_face_using_sdk"));
    fleetId = archive::integer(c, key("fleetId"));
    fleetImage = archive::text(c, key("fleetImage"));
    const QString token = SessionSecrets::accessToken();
    accessToken = token.isEmpty() ? Text() : Text(token);
    email = archive::text(c, key("email"));
    phone = archive::text(c, key("phone"));
    password.reset();
    transportType = archive::text(c, key("transportType"));
    transportDesc = archive::text(c, key("transportDesc"));
    license = archive::text(c, key("license"));
    color = archive::text(c, key("color"));
    userId = archive::integer(c, key("userId"));
    automaticBarcode = archive::integer(c, key("automatic_barcode"));
    registrationStatus = archive::integer(c, key("registrationStatus"));
    lastLoginDatetime = archive::text(c, key("lastLoginDatetime"));
    isActive = archive::integer(c, key("isActive"));
    isAvailable = archive::integer(c, key("isAvailable"));
    name = archive::text(c, key("name"));
    teams = archive::nestedRecord<AssignedTeamDetails>(c, key("teams"));
    hasRouting = archive::integer(c, key("hasRouting"));
    notiTone = archive::text(c, key("notiTone"));
    layoutType = archive::integer(c, key("layoutType"));
    isCreateTaskAvailable = archive::integer(c, key("isCreateTaskAvailable"));
    batteryUsage = archive::integer(c, key("batteryUsage"));
    appCaching = archive::integer(c, key("appCaching"));
    calendarViewStatus = archive::integer(c, key("calendarViewStatus"));
    calendarEditStatus = archive::integer(c, key("calendarEditStatus"));
    isUDPEnabled = archive::integer(c, key("isUDPEnabled"));
    availability_days_limit = archive::integer(c, key("availability_days_limit"));
    agent_hourly_earnings = archive::integer(c, key("agent_hourly_earnings"));
    decodeTaskRecords(c);
    fleet_signup_info = archive::text(c, key("fleet_signup_info"));
    admin_action_message = archive::text(c, key("admin_action_message"));
    isEarning = archive::integer(c, key("isEarning"));
    rating_comments = archive::integer(c, key("rating_comments"));
    peer2peer_chat_disabled = archive::integer(c, key("peer2peer_chat_disabled"));
    paytm = archive::integer(c, key("paytm"));
    paytm_transfer_mode = archive::integer(c, key("paytm_transfer_mode"));
    is_merchant = archive::integer(c, key("is_merchant"));
    paytm_agent_commision = archive::integer(c, key("paytm_agent_commision"));
    murmo_chat = archive::integer(c, key("murmo_chat"));
    agent_incentives = archive::integer(c, key("agent_incentives"));
    faceAuthentication = archive::integer(c, key("faceAuthentication"));
    isFaceProfileImage = archive::integer(c, key("isFaceProfileImage"));
    murmo_token = SessionSecrets::chatToken();
    has_invoicing_module = archive::integer(c, key("has_invoicing_module"));
    app_web_view = archive::integer(c, key("app_web_view"));
    fleet_signup = archive::integer(c, key("fleet_signup"));
    isScanToAssignAvailable = archive::integer(c, key("isScanToAssignAvailable"));
    tagsArray = archive::textList(c, key("tagsArray"));
    teamsArray = archive::textList(c, key("teamsArray"));
    isTeamEnabled = archive::integer(c, key("isTeamEnabled"));
    isTagsEnabled = archive::integer(c, key("isTagsEnabled"));
    showTagsDropDown = archive::flag(c, key("showTagsDropDown"));
    selectedTags = archive::textList(c, key("selectedTags"));
    showTeams = archive::integer(c, key("showTeams"));
    showTags = archive::integer(c, key("showTags"));
    callMurmoAs = archive::text(c, key("callMurmoAs"));
    callTaskAs = c.decodeString(key("callTaskAs"));
    tags = archive::text(c, key("tags")).value_or(QString());
    isEditable = archive::integer(c, key("isEditable")).value_or(0);
    tncVerified = c.decodeBool(key("tncVerified"));
    tncLink = c.decodeString(key("tncLink"));
    showTNC = c.decodeBool(key("showTNC"));
    rightsArray = archive::textList(c, key("rightsArray")).value_or(QStringList());
    rightsArrayType = integers(c.decodeValue(key("rightsArrayType"))).value_or(QList<qint64>());
    nexus = archive::integer(c, key("nexus")).value_or(0);
    taskView = archive::integer(c, key("taskView")).value_or(0);
    activeTasks = archive::integer(c, key("activeTasks")).value_or(0);
    onDemand = archive::integer(c, key("onDemand")).value_or(0);
    otpEnabledForTask = archive::integer(c, key("otpEnabledForTask")).value_or(0);
    video_Call = archive::integer(c, key("video_Call")).value_or(0);
    agentWallet = archive::integer(c, key("agentWallet")).value_or(0);
    capacity_management = archive::integer(c, key("capacity_management")).value_or(0);
    callFleetAs = c.decodeString(key("callFleetAs"));
    stripeConnect = archive::integer(c, key("stripeConnect")).value_or(0);
    bankInfoRequired = archive::integer(c, key("bankInfoRequired")).value_or(0);
    checkr = archive::integer(c, key("checkr")).value_or(0);
    companyName = c.decodeString(key("companyName"));
    checkrAuth = archive::integer(c, key("checkrAuth")).value_or(0);
    distanceIn = archive::text(c, key("distanceIn")).value_or(QString());
    isDefaultSorted = c.decodeBool(key("isDefaultSorted"));
    fleetActions = decodeActions(c.decodeValue(key("fleetActions"))).value_or(QMap<qint64, std::shared_ptr<FleetActions>>());
    cancelReasons = archive::textList(c, key("cancelReasons")).value_or(QStringList());
    isFreelancingOn = c.decodeBool(key("isFreelancingOn"));
    showFreelancerTask = c.decodeBool(key("showFreelancerTask"));
    startDateOfSubscriptionPlan = c.decodeString(key("startDateOfSubscriptionPlan"));
    endDateOfSubscriptionPlan = c.decodeString(key("endDateOfSubscriptionPlan"));
    subscriptionPlanName = c.decodeString(key("subscriptionPlanName"));
    subscriptionPlanDescription = c.decodeString(key("subscriptionPlanDescription"));
    numberOfTasksInSubscriptedPlan = archive::integer(c, key("numberOfTasksInSubscriptedPlan")).value_or(0);
    agentType = archive::integer(c, key("agentType")).value_or(0);
    verifyOtpBeforeJobStatus = archive::integer(c, key("verifyOtpBeforeJobStatus")).value_or(0);
    pagination_default_limit = archive::integer(c, key("pagination_default_limit"));
}

} // namespace drovel
