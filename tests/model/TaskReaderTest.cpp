/*
 * Builds tasks from JSON literals, from named fixtures and from a platform reply, and compares the
 * resulting fields with fixed values. A literal goes through taskFrom into
 * TasksAssignedToDate::initWithJSON, and the conversion table then turns the field under test into
 * text with show, so that an absent value, a zero and an empty text stay apart. The time zone set
 * for tests and the held profile act from outside the JSON, so the tests that use them depend on
 * the order of their steps. The last test reads one task by three roads and compares its rule
 * slots by pointer as well as by value.
 */
#include "ModelFixtures.h"

#include "kit/core/DateFormatter.h"
#include "util/Texts.h"

#include <QJsonDocument>
#include <functional>
#include <set>
#include <type_traits>
#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::fieldNamed;
using drovel::test::fixtureTask;

namespace {
// Gives optionals of different types one textual form, so that a single table can hold them. An
// empty optional becomes "absent", which keeps it apart from a present 0, shown as "0", and from a
// present empty text, shown as "".
template <typename T>
QString show(const std::optional<T> &v)
{
    if (!v)
        return QStringLiteral("absent");
    // The choice has to be made at compile time: QString::number takes no QString, so an ordinary
    // if would not compile for text fields.
    if constexpr (std::is_same_v<T, QString>)
        return *v;
    else
        return QString::number(*v);
}

// Text that does not parse as a JSON object yields an empty object here, and so the same task as
// "{}"; a typing slip in a literal shows up as unexpected defaults, not as a parse error. Without
// a format the reader is left to its own choice of time format.
TaskPtr taskFrom(const char *json, const std::optional<QString> &format = std::nullopt)
{
    return TasksAssignedToDate::initWithJSON(QJsonDocument::fromJson(json).object(), format);
}
} // namespace

TEST(TaskReader, EmptyObjectGivesDefaults)
{
    const auto t = TasksAssignedToDate::initWithJSON(QJsonObject());
    // These are optionals, and an empty optional does not equal 0. The loop therefore demands that
    // each value is present and zero, which is a different default from the linked ids below.
    for (const auto &v : {t->jobId, t->userId, t->hasPickup, t->hasDelivery, t->isRouted, t->hasFieldInput})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(t->jobStatus);
    EXPECT_FALSE(t->jobType);
    // On an optional this asks for presence, not for value: an id that was present and 0 would
    // fail here. ConversionKinds shows the other side, where a job_type of 1 alone turns the same
    // id into a present 0.
    EXPECT_FALSE(t->deliveryJobId);
    EXPECT_FALSE(t->pickupJobId);
    // An empty text is expected to be present, whereas the twelve-hour forms below are expected to
    // be absent when no time was sent.
    EXPECT_EQ(t->jobAddress, QString());
    EXPECT_EQ(t->jobPickupName, QString());
    EXPECT_EQ(t->jobTime, QString());
    EXPECT_FALSE(t->jobTimeInTwelveHoursFormat);
    EXPECT_FALSE(t->jobPickupDateTimeInTwelveHoursFormat);
    EXPECT_EQ(t->travelledDistance, 0.0);
    EXPECT_EQ(t->travelledTime, 0.0);
    for (const auto &v : {t->vertical, t->related_job_count, t->route_id, t->just_now, t->time_left_in_seconds,
                          t->accept_button})
        EXPECT_EQ(v, 0);
    // The fallback is a list with one null entry. An absent list would therefore report size 1 and
    // fail, so a size of 0 proves that the list is both present and empty.
    for (const auto *list : {&t->taskHistoryArray, &t->addedNotesArray, &t->addedImagesArray, &t->addedSignatureArray,
                             &t->addedScannerArray})
        EXPECT_EQ(list->value_or(QList<TaskHistoryPtr>{nullptr}).size(), 0);
    // Presence is tested first because the second half dereferences the list.
    EXPECT_TRUE(t->appOptionalFieldArray && t->appOptionalFieldArray->isEmpty());
    EXPECT_TRUE(t->customFieldArray && t->customFieldArray->isEmpty());
    EXPECT_TRUE(t->isAllFieldsBeforeStart);
    EXPECT_FALSE(t->beforeStart);
    EXPECT_EQ(t->jobStatusLocallyChanged, -1);
    EXPECT_EQ(t->errorStringForAudio, audioDownloadingText());
    EXPECT_NE(t->acceptOptionalField, t->noteOptionalField); // each slot its own rule
    EXPECT_EQ(t->acceptOptionalField->label, QString());
}

// One row of the conversion table: the JSON to read, a getter that turns the field of interest
// into text, and the text expected. Going through text lets whole numbers, decimals and strings
// share one table.
struct ConversionCase {
    const char *json;
    std::function<QString(const TasksAssignedToDate &)> get;
    QString expected;
};

TEST(TaskReader, ConversionKinds)
{
    const auto jobId = [](const TasksAssignedToDate &t) { return show(t.jobId); };
    const auto vertical = [](const TasksAssignedToDate &t) { return show(t.vertical); };
    const auto phone = [](const TasksAssignedToDate &t) { return show(t.customerPhone); };
    const auto address = [](const TasksAssignedToDate &t) { return show(t.jobAddress); };
    const auto time = [](const TasksAssignedToDate &t) { return show(t.jobTimeInTwelveHoursFormat); };
    const auto travelled = [](const TasksAssignedToDate &t) { return show(t.travelledTime); };
    // Expected texts separate a bad value from a missing one: a total_time of "soon" gives
    // "absent", while an object with no total_time gives "0". A job_id of "123" still gives a
    // present "0", since digits in a text are not taken there. For the phone, a pickup phone of
    // "98 7" replaces the customer phone "7" and loses its space, giving "987", but a pickup phone
    // of "9" leaves an empty text, and so does a pickup phone sent without a customer phone.
    const ConversionCase cases[] = {
        // whole number: a text of digits is not taken
        {R"({"job_id": 123})", jobId, "123"},
        {R"({"job_id": "123"})", jobId, "0"},
        {R"({"job_id": 1.5})", jobId, "0"},
        // number or text
        {R"({"vertical": "1"})", vertical, "1"},
        {R"({"vertical": 1})", vertical, "1"},
        {R"({"vertical": "abc"})", vertical, "0"},
        {R"({"is_otp_generated": "1"})", [](auto &t) { return QString::number(t.isOTPGenerated); }, "1"},
        // number or text, kept
        {R"({"created_by": "x"})", [](auto &t) { return QString::number(t.createdBy); }, "0"},
        {R"({"created_by": "7"})", [](auto &t) { return QString::number(t.createdBy); }, "7"},
        {R"({"job_capacity": 2.5})", [](auto &t) { return show(t.job_capacity); }, "0"},
        // text or number as text
        {R"({"barcode": 123})", [](auto &t) { return show(t.barcode); }, "123"},
        {R"({"driver_job_total": 14.5})", [](auto &t) { return show(t.driverJobTotal); }, "14.5"},
        // text, blank cleared
        {R"({"job_address": "   "})", address, ""},
        {R"({"job_address": " a "})", address, " a "},
        // decimal
        {R"({"total_time": "soon"})", travelled, "absent"},
        {R"({"total_time": " 5"})", travelled, "absent"},
        {R"({"total_time": "12.5"})", [](auto &t) { return QString::number(t.travelledTime.value_or(-1)); }, "12.5"},
        {R"({"job_id": 1})", travelled, "0"},
        // the linked ids only with a task type
        {R"({"delivery_job_id": 9})", [](auto &t) { return show(t.deliveryJobId); }, "absent"},
        {R"({"job_type": 1})", [](auto &t) { return show(t.deliveryJobId); }, "0"},
        // customer phone
        {R"({"customer_phone": "5 5"})", phone, "55"},
        {R"({"customer_phone": "7", "job_pickup_phone": "98 7"})", phone, "987"},
        {R"({"customer_phone": "7", "job_pickup_phone": "9"})", phone, ""},
        {R"({"job_pickup_phone": "98 7"})", phone, ""},
        {R"({"customer_phone": "\u0065\u0301"})", phone, ""},
        // times: the wall-clock time sent, shown in twelve hours
        {R"({"job_time": "2024-05-01 14:05:00"})", time, "02:05 PM"},
        {R"({"job_time": "2024-05-01T14:05:00"})", time, "Unsupported Timezone"},
        {R"({"job_time": 5})", time, "absent"},
        {R"({"RouteNumber": "2"})", [](auto &t) { return QString::number(t.routeValue); }, "0"},
    };
    for (const auto &c : cases) {
        // No format is passed and the rows hold no profile, so the time rows show the reader's own
        // twelve-hour form: 14:05 becomes "02:05 PM".
        const auto t = taskFrom(c.json);
        // The JSON is added to the message because the rows share this one line; without it a
        // failure would not tell which row it came from.
        EXPECT_EQ(c.get(*t), c.expected) << c.json;
    }
}

TEST(TaskReader, TimesShowTheSentWallClockInAnyZone)
{
    // The zone must be in place before the task is read, as the shown times are worked out from
    // the JSON and then compared as stored fields. A reader that shifted the time by the zone
    // would no longer give 14:05 and 09:30 back.
    kit::TimeZones::setCurrentForTests(QStringLiteral("America/New_York"));
    const auto t = taskFrom(R"({"job_time": "2024-05-01 14:05:00", "job_pickup_datetime": "2024-05-01 09:30:00"})",
                            QStringLiteral("HH:mm"));
    // The override is taken away before the comparisons, which only look at fields the task
    // already holds.
    kit::TimeZones::setCurrentForTests(QString());
    // The format passed in does not reach this field: with "HH:mm" given, 14:05 still shows as
    // "02:05 PM", while the pickup time next to it follows the format.
    EXPECT_EQ(t->jobTimeInTwelveHoursFormat, QString("02:05 PM"));
    EXPECT_EQ(t->jobPickupDateTimeInTwelveHoursFormat, QString("09:30")); // the caller's format, no profile held
}

// Reads the same JSON first without a profile and then with one. The order matters, because the
// profile stays held from its declaration onwards and the first group of checks needs it missing.
TEST(TaskReader, ProfileGivesTimeFormatAndRating)
{
    // The value types are crossed on purpose for the conversions: the rating is a text holding a
    // number and must come out as 4, the comment is a number and must come out as the text "5".
    const char *json = R"({"job_pickup_datetime": "2024-05-01 21:30:00", "customer_rating": "4", "driver_comment": 5,
                           "fields": {"is_rating_comment_enabled": 2}})";
    const auto without = taskFrom(json);
    EXPECT_EQ(without->jobPickupDateTimeInTwelveHoursFormat, QString("09:30 PM"));
    // The JSON does carry a rating of "4" and a comment, so the 0 and the empty text show that
    // both are left unread while no profile is held.
    EXPECT_EQ(without->customerRating, 0);
    EXPECT_EQ(without->customerComment, QString());
    EXPECT_EQ(without->isRatingEnabled, false);

    test::ProfileHeld profile(QStringLiteral("HH:mm"), 1);
    // The caller's format competes with the profile's here, and the profile's wins: "h a" would
    // show only the hour, yet 21:30 is expected in the "HH:mm" form.
    const auto with = taskFrom(json, QStringLiteral("h a"));
    EXPECT_EQ(with->jobPickupDateTimeInTwelveHoursFormat, QString("21:30"));
    EXPECT_EQ(with->customerRating, 4);
    EXPECT_EQ(with->customerComment, QString("5"));
    EXPECT_EQ(with->isRatingEnabled, true);
    // The flag is read as a number or as a text of digits: 2 above and "1" below switch the rating
    // on, but the word "true" does not.
    EXPECT_EQ(taskFrom(R"({"fields": {"is_rating_comment_enabled": "true"}})")->isRatingEnabled, false);
    EXPECT_EQ(taskFrom(R"({"fields": {"is_rating_comment_enabled": "1"}})")->isRatingEnabled, true);
}

// Pins the pickup fixture field by field, so the numbers here and the fixture have to change
// together. It covers in one task what the small literals test one at a time, and adds the lists
// that need a fuller reply.
TEST(TaskReader, PickupFixture)
{
    const auto t = fixtureTask("pickup");
    EXPECT_EQ(t->jobId, 51001);
    // jobType has to be present and 0. It is absent for an empty object, so this also shows that a
    // sent 0 is not mistaken for a missing value.
    EXPECT_EQ(t->jobType, 0);
    // For this pickup the linked pickup id is the task's own id.
    EXPECT_EQ(t->pickupJobId, 51001);
    EXPECT_EQ(t->customerPhone, QString("+34612345678"));
    EXPECT_EQ(t->isOTPGenerated, 1);
    EXPECT_EQ(t->createdBy, 4);
    EXPECT_EQ(t->job_capacity, 3);
    EXPECT_EQ(t->barcode, QString("8412345678905"));
    EXPECT_EQ(t->travelledDistance, 12.5);
    EXPECT_EQ(t->driverJobTotal, QString("14.5"));
    EXPECT_EQ(t->metaData, QString("Fragile"));
    EXPECT_EQ(t->routeValue, 2);
    EXPECT_EQ(t->related_job_indexes.size(), 2);
    EXPECT_EQ(t->jobTimeInTwelveHoursFormat, QString("02:05 PM"));
    EXPECT_EQ(t->jobDeliveryDateTimeInTwelveFormat, QString("10:15 AM"));

    // History split by type; unknown types and non-objects dropped, one caption per image.
    EXPECT_EQ(t->taskHistoryArray->size(), 1);
    // The sizes are asserted, not merely expected, wherever an entry is indexed next, since at()
    // on a shorter list would stop the whole run.
    ASSERT_EQ(t->addedNotesArray->size(), 2);
    EXPECT_EQ(t->addedNotesArray->at(0)->IDs, 2);
    EXPECT_EQ(t->addedSignatureArray->size(), 1);
    EXPECT_EQ(t->addedScannerArray->size(), 2);
    ASSERT_EQ(t->addedImagesArray->size(), 2);
    ASSERT_EQ(t->addedCaptionArray->size(), 2);
    // Captions pair with images by position. The second image has no caption text, yet it still
    // has an entry, which keeps index 1 of both lists on the same image.
    EXPECT_EQ(t->addedCaptionArray->at(0)->image_url, QString("https://files.example.com/img/front.jpg"));
    EXPECT_EQ(t->addedCaptionArray->at(0)->caption_data, QString("Front door"));
    EXPECT_EQ(t->addedCaptionArray->at(1)->caption_data, QString());

    // Rules: every entry listed, known labels fill their slots.
    EXPECT_EQ(t->appOptionalFieldArray->size(), 11);
    // Slots are reached through their own pointers, without a search of the list. A slot that no
    // rule in the fixture fills still points to a rule, one with an empty label, so the masking
    // and drop-down slots checked below can be read like the others.
    EXPECT_EQ(t->noteOptionalField->required, true);
    EXPECT_EQ(t->signatureOptionalField->required, false);
    EXPECT_EQ(t->autoArriveOptionalField->value, 150);
    EXPECT_EQ(t->successfulRadius->value, 300);
    EXPECT_EQ(t->captionOptionalField->label, QString("images_caption"));
    EXPECT_EQ(t->maskingOptionalField->label, QString());
    EXPECT_EQ(t->imageOptionalDropDownField->label, QString());

    // Custom fields: the unknown type and the non-object are left out.
    ASSERT_EQ(t->customFieldArray->size(), 24);
    QStringList types;
    for (const auto &f : *t->customFieldArray)
        types << f->dataType;
    // Both lists are sorted before they are compared, so the order of fields in the fixture does
    // not matter. Equality then means that the 24 fields cover the supported data types exactly,
    // with none missing and none repeated beyond that list. A newly supported type therefore needs
    // a field in the fixture and a new count above.
    QStringList all = CustomFields::taskDataTypes();
    types.sort();
    all.sort();
    EXPECT_EQ(types, all);
    // The two flags are not opposites of each other. Here they are true and false, for an empty
    // object they are false and true, and for the pickup of the pair fixture both are true.
    EXPECT_TRUE(t->beforeStart);
    EXPECT_FALSE(t->isAllFieldsBeforeStart);
    EXPECT_FALSE(t->returnDelivery);

    EXPECT_EQ(t->broadcast_type, 4);
    EXPECT_EQ(t->shortest_same_pickup_radius, 250);
    EXPECT_TRUE(t->isAddPoolSort);
    EXPECT_EQ(t->verifyBarecodeAtDelivery, 1);
    // Reference images and their captions are expected in equal number, as with the images added
    // to the history.
    EXPECT_EQ(t->referenceImageArray.size(), 2);
    EXPECT_EQ(t->referenceImagesCaptionArray->size(), 2);
    EXPECT_EQ(t->invoiceHtml, QString("<html><body>Invoice 1001</body></html>"));
    EXPECT_EQ(t->veskCustomerId, QString("7788"));
    // No profile held: rating values are not read.
    EXPECT_EQ(t->customerRating, 0);
    EXPECT_EQ(t->isRatingEnabled, false);
}

TEST(TaskReader, DeliveryAndAppointmentFixtures)
{
    const auto d = fixtureTask("delivery");
    EXPECT_EQ(d->customerPhone, QString("987"));
    EXPECT_EQ(d->jobDescription, QString());
    // A date with a "T" between day and time is not converted. The shown form becomes this fixed
    // text, while the raw value checked next is kept as it was sent.
    EXPECT_EQ(d->jobDeliveryDateTimeInTwelveFormat, QString("Unsupported Timezone"));
    EXPECT_EQ(d->jobDeliveryDatetime, QString("2024-05-01T11:00:00"));
    EXPECT_EQ(d->job_capacity, 0);
    // Tests presence: a travelled time of 0 would fail here. Text that is no decimal leaves the
    // value absent, as the "soon" row of the conversion table shows.
    EXPECT_FALSE(d->travelledTime);
    EXPECT_TRUE(d->returnDelivery);
    EXPECT_TRUE(d->isAllFieldsBeforeStart);
    EXPECT_TRUE(d->taskHistoryArray->isEmpty());
    EXPECT_EQ(d->invoiceHtml, QString());
    EXPECT_EQ(d->veskCustomerId, QString("VC-42"));
    // Of two rules with one label the later fills the slot; both stay listed.
    EXPECT_EQ(d->appOptionalFieldArray->size(), 8);
    EXPECT_EQ(d->arrivedOptionalField->value, 1);
    EXPECT_EQ(d->arrivedOptionalField->required, true);
    EXPECT_FALSE(d->isAddPoolSort);

    const auto a = fixtureTask("appointment");
    EXPECT_EQ(a->jobType, 2);
    // The spaces at both ends stay. Only a text that is blank throughout is cleared, as "   " is
    // in the conversion table.
    EXPECT_EQ(a->jobAddress, QString(" 500 Market St, San Francisco "));
    EXPECT_EQ(a->time_left_in_seconds, 90);
    EXPECT_EQ(a->accept_button, 2);
    // A note stays in the list even when its id and position come out as zero.
    EXPECT_EQ(a->addedNotesArray->at(0)->IDs, 0);
    EXPECT_EQ(a->addedNotesArray->at(0)->latitude, 0.0);
    EXPECT_EQ(a->signatureOptionalField->required, true);
    EXPECT_EQ(fieldNamed(*a, "Router_Model")->fleetData, QString());
}

// Reads the two points of one reply separately and checks that they refer to each other: the
// pickup's delivery id is the delivery's own id and the other way round, with one relationship
// value in common.
TEST(TaskReader, PairFixtureLinksBothPoints)
{
    const QJsonArray data = test::fixtureObject("tasks/pickup_delivery_pair.json").value("data").toArray();
    // Both entries are indexed below, so the test stops here if the fixture holds another number
    // of tasks.
    ASSERT_EQ(data.size(), 2);
    const auto pickup = TasksAssignedToDate::initWithJSON(data[0].toObject());
    const auto delivery = TasksAssignedToDate::initWithJSON(data[1].toObject());
    EXPECT_EQ(pickup->pickupDeliveryRelationship, delivery->pickupDeliveryRelationship);
    EXPECT_EQ(pickup->deliveryJobId, delivery->jobId);
    EXPECT_EQ(delivery->pickupJobId, pickup->jobId);
    EXPECT_TRUE(pickup->beforeStart);
    EXPECT_TRUE(pickup->isAllFieldsBeforeStart);
    EXPECT_FALSE(delivery->isAllFieldsBeforeStart);
}

// Gives containers of the wrong type where lists and objects are expected. The reader must fall
// back to empty lists that are still present, so that callers can go on dereferencing them.
TEST(TaskReader, MistypedContainersNeverFail)
{
    const auto t = taskFrom(R"({"fields": {"app_optional_fields": {}, "custom_field": "x", "auto_assign": [],
                                           "ref_images": 3, "extras": []},
                                "task_history": [1, {"type": 5}, {"type": "image_added", "description": 7}]})");
    EXPECT_TRUE(t->appOptionalFieldArray->isEmpty());
    EXPECT_TRUE(t->customFieldArray->isEmpty());
    EXPECT_TRUE(t->referenceImageArray.isEmpty());
    // Of the three history entries only the last survives: 1 is no object, and a type of 5 is no
    // text. The numeric description does not drop the entry; it only leaves the caption's
    // image_url empty.
    ASSERT_EQ(t->addedImagesArray->size(), 1);
    EXPECT_EQ(t->addedCaptionArray->at(0)->image_url, QString());
    // Here the surrounding "fields" value is itself no object, and the custom field list still
    // exists and is empty.
    EXPECT_EQ(taskFrom(R"({"fields": 3})")->customFieldArray->size(), 0);
}

// The rules a task reads come from one place, read either way or back from the archive: each slot
// read is a rule of its own, the last of its label. A slot left empty holds the empty rule of its
// kind, which every task shares; no rule can be written through.
TEST(TaskReader, ReadRuleSlotsAreTheirOwnAndEmptyOnesShared)
{
    // Checked by the compiler: the pointer leads to a const rule. That is what allows one empty
    // rule to be shared between tasks without one task changing it for another.
    static_assert(std::is_const_v<AppOptionalFieldsPtr::element_type>);
    // Of the five entries the 7 is dropped, which leaves four: index 0 is "notes" with 1, index 1
    // "other", index 2 "notes" with 2 and index 3 "accept". The positions used below rely on this.
    const QByteArray task = R"({"fields": {"app_optional_fields": [{"label": "notes", "value": 1}, 7,
        {"label": "other", "value": 5}, {"label": "notes", "value": 2}, {"label": "accept", "value": 1}]}})";
    const TaskPtr read = taskFrom(task.constData());
    // The same bytes are wrapped into a whole reply. If that gives an empty list, value(0) yields
    // a null pointer, which the next assertion catches.
    const TaskPtr inPlace = TasksAssignedToDate::listFromReply(R"({"data": [)" + task + "]}").value(0);
    ASSERT_TRUE(inPlace);
    const TaskPtr bare = taskFrom("{}");
    const std::pair<const char *, TaskPtr> roads[] = {
        {"read", read}, {"in place", inPlace}, {"archived", TasksAssignedToDate::unarchive(read->archivedData())}};
    // The order is part of the test. The two slots that the JSON fills come first, so everything
    // from index 2 on must be an empty slot; a new slot belongs after them.
    auto slotsOf = [](const TasksAssignedToDate &t) {
        return std::array{t.acceptOptionalField, t.noteOptionalField, t.imageOptionalField,
                          t.imageOptionalDropDownField, t.signatureOptionalField, t.arrivedOptionalField,
                          t.sliderOptionalField, t.confirmOptionalField, t.fleetNotificationField,
                          t.maskingOptionalField, t.scannerOptionalField, t.hideCancelOptionalField,
                          t.hideFailedOptionalField, t.captionOptionalField, t.autoArriveOptionalField,
                          t.deliveryDisabled, t.successfulRadius};
    };
    // The slots of a task read from "{}" serve as the reference for the shared empty rules.
    const auto empties = slotsOf(*bare);
    for (const auto &[road, t] : roads) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->appOptionalFieldArray->size(), 4);
        EXPECT_EQ(t->appOptionalFieldArray->at(1)->label, QString("other"));
        EXPECT_EQ(t->noteOptionalField->value, 2);
        EXPECT_EQ(t->acceptOptionalField->label, QString("accept"));
        // Identity with the list entry is checked for the two tasks read from JSON only. For the
        // archived one the values above are compared.
        if (t != roads[2].second) {
            EXPECT_EQ(t->noteOptionalField, t->appOptionalFieldArray->at(2));
            EXPECT_EQ(t->acceptOptionalField, t->appOptionalFieldArray->at(3));
        }
        const auto slots = slotsOf(*t);
        // A set of pointers drops repeats, so its size matches the 17 slots only if no two of them
        // point to the same rule.
        const std::set<AppOptionalFieldsPtr> distinct(slots.begin(), slots.end());
        EXPECT_EQ(distinct.size(), slots.size()) << "no two slots share a rule";
        // Index 0 lost its slot to the later "notes" rule, and index 1 has a label that no slot
        // takes. Both remain in the list without being reachable through a slot.
        EXPECT_FALSE(distinct.count(t->appOptionalFieldArray->at(0)) || distinct.count(t->appOptionalFieldArray->at(1)))
            << "rules no slot takes stand alone";
        // Checks each empty slot twice: it is the very same object as in the bare task, and its
        // contents equal those of a default-constructed rule.
        for (size_t i = 2; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i], empties[i]) << i;
            EXPECT_EQ(*slots[i], AppOptionalFields()) << i;
        }
    }
}
