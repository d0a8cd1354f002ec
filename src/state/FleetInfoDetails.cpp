/*
 * Builds the agent's profile from JSON and, as a separate step, installs it for the session. The
 * constructor sets default sub-objects, then readJson() lays the values found over them and notes
 * in m_effects which ones the session needs. applySessionEffects() later carries those notes to
 * the crash reports, the user defaults, Singleton and the session secrets. Both install methods
 * call it before they publish the profile in Singleton, so building a profile and making it
 * current stay two distinct acts.
 */
#include "state/FleetInfoDetails.h"

#include "state/AWS.h"
#include "state/AssignedTeamDetails.h"
#include "state/CheckrURL.h"
#include "state/FleetActions.h"
#include "state/GoogleMaps.h"
#include "state/MapConfig.h"
#include "model/RecordField.h"
#include "util/ProfileJson.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/IntegerConversion.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <cmath>

namespace drovel {
using namespace profile_json;

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A list whose elements are all JSON objects; a list holding anything else is refused whole.
std::optional<QList<QJsonObject>> objectsOnly(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const auto &e : value.toArray()) {
        if (!e.isObject())
            return std::nullopt;
        out << e.toObject();
    }
    return out;
}

// Whole numbers, texts of whole numbers, or numbers with a fraction (their whole part).
std::optional<qint64> rightType(const QJsonValue &v)
{
    if (v.isString())
        return json::parseWholeNumber(v.toString());
    // The fraction is cut off toward zero before the conversion: 2.9 goes in as 2 and -2.9 as -2.
    if (v.isDouble())
        return kit::exactInteger(std::trunc(v.toDouble()));
    return std::nullopt;
}

// A non-empty text is taken as it stands and a number becomes its text. Everything else, including
// a missing value, an empty text or a boolean, gives "4".
QString transportTypeFrom(const QJsonValue &v)
{
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    if (v.isDouble())
        return json::numberText(v.toDouble());
    return QStringLiteral("4");
}
} // namespace

FleetInfoDetails::FleetInfoDetails(const QJsonObject &json)
{
    // Must come before readJson(), which replaces a sub-object only when the JSON has one; the
    // other way round the defaults would overwrite what was read.
    resetToDefaults();
    readJson(json);
}

FleetInfoDetails::~FleetInfoDetails() = default;

void FleetInfoDetails::resetToDefaults()
{
    teams = std::make_shared<AssignedTeamDetails>(QJsonObject());
    stripeDetails = std::make_shared<StripeDetails>();
    checkrURL = std::make_shared<CheckrURL>();
    maps = std::make_shared<GoogleMaps>();
    googleMaps = std::make_shared<GOOGLEMaps>();
    OstrelMaps = std::make_shared<ostrelMap>();
    hereMaps = std::make_shared<HereMap>();
    mapBox = std::make_shared<MapBox>();
    aws = std::make_shared<AWS>();
    callFleetAs = agentText();
}

// The table's fields first, then the values with rules of their own.
void FleetInfoDetails::readJson(const QJsonObject &o)
{
    // Without this mark applySessionEffects() returns at once and the profile leaves the session
    // untouched.
    m_effects.fromJson = true;
    record::readJson(*this, o, fields());

    if (const auto tiles = json::object(o, key("app_task_tile_color"))) {
        deliveryTextColor = displayText(*tiles, key("delivery_text_color"));
        deliveryTileColor = displayText(*tiles, key("delivery_tile_color"));
        pickUpTextColor = displayText(*tiles, key("pickup_text_color"));
        pickUpTileColor = displayText(*tiles, key("pickup_tile_color"));
    }

    // From here on, a nested object that is absent or of another kind leaves the default made by
    // resetToDefaults() in place.
    if (const auto v = json::object(o, key("checkr_document_url")))
        checkrURL = std::make_shared<CheckrURL>(*v);
    if (const auto v = json::object(o, key("aws")))
        aws = std::make_shared<AWS>(*v);
    if (const auto v = json::object(o, key("map")))
        maps = std::make_shared<GoogleMaps>(*v);

    // The configuration is kept whole in mapConfig, and each map found inside it also gets its own
    // object, independently of the others.
    if (const auto config = json::object(o, key("map_config"))) {
        mapConfig = std::make_shared<MapConfig>(*config);
        if (const auto v = json::object(*config, key("googleMap")))
            googleMaps = std::make_shared<GOOGLEMaps>(*v);
        if (const auto v = json::object(*config, key("ostrelMap")))
            OstrelMaps = std::make_shared<ostrelMap>(*v);
        if (const auto v = json::object(*config, key("mapBox")))
            mapBox = std::make_shared<MapBox>(*v);
        if (const auto v = json::object(*config, key("hereMap")))
            hereMaps = std::make_shared<HereMap>(*v);
    }

    if (const auto id = numberOrText(o, key("fleet_id"))) {
        fleetId = *id;
        m_effects.fleetIdRead = true;
    }

    if (const auto v = json::object(o, key("stripe_details")))
        stripeDetails = std::make_shared<StripeDetails>(*v);
    // Text and type are added independently, so an entry with a text but no usable type lengthens
    // only rightsArray. The two lists must not be paired by index.
    if (const auto rights = objectsOnly(o.value(key("fleet_rights")))) {
        for (const auto &right : *rights) {
            if (const auto text = json::text(right, key("right_text")))
                rightsArray << *text;
            if (const auto type = rightType(right.value(key("right_type"))))
                rightsArrayType << *type;
        }
    }

    if (const auto v = json::text(o, key("email"))) {
        email = *v;
        m_effects.emailRead = true;
    }
    // "password" is deliberately not read: nothing uses it, so it is not kept.
    transportType = transportTypeFrom(o.value(key("transport_type")));

    const QJsonValue available = o.value(key("is_available"));
    if (const auto v = numberOrText(o, key("is_available"))) {
        isAvailable = *v;
        // Only a JSON number or boolean is noted for the user defaults; a text such as "1" sets
        // isAvailable and nothing more.
        if (available.isDouble() || available.isBool())
            m_effects.userAvailableStatus = *v;
    }

    if (const auto v = json::text(o, key("name"))) {
        name = *v;
        m_effects.nameRead = true;
    }

    // Each object replaces the one before, so the last team in the list is kept. An empty list
    // leaves the default team.
    if (const auto list = json::array(o, key("teams"))) {
        for (const auto &e : *list)
            if (e.isObject())
                teams = std::make_shared<AssignedTeamDetails>(e.toObject());
    }
    const QJsonValue otpStatus = o.value(key("verify_otp_before_job_status"));
    if (otpStatus.isDouble() || otpStatus.isBool()) {
        assign(verifyOtpBeforeJobStatus, number(o, key("verify_otp_before_job_status")));
    } else if (const auto v = json::text(o, key("verifyOtpBeforeJobStatus"))) {
        assign(verifyOtpBeforeJobStatus, json::parseWholeNumber(*v));
    }

    if (const auto v = numberOrText(o, key("fleet_calendar__edit_status"))) {
        calendarEditStatus = *v;
        m_effects.availabilityEditStatus = *v;
    }
    if (const auto v = numberOrText(o, key("fleet_calendar__view_status"))) {
        calendarViewStatus = *v;
        m_effects.availabilityViewStatus = *v;
    }

    readTaskRecords(o);

    // The stored list is replaced only when every element is an object. A page without a name or
    // url still adds a token.
    if (const auto pages = objectsOnly(o.value(key("app_web_view_token")))) {
        QList<AppWebViewToken> list;
        for (const auto &page : *pages) {
            AppWebViewToken token;
            assign(token.name, json::text(page, key("name")));
            assign(token.url, json::text(page, key("url")));
            list << token;
        }
        app_web_view_token = list;
    }

    // Cleared before the check, so a missing or refused list leaves the agent with no actions
    // instead of earlier ones.
    fleetActions.clear();
    if (const auto actions = objectsOnly(o.value(key("fleet_actions")))) {
        for (const auto &a : *actions) {
            auto action = std::make_shared<FleetActions>(a);
            fleetActions.insert(action->actionType, action);
        }
    }

    if (const auto plan = json::object(o, key("subscription_plan"))) {
        assign(startDateOfSubscriptionPlan, json::text(*plan, key("start_date")));
        assign(endDateOfSubscriptionPlan, json::text(*plan, key("end_date")));
        assign(subscriptionPlanName, json::text(*plan, key("plan_name")));
        assign(subscriptionPlanDescription, json::text(*plan, key("plan_descrption")));
        assign(numberOfTasksInSubscriptedPlan, numberOrText(*plan, key("tasks_count")));
    }
    const QJsonValue fleetType = o.value(key("fleet_type"));
    // A text that is no whole number, such as "abc", gives type 1.
    if (fleetType.isString())
        agentType = json::parseWholeNumber(fleetType.toString()).value_or(1);
    else
        assign(agentType, number(o, key("fleet_type")));
}

// The effects run before the profile is published, so code they call still finds the previous one
// in Singleton. A null profile changes nothing.
void FleetInfoDetails::installAsSessionProfile(const std::shared_ptr<FleetInfoDetails> &profile)
{
    if (!profile)
        return;
    profile->applySessionEffects();
    Singleton::shared().fleetDetails = profile;
}

// Applies the effects of each object in turn but publishes only the last. With two entries, an
// email found only in the first stays in the crash reports while the second becomes the profile. A
// value that is no array, or holds no objects, returns null and leaves the current profile alone.
std::shared_ptr<FleetInfoDetails> FleetInfoDetails::installFromFleetInfo(const QJsonValue &fleetInfo)
{
    std::shared_ptr<FleetInfoDetails> last;
    for (const auto &e : fleetInfo.toArray()) {
        if (!e.isObject())
            continue;
        last = std::make_shared<FleetInfoDetails>(e.toObject());
        last->applySessionEffects();
    }
    if (last)
        Singleton::shared().fleetDetails = last;
    return last;
}

void FleetInfoDetails::applySessionEffects() const
{
    const SessionEffects &e = m_effects;
    if (!e.fromJson)
        return;
    auto &defaults = kit::UserDefaults::standard();
    auto &state = Singleton::shared();

    // The name is preferred as identifier; the fleet id, 42 as "42", serves only when no name was
    // read.
    if (e.nameRead)
        kit::CrashReports::setUserIdentifier(name.value_or(QString()));
    else if (e.fleetIdRead && fleetId)
        kit::CrashReports::setUserIdentifier(QString::number(*fleetId));
    if (e.emailRead)
        kit::CrashReports::setUserEmail(email.value_or(QString()));

    // Tests whether a status was noted, not its value, so a status of 0 is stored too.
    if (e.userAvailableStatus)
        defaults.setInteger(keys::userAvailableStatus, *e.userAvailableStatus);
    // Written even when absent, as 0, so that a value left by an earlier session does not carry
    // over.
    defaults.setInteger(keys::layoutType, layoutType.value_or(0));
    defaults.setInteger(keys::appCaching, appCaching.value_or(0));
    // Unlike the two settings above, an absent calendar status leaves the value in Singleton as it
    // was.
    if (e.availabilityEditStatus)
        state.availabilityEditStatus = int(*e.availabilityEditStatus);
    if (e.availabilityViewStatus)
        state.availabilityViewStatus = int(*e.availabilityViewStatus);

    applyTaxiRides();

    if (isDefaultSorted)
        defaults.remove(keys::sortingDictionary);

    // The chat token of the new session replaces the last one in the secure store, where an
    // offline start's restored profile finds it.
    SessionSecrets::setChatToken(murmo_token);
}

} // namespace drovel
