#include "model/TasksAssignedToDate.h"

#include "kit/core/Clock.h"
#include "model/ModelSupport.h"
#include "model/TaskReadingSettings.h"
#include "util/Localization.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"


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
    auto printable = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; };
    return s.size() >= 2 && printable(s[0]) && printable(s[1]);
}

// A phone number without its spaces, when at least two characters as a reader sees them remain.
std::optional<QString> phoneFrom(const QString &raw)
{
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
    const QString shown = model::wallClockText(sent, kServerPattern, pattern, localeId);
    return shown.isEmpty() ? unsupportedTimezoneText() : shown;
}

struct RuleSlot {
    const char *label;
    AppOptionalFieldsPtr TasksAssignedToDate::*slot;
};
} // namespace

TaskPtr TasksAssignedToDate::initWithJSON(const QJsonObject &json, const std::optional<QString> &displayTimeFormat)
{
    return std::make_shared<TasksAssignedToDate>(json, displayTimeFormat);
}

void TasksAssignedToDate::setInitialValues()
{
    jobCreationTime = kit::Clock::now();
    errorStringForAudio = audioDownloadingText();
    fillMissingRules();
}

// A rule the platform did not send reads as an empty one; each task owns its own, as screens edit them.
void TasksAssignedToDate::fillMissingRules()
{
    for (auto *slot : {&acceptOptionalField, &noteOptionalField, &imageOptionalField, &imageOptionalDropDownField,
                       &signatureOptionalField, &arrivedOptionalField, &sliderOptionalField, &confirmOptionalField,
                       &fleetNotificationField, &maskingOptionalField, &scannerOptionalField,
                       &hideCancelOptionalField, &hideFailedOptionalField, &captionOptionalField,
                       &autoArriveOptionalField, &deliveryDisabled, &successfulRadius})
        if (!*slot)
            *slot = std::make_shared<AppOptionalFields>();
}

TasksAssignedToDate::TasksAssignedToDate(const QJsonObject &json, const std::optional<QString> &displayTimeFormat)
{
    // The rules the reply leaves out are filled in at the end, so none is made only to be replaced.
    jobCreationTime = kit::Clock::now();
    errorStringForAudio = audioDownloadingText();
    const TaskReadingSettings settings = TaskReadingSettings::current();

    customerEmail = json::text(json, QStringLiteral("customer_email")).value_or(QString());

    customerPhone = QString();
    if (auto phone = json::text(json, QStringLiteral("customer_phone"))) {
        if (auto p = phoneFrom(*phone))
            customerPhone = *p;
        else if (auto pickupPhone = json::text(json, QStringLiteral("job_pickup_phone")))
            customerPhone = phoneFrom(*pickupPhone).value_or(QString());
    }

    if (auto v = json::numberOrText(json, QStringLiteral("is_otp_generated")))
        isOTPGenerated = *v;
    customerUsername = json::text(json, QStringLiteral("customer_username")).value_or(QString());
    hasFieldInput = json::wholeNumber(json, QStringLiteral("has_field_input")).value_or(0);
    hasPickup = json::wholeNumber(json, QStringLiteral("has_pickup")).value_or(0);
    hasDelivery = json::wholeNumber(json, QStringLiteral("has_delivery")).value_or(0);
    isRouted = json::wholeNumber(json, QStringLiteral("is_routed")).value_or(0);
    jobId = json::wholeNumber(json, QStringLiteral("job_id")).value_or(0);
    userId = json::wholeNumber(json, QStringLiteral("user_id")).value_or(0);
    if (auto v = json::wholeNumber(json, QStringLiteral("job_status")))
        jobStatus = *v;

    jobTime = QString();
    if (auto t = json::text(json, QStringLiteral("job_time"))) {
        jobTime = *t;
        jobTimeInTwelveHoursFormat = displayTime(*t, kTwelveHourPattern, kPosix);
    }

    if (auto type = json::wholeNumber(json, QStringLiteral("job_type"))) {
        jobType = *type;
        deliveryJobId = json::wholeNumber(json, QStringLiteral("delivery_job_id")).value_or(0);
        pickupJobId = json::wholeNumber(json, QStringLiteral("pickup_job_id")).value_or(0);
    }

    jobPickupAddress = json::text(json, QStringLiteral("job_pickup_address")).value_or(QString());

    // Pickup and delivery times are shown in the agent's language and chosen time format.
    const QString language = currentLanguageCode();
    QString pattern = kTwelveHourPattern;
    if (settings.profileHeld && !settings.timeFormat.isEmpty())
        pattern = settings.timeFormat;
    else if (displayTimeFormat && !displayTimeFormat->isEmpty())
        pattern = *displayTimeFormat;

    jobPickupDatetime = QString();
    if (auto t = json::text(json, QStringLiteral("job_pickup_datetime"))) {
        jobPickupDatetime = *t;
        jobPickupDateTimeInTwelveHoursFormat = displayTime(*t, pattern, language);
    }

    jobPickupEmail = json::text(json, QStringLiteral("job_pickup_email")).value_or(QString());
    jobPickupLatitude = json::text(json, QStringLiteral("job_pickup_latitude")).value_or(QString());
    jobPickupLongitude = json::textBlankCleared(json, QStringLiteral("job_pickup_longitude")).value_or(QString());
    jobPickupName = json::textBlankCleared(json, QStringLiteral("job_pickup_name")).value_or(QString());
    if (auto v = json::text(json, QStringLiteral("name")))
        name = *v;
    jobAddress = json::textBlankCleared(json, QStringLiteral("job_address")).value_or(QString());

    jobDeliveryDatetime = QString();
    if (auto t = json::text(json, QStringLiteral("job_delivery_datetime"))) {
        jobDeliveryDatetime = *t;
        jobDeliveryDateTimeInTwelveFormat = displayTime(*t, pattern, language);
    }

    jobDescription = json::textBlankCleared(json, QStringLiteral("job_description")).value_or(QString());
    jobLongitude = json::textBlankCleared(json, QStringLiteral("job_longitude")).value_or(QString());
    jobLatitude = json::textBlankCleared(json, QStringLiteral("job_latitude")).value_or(QString());
    pickupDeliveryRelationship = json::text(json, QStringLiteral("pickup_delivery_relationship")).value_or(QString());
    jobCount = json::wholeNumber(json, QStringLiteral("job_count")).value_or(0);

    readHistory(json);
    const auto fields = json::object(json, QStringLiteral("fields"));
    if (fields) {
        readFields(*fields);
    } else {
        appOptionalFieldArray = QList<AppOptionalFieldsPtr>();
        customFieldArray = QList<CustomFieldsPtr>();
    }

    // A decimal sent as a text that is no number stays unknown; a missing one is 0.
    for (auto [key, field] : {std::pair{&kTravelledDistance, &travelledDistance},
                              std::pair{&kTravelledTime, &travelledTime}}) {
        const auto d = json::decimal(json, *key);
        *field = d || json.value(*key).isString() ? d : 0;
    }

    for (auto [key, field] : {std::pair{&kVertical, &vertical}, std::pair{&kRelatedJobCount, &related_job_count},
                              std::pair{&kRelatedJobType, &related_job_type}, std::pair{&kRouteId, &route_id},
                              std::pair{&kOtherDatesJobCount, &other_dates_job_count},
                              std::pair{&kJustNow, &just_now},
                              std::pair{&kTimeLeftInSeconds, &time_left_in_seconds},
                              std::pair{&kAcceptButton, &accept_button}})
        *field = json::numberOrText(json, *key).value_or(0);

    if (auto v = json::textOrNumberAsText(json, QStringLiteral("barcode")))
        barcode = *v;
    if (auto v = json::array(json, QStringLiteral("related_job_indexes")))
        related_job_indexes = *v;
    if (auto v = json::wholeNumber(json, QStringLiteral("RouteNumber")))
        routeValue = *v;
    if (auto v = json::text(json, QStringLiteral("m")))
        metaData = *v;
    driverJobTotal = json::textOrNumberAsText(json, QStringLiteral("driver_job_total")).value_or(QString());
    customerJobTotal = json::textOrNumberAsText(json, QStringLiteral("customer_job_total")).value_or(QString());

    if (fields) {
        if (auto v = json::numberOrText(*fields, QStringLiteral("verify_barcode_at_delivery")))
            verifyBarecodeAtDelivery = *v;
    }

    if (settings.profileHeld && settings.ratingComments == 1) {
        if (fields && fields->contains(QStringLiteral("is_rating_comment_enabled"))) {
            const QJsonValue v = fields->value(QStringLiteral("is_rating_comment_enabled"));
            if (v.isBool())
                isRatingEnabled = v.toBool();
            else if (v.isDouble())
                isRatingEnabled = v.toDouble() != 0;
            else if (v.isString())
                isRatingEnabled = v.toString() == QLatin1String("1");
        }
        customerRating = json::numberOrText(json, QStringLiteral("customer_rating")).value_or(0);
        customerComment = json::textOrNumberAsText(json, QStringLiteral("driver_comment")).value_or(QString());
    }

    if (auto v = json::text(json, QStringLiteral("order_id")))
        orderId = *v;
    if (auto v = json::numberOrTextKept(json, QStringLiteral("created_by")))
        createdBy = *v;
    if (auto v = json::numberOrTextKept(json, QStringLiteral("job_capacity")))
        job_capacity = *v;
    fillMissingRules();
}

void TasksAssignedToDate::readHistory(const QJsonObject &json)
{
    taskHistoryArray = addedImagesArray = addedNotesArray = addedSignatureArray = addedScannerArray =
        QList<TaskHistoryPtr>();
    const auto history = json::array(json, QStringLiteral("task_history"));
    if (!history)
        return;
    if (!addedCaptionArray)
        addedCaptionArray = QList<CaptionPtr>();
    for (const auto &e : *history) {
        if (!e.isObject())
            continue;
        const QJsonObject entry = e.toObject();
        const QJsonValue typeValue = entry.value(QStringLiteral("type"));
        if (!typeValue.isString())
            continue;
        const QString type = typeValue.toString();
        std::optional<QList<TaskHistoryPtr>> *list = nullptr;
        if (type == QLatin1String("image_added"))
            list = &addedImagesArray;
        else if (type == QLatin1String("text_added") || type == QLatin1String("text_updated"))
            list = &addedNotesArray;
        else if (type == QLatin1String("signature_image_added"))
            list = &addedSignatureArray;
        else if (type == QLatin1String("state_changed"))
            list = &taskHistoryArray;
        else if (type == QLatin1String("barcode_added") || type == QLatin1String("barcode_updated"))
            list = &addedScannerArray;
        if (!list)
            continue;
        auto item = std::make_shared<TaskHistory>(entry);
        (*list)->append(item);
        if (list == &addedImagesArray) {
            auto caption = std::make_shared<Caption>(QJsonObject());
            caption->caption_data = item->extra_fields;
            caption->image_url = item->taskDescription;
            addedCaptionArray->append(caption);
        }
    }
}

void TasksAssignedToDate::readFields(const QJsonObject &fields)
{
    if (auto autoAssign = json::object(fields, QStringLiteral("auto_assign"))) {
        auto read = [&](const char *key) {
            return json::parseWholeNumber(json::stringFromAny(autoAssign->value(QString::fromLatin1(key)))).value_or(0);
        };
        broadcast_type = read("broadcast_type");
        isShortestTime = read("isShortestTime");
        is_shortest_time_pool_enabled = read("is_shortest_time_pool_enabled");
        shortest_same_pickup_radius = read("shortest_same_pickup_radius");
        updatePoolSort();
    }

    static const RuleSlot slots[] = {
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
    appOptionalFieldArray = QList<AppOptionalFieldsPtr>();
    // Read through a const array: a loop that may write would copy the reply's array first.
    if (const auto rules = json::array(fields, QStringLiteral("app_optional_fields"))) {
        appOptionalFieldArray->reserve(rules->size());
        for (const auto &e : *rules) {
            if (!e.isObject())
                continue;
            auto rule = std::make_shared<AppOptionalFields>(e.toObject());
            appOptionalFieldArray->append(rule);
            for (const auto &s : slots)
                if (rule->label == QLatin1String(s.label))
                    this->*s.slot = rule;
        }
    }

    customFieldArray = QList<CustomFieldsPtr>();
    if (auto list = json::array(fields, QStringLiteral("custom_field")))
        readCustomFields(*list);

    if (auto images = json::array(fields, QStringLiteral("ref_images"))) {
        referenceImageArray = *images;
        if (!referenceImagesCaptionArray)
            referenceImagesCaptionArray = QList<CaptionPtr>();
        for (qsizetype i = 0; i < images->size(); ++i)
            referenceImagesCaptionArray->append(std::make_shared<Caption>(QJsonObject()));
    }

    if (auto extras = json::object(fields, QStringLiteral("extras"))) {
        invoiceHtml = json::text(*extras, QStringLiteral("invoice_html")).value_or(QString());
        if (auto info = json::object(*extras, QStringLiteral("job_additional_info")))
            if (info->contains(QStringLiteral("vesk_customer_id")))
                veskCustomerId = json::stringFromAny(info->value(QStringLiteral("vesk_customer_id")));
    } else {
        invoiceHtml.clear();
    }
}

// The task's own flags come from every field now; the field records wait for their first use.
void TasksAssignedToDate::readCustomFields(const QJsonArray &list)
{
    customFieldArray = CustomFieldList::fromJson(list);
    for (const auto &e : list) {
        if (!e.isObject())
            continue;
        const QJsonObject field = e.toObject();
        if (CustomFields::labelFrom(field) == QLatin1String("is_returned_delivery")
            && isReturnedDelivery(CustomFields(field)))
            returnDelivery = true;
        if (CustomFields::beforeStartFrom(field))
            beforeStart = true;
        else
            isAllFieldsBeforeStart = false;
    }
}

bool TasksAssignedToDate::isReturnedDelivery(const CustomFields &field)
{
    return field.label == QLatin1String("is_returned_delivery") && field.data == QLatin1String("1");
}

void TasksAssignedToDate::updatePoolSort()
{
    if (broadcast_type == 4 && isShortestTime == 1 && is_shortest_time_pool_enabled == 1)
        isAddPoolSort = true;
}

} // namespace drovel
