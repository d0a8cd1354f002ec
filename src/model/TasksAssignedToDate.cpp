/*
 * Builds task records from JSON, whether parsed by QJsonDocument or read in place. For a whole
 * reply, readItems tries it in parts, then as one document, then through QJsonDocument, and turns
 * each object in "data" into a record. readJson gathers the known keys into TaskEntries in one
 * walk, then fills the plain fields, the history lists and what sits under "fields", and closes by
 * filling empty rule slots. Rules may be shared between tasks and lists, so setRuleValue swaps in
 * a changed copy and does not write to the rule held.
 */
#include "model/TasksAssignedToDate.h"

#include "kit/core/Clock.h"
#include "model/ModelSupport.h"
#include "model/TaskReadingSettings.h"
#include "util/Localization.h"
#include "util/JsonRead.h"
#include "util/JsonView.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"


#include <QHash>
#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace drovel {
namespace {
const QString kServerPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTwelveHourPattern = QStringLiteral("hh:mm a");
const QString kPosix = QStringLiteral("en_US_POSIX");
const QString kTravelledDistance = QStringLiteral("total_distance_travelled");
const QString kTravelledTime = QStringLiteral("total_time");
const QString kVertical = QStringLiteral("vertical");
const QString kRelatedJobCount = QStringLiteral("related_job_count");
const QString kRelatedJobType = QStringLiteral("related_job_type");
const QString kRouteId = QStringLiteral("route_id");
const QString kOtherDatesJobCount = QStringLiteral("other_dates_job_count");
const QString kJustNow = QStringLiteral("just_now");
const QString kTimeLeftInSeconds = QStringLiteral("time_left_in_seconds");
const QString kAcceptButton = QStringLiteral("accept_button");

// Two printable ASCII characters are two graphemes whatever follows, so most numbers need no finder.
bool startsWithTwoGraphemes(const QString &s)
{
    // The lower bound shuts out CR and LF, which together form one grapheme. The upper bound shuts
    // out the combining marks, which would join the character before them.
    auto printable = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; };
    return s.size() >= 2 && printable(s[0]) && printable(s[1]);
}

// A phone number without its spaces, when at least two characters as a reader sees them remain.
std::optional<QString> phoneFrom(const QString &raw)
{
    // "+1 555 0100" becomes "+15550100", while "5 " shrinks to "5" and is refused. The size test
    // comes first because fewer than two UTF-16 units cannot hold two graphemes, so the costlier
    // count is left for the unclear cases.
    QString phone = raw;
    phone.remove(QLatin1Char(' '));
    if (phone.size() < 2)
        return std::nullopt;
    if (startsWithTwoGraphemes(phone))
        return phone;
    return textLength(phone) >= 2 ? std::optional<QString>(phone) : std::nullopt;
}

// The wall-clock time sent, shown in another pattern; no time-zone conversion takes place.
QString displayTime(const QString &sent, const QString &pattern, const QString &localeId)
{
    // 14:30:00 in the twelve-hour pattern shows as 02:30 PM. An empty result is replaced by a
    // fixed text, so the reader sees a message and not a blank.
    const QString shown = model::wallClockText(sent, kServerPattern, pattern, localeId);
    return shown.isEmpty() ? unsupportedTimezoneText() : shown;
}

// The values count up from 0 and serve as indexes into the arrays of TaskEntries, so kTaskKeyCount
// must stay last to give their size. A new key needs an enumerator here and a row in taskKeyNames;
// without the row its slot stays at the default, as if the reply had not sent it.
enum TaskKey : int {
    k_customer_email,
    k_customer_phone,
    k_job_pickup_phone,
    k_is_otp_generated,
    k_customer_username,
    k_has_field_input,
    k_has_pickup,
    k_has_delivery,
    k_is_routed,
    k_job_id,
    k_user_id,
    k_job_status,
    k_job_time,
    k_job_type,
    k_delivery_job_id,
    k_pickup_job_id,
    k_job_pickup_address,
    k_job_pickup_datetime,
    k_job_pickup_email,
    k_job_pickup_latitude,
    k_job_pickup_longitude,
    k_job_pickup_name,
    k_name,
    k_job_address,
    k_job_delivery_datetime,
    k_job_description,
    k_job_longitude,
    k_job_latitude,
    k_pickup_delivery_relationship,
    k_job_count,
    k_fields,
    k_barcode,
    k_related_job_indexes,
    k_RouteNumber,
    k_m,
    k_driver_job_total,
    k_customer_job_total,
    k_customer_rating,
    k_driver_comment,
    k_order_id,
    k_created_by,
    k_job_capacity,
    k_total_distance_travelled,
    k_total_time,
    k_vertical,
    k_related_job_count,
    k_related_job_type,
    k_route_id,
    k_other_dates_job_count,
    k_just_now,
    k_time_left_in_seconds,
    k_accept_button,
    k_task_history,
    kTaskKeyCount
};

struct TaskKeyName {
    std::string_view name;
    TaskKey key;
};
// Both lookup tables are built from this list, so a name added here is known to both kinds of
// reader. The rows need not follow the order of the enum, since each carries its own key.
const TaskKeyName taskKeyNames[] = {
    {"customer_email", k_customer_email},
    {"customer_phone", k_customer_phone},
    {"job_pickup_phone", k_job_pickup_phone},
    {"is_otp_generated", k_is_otp_generated},
    {"customer_username", k_customer_username},
    {"has_field_input", k_has_field_input},
    {"has_pickup", k_has_pickup},
    {"has_delivery", k_has_delivery},
    {"is_routed", k_is_routed},
    {"job_id", k_job_id},
    {"user_id", k_user_id},
    {"job_status", k_job_status},
    {"job_time", k_job_time},
    {"job_type", k_job_type},
    {"delivery_job_id", k_delivery_job_id},
    {"pickup_job_id", k_pickup_job_id},
    {"job_pickup_address", k_job_pickup_address},
    {"job_pickup_datetime", k_job_pickup_datetime},
    {"job_pickup_email", k_job_pickup_email},
    {"job_pickup_latitude", k_job_pickup_latitude},
    {"job_pickup_longitude", k_job_pickup_longitude},
    {"job_pickup_name", k_job_pickup_name},
    {"name", k_name},
    {"job_address", k_job_address},
    {"job_delivery_datetime", k_job_delivery_datetime},
    {"job_description", k_job_description},
    {"job_longitude", k_job_longitude},
    {"job_latitude", k_job_latitude},
    {"pickup_delivery_relationship", k_pickup_delivery_relationship},
    {"job_count", k_job_count},
    {"fields", k_fields},
    {"barcode", k_barcode},
    {"related_job_indexes", k_related_job_indexes},
    {"RouteNumber", k_RouteNumber},
    {"m", k_m},
    {"driver_job_total", k_driver_job_total},
    {"customer_job_total", k_customer_job_total},
    {"customer_rating", k_customer_rating},
    {"driver_comment", k_driver_comment},
    {"order_id", k_order_id},
    {"created_by", k_created_by},
    {"job_capacity", k_job_capacity},
    {"total_distance_travelled", k_total_distance_travelled},
    {"total_time", k_total_time},
    {"vertical", k_vertical},
    {"related_job_count", k_related_job_count},
    {"related_job_type", k_related_job_type},
    {"route_id", k_route_id},
    {"other_dates_job_count", k_other_dates_job_count},
    {"just_now", k_just_now},
    {"time_left_in_seconds", k_time_left_in_seconds},
    {"accept_button", k_accept_button},
    {"task_history", k_task_history},
};

// Reading a task object key by key searches its sorted keys each time (most of the searches
// missing); one walk over its entries, dispatching on the key, finds every value at once.
const QHash<QString, int> &taskKeyTable()
{
    // Built on the first call and only read afterwards. C++ guarantees that the initialisation of
    // a local static runs once, even when several threads get here together.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (const auto &k : taskKeyNames)
            t.insert(QString::fromLatin1(k.name.data(), qsizetype(k.name.size())), k.key);
        return t;
    }();
    return table;
}

// The same for a task read in place, whose keys are UTF-8 bytes: an open-addressed table of the
// names' hashes.
class TaskKeyBytes {
public:
    // Each slot holds an index into taskKeyNames, or -1 when free. The 53 names leave most of the
    // 256 slots free, which keeps the searches short; find also relies on at least one free slot,
    // as it would otherwise loop forever on an unknown name.
    TaskKeyBytes()
    {
        m_slots.fill(-1);
        for (int i = 0; i < int(std::size(taskKeyNames)); ++i) {
            size_t slot = hash(taskKeyNames[i].name) % m_slots.size();
            // A name whose slot is taken moves on to the next free one, wrapping from 255 to 0.
            // find has to step in exactly the same way to meet it again.
            while (m_slots[slot] >= 0)
                slot = (slot + 1) % m_slots.size();
            m_slots[slot] = i;
        }
    }
    int find(std::string_view name) const
    {
        for (size_t slot = hash(name) % m_slots.size();; slot = (slot + 1) % m_slots.size()) {
            const int i = m_slots[slot];
            // Names are not removed from the table, so a free slot on the way proves that the name
            // is not in it.
            if (i < 0)
                return -1;
            // Different names can land in the same slot, so the full text decides and not the
            // hash.
            if (taskKeyNames[i].name == name)
                return taskKeyNames[i].key;
        }
    }

private:
    static size_t hash(std::string_view s)
    {
        // This is 32-bit FNV-1a, which counts on unsigned multiplication wrapping around. The cast
        // to uint8_t keeps bytes above 0x7f from being sign-extended, so the result does not
        // depend on whether char is signed.
        uint32_t h = 2166136261u;
        for (const char c : s)
            h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    }
    std::array<int, 256> m_slots;
};

// Each known key's value, the last one given when a key comes more than once (as QJsonObject
// keeps it).
template <typename Object>
class TaskEntries;

template <>
class TaskEntries<QJsonObject> {
public:
    explicit TaskEntries(const QJsonObject &json)
    {
        const QHash<QString, int> &table = taskKeyTable();
        for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
            const auto found = table.constFind(it.key());
            if (found != table.constEnd())
                m_values[size_t(*found)] = it.value();
        }
    }
    const QJsonValue &operator[](TaskKey key) const { return m_values[size_t(key)]; }

private:
    // A key the task does not send keeps a default QJsonValue, which is null, so a missing key and
    // an explicit null read alike.
    std::array<QJsonValue, kTaskKeyCount> m_values{};
};

template <>
class TaskEntries<json::ObjectView> {
public:
    explicit TaskEntries(const json::ObjectView &json)
    {
        // Shared by every task read in place, so the hashes of the names are worked out once and
        // not per task.
        static const TaskKeyBytes table;
        for (auto it = json.begin(), end = json.end(); it != end; ++it) {
            const int found = table.find(it.key());
            if (found >= 0)
                m_values[size_t(found)] = it.value();
        }
    }
    const json::View &operator[](TaskKey key) const { return m_values[size_t(key)]; }

private:
    std::array<json::View, kTaskKeyCount> m_values{};
};

struct RuleSlot {
    const char *label;
    AppOptionalFieldsPtr TasksAssignedToDate::*slot;
};
// The row numbers here are also the indexes of ruleLabels and of the taken array in
// fillMissingRules, and both take their size from this list. imageOptionalDropDownField has no
// row, so no label in a reply can fill it.
const RuleSlot ruleSlots[] = {
    {"accept", &TasksAssignedToDate::acceptOptionalField},
    {"notes", &TasksAssignedToDate::noteOptionalField},
    {"images", &TasksAssignedToDate::imageOptionalField},
    {"signature", &TasksAssignedToDate::signatureOptionalField},
    {"slider", &TasksAssignedToDate::sliderOptionalField},
    {"confirm", &TasksAssignedToDate::confirmOptionalField},
    {"arrived", &TasksAssignedToDate::arrivedOptionalField},
    {"masking", &TasksAssignedToDate::maskingOptionalField},
    {"fleet_notification", &TasksAssignedToDate::fleetNotificationField},
    {"barcode", &TasksAssignedToDate::scannerOptionalField},
    {"cancel_btn", &TasksAssignedToDate::hideCancelOptionalField},
    {"failed_btn", &TasksAssignedToDate::hideFailedOptionalField},
    {"images_caption", &TasksAssignedToDate::captionOptionalField},
    {"auto_arrival_distance", &TasksAssignedToDate::autoArriveOptionalField},
    {"is_delivery_disabled", &TasksAssignedToDate::deliveryDisabled},
    {"successful_radius", &TasksAssignedToDate::successfulRadius},
};

const std::array<QString, std::size(ruleSlots)> &ruleLabels()
{
    // The labels are turned into QString once, so comparing them allocates nothing and the rules
    // of all tasks can share their text.
    static const auto names = [] {
        std::array<QString, std::size(ruleSlots)> n;
        for (size_t i = 0; i < n.size(); ++i)
            n[i] = QString::fromLatin1(ruleSlots[i].label);
        return n;
    }();
    return names;
}
} // namespace

TaskPtr TasksAssignedToDate::initWithJSON(const QJsonObject &json, const std::optional<QString> &displayTimeFormat)
{
    return std::make_shared<TasksAssignedToDate>(json, displayTimeFormat);
}

namespace {
// The bytes go to the parts in this scope only, so nothing of the attempt is held while they are
// read whole.
template <typename Bytes>
std::optional<QList<TaskPtr>> readItems(Bytes &&bytes)
{
    QList<TaskPtr> tasks;
    // An item that is not an object becomes a null pointer and is not skipped, so positions in the
    // result match those in the reply.
    const auto add = [&tasks](const json::View &t) {
        tasks << (t.isObject() ? std::make_shared<TasksAssignedToDate>(t.toObject()) : TaskPtr());
    };
    QByteArray reply;
    {
        // A few tasks at a time, so what is parsed at any moment is a small tape beside the records.
        json::ReplyParts parts(std::forward<Bytes>(bytes));
        // When the reply cannot be split, control passes over this block and the same bytes are
        // read whole below.
        if (parts.isSplit()) {
            // The head's "data" is left an empty list when it held the items.
            if (!parts.head().value(QLatin1String("data")).isArray())
                return std::nullopt;
            tasks.reserve(parts.itemCount());
            // If this stops halfway, tasks already holds some records. They are thrown away below,
            // or the second reading would add the same tasks again.
            if (parts.readItems(add))
                return tasks;
            tasks = {};
        }
        // None when given back while read: only a parser's memory running out stops it then.
        auto whole = parts.takeBytes();
        if (!whole)
            return std::nullopt;
        reply = std::move(*whole);
    }
    const json::Document document(reply);
    // A text the first parser does not accept gets another try with QJsonDocument. If that fails
    // too, the empty document has no "data", the value is not an array and the result is nullopt,
    // not an empty list.
    if (!document.isRead()) {
        const QJsonValue data = QJsonDocument::fromJson(reply).object().value(QLatin1String("data"));
        if (!data.isArray())
            return std::nullopt;
        for (const auto &t : data.toArray())
            tasks << (t.isObject() ? TasksAssignedToDate::initWithJSON(t.toObject()) : TaskPtr());
        return tasks;
    }
    const json::View data = document.root().toObject().value(QLatin1String("data"));
    if (!data.isArray())
        return std::nullopt;
    const json::ArrayView items = data.toArray();
    tasks.reserve(items.size());
    for (const json::View t : items)
        add(t);
    return tasks;
}
} // namespace

std::optional<QList<TaskPtr>> TasksAssignedToDate::itemsFromReply(const QByteArray &reply)
{
    // The caller's bytes are passed by const reference and stay usable afterwards, unlike in the
    // overload below, which gives its argument away.
    return readItems(reply);
}

std::optional<QList<TaskPtr>> TasksAssignedToDate::itemsFromReply(MappedBytes &&reply)
{
    return readItems(std::move(reply));
}

QList<TaskPtr> TasksAssignedToDate::listFromReply(const QByteArray &reply)
{
    // An unreadable reply and one without tasks both give an empty list here; a caller that must
    // tell them apart needs itemsFromReply.
    QList<TaskPtr> tasks = itemsFromReply(reply).value_or(QList<TaskPtr>());
    // With the null entries gone, an index into this list no longer has to match the position in
    // the reply.
    tasks.removeAll(TaskPtr());
    return tasks;
}

void TasksAssignedToDate::setInitialValues()
{
    // readJson sets the same two values on its own, so a change to one of these starting values
    // belongs in both places.
    jobCreationTime = kit::Clock::now();
    errorStringForAudio = audioDownloadingText();
}

// A rule the platform did not send reads as an empty one. Rules are read-only, so every task's
// missing slot of a kind points to one empty rule; the rules read share one allocation, each
// still a rule of its own.
void TasksAssignedToDate::fillMissingRules(std::vector<AppOptionalFields> read)
{
    // This list has one slot more than ruleSlots, imageOptionalDropDownField, so the two are
    // indexed separately and must not be used with each other's index.
    const std::array slots{&acceptOptionalField, &noteOptionalField, &imageOptionalField, &imageOptionalDropDownField,
                           &signatureOptionalField, &arrivedOptionalField, &sliderOptionalField, &confirmOptionalField,
                           &fleetNotificationField, &maskingOptionalField, &scannerOptionalField,
                           &hideCancelOptionalField, &hideFailedOptionalField, &captionOptionalField,
                           &autoArriveOptionalField, &deliveryDisabled, &successfulRadius};
    // One per slot kind, so a task's slots stay rules of their own.
    static const auto empties = [] {
        std::array<AppOptionalFieldsPtr, std::tuple_size_v<decltype(slots)>> e;
        for (auto &rule : e)
            rule = std::make_shared<const AppOptionalFields>();
        return e;
    }();
    // The read rule each slot takes: the last one of its label.
    std::array<qsizetype, std::size(ruleSlots)> taken;
    // The value -1 means that no rule with this label was sent. With the labels accept, notes,
    // accept the slots end up with rules 2 and 1; rule 0 fills no slot but still goes into
    // appOptionalFieldArray.
    taken.fill(-1);
    const auto &labels = ruleLabels();
    for (qsizetype r = 0; r < qsizetype(read.size()); ++r)
        for (size_t i = 0; i < taken.size(); ++i)
            if (read[size_t(r)].label == labels[i]) {
                // The slots' names are shared by every task's rules.
                read[size_t(r)].label = labels[i];
                taken[i] = r;
            }
    if (!read.empty()) {
        // The pointers made from this block share its one reference count, so the whole block
        // lives until the last pointer to any of its rules is gone. A task that keeps one rule
        // keeps them all in memory.
        const auto rules = std::make_shared<AppOptionalFields[]>(read.size());
        for (size_t r = 0; r < read.size(); ++r) {
            rules[r] = std::move(read[r]);
            // The list and the slot below point to the same rule object. setRuleValue depends on
            // that when it looks up the held rule in the list by its pointer.
            appOptionalFieldArray->append(AppOptionalFieldsPtr(rules, &rules[r]));
        }
        for (size_t i = 0; i < taken.size(); ++i)
            if (taken[i] >= 0)
                this->*ruleSlots[i].slot = AppOptionalFieldsPtr(rules, &rules[size_t(taken[i])]);
    }
    // Only null slots are filled, so a further call leaves the rules already placed as they are.
    for (size_t i = 0; i < slots.size(); ++i)
        if (!*slots[i])
            *slots[i] = empties[i];
}

void TasksAssignedToDate::setRuleValue(AppOptionalFieldsPtr TasksAssignedToDate::*slot, std::optional<qint64> value)
{
    // The held rule may be the empty one that other tasks point to as well, so the value goes into
    // a copy. Writing in place would change the rule for all of them.
    AppOptionalFieldsPtr &held = this->*slot;
    auto rule = held ? std::make_shared<AppOptionalFields>(*held) : std::make_shared<AppOptionalFields>();
    rule->value = value;
    // The list must show the new rule in place of the old, or it would disagree with the slot. The
    // match is by pointer, so a shared empty rule, which is not added to the list, is simply not
    // found there.
    if (appOptionalFieldArray && held)
        std::replace(appOptionalFieldArray->begin(), appOptionalFieldArray->end(), held, AppOptionalFieldsPtr(rule));
    // This comes last because the replacement above still needs the old pointer to search for.
    held = std::move(rule);
}

TasksAssignedToDate::TasksAssignedToDate(const QJsonObject &json, const std::optional<QString> &displayTimeFormat)
{
    readJson(json, displayTimeFormat);
}

TasksAssignedToDate::TasksAssignedToDate(const json::ObjectView &json, const std::optional<QString> &displayTimeFormat)
{
    readJson(json, displayTimeFormat);
}

// Written once for a reply parsed by QJsonDocument and for one read in place.
template <typename Object>
void TasksAssignedToDate::readJson(const Object &json, const std::optional<QString> &displayTimeFormat)
{
    // The rules the reply leaves out are filled in at the end, so none is made only to be replaced.
    jobCreationTime = kit::Clock::now();
    errorStringForAudio = audioDownloadingText();
    // Taken once per task, so the time format and the rating switch used below come from the same
    // moment.
    const TaskReadingSettings settings = TaskReadingSettings::current();
    // One walk over the object's entries; each known key's value lands in its slot.
    const TaskEntries<Object> in(json);

    customerEmail = json::text(in[k_customer_email]).value_or(QString());

    customerPhone = QString();
    // The pickup phone stands in only when a customer phone was sent as text but is too short. A
    // customer phone of " 7" falls back to it, while a missing or null one leaves the field empty.
    if (auto phone = json::text(in[k_customer_phone])) {
        if (auto p = phoneFrom(*phone))
            customerPhone = *p;
        else if (auto pickupPhone = json::text(in[k_job_pickup_phone]))
            customerPhone = phoneFrom(*pickupPhone).value_or(QString());
    }

    // Fields set under such an if keep the initial value from the class when nothing usable was
    // sent; those read with value_or are reset to 0 or to empty text.
    if (auto v = json::numberOrText(in[k_is_otp_generated]))
        isOTPGenerated = *v;
    customerUsername = json::text(in[k_customer_username]).value_or(QString());
    hasFieldInput = json::wholeNumber(in[k_has_field_input]).value_or(0);
    hasPickup = json::wholeNumber(in[k_has_pickup]).value_or(0);
    hasDelivery = json::wholeNumber(in[k_has_delivery]).value_or(0);
    isRouted = json::wholeNumber(in[k_is_routed]).value_or(0);
    jobId = json::wholeNumber(in[k_job_id]).value_or(0);
    userId = json::wholeNumber(in[k_user_id]).value_or(0);
    if (auto v = json::wholeNumber(in[k_job_status]))
        jobStatus = *v;

    jobTime = QString();
    if (auto t = json::text(in[k_job_time])) {
        jobTime = *t;
        // Unlike the pickup and delivery times below, this text has a fixed pattern and locale and
        // follows neither the profile nor the caller.
        jobTimeInTwelveHoursFormat = displayTime(*t, kTwelveHourPattern, kPosix);
    }

    // The two linked job ids are looked at only when the type itself could be read; otherwise all
    // three keep their initial values.
    if (auto type = json::wholeNumber(in[k_job_type])) {
        jobType = *type;
        deliveryJobId = json::wholeNumber(in[k_delivery_job_id]).value_or(0);
        pickupJobId = json::wholeNumber(in[k_pickup_job_id]).value_or(0);
    }

    jobPickupAddress = json::text(in[k_job_pickup_address]).value_or(QString());

    // Pickup and delivery times are shown in the agent's language and chosen time format.
    const QString language = currentLanguageCode();
    // The profile's format goes first, then the caller's, then the twelve-hour pattern. If the
    // profile says "HH:mm" and the caller "hh:mm a", 14:30 shows as 14:30; an empty format counts
    // as not given.
    QString pattern = kTwelveHourPattern;
    if (settings.profileHeld && !settings.timeFormat.isEmpty())
        pattern = settings.timeFormat;
    else if (displayTimeFormat && !displayTimeFormat->isEmpty())
        pattern = *displayTimeFormat;

    jobPickupDatetime = QString();
    if (auto t = json::text(in[k_job_pickup_datetime])) {
        jobPickupDatetime = *t;
        jobPickupDateTimeInTwelveHoursFormat = displayTime(*t, pattern, language);
    }

    jobPickupEmail = json::text(in[k_job_pickup_email]).value_or(QString());
    jobPickupLatitude = json::text(in[k_job_pickup_latitude]).value_or(QString());
    jobPickupLongitude = json::textBlankCleared(in[k_job_pickup_longitude]).value_or(QString());
    jobPickupName = json::textBlankCleared(in[k_job_pickup_name]).value_or(QString());
    if (auto v = json::text(in[k_name]))
        name = *v;
    jobAddress = json::textBlankCleared(in[k_job_address]).value_or(QString());

    jobDeliveryDatetime = QString();
    if (auto t = json::text(in[k_job_delivery_datetime])) {
        jobDeliveryDatetime = *t;
        jobDeliveryDateTimeInTwelveFormat = displayTime(*t, pattern, language);
    }

    // The job's time is its pickup's or its delivery's, most often shown alike: one text for both.
    if (jobTimeInTwelveHoursFormat)
        for (const auto *shown : {&jobDeliveryDateTimeInTwelveFormat, &jobPickupDateTimeInTwelveHoursFormat})
            if (*shown && **shown == *jobTimeInTwelveHoursFormat) {
                // The two texts are already equal, so nothing visible changes. QString shares its
                // buffer on assignment, so the separate copy is released and both fields use one.
                jobTimeInTwelveHoursFormat = **shown;
                break;
            }

    jobDescription = json::textBlankCleared(in[k_job_description]).value_or(QString());
    jobLongitude = json::textBlankCleared(in[k_job_longitude]).value_or(QString());
    jobLatitude = json::textBlankCleared(in[k_job_latitude]).value_or(QString());
    pickupDeliveryRelationship = json::text(in[k_pickup_delivery_relationship]).value_or(QString());
    jobCount = json::wholeNumber(in[k_job_count]).value_or(0);

    // This runs even without a history, since it also sets the history lists to empty.
    readHistory(in[k_task_history]);
    const auto fields = json::object(in[k_fields]);
    if (fields) {
        readFields(*fields);
    } else {
        // Without "fields" both lists are still set, so they read as empty and not as absent.
        appOptionalFieldArray = QList<AppOptionalFieldsPtr>();
        customFieldArray = QList<CustomFieldsPtr>();
    }

    // A decimal sent as a text that is no number stays unknown; a missing one is 0.
    for (auto [key, field] : {std::pair{k_total_distance_travelled, &travelledDistance},
                              std::pair{k_total_time, &travelledTime}}) {
        const auto d = json::decimal(in[key]);
        *field = d || in[key].isString() ? d : 0;
    }

    for (auto [key, field] : {std::pair{k_vertical, &vertical}, std::pair{k_related_job_count, &related_job_count},
                              std::pair{k_related_job_type, &related_job_type}, std::pair{k_route_id, &route_id},
                              std::pair{k_other_dates_job_count, &other_dates_job_count},
                              std::pair{k_just_now, &just_now},
                              std::pair{k_time_left_in_seconds, &time_left_in_seconds},
                              std::pair{k_accept_button, &accept_button}})
        *field = json::numberOrText(in[key]).value_or(0);

    if (auto v = json::textOrNumberAsText(in[k_barcode]))
        barcode = *v;
    if (auto v = json::array(in[k_related_job_indexes]))
        related_job_indexes = json::qtArray(*v);
    if (auto v = json::wholeNumber(in[k_RouteNumber]))
        routeValue = *v;
    if (auto v = json::text(in[k_m]))
        metaData = *v;
    driverJobTotal = json::textOrNumberAsText(in[k_driver_job_total]).value_or(QString());
    customerJobTotal = json::textOrNumberAsText(in[k_customer_job_total]).value_or(QString());

    if (fields) {
        if (auto v = json::numberOrText(fields->value(QLatin1String("verify_barcode_at_delivery"))))
            verifyBarecodeAtDelivery = *v;
    }

    // Unless a profile is held with its rating switch at 1, the rating fields below keep their
    // initial values, whatever the reply says.
    if (settings.profileHeld && settings.ratingComments == 1) {
        // A number other than 0 switches the rating on, but a text does so only when it is exactly
        // "1", so the text "true" switches it off. A missing key or a value of another kind
        // changes nothing.
        if (fields && fields->contains(QLatin1String("is_rating_comment_enabled"))) {
            const auto v = fields->value(QLatin1String("is_rating_comment_enabled"));
            if (v.isBool())
                isRatingEnabled = v.toBool();
            else if (v.isDouble())
                isRatingEnabled = v.toDouble() != 0;
            else if (v.isString())
                isRatingEnabled = v.toString() == QLatin1String("1");
        }
        customerRating = json::numberOrText(in[k_customer_rating]).value_or(0);
        customerComment = json::textOrNumberAsText(in[k_driver_comment]).value_or(QString());
    }

    if (auto v = json::text(in[k_order_id]))
        orderId = *v;
    if (auto v = json::numberOrTextKept(in[k_created_by]))
        createdBy = *v;
    if (auto v = json::numberOrTextKept(in[k_job_capacity]))
        job_capacity = *v;
    // Needed even though readFields has already made this call: a task without "fields" does not
    // get there and would keep null rule pointers.
    fillMissingRules();
}

template <typename Value>
void TasksAssignedToDate::readHistory(const Value &historyValue)
{
    // The lists are set before the history is checked, so a task without one has five empty lists
    // and not absent ones.
    taskHistoryArray = addedImagesArray = addedNotesArray = addedSignatureArray = addedScannerArray =
        QList<TaskHistoryPtr>();
    const auto history = json::array(historyValue);
    if (!history)
        return;
    // Captions are not reset with the lists above: an existing list is kept and added to, and a
    // new one is made only when the task has a history.
    if (!addedCaptionArray)
        addedCaptionArray = QList<CaptionPtr>();
    // The entries of each list; the kinds' names are shared by every entry of them.
    using History = std::optional<QList<TaskHistoryPtr>> TasksAssignedToDate::*;
    // Each row sends one type of entry to a list, and several types may share one: "text_added"
    // and "text_updated" both end up in addedNotesArray in the order they were sent. A new type
    // needs only a new row.
    static const std::pair<QString, History> kinds[] = {
        {QStringLiteral("image_added"), &TasksAssignedToDate::addedImagesArray},
        {QStringLiteral("text_added"), &TasksAssignedToDate::addedNotesArray},
        {QStringLiteral("text_updated"), &TasksAssignedToDate::addedNotesArray},
        {QStringLiteral("signature_image_added"), &TasksAssignedToDate::addedSignatureArray},
        {QStringLiteral("state_changed"), &TasksAssignedToDate::taskHistoryArray},
        {QStringLiteral("barcode_added"), &TasksAssignedToDate::addedScannerArray},
        {QStringLiteral("barcode_updated"), &TasksAssignedToDate::addedScannerArray},
    };
    for (const auto &e : *history) {
        if (!e.isObject())
            continue;
        const auto entry = e.toObject();
        const auto typeValue = entry.value(QLatin1String("type"));
        if (!typeValue.isString())
            continue;
        const QString type = typeValue.toString();
        // The match is exact and case-sensitive, and an entry of a type not listed above is left
        // out of all lists.
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto &k) { return k.first == type; });
        if (kind == std::end(kinds))
            continue;
        std::optional<QList<TaskHistoryPtr>> *list = &(this->*kind->second);
        auto item = std::make_shared<TaskHistory>(entry);
        item->type = kind->first;
        (*list)->append(item);
        // Each image entry adds one caption, so images and captions added here follow the same
        // order. The caption's text comes from the entry's extra_fields and its address from
        // taskDescription. The list is recognised by its address, so any further type routed to
        // addedImagesArray would get captions too.
        if (list == &addedImagesArray) {
            auto caption = std::make_shared<Caption>(QJsonObject());
            caption->caption_data = item->extra_fields;
            caption->image_url = item->taskDescription;
            addedCaptionArray->append(caption);
        }
    }
}

template <typename Object>
void TasksAssignedToDate::readFields(const Object &fields)
{
    // The values are brought to text before they are parsed, and one that does not parse as a
    // whole number counts as 0. Without "auto_assign" these fields and the sort flag stay
    // untouched.
    if (auto autoAssign = json::object(fields.value(QLatin1String("auto_assign")))) {
        auto read = [&](const char *key) {
            return json::parseWholeNumber(json::stringFromAny(autoAssign->value(QLatin1String(key)))).value_or(0);
        };
        broadcast_type = read("broadcast_type");
        isShortestTime = read("isShortestTime");
        is_shortest_time_pool_enabled = read("is_shortest_time_pool_enabled");
        shortest_same_pickup_radius = read("shortest_same_pickup_radius");
        // Must follow the reads above, because it decides from the values they have just stored.
        updatePoolSort();
    }

    // The list has to exist before fillMissingRules is called, which appends to it without
    // checking that it is there.
    appOptionalFieldArray = QList<AppOptionalFieldsPtr>();
    // Rules are first collected as plain values, because their number is known only after the
    // entries that are not objects have been skipped; fillMissingRules then moves them into one
    // block.
    std::vector<AppOptionalFields> read;
    // Read through a const array: a loop that may write would copy the reply's array first.
    if (const auto rules = json::array(fields.value(QLatin1String("app_optional_fields"))); rules && !rules->isEmpty()) {
        appOptionalFieldArray->reserve(rules->size());
        read.reserve(size_t(rules->size()));
        for (const auto &e : *rules)
            if (e.isObject())
                read.emplace_back(e.toObject());
    }
    fillMissingRules(std::move(read));

    customFieldArray = QList<CustomFieldsPtr>();
    if (auto list = json::array(fields.value(QLatin1String("custom_field"))))
        readCustomFields(*list);

    if (auto images = json::array(fields.value(QLatin1String("ref_images")))) {
        referenceImageArray = json::qtArray(*images);
        if (!referenceImagesCaptionArray)
            referenceImagesCaptionArray = QList<CaptionPtr>();
        // One empty caption is added per reference image, so three images bring three captions.
        // Entries of any kind count here, which keeps the number equal to what referenceImageArray
        // received.
        for (qsizetype i = 0; i < images->size(); ++i)
            referenceImagesCaptionArray->append(std::make_shared<Caption>(QJsonObject()));
    }

    if (auto extras = json::object(fields.value(QLatin1String("extras")))) {
        invoiceHtml = json::text(extras->value(QLatin1String("invoice_html"))).value_or(QString());
        // The customer id is set only when its key is present; otherwise the field keeps the value
        // it had.
        if (auto info = json::object(extras->value(QLatin1String("job_additional_info"))))
            if (info->contains(QLatin1String("vesk_customer_id")))
                veskCustomerId = json::stringFromAny(info->value(QLatin1String("vesk_customer_id")));
    } else {
        invoiceHtml.clear();
    }
}

// The task's own flags come from every field now; the field records wait for their first use.
template <typename Array>
void TasksAssignedToDate::readCustomFields(const Array &list)
{
    customFieldArray = CustomFieldList::fromJson(list);
    for (const auto &e : list) {
        if (!e.isObject())
            continue;
        const auto field = e.toObject();
        // The label is read straight from the entry first, so a full CustomFields is built only
        // for a field that can matter here. isReturnedDelivery then looks at the data as well.
        if (CustomFields::labelFrom(field) == QLatin1String("is_returned_delivery")
            && isReturnedDelivery(CustomFields(json::qtObject(field))))
            returnDelivery = true;
        // Both flags can move in one direction only. With one field that belongs before the start
        // and one that does not, beforeStart becomes true and isAllFieldsBeforeStart false, in
        // whichever order they come. An empty list leaves both at their initial values.
        if (CustomFields::beforeStartFrom(field))
            beforeStart = true;
        else
            isAllFieldsBeforeStart = false;
    }
}

bool TasksAssignedToDate::isReturnedDelivery(const CustomFields &field)
{
    // The label alone is not enough: a field with this label and the data "0" or "true" does not
    // mark the task as a returned delivery.
    return field.label == QLatin1String("is_returned_delivery") && field.data == QLatin1String("1");
}

void TasksAssignedToDate::updatePoolSort()
{
    // All three conditions must hold: 4, 1, 1 sets the flag, while 4, 1, 0 leaves it alone. It is
    // not cleared here, so a flag that is already true stays true when the values no longer match.
    if (broadcast_type == 4 && isShortestTime == 1 && is_shortest_time_pool_enabled == 1)
        isAddPoolSort = true;
}

} // namespace drovel
