#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>

namespace drovel {
namespace record {
template <typename R>
struct Field;
} // namespace record

class AWS;
class AssignedTeamDetails;
class CheckrURL;
class CustomFields;
class FleetActions;
class GOOGLEMaps;
class GoogleMaps;
class HereMap;
class MapBox;
class MapConfig;
class StripeDetails;
class TasksAssignedToDate;
class ostrelMap;

// The signed-in agent's profile and the platform's settings for the agent, read from the log-in
// reply or restored from its archive. Made only from JSON or from an archive.
//
// Reading JSON touches nothing outside the record: a blank editable copy or a placeholder made
// from an empty object leaves the session alone. What a session profile does to the user
// defaults, the crash reporter and the open task happens in installAsSessionProfile.
class FleetInfoDetails {
public:
    using Number = std::optional<qint64>;
    using Text = std::optional<QString>;

    // One extra web page of the side menu.
    struct AppWebViewToken {
        Text name = QString();
        Text url = QString();
    };

    explicit FleetInfoDetails(const QJsonObject &json);
    explicit FleetInfoDetails(const kit::KeyedUnarchiver &coder);
    ~FleetInfoDetails();

    // The archive data kept in the local store, and the profile read back from it (null when the
    // data is not a profile archive).
    QByteArray archivedData() const;
    static std::shared_ptr<FleetInfoDetails> fromArchivedData(const QByteArray &data);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("FleetInfoDetails"); }

    // Makes the profile the session's (Singleton::fleetDetails) and applies what its JSON said
    // about the session: duty status, layout and caching settings, availability rights, the
    // crash reporter's user, a running taxi ride, a dropped task sorting, the chat token.
    static void installAsSessionProfile(const std::shared_ptr<FleetInfoDetails> &profile);
    // A log-in reply's "fleet_info": each object becomes a profile, whose session effects apply in
    // list order; the last one is installed and returned (null when the list holds no object).
    static std::shared_ptr<FleetInfoDetails> installFromFleetInfo(const QJsonValue &fleetInfo);

    // Rights.
    bool canCreateTask() const;
    bool canViewAvailability() const;
    bool canEditAvailability() const;
    bool canUpdateSelectedTask() const;
    enum class AvailabilityFlag { read, update };
    bool availabilityRight(AvailabilityFlag flag, int fallback) const;

    // Stored values, in declaration order.
    Number fleetId = 0;
    Text fleetImage = QString();
    Text accessToken = QString();
    Text email = QString();
    Text phone = QString();
    // Never kept: nothing reads it, and a password must not sit in memory or in the archive.
    Text password = QString();
    Text transportType = QString();
    Text transportDesc = QString();
    Text license = QString();
    Text color = QString();
    Number userId = 0;
    Number automaticBarcode = 0;
    Number registrationStatus = 0;
    Text lastLoginDatetime = QString();
    Number isActive = 0;
    Number isAvailable = 0;
    Text name = QString();
    std::shared_ptr<AssignedTeamDetails> teams;
    Text tags = QString();
    Number hasRouting = 0;
    Text notiTone = QString();
    Number layoutType = 0;
    Number isCreateTaskAvailable = 0;
    Number batteryUsage = 0;
    Number appCaching = 0;
    Number calendarEditStatus = 0;
    Number calendarViewStatus = 0;
    std::optional<QList<std::shared_ptr<TasksAssignedToDate>>> taxi_rides = QList<std::shared_ptr<TasksAssignedToDate>>();
    Number isUDPEnabled = 0;
    QString oldPassword;
    QString newPassword;
    QString retypePassword;
    Number availability_days_limit = 0;
    Number agent_hourly_earnings = 0;
    std::optional<QList<std::shared_ptr<CustomFields>>> signup_template_data = QList<std::shared_ptr<CustomFields>>();
    Text admin_action_message = QString();
    Text fleet_signup_info = QString();
    Number fleet_signup = 0;
    Number isEarning = 0;
    Number rating_comments = 0;
    Number paytm = 0;
    Number paytm_transfer_mode = 0;
    Number is_merchant = 0;
    Number paytm_agent_commision = 0;
    Number peer2peer_chat_disabled = 0;
    Number murmo_chat = 0;
    Number agent_incentives = 0;
    Number video_Call = 0;
    // A session secret: kept in the secure store, never in the archive.
    QString murmo_token;
    Number has_invoicing_module = 0;
    Number app_web_view = 0;
    std::optional<QList<AppWebViewToken>> app_web_view_token = QList<AppWebViewToken>();
    Number isScanToAssignAvailable = 0;
    std::optional<QStringList> tagsArray = QStringList();
    std::optional<QStringList> teamsArray = QStringList();
    std::optional<QStringList> selectedTags = QStringList();
    Number isTagsEnabled = 0;
    Number isTeamEnabled = 0;
    std::optional<bool> showTagsDropDown = false;
    Number showTeams = 0;
    Number showTags = 0;
    Text callMurmoAs = QString();
    Number faceAuthentication = 0;
    Number isFaceProfileImage = 0;
    Number isHeatMapEnabled = 0;
    QString callTaskAs;
    qint64 isEditable = 0;
    bool tncVerified = false;
    bool showTNC = false;
    QString tncLink;
    QStringList rightsArray;
    QList<qint64> rightsArrayType;
    Number nexus = 0;
    Number activeTasks = 0;
    Number taskView = 0;
    Number onDemand = 0;
    Number otpEnabledForTask = 0;
    Number agentWallet = 0;
    Number capacity_management = 0;
    QString callFleetAs;
    Number stripeConnect = 0;
    Number bankInfoRequired = 0;
    std::shared_ptr<StripeDetails> stripeDetails;
    Number checkr = 0;
    std::shared_ptr<CheckrURL> checkrURL;
    QString companyName;
    Number checkrAuth = 0;
    Text distanceIn = QString();
    std::shared_ptr<GoogleMaps> maps;
    QString timeFormat = QStringLiteral("hh:mm a");
    QString dateFormat = QStringLiteral("dd MMM yyyy");
    bool isDefaultSorted = false;
    bool isRangingEnabled = true;
    qint64 rangeForDistance = 500;
    QMap<qint64, std::shared_ptr<FleetActions>> fleetActions;
    QStringList cancelReasons;
    bool isFreelancingOn = false;
    bool showFreelancerTask = false;
    QString startDateOfSubscriptionPlan;
    QString endDateOfSubscriptionPlan;
    QString subscriptionPlanName;
    QString subscriptionPlanDescription;
    qint64 numberOfTasksInSubscriptedPlan = -2;
    qint64 agentType = 1;
    Number verifyOtpBeforeJobStatus = 0;
    std::shared_ptr<MapConfig> mapConfig;
    std::shared_ptr<GOOGLEMaps> googleMaps;
    std::shared_ptr<ostrelMap> OstrelMaps;
    std::shared_ptr<HereMap> hereMaps;
    std::shared_ptr<MapBox> mapBox;
    std::shared_ptr<AWS> aws;
    Number compare_face_using_sdk = 0;
    qint64 heatMap_type = 0;
    Number pagination_default_limit = 50;
    QString deliveryTextColor;
    QString deliveryTileColor;
    QString pickUpTextColor;
    QString pickUpTileColor;

private:
    // What the JSON said that concerns the session rather than the record.
    struct SessionEffects {
        bool fromJson = false;
        bool fleetIdRead = false;
        bool nameRead = false;
        bool emailRead = false;
        Number userAvailableStatus;
        Number availabilityEditStatus;
        Number availabilityViewStatus;
        bool taxiRidesRead = false;
    };
    // The plain fields, named once for reading, archiving and reading back.
    static std::span<const record::Field<FleetInfoDetails>> fields();
    void resetToDefaults();
    void readJson(const QJsonObject &json);
    void applySessionEffects() const;
    // The records of the task model the profile holds: taxi rides and sign-up template fields.
    void readTaskRecords(const QJsonObject &json);
    void applyTaxiRides() const;
    void encodeTaxiRides(kit::KeyedArchiver &coder) const;
    void encodeSignupTemplate(kit::KeyedArchiver &coder) const;
    void decodeTaskRecords(const kit::KeyedUnarchiver &coder);

    SessionEffects m_effects;
};

} // namespace drovel
