// The keyed archive of a task, as the offline store keeps it.
#include "model/TasksAssignedToDate.h"

#include "kit/core/KeyedArchiver.h"
#include "model/ArchiveSupport.h"

namespace drovel {
namespace {
using Rule = AppOptionalFieldsPtr TasksAssignedToDate::*;
using OptText = std::optional<QString> TasksAssignedToDate::*;
using OptInt = std::optional<qint64> TasksAssignedToDate::*;
using History = std::optional<QList<TaskHistoryPtr>> TasksAssignedToDate::*;

// Ties an archive entry's name to the task member it holds. encode() and the reading code loop
// over the same tables, so name and member cannot drift apart between writing and reading. The
// strings are the stored format: after renaming one, archives already written read as if that
// entry were missing.
template <typename M>
struct Key {
    const char *key;
    M member;
};

// Texts and numbers that may be absent: written as null when absent, read back absent when the
// entry is missing, null or of another kind.
const Key<OptText> optionalTexts[] = {
    {"customerEmail", &TasksAssignedToDate::customerEmail},
    {"customerPhone", &TasksAssignedToDate::customerPhone},
    {"customerUsername", &TasksAssignedToDate::customerUsername},
    {"jobAddress", &TasksAssignedToDate::jobAddress},
    {"jobDeliveryDatetime", &TasksAssignedToDate::jobDeliveryDatetime},
    {"jobDeliveryDateTimeInTwelveFormat", &TasksAssignedToDate::jobDeliveryDateTimeInTwelveFormat},
    {"jobDescription", &TasksAssignedToDate::jobDescription},
    {"jobLongitude", &TasksAssignedToDate::jobLongitude},
    {"jobLatitude", &TasksAssignedToDate::jobLatitude},
    {"jobPickupAddress", &TasksAssignedToDate::jobPickupAddress},
    {"jobPickupDatetime", &TasksAssignedToDate::jobPickupDatetime},
    {"jobPickupDateTimeInTwelveHoursFormat", &TasksAssignedToDate::jobPickupDateTimeInTwelveHoursFormat},
    {"jobPickupEmail", &TasksAssignedToDate::jobPickupEmail},
    {"jobPickupLatitude", &TasksAssignedToDate::jobPickupLatitude},
    {"jobPickupLongitude", &TasksAssignedToDate::jobPickupLongitude},
    {"jobPickupName", &TasksAssignedToDate::jobPickupName},
    {"jobTime", &TasksAssignedToDate::jobTime},
    {"jobTimeInTwelveHoursFormat", &TasksAssignedToDate::jobTimeInTwelveHoursFormat},
    {"pickupDeliveryRelationship", &TasksAssignedToDate::pickupDeliveryRelationship},
    {"metaData", &TasksAssignedToDate::metaData},
    {"driverJobTotal", &TasksAssignedToDate::driverJobTotal},
    {"customerJobTotal", &TasksAssignedToDate::customerJobTotal},
    {"barcode", &TasksAssignedToDate::barcode},
    {"customerComment", &TasksAssignedToDate::customerComment},
};

// A member belongs here only if absent is a valid result for it. job_capacity is optional too but
// stays out, because its missing entry must read as 0.
const Key<OptInt> optionalIntegers[] = {
    {"hasFieldInput", &TasksAssignedToDate::hasFieldInput},
    {"hasPickup", &TasksAssignedToDate::hasPickup},
    {"hasDelivery", &TasksAssignedToDate::hasDelivery},
    {"isRouted", &TasksAssignedToDate::isRouted},
    {"jobId", &TasksAssignedToDate::jobId},
    {"userId", &TasksAssignedToDate::userId},
    {"jobStatus", &TasksAssignedToDate::jobStatus},
    {"jobType", &TasksAssignedToDate::jobType},
    {"deliveryJobId", &TasksAssignedToDate::deliveryJobId},
    {"pickupJobId", &TasksAssignedToDate::pickupJobId},
    {"vertical", &TasksAssignedToDate::vertical},
    {"related_job_count", &TasksAssignedToDate::related_job_count},
    {"related_job_type", &TasksAssignedToDate::related_job_type},
    {"route_id", &TasksAssignedToDate::route_id},
    {"other_dates_job_count", &TasksAssignedToDate::other_dates_job_count},
    {"just_now", &TasksAssignedToDate::just_now},
    {"time_left_in_seconds", &TasksAssignedToDate::time_left_in_seconds},
    {"accept_button", &TasksAssignedToDate::accept_button},
    {"customerRating", &TasksAssignedToDate::customerRating},
    {"verifyBarecodeAtDelivery", &TasksAssignedToDate::verifyBarecodeAtDelivery},
};

// Needs a struct of its own because the table is read in two parts: the archive constructor takes
// the rows with offlineChange false and readOfflineChanges() those with true. encode() ignores the
// flag and writes both kinds.
struct HistoryKey {
    const char *key;
    History member;
    bool offlineChange; // read with the offline changes
};
// The two true rows pair with deletedNotesArray and deletedScannerArray, which
// readOfflineChanges() reads by name. A row set to false keeps its default in a task from
// unarchiveOfflineChanges(), so added images and signatures are not available there.
const HistoryKey histories[] = {
    {"taskHistoryArray", &TasksAssignedToDate::taskHistoryArray, false},
    {"addedNotesArray", &TasksAssignedToDate::addedNotesArray, true},
    {"addedImagesArray", &TasksAssignedToDate::addedImagesArray, false},
    {"addedSignatureArray", &TasksAssignedToDate::addedSignatureArray, false},
    {"addedScannerArray", &TasksAssignedToDate::addedScannerArray, true},
};

// The rule slots the archive keeps; imageOptionalDropDownField is left out.
const Key<Rule> rules[] = {
    {"acceptOptionalField", &TasksAssignedToDate::acceptOptionalField},
    {"sliderOptionalField", &TasksAssignedToDate::sliderOptionalField},
    {"confirmOptionalField", &TasksAssignedToDate::confirmOptionalField},
    {"arrivedOptionalField", &TasksAssignedToDate::arrivedOptionalField},
    {"noteOptionalField", &TasksAssignedToDate::noteOptionalField},
    {"imageOptionalField", &TasksAssignedToDate::imageOptionalField},
    {"signatureOptionalField", &TasksAssignedToDate::signatureOptionalField},
    {"fleetNotificationField", &TasksAssignedToDate::fleetNotificationField},
    {"maskingOptionalField", &TasksAssignedToDate::maskingOptionalField},
    {"scannerOptionalField", &TasksAssignedToDate::scannerOptionalField},
    {"hideCancelOptionalField", &TasksAssignedToDate::hideCancelOptionalField},
    {"hideFailedOptionalField", &TasksAssignedToDate::hideFailedOptionalField},
    {"captionOptionalField", &TasksAssignedToDate::captionOptionalField},
    {"autoArriveOptionalField", &TasksAssignedToDate::autoArriveOptionalField},
    {"deliveryDisabled", &TasksAssignedToDate::deliveryDisabled},
    {"successfulRadius", &TasksAssignedToDate::successfulRadius},
};

// QStringLiteral takes only a literal, so names held in the tables are converted here at run time.
// They must stay within Latin-1.
QString k(const char *key) { return QString::fromLatin1(key); }
} // namespace

// Writes the task's entries under fixed names. A member added here needs a matching read in the
// archive constructor, or in readOfflineChanges() if sending offline changes depends on it. Some
// working state is not written, such as jobStatusLocallyChanged and addedCaptionForDropDownArray,
// and returnDelivery is worked out again on reading.
void TasksAssignedToDate::encode(kit::KeyedArchiver &coder) const
{
    using namespace archive;
    // This and the next three are plain integers with no absent state, so they need no null form.
    coder.encode(QStringLiteral("shortest_same_pickup_radius"), shortest_same_pickup_radius);
    coder.encode(QStringLiteral("isShortestTime"), isShortestTime);
    coder.encode(QStringLiteral("is_shortest_time_pool_enabled"), is_shortest_time_pool_enabled);
    coder.encode(QStringLiteral("broadcast_type"), broadcast_type);
    for (const auto &e : optionalTexts)
        coder.encode(k(e.key), textOrNull(this->*e.member));
    for (const auto &e : optionalIntegers)
        coder.encode(k(e.key), integerOrNull(this->*e.member));
    for (const auto &e : histories)
        coder.encode(k(e.key), recordsOrNull(this->*e.member));
    // A slot may hold no rule, hence the null test before dereferencing. The rule is written whole
    // under its slot's name, apart from any entry for it in appOptionalFieldArray.
    for (const auto &e : rules) {
        const auto &rule = this->*e.member;
        coder.encode(k(e.key), rule ? record(*rule) : null());
    }
    coder.encode(QStringLiteral("appOptionalFieldArray"), recordsOrNull(appOptionalFieldArray));
    coder.encode(QStringLiteral("deletedNotesArray"), records(deletedNotesArray));
    coder.encode(QStringLiteral("deletedScannerArray"), records(deletedScannerArray));
    // optional() makes the fields if the list has not been used yet, so archiving a task costs
    // that work even when no screen has shown them.
    coder.encode(QStringLiteral("customFieldArray"), recordsOrNull(customFieldArray.optional()));
    coder.encodeJson(QStringLiteral("referenceImageArray"), referenceImageArray);
    coder.encode(QStringLiteral("invoiceHtml"), invoiceHtml);
    coder.encode(QStringLiteral("imageUploadingStatus"), flagOrNull(imageUploadingStatus));
    coder.encode(QStringLiteral("imageDeletingStatus"), flagOrNull(imageDeletingStatus));
    coder.encode(QStringLiteral("travelledDistance"), decimalOrNull(travelledDistance));
    coder.encode(QStringLiteral("travelledTime"), decimalOrNull(travelledTime));
    coder.encodeJson(QStringLiteral("related_job_indexes"), related_job_indexes);
    coder.encode(QStringLiteral("isRatingEnabled"), flagOrNull(isRatingEnabled));
    coder.encode(QStringLiteral("addedCaptionArray"), recordsOrNull(addedCaptionArray));
    coder.encode(QStringLiteral("referenceImagesCaptionArray"), recordsOrNull(referenceImagesCaptionArray));
    coder.encode(QStringLiteral("orderId"), orderId);
    coder.encode(QStringLiteral("createdBy"), createdBy);
    coder.encode(QStringLiteral("job_capacity"), integerOrNull(job_capacity));
    coder.encode(QStringLiteral("isOTPGenerated"), isOTPGenerated);
    coder.encode(QStringLiteral("name"), name);
    coder.encode(QStringLiteral("jobCount"), jobCount);
    coder.encode(QStringLiteral("beforeStart"), beforeStart);
    coder.encode(QStringLiteral("isAllFieldsBeforeStart"), isAllFieldsBeforeStart);
    // The spelling of this name is part of the format and must match the one readOfflineChanges()
    // looks up.
    coder.encode(QStringLiteral("offlineConditinalData"), dictionaryListValue(offlineConditinalData));
}

// Restores a whole task. It does not check that the data is a task; unarchive() does so through
// holdsTask() before calling it. The order matters: starting values first, then the archived
// entries, then what is derived from them.
TasksAssignedToDate::TasksAssignedToDate(const kit::KeyedUnarchiver &coder)
{
    using namespace archive;
    // Must come before the reads, so that a starting value cannot replace an archived one.
    setInitialValues();
    // With no absent state to fall back on, a missing entry becomes 0 here and in the next three
    // lines.
    shortest_same_pickup_radius = integer(coder, QStringLiteral("shortest_same_pickup_radius")).value_or(0);
    isShortestTime = integer(coder, QStringLiteral("isShortestTime")).value_or(0);
    is_shortest_time_pool_enabled = integer(coder, QStringLiteral("is_shortest_time_pool_enabled")).value_or(0);
    broadcast_type = integer(coder, QStringLiteral("broadcast_type")).value_or(0);
    for (const auto &e : optionalTexts)
        this->*e.member = text(coder, k(e.key));
    // The assignment is unconditional, so a missing entry also clears the member's default:
    // customerRating starts at 0 but ends absent when the archive has no such entry.
    for (const auto &e : optionalIntegers)
        this->*e.member = integer(coder, k(e.key));
    // Rows marked as offline changes are skipped because readOfflineChanges() below reads them;
    // without the test they would be decoded twice.
    for (const auto &e : histories)
        if (!e.offlineChange)
            this->*e.member = recordList<TaskHistory>(coder, k(e.key));
    // Also sets customFieldArray, which the search for the returned-delivery field at the end
    // tests first.
    readOfflineChanges(coder);
    // An empty rule is left for fillMissingRules, which gives its slot the one all tasks share.
    for (const auto &e : rules)
        if (auto rule = nestedRecord<const AppOptionalFields>(coder, k(e.key)); rule && *rule != AppOptionalFields())
            this->*e.member = std::move(rule);
    // Has to be in place before fillMissingRules() runs, since that method works on this list as
    // well as on the slots.
    appOptionalFieldArray = recordList<const AppOptionalFields>(coder, QStringLiteral("appOptionalFieldArray"));
    // The member is a plain array, so it is replaced only when the entry holds a list; otherwise
    // it keeps its starting value. The same holds for related_job_indexes, invoiceHtml and
    // orderId.
    if (auto list = jsonList(coder, QStringLiteral("referenceImageArray")))
        referenceImageArray = *list;
    if (auto v = text(coder, QStringLiteral("invoiceHtml")))
        invoiceHtml = *v;
    imageUploadingStatus = flag(coder, QStringLiteral("imageUploadingStatus"));
    imageDeletingStatus = flag(coder, QStringLiteral("imageDeletingStatus"));
    travelledDistance = decimal(coder, QStringLiteral("travelledDistance"));
    travelledTime = decimal(coder, QStringLiteral("travelledTime"));
    if (auto list = jsonList(coder, QStringLiteral("related_job_indexes")))
        related_job_indexes = *list;
    isRatingEnabled = flag(coder, QStringLiteral("isRatingEnabled"));
    // Unlike the plain lists, an absent entry replaces the default empty list with no list at all,
    // so code using a restored task must test the optional first.
    addedCaptionArray = recordList<Caption>(coder, QStringLiteral("addedCaptionArray"));
    referenceImagesCaptionArray = recordList<Caption>(coder, QStringLiteral("referenceImagesCaptionArray"));
    if (auto v = text(coder, QStringLiteral("orderId")))
        orderId = *v;
    createdBy = integer(coder, QStringLiteral("createdBy")).value_or(0);
    // An absent capacity does not survive the round trip: encode() writes null for it, integer()
    // finds no number, and the result is 0.
    job_capacity = integer(coder, QStringLiteral("job_capacity")).value_or(0);
    // The fallback is 1, although the member itself starts at 0. An entry of 0 stays 0; an archive
    // without the entry gives 1.
    isOTPGenerated = integer(coder, QStringLiteral("isOTPGenerated")).value_or(1);
    name = text(coder, QStringLiteral("name")).value_or(QString());
    jobCount = integer(coder, QStringLiteral("jobCount")).value_or(0);
    beforeStart = flag(coder, QStringLiteral("beforeStart")).value_or(false);
    // Falls back to false when the entry is missing, the opposite of the member's own default of
    // true.
    isAllFieldsBeforeStart = flag(coder, QStringLiteral("isAllFieldsBeforeStart")).value_or(false);

    // Values the archive leaves out but the archived ones determine: a task restored offline must
    // behave like the one read from the platform.
    fillMissingRules();
    // Depends on values read above, so it must stay after them.
    updatePoolSort();
    // As isReturnedDelivery reads the field's record, without making it.
    if (customFieldArray)
        for (const auto &e : coder.value(QStringLiteral("customFieldArray")).elements()) {
            // Opens the raw record of one field, which leaves customFieldArray unmade. Both
            // entries must match as texts: label "is_returned_delivery" with data "1" sets the
            // flag, while data "0" or a missing entry, which compares unequal, leaves it alone.
            // One matching field is enough, and later ones cannot clear it.
            const kit::KeyedUnarchiver field(e);
            if (text(field, QStringLiteral("label")) == QLatin1String("is_returned_delivery")
                && text(field, QStringLiteral("data")) == QLatin1String("1"))
                returnDelivery = true;
        }
}

// The empty tag type selects this overload. Neither setInitialValues() nor fillMissingRules()
// runs, so the rule slots stay null and values such as jobId stay absent. Do not archive the
// result in place of the full task: encode() would write those defaults over the real values.
TasksAssignedToDate::TasksAssignedToDate(const kit::KeyedUnarchiver &coder, OfflineChangesOnly)
{
    readOfflineChanges(coder);
    // Their reader needs every field: made here, on the reader's thread.
    customFieldArray.optional();
}

// Shared by both archive constructors, so a restored task and the reduced one see the same offline
// changes. An entry added here reaches both.
void TasksAssignedToDate::readOfflineChanges(const kit::KeyedUnarchiver &coder)
{
    using namespace archive;
    for (const auto &e : histories)
        if (e.offlineChange)
            this->*e.member = recordList<TaskHistory>(coder, k(e.key));
    // The deleted lists have no absent state: when the entry cannot be read as a list they simply
    // stay as they were.
    if (auto list = recordList<TaskHistory>(coder, QStringLiteral("deletedNotesArray")))
        deletedNotesArray = *list;
    if (auto list = recordList<TaskHistory>(coder, QStringLiteral("deletedScannerArray")))
        deletedScannerArray = *list;
    // A cached day reads hundreds of tasks whose fields only the open task shows.
    customFieldArray = CustomFieldList::fromArchive(coder.value(QStringLiteral("customFieldArray")));
    offlineConditinalData = dictionaryList(coder, QStringLiteral("offlineConditinalData")).value_or(QList<QJsonObject>());
}

// Gives the bytes that unarchive() accepts. encode() writes no class entry itself, though
// holdsTask() requires one, so go through archive::record() rather than calling encode() directly.
QByteArray TasksAssignedToDate::archivedData() const
{
    return archive::record(*this).toCbor();
}

namespace {
// Both ways of unarchiving pass through this test, so unreadable data or a record of another class
// gives a null task instead of one full of defaults. Changing the text archiveClass() returns
// would make stored tasks fail it.
bool holdsTask(const kit::KeyedUnarchiver &coder)
{
    return coder.isValid() && coder.decodeString(archive::classKey) == TasksAssignedToDate::archiveClass();
}
} // namespace

TaskPtr TasksAssignedToDate::unarchive(const QByteArray &data)
{
    const kit::KeyedUnarchiver coder(data);
    return holdsTask(coder) ? std::make_shared<TasksAssignedToDate>(coder) : nullptr;
}

TaskPtr TasksAssignedToDate::unarchiveOfflineChanges(const QByteArray &data)
{
    const kit::KeyedUnarchiver coder(data);
    // Uses new because this constructor is private, and std::make_shared could not call it.
    return holdsTask(coder) ? TaskPtr(new TasksAssignedToDate(coder, OfflineChangesOnly{})) : nullptr;
}

} // namespace drovel
