#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

// One time slot of a day of the agent's availability. Status codes: 0 available, 1 unavailable,
// 2 busy, 3 and 4 marked available or unavailable on the device and not yet saved.
class AvailabilitySlot {
public:
    explicit AvailabilitySlot(const QJsonObject &json);

    QString slotTiming;
    std::optional<qint64> availabilityStatus = 0;
    // The status as last loaded or saved: the editor restores from it.
    std::optional<qint64> lastAvailabilityStatus = 0;
    QString slotStartTime;
    QString slotEndTime;
    QJsonArray jobs;
};
using AvailabilitySlotPtr = std::shared_ptr<AvailabilitySlot>;

// One day of the loaded availability, in the reply's order; index 0 is today.
class AvailabilityDay {
public:
    explicit AvailabilityDay(const QJsonObject &json);
    // The days of a reply's "days": elements that are not objects are skipped.
    static QList<std::shared_ptr<AvailabilityDay>> listFromJson(const QJsonValue &days);

    std::optional<qint64> dayId = 0;
    QString dateTime;
    std::optional<qint64> isDayBlocked = 0;
    std::optional<qint64> lastStatusOfDayBlocked = 0;
    QList<AvailabilitySlotPtr> slots;
};
using AvailabilityDayPtr = std::shared_ptr<AvailabilityDay>;

// What a week reply's "data" holds: the days in order, the number of days the grid shows (a number
// cut to its whole part, or a text of a whole number) and the calendar rights the platform sent.
struct AvailabilityWeekReply {
    // Absent unless "data" is an object.
    static std::optional<AvailabilityWeekReply> read(const QJsonObject &reply);

    QList<AvailabilityDayPtr> days;
    std::optional<qint64> dayLimit;
    std::optional<qint64> editStatus;
    std::optional<qint64> viewStatus;
};

// The agent's capacity: what is still free and the total. A value is absent unless it is a number
// (cut towards zero, true as 1) or a text holding only a base-10 whole number.
class CapacityModel {
public:
    static std::shared_ptr<CapacityModel> initWithJSON(const QJsonObject &json);

    std::optional<qint64> available_capacity;
    std::optional<qint64> total_capacity;
};

} // namespace drovel
