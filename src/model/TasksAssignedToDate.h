#pragma once
#include "model/AppOptionalFields.h"
#include "model/Caption.h"
#include "model/CustomFieldList.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {
namespace json {
class ObjectView;
}

class MappedBytes;
class TasksAssignedToDate;
using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// One task of the agent: a pickup or delivery point with its times, customer, status and type, the
// platform's workflow rules, custom fields and history, and the working state the task screens keep.
class TasksAssignedToDate {
public:
    // Reads the platform's task object. Never fails: a missing or mistyped value gives its default.
    explicit TasksAssignedToDate(const QJsonObject &json, const std::optional<QString> &displayTimeFormat = std::nullopt);
    // The same object read in place (util/JsonView.h): the same record as from QJsonDocument's.
    explicit TasksAssignedToDate(const json::ObjectView &json,
                                 const std::optional<QString> &displayTimeFormat = std::nullopt);
    static TaskPtr initWithJSON(const QJsonObject &json, const std::optional<QString> &displayTimeFormat = std::nullopt);
    // The items of a reply's "data" list, read in place from the reply's bytes a few at a time: the
    // record initWithJSON makes of each task object, null for an item that is none. Absent when
    // "data" is not a list.
    static std::optional<QList<TaskPtr>> itemsFromReply(const QByteArray &reply);
    // The same, the bytes handed over in a mapping of their own: they go as the records are made,
    // so both are never whole in memory together.
    static std::optional<QList<TaskPtr>> itemsFromReply(MappedBytes &&reply);
    // The task objects of a reply's "data" list, as itemsFromReply reads them; anything else in the
    // list is passed over.
    static QList<TaskPtr> listFromReply(const QByteArray &reply);

    // Keyed archive, as the offline store keeps tasks.
    explicit TasksAssignedToDate(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("TasksAssignedToDate"); }
    QByteArray archivedData() const;
    // Null when the data holds no archived task.
    static TaskPtr unarchive(const QByteArray &data);
    // Only what the task's offline changes are made of (its notes and barcodes added and deleted,
    // its custom fields, read whole, and its conditional choices), every other value left at its
    // default: for a reader that sends the changes and needs nothing else. Null as unarchive.
    static TaskPtr unarchiveOfflineChanges(const QByteArray &data);

    // A task that shares nothing the screens edit with this one.
    TaskPtr copy() const;

    // Rules are read-only and shared: a new value goes in a copy of the slot's rule, which takes its
    // place in the slot and in appOptionalFieldArray, where it stood there.
    void setRuleValue(AppOptionalFieldsPtr TasksAssignedToDate::*slot, std::optional<qint64> value);

    // Request forms of the custom fields (the "meta_data" of task editing).
    QJsonObject customFieldsMetaData() const;
    QJsonObject customFieldBaseDictionary(const CustomFields &field) const;
    QJsonObject tableFieldDictionary(const CustomFields &field) const;
    QJsonArray dropdownOptionDictionaries(const CustomFields &field) const;
    QJsonArray conditionalOptionDictionaries(const CustomFields &field, bool isCheckbox) const;
    // The option entries of the conditional field at position p of list. The fields a chosen
    // option shows follow it in the list; they are taken from there and removed.
    QJsonArray customFieldsAsDictionaries(const CustomFieldsPtr &field, qsizetype p, QList<CustomFieldsPtr> &list,
                                          bool isCheckbox) const;
    QJsonArray captionsAsDictionaries() const;

    // The values.
    qint64 routeValue = 0;
    qint64 dotLineValue = 0;
    std::optional<QString> customerEmail;
    std::optional<QString> customerPhone;
    std::optional<QString> customerUsername;
    std::optional<qint64> hasFieldInput;
    std::optional<qint64> hasPickup;
    std::optional<qint64> hasDelivery;
    std::optional<qint64> isRouted;
    std::optional<QString> jobAddress;
    std::optional<QString> jobDeliveryDatetime;
    std::optional<QString> jobDeliveryDateTimeInTwelveFormat;
    std::optional<QString> jobDescription;
    std::optional<qint64> jobId;
    std::optional<qint64> userId;
    std::optional<QString> jobLongitude;
    std::optional<QString> jobLatitude;
    std::optional<QString> jobPickupAddress;
    std::optional<QString> jobPickupDatetime;
    std::optional<QString> jobPickupDateTimeInTwelveHoursFormat;
    std::optional<QString> jobPickupEmail;
    std::optional<QString> jobPickupLatitude;
    std::optional<QString> jobPickupLongitude;
    qint64 isOTPGenerated = 0;
    std::optional<qint64> job_capacity = 0;
    std::optional<QString> jobPickupName;
    // One of JOB_STATUS.
    std::optional<qint64> jobStatus;
    std::optional<QString> jobTime;
    std::optional<QString> jobTimeInTwelveHoursFormat;
    // 0 a pickup, 1 a delivery.
    std::optional<qint64> jobType;
    std::optional<qint64> deliveryJobId;
    std::optional<qint64> pickupJobId;
    std::optional<QString> pickupDeliveryRelationship;
    std::optional<QList<TaskHistoryPtr>> taskHistoryArray;
    std::optional<QList<AppOptionalFieldsPtr>> appOptionalFieldArray;
    AppOptionalFieldsPtr acceptOptionalField;
    AppOptionalFieldsPtr noteOptionalField;
    AppOptionalFieldsPtr imageOptionalField;
    AppOptionalFieldsPtr imageOptionalDropDownField;
    AppOptionalFieldsPtr signatureOptionalField;
    AppOptionalFieldsPtr arrivedOptionalField;
    AppOptionalFieldsPtr sliderOptionalField;
    AppOptionalFieldsPtr confirmOptionalField;
    AppOptionalFieldsPtr fleetNotificationField;
    AppOptionalFieldsPtr maskingOptionalField;
    AppOptionalFieldsPtr scannerOptionalField;
    AppOptionalFieldsPtr hideCancelOptionalField;
    AppOptionalFieldsPtr hideFailedOptionalField;
    AppOptionalFieldsPtr captionOptionalField;
    AppOptionalFieldsPtr autoArriveOptionalField;
    AppOptionalFieldsPtr deliveryDisabled;
    AppOptionalFieldsPtr successfulRadius;
    std::optional<QList<TaskHistoryPtr>> addedNotesArray = QList<TaskHistoryPtr>();
    // Notes deleted offline, waiting for the sync.
    QList<TaskHistoryPtr> deletedNotesArray;
    std::optional<QList<TaskHistoryPtr>> addedImagesArray;
    // Index-aligned with addedImagesArray.
    std::optional<QList<CaptionPtr>> addedCaptionArray = QList<CaptionPtr>();
    std::optional<QList<QList<CaptionPtr>>> addedCaptionForDropDownArray;
    std::optional<QList<TaskHistoryPtr>> addedSignatureArray;
    std::optional<QList<TaskHistoryPtr>> addedScannerArray;
    QList<TaskHistoryPtr> deletedScannerArray;
    // Made on first use for a task read from a reply (see CustomFieldList).
    CustomFieldList customFieldArray;
    QList<QJsonObject> offlineConditinalData;
    QString currentChildFieldName;
    QJsonArray referenceImageArray;
    std::optional<QList<CaptionPtr>> referenceImagesCaptionArray = QList<CaptionPtr>();
    QString invoiceHtml;
    QString veskCustomerId;
    std::optional<double> travelledDistance;
    std::optional<double> travelledTime = 0;
    std::optional<qint64> vertical = 0;
    std::optional<qint64> related_job_count;
    std::optional<qint64> other_dates_job_count;
    std::optional<qint64> related_job_type;
    std::optional<qint64> route_id;
    QJsonArray related_job_indexes;
    std::optional<qint64> just_now;
    std::optional<qint64> time_left_in_seconds;
    // Start of an offer's countdown.
    QDateTime jobCreationTime;
    std::optional<qint64> accept_button;
    std::optional<QString> metaData;
    std::optional<QString> driverJobTotal = QString();
    std::optional<QString> customerJobTotal = QString();
    std::optional<qint64> customerRating = 0;
    std::optional<QString> customerComment = QString();
    QString orderId;
    qint64 createdBy = 0;
    QString selectedjobId;
    std::optional<qint64> verifyBarecodeAtDelivery = 0;
    std::optional<QString> barcode = QString();
    QString errorStringForAudio;
    // The status to restore when a change sent to the platform fails; -1 for none.
    qint64 jobStatusLocallyChanged = -1;
    QString name;
    std::optional<QString> exportTaskLocalURL;
    qint64 jobCount = 0;
    qint64 selectdIndex = 0;
    qint64 barCodeVerified = 0;
    qint64 broadcast_type = 0;
    qint64 isShortestTime = 0;
    qint64 is_shortest_time_pool_enabled = 0;
    qint64 shortest_same_pickup_radius = 0;
    // The flags together, packed: a day holds hundreds of tasks.
    std::optional<bool> imageUploadingStatus = false;
    std::optional<bool> imageDeletingStatus = false;
    std::optional<bool> isRatingEnabled = false;
    bool isAudioDownloading = false;
    bool returnDelivery = false;
    bool beforeStart = false;
    bool isAllFieldsBeforeStart = true;
    bool isAddPoolSort = false;

private:
    struct OfflineChangesOnly {};
    TasksAssignedToDate(const kit::KeyedUnarchiver &coder, OfflineChangesOnly);
    void readOfflineChanges(const kit::KeyedUnarchiver &coder);
    void setInitialValues();
    // Places the rules read (appended to appOptionalFieldArray) and points the slots left empty to
    // the shared empty rules.
    void fillMissingRules(std::vector<AppOptionalFields> read = {});
    template <typename Object>
    void readJson(const Object &json, const std::optional<QString> &displayTimeFormat);
    template <typename Value>
    void readHistory(const Value &history);
    template <typename Object>
    void readFields(const Object &fields);
    template <typename Array>
    void readCustomFields(const Array &list);
    void updatePoolSort();
    static bool isReturnedDelivery(const CustomFields &field);
    // The request item of one field; absent for a type the platform takes no item for.
    std::optional<QJsonObject> requestItem(const CustomFieldsPtr &field, qsizetype p, QList<CustomFieldsPtr> &list,
                                           bool nested) const;
};

} // namespace drovel
