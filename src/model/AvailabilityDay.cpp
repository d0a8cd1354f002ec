/*
 * Reads the agent's availability and capacity from JSON. A week reply is read from its "data"
 * object downwards: the reply builds its days, and each day builds its own slots. Days and slots
 * that are not objects are skipped, so one bad element does not lose the rest. Statuses are stored
 * twice, as the current and the last known value, and both start equal.
 */
#include "model/AvailabilityDay.h"

#include "util/JsonRead.h"

#include "kit/core/IntegerConversion.h"

#include <cmath>

namespace drovel {
namespace {

QString textOr(const QJsonObject &json, const QString &key) { return json::text(json, key).value_or(QString()); }

// A JSON whole number only: "1" or 1.5 leave the default.
qint64 whole(const QJsonObject &json, const QString &key) { return json::wholeNumber(json, key).value_or(0); }

// Accepts three kinds of value: true gives 1, 7.9 gives 7 and -7.9 gives -7 because trunc cuts
// towards zero, and a text must parse as a whole number. Other kinds give no value.
std::optional<qint64> capacityValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble())
        return kit::exactInteger(std::trunc(value.toDouble()));
    if (value.isString())
        return json::parseWholeNumber(value.toString());
    return std::nullopt;
}

} // namespace

// lastAvailabilityStatus copies the member, not the JSON, so availabilityStatus must stay declared
// before it in the class: members are initialised in declaration order.
AvailabilitySlot::AvailabilitySlot(const QJsonObject &json)
    : slotTiming(textOr(json, QStringLiteral("slot_timming"))),
      availabilityStatus(whole(json, QStringLiteral("available_status"))),
      lastAvailabilityStatus(availabilityStatus),
      slotStartTime(textOr(json, QStringLiteral("slot_start_time"))),
      slotEndTime(textOr(json, QStringLiteral("slot_end_time"))),
      jobs(json::array(json, QStringLiteral("jobs")).value_or(QJsonArray()))
{
}

// As with the slot, isDayBlocked must stay declared before lastStatusOfDayBlocked, which copies
// it.
AvailabilityDay::AvailabilityDay(const QJsonObject &json)
    : dayId(whole(json, QStringLiteral("day_id"))),
      dateTime(textOr(json, QStringLiteral("date_time"))),
      isDayBlocked(whole(json, QStringLiteral("is_day_blocked"))),
      lastStatusOfDayBlocked(isDayBlocked)
{
    for (const QJsonValue &slot : json::array(json, QStringLiteral("slots")).value_or(QJsonArray()))
        if (slot.isObject())
            slots << std::make_shared<AvailabilitySlot>(slot.toObject());
}

QList<AvailabilityDayPtr> AvailabilityDay::listFromJson(const QJsonValue &days)
{
    QList<AvailabilityDayPtr> list;
    // toArray gives an empty array for any other kind of value, so a missing "days" yields an
    // empty list.
    for (const QJsonValue &day : days.toArray())
        if (day.isObject())
            list << std::make_shared<AvailabilityDay>(day.toObject());
    return list;
}

std::optional<AvailabilityWeekReply> AvailabilityWeekReply::read(const QJsonObject &reply)
{
    const std::optional<QJsonObject> data = json::object(reply, QStringLiteral("data"));
    if (!data)
        return std::nullopt;
    AvailabilityWeekReply week;
    week.days = AvailabilityDay::listFromJson(data->value(QStringLiteral("days")));
    const QJsonValue limit = data->value(QStringLiteral("availability_days_limit"));
    // Keeps a boolean out: capacityValue alone would turn true into a limit of 1 day.
    if (limit.isDouble() || limit.isString())
        week.dayLimit = capacityValue(limit);
    week.editStatus = json::wholeNumber(*data, QStringLiteral("fleet_calendar__edit_status"));
    week.viewStatus = json::wholeNumber(*data, QStringLiteral("fleet_calendar__view_status"));
    return week;
}

std::shared_ptr<CapacityModel> CapacityModel::initWithJSON(const QJsonObject &json)
{
    auto model = std::make_shared<CapacityModel>();
    // No default is put in, so an unknown capacity stays apart from a capacity of 0.
    model->available_capacity = capacityValue(json.value(QStringLiteral("available_capacity")));
    model->total_capacity = capacityValue(json.value(QStringLiteral("total_capacity")));
    return model;
}

} // namespace drovel
