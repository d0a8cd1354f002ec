// The agent's availability and capacity. Each day has 96 quarter-hour slots, made up from its date
// (nights unavailable, a few busy slots holding tasks) until a save changes them: the changes are
// kept, so the next week load shows them.
#include "PlatformSim.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <array>
#include <memory>

namespace drovel::sim {
namespace {

constexpr int slotsPerDay = 96;
// Sets the length of a week reply and also bounds weekly repeats in a save: weeks 1 to 8 are
// written, as 8 * 7 = 56 is below 60.
constexpr int daysShown = 60;

// One date's state. A slot's status is 0 when free, 1 when unavailable and 2 when it holds tasks;
// the blocked flag is kept beside the slots and does not replace them.
struct Day {
    bool blocked = false;
    std::array<int, slotsPerDay> statuses{};
};

// Slot 0 gives "00:00-00:15" and slot 95 gives "23:45-00:00", the hour wrapping at 24. The text is
// always eleven characters wide, which dayJson relies on when it cuts out the start and end times.
QString slotTiming(int slot)
{
    const auto at = [](int minutes) {
        return QStringLiteral("%1:%2").arg(minutes / 60 % 24, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return at(slot * 15) + QLatin1Char('-') + at(slot * 15 + 15);
}

// The reverse of slotTiming, found by comparing with every slot's text. Only an exact match
// counts: "07:00-07:15" gives 28, while "7:00-7:15" gives -1.
int slotOfTiming(const QString &timing)
{
    for (int slot = 0; slot < slotsPerDay; ++slot)
        if (slotTiming(slot) == timing)
            return slot;
    return -1;
}

// Depends on the date alone, so a date nobody has saved looks the same in every run. Slots 28 to
// 87, from 07:00 to 22:00, start out free.
Day madeUp(const QDate &date)
{
    Day day;
    // The unsigned product wraps, which spreads neighbouring dates apart. The runs start at slots
    // 32 to 43 and 60 to 75 and last three slots, so they end by 45 and 77: they cannot overlap or
    // leave the free hours.
    const quint32 seed = quint32(date.toJulianDay()) * 2654435761U;
    for (int slot = 0; slot < slotsPerDay; ++slot)
        day.statuses[size_t(slot)] = slot < 28 || slot >= 88 ? 1 : 0;
    // Two short runs of tasks a day.
    for (const int start : {int(32 + seed % 12), int(60 + (seed >> 8) % 16)})
        for (int slot = start; slot < start + 3; ++slot)
            day.statuses[size_t(slot)] = 2;
    return day;
}

// The state that the week and save handlers share. The mutex guards the days, and a handler must
// hold it for as long as it uses them.
struct Calendar {
    QMutex mutex;
    QHash<QDate, Day> days;

    // Does not lock; the caller must hold the mutex. A date is made up and stored on first use, so
    // even reading can change the hash. Finish with the returned reference before asking for
    // another date, as an insertion may move the entries.
    Day &at(const QDate &date)
    {
        auto found = days.find(date);
        if (found == days.end())
            found = days.insert(date, madeUp(date));
        return *found;
    }
};

SimReply refused(const QString &message)
{
    return SimReply::json({{"status", 400}, {"message", message}, {"data", QJsonObject()}});
}

QJsonObject dayJson(const QDate &date, const Day &day, int index)
{
    QJsonArray slots;
    for (int slot = 0; slot < slotsPerDay; ++slot) {
        // A busy slot lists one job id built from date and slot. Slots stay below 100, so the ids
        // of different days cannot meet: Julian day 2460000 with slot 33 gives 246000033.
        const int status = day.statuses[size_t(slot)];
        slots.append(QJsonObject{{"slot_timming", slotTiming(slot)},
                                 {"available_status", status},
                                 {"slot_start_time", slotTiming(slot).left(5)},
                                 {"slot_end_time", slotTiming(slot).mid(6)},
                                 {"jobs", status == 2 ? QJsonArray{qint64(date.toJulianDay()) * 100 + slot} : QJsonArray()}});
    }
    return {{"day_id", index}, {"date_time", date.toString(Qt::ISODate)}, {"is_day_blocked", day.blocked ? 1 : 0}, {"slots", slots}};
}

// A JSON text holding a list of objects, as the editor sends its bodies.
std::optional<QJsonArray> listText(const QJsonValue &value)
{
    // The value must be a string of JSON, not a JSON array itself. An empty list is accepted and
    // differs from nullopt, which means the text was unusable; one item that is not an object
    // spoils the whole list.
    if (!value.isString())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    for (const QJsonValue &item : doc.array())
        if (!item.isObject())
            return std::nullopt;
    return doc.array();
}

} // namespace

QList<PlatformSim::Route> availabilityRoutes(const PlatformSim &)
{
    // Both handlers capture this pointer, so the calendar lives as long as either of them. Each
    // call of this function starts a fresh calendar.
    auto calendar = std::make_shared<Calendar>();
    const PlatformSim::Handler week = [calendar](const RecordedRequest &r, PlatformSim &) {
        // The first ten characters are the date; a time after them is dropped.
        const QDate today = QDate::fromString(r.parameters.value(QStringLiteral("local_date_time")).toString().left(10), Qt::ISODate);
        if (!today.isValid() || r.parameters.value(QStringLiteral("blank_array_check")).toInt() != 1)
            return refused(QStringLiteral("Invalid parameters"));
        // Needed although this handler only reports, because at() may insert days.
        QMutexLocker lock(&calendar->mutex);
        QJsonArray days;
        for (int i = 0; i < daysShown; ++i)
            days.append(dayJson(today.addDays(i), calendar->at(today.addDays(i)), i));
        // The platform sends its limit as a number or, for some agents' accounts, as a text.
        const QJsonValue limit = today.day() % 2 ? QJsonValue(daysShown) : QJsonValue(QString::number(daysShown));
        const QJsonObject data{{"days", days}, {"availability_days_limit", limit}, {"fleet_calendar__edit_status", 1},
                               {"fleet_calendar__view_status", 1}};
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", data}});
    };
    // Everything is parsed and checked before the calendar is touched, so a refused request
    // changes nothing, not even the dates that were valid.
    const PlatformSim::Handler save = [calendar](const RecordedRequest &r, PlatformSim &) {
        const QDate date = QDate::fromString(r.parameters.value(QStringLiteral("local_date_time")).toString().left(10), Qt::ISODate);
        const std::optional<QJsonArray> slots = listText(r.parameters.value(QStringLiteral("calendar_information_json")));
        const std::optional<QJsonArray> copies = listText(r.parameters.value(QStringLiteral("copy_to_date_json")));
        // 0 opens the whole day, 1 blocks it and 2 applies the listed slots one by one. A missing
        // or non-numeric value becomes -1 and is refused.
        const int blocked = r.parameters.value(QStringLiteral("is_day_blocked")).toInt(-1);
        if (!date.isValid() || !slots || !copies || blocked < 0 || blocked > 2)
            return refused(QStringLiteral("Invalid parameters"));
        QList<QPair<int, int>> changes;
        for (const QJsonValue &item : *slots) {
            const int slot = slotOfTiming(item.toObject().value(QStringLiteral("slot_timming")).toString());
            const QJsonValue status = item.toObject().value(QStringLiteral("available_status"));
            // isDouble is needed because toInt alone would turn a missing or text status into 0,
            // which means free.
            if (slot < 0 || !status.isDouble() || status.toInt() < 0 || status.toInt() > 2)
                return refused(QStringLiteral("Invalid slot"));
            changes << qMakePair(slot, status.toInt());
        }
        // The day itself comes first, then the copies; each of them gets the same changes.
        QList<QDate> dates{date};
        for (const QJsonValue &item : *copies) {
            const QDate copy = QDate::fromString(item.toObject().value(QStringLiteral("local_date_time")).toString(), Qt::ISODate);
            if (!copy.isValid())
                return refused(QStringLiteral("Invalid copy date"));
            dates << copy;
        }
        // The loop runs over a copy, since appending to the list being walked would invalidate its
        // iterators. The main date and one copy become 2 + 2 * 8 = 18 entries. Dates may repeat,
        // which is harmless because applying the same change twice gives the same day.
        if (r.parameters.value(QStringLiteral("every_week_status")).toInt() == 1)
            for (const QDate &copy : QList<QDate>(dates))
                for (int week = 1; week * 7 < daysShown; ++week)
                    dates << copy.addDays(week * 7);
        QMutexLocker lock(&calendar->mutex);
        for (const QDate &target : dates) {
            Day &day = calendar->at(target);
            // Slot edits leave the blocked flag alone. A slot holding tasks is skipped, so once a
            // save has set a slot to 2, no later save can free it.
            if (blocked == 2) {
                for (const auto &[slot, status] : changes)
                    if (day.statuses[size_t(slot)] != 2)
                        day.statuses[size_t(slot)] = status;
                continue;
            }
            // Blocking or unblocking a day leaves the slots that hold tasks busy.
            day.blocked = blocked == 1;
            // Here blocked is 0 or 1 and doubles as the slot status. Unblocking therefore frees
            // the night slots too, and does not bring back the made-up pattern.
            for (int &status : day.statuses)
                if (status != 2)
                    status = blocked;
        }
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Availability updated")}, {"data", QJsonObject()}});
    };
    const PlatformSim::Handler capacity = [](const RecordedRequest &, PlatformSim &) {
        const QJsonArray data{QJsonObject{{"total_capacity", 40}, {"available_capacity", 12}}};
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", data}});
    };
    // The month's task counts: most days have a few tasks, some none; the counts follow the date.
    const PlatformSim::Handler monthTasks = [](const RecordedRequest &r, PlatformSim &) {
        bool monthOk = false, yearOk = false;
        // Month and year must arrive as text: toString gives an empty string for a JSON number,
        // and the conversion then fails.
        const int month = r.parameters.value(QStringLiteral("month")).toString().toInt(&monthOk);
        const int year = r.parameters.value(QStringLiteral("year")).toString().toInt(&yearOk);
        const QDate first(year, month, 1);
        if (!monthOk || !yearOk || !first.isValid())
            return refused(QStringLiteral("Invalid month"));
        QJsonArray data;
        for (int day = 1; day <= first.daysInMonth(); ++day) {
            const QDate date(year, month, day);
            // The shift comes after the wrapped product, leaving a seed of 0 to 65535. A seed of
            // 37 gives 37 % 6 + 1 = 2 tasks, of which (37 >> 4) % 3 = 2 are done and 0 are left.
            // Done never exceeds the total, so the last count is not negative.
            const quint32 seed = quint32(date.toJulianDay()) * 2654435761U >> 16;
            const int total = seed % 4 == 0 ? 0 : int(seed % 6) + 1;
            const int done = total ? int((seed >> 4) % (total + 1)) : 0;
            data.append(QJsonObject{{"date", date.toString(Qt::ISODate)}, {"total_tasks", total},
                                    {"completed_tasks", done}, {"incomplete_tasks", total - done}});
        }
        return SimReply::json({{"status", 200}, {"message", QStringLiteral("Success")}, {"data", data}});
    };
    return {
        {QStringLiteral("view_tasks"), QStringLiteral("POST"), {QStringLiteral("month"), QStringLiteral("year")}, true, monthTasks},
        {QStringLiteral("get_week_availablilty"), QStringLiteral("POST"),
         {QStringLiteral("local_date_time"), QStringLiteral("blank_array_check")}, true, week},
        {QStringLiteral("set_day_availablilty"), QStringLiteral("POST"),
         {QStringLiteral("local_date_time"), QStringLiteral("calendar_information_json"), QStringLiteral("is_day_blocked"),
          QStringLiteral("copy_to_date_json"), QStringLiteral("every_week_status")},
         true, save},
        {QStringLiteral("get_fleet_capacity"), QStringLiteral("POST"), {}, true, capacity},
    };
}

} // namespace drovel::sim
