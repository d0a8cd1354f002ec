// The copy of a task that the edit form and the section headers work on.
#include "model/TasksAssignedToDate.h"

namespace drovel {
namespace {
template <typename T>
QList<std::shared_ptr<T>> copies(const std::optional<QList<std::shared_ptr<T>>> &list)
{
    QList<std::shared_ptr<T>> out;
    for (const auto &e : list.value_or(QList<std::shared_ptr<T>>()))
        if (e)
            out << e->copy();
    return out;
}

AppOptionalFieldsPtr copyRule(const AppOptionalFieldsPtr &rule)
{
    return rule ? rule->copy() : std::make_shared<AppOptionalFields>(QJsonObject());
}
} // namespace

TaskPtr TasksAssignedToDate::copy() const
{
    auto t = std::make_shared<TasksAssignedToDate>(QJsonObject());
    t->customerEmail = customerEmail;
    t->customerPhone = customerPhone;
    t->customerUsername = customerUsername;
    t->hasFieldInput = hasFieldInput;
    t->hasPickup = hasPickup;
    t->hasDelivery = hasDelivery;
    t->isRouted = isRouted;
    t->jobAddress = jobAddress;
    t->jobDeliveryDatetime = jobDeliveryDatetime;
    t->jobDeliveryDateTimeInTwelveFormat = jobDeliveryDateTimeInTwelveFormat;
    t->jobDescription = jobDescription;
    t->jobId = jobId;
    t->userId = userId;
    t->jobLongitude = jobLongitude;
    t->jobLatitude = jobLatitude;
    t->jobPickupAddress = jobPickupAddress;
    t->jobPickupDatetime = jobPickupDatetime;
    t->jobPickupDateTimeInTwelveHoursFormat = jobPickupDateTimeInTwelveHoursFormat;
    t->jobPickupEmail = jobPickupEmail;
    t->jobPickupLatitude = jobPickupLatitude;
    t->jobPickupLongitude = jobPickupLongitude;
    t->isOTPGenerated = isOTPGenerated;
    t->job_capacity = job_capacity;
    t->jobPickupName = jobPickupName;
    t->jobStatus = jobStatus;
    t->jobTime = jobTime;
    t->jobTimeInTwelveHoursFormat = jobTimeInTwelveHoursFormat;
    t->jobType = jobType;
    t->deliveryJobId = deliveryJobId;
    t->pickupJobId = pickupJobId;
    t->pickupDeliveryRelationship = pickupDeliveryRelationship;
    t->invoiceHtml = invoiceHtml;
    t->imageUploadingStatus = imageUploadingStatus;
    t->imageDeletingStatus = imageDeletingStatus;
    t->travelledDistance = travelledDistance;
    t->travelledTime = travelledTime;
    t->vertical = vertical;
    t->related_job_count = related_job_count;
    t->other_dates_job_count = other_dates_job_count;
    t->related_job_type = related_job_type;
    t->route_id = route_id;
    t->just_now = just_now;
    t->time_left_in_seconds = time_left_in_seconds;
    t->jobCreationTime = jobCreationTime;
    t->accept_button = accept_button;
    t->metaData = metaData;
    t->driverJobTotal = driverJobTotal;
    t->customerJobTotal = customerJobTotal;
    t->customerRating = customerRating;
    t->customerComment = customerComment;
    t->isRatingEnabled = isRatingEnabled;
    t->orderId = orderId;
    t->createdBy = createdBy;
    t->verifyBarecodeAtDelivery = verifyBarecodeAtDelivery;
    t->barcode = barcode;
    t->isAudioDownloading = isAudioDownloading;
    t->errorStringForAudio = errorStringForAudio;
    t->returnDelivery = returnDelivery;
    t->jobStatusLocallyChanged = jobStatusLocallyChanged;
    t->name = name;
    t->jobCount = jobCount;
    t->beforeStart = beforeStart;
    t->isAllFieldsBeforeStart = isAllFieldsBeforeStart;

    t->acceptOptionalField = copyRule(acceptOptionalField);
    t->noteOptionalField = copyRule(noteOptionalField);
    t->imageOptionalField = copyRule(imageOptionalField);
    t->signatureOptionalField = copyRule(signatureOptionalField);
    t->arrivedOptionalField = copyRule(arrivedOptionalField);
    t->sliderOptionalField = copyRule(sliderOptionalField);
    t->confirmOptionalField = copyRule(confirmOptionalField);
    t->fleetNotificationField = copyRule(fleetNotificationField);
    t->maskingOptionalField = copyRule(maskingOptionalField);
    t->scannerOptionalField = copyRule(scannerOptionalField);
    t->hideCancelOptionalField = copyRule(hideCancelOptionalField);
    t->hideFailedOptionalField = copyRule(hideFailedOptionalField);
    t->captionOptionalField = copyRule(captionOptionalField);
    t->autoArriveOptionalField = copyRule(autoArriveOptionalField);
    t->deliveryDisabled = copyRule(deliveryDisabled);
    t->successfulRadius = copyRule(successfulRadius);

    t->taskHistoryArray = copies(taskHistoryArray);
    t->addedNotesArray = copies(addedNotesArray);
    t->deletedNotesArray = copies(std::optional(deletedNotesArray));
    t->addedImagesArray = copies(addedImagesArray);
    t->addedSignatureArray = copies(addedSignatureArray);
    t->addedScannerArray = copies(addedScannerArray);
    t->deletedScannerArray = copies(std::optional(deletedScannerArray));
    t->appOptionalFieldArray = copies(appOptionalFieldArray);
    t->addedCaptionArray = copies(addedCaptionArray);
    t->referenceImagesCaptionArray = copies(referenceImagesCaptionArray);

    // One memo for the whole list keeps a field that also stands under an option one record.
    QList<CustomFieldsPtr> fields;
    CustomFields::CopyMemo memo;
    for (const auto &f : customFieldArray.value_or(QList<CustomFieldsPtr>()))
        if (f)
            fields << f->copy(memo);
    t->customFieldArray = fields;

    t->referenceImageArray = referenceImageArray;
    t->related_job_indexes = related_job_indexes;
    return t;
}

} // namespace drovel
