// The copy of a task that the edit form and the section headers work on.
#include "model/TasksAssignedToDate.h"

#include "model/RecordField.h"

namespace drovel {
namespace {
using T = TasksAssignedToDate;

// Copied as they stand: values, and the JSON lists (values themselves).
const auto values = std::tuple{
    &T::customerEmail, &T::customerPhone, &T::customerUsername, &T::hasFieldInput, &T::hasPickup, &T::hasDelivery,
    &T::isRouted, &T::jobAddress, &T::jobDeliveryDatetime, &T::jobDeliveryDateTimeInTwelveFormat,
    &T::jobDescription, &T::jobId, &T::userId, &T::jobLongitude, &T::jobLatitude, &T::jobPickupAddress,
    &T::jobPickupDatetime, &T::jobPickupDateTimeInTwelveHoursFormat, &T::jobPickupEmail, &T::jobPickupLatitude,
    &T::jobPickupLongitude, &T::isOTPGenerated, &T::job_capacity, &T::jobPickupName, &T::jobStatus, &T::jobTime,
    &T::jobTimeInTwelveHoursFormat, &T::jobType, &T::deliveryJobId, &T::pickupJobId, &T::pickupDeliveryRelationship,
    &T::invoiceHtml, &T::imageUploadingStatus, &T::imageDeletingStatus, &T::travelledDistance, &T::travelledTime,
    &T::vertical, &T::related_job_count, &T::other_dates_job_count, &T::related_job_type, &T::route_id,
    &T::just_now, &T::time_left_in_seconds, &T::jobCreationTime, &T::accept_button, &T::metaData,
    &T::driverJobTotal, &T::customerJobTotal, &T::customerRating, &T::customerComment, &T::isRatingEnabled,
    &T::orderId, &T::createdBy, &T::verifyBarecodeAtDelivery, &T::barcode, &T::isAudioDownloading,
    &T::errorStringForAudio, &T::returnDelivery, &T::jobStatusLocallyChanged, &T::name, &T::jobCount,
    &T::beforeStart, &T::isAllFieldsBeforeStart, &T::referenceImageArray, &T::related_job_indexes};

// Workflow rules: read-only, so the copy shares the source's.
AppOptionalFieldsPtr T::*const rules[] = {
    &T::acceptOptionalField, &T::noteOptionalField, &T::imageOptionalField, &T::signatureOptionalField,
    &T::arrivedOptionalField, &T::sliderOptionalField, &T::confirmOptionalField, &T::fleetNotificationField,
    &T::maskingOptionalField, &T::scannerOptionalField, &T::hideCancelOptionalField, &T::hideFailedOptionalField,
    &T::captionOptionalField, &T::autoArriveOptionalField, &T::deliveryDisabled, &T::successfulRadius};

// Lists of records: the copy's lists hold copies of the elements; an absent list becomes empty.
const auto recordLists = std::tuple{
    &T::taskHistoryArray, &T::addedNotesArray, &T::deletedNotesArray, &T::addedImagesArray, &T::addedSignatureArray,
    &T::addedScannerArray, &T::deletedScannerArray, &T::appOptionalFieldArray, &T::addedCaptionArray,
    &T::referenceImagesCaptionArray};

template <typename T>
QList<std::shared_ptr<T>> copies(const QList<std::shared_ptr<T>> &list)
{
    QList<std::shared_ptr<T>> out;
    for (const auto &e : list)
        if (e)
            out << e->copy();
    return out;
}

template <typename T>
QList<std::shared_ptr<T>> copies(const std::optional<QList<std::shared_ptr<T>>> &list)
{
    return list ? copies(*list) : QList<std::shared_ptr<T>>();
}
} // namespace

TaskPtr TasksAssignedToDate::copy() const
{
    auto t = std::make_shared<TasksAssignedToDate>(QJsonObject());
    record::copyValues(*this, *t, values);
    // A slot the source lacks keeps the empty rule the new task was given.
    for (const auto rule : rules)
        if (this->*rule)
            t.get()->*rule = this->*rule;
    std::apply([&](auto... list) { ((t.get()->*list = copies(this->*list)), ...); }, recordLists);

    // One memo for the whole list keeps a field that also stands under an option one record.
    QList<CustomFieldsPtr> fields;
    CustomFields::CopyMemo memo;
    for (const auto &f : customFieldArray.value_or(QList<CustomFieldsPtr>()))
        if (f)
            fields << f->copy(memo);
    t->customFieldArray = fields;
    return t;
}

} // namespace drovel
