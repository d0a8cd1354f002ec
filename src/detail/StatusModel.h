#pragma once
#include "state/InvoiceResult.h"
#include "detail/StatusModelDelegate.h"

#include "model/TasksAssignedToDate.h"

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace drovel {

class OfflineDataModel;

// The status workflow of the task open on the detail screen (the session's selected task): what
// the status controls show, which status comes next, and the road of one change (location points,
// the offline sync pass, the request or the change kept on the device) with its reply. One per
// process (Singleton::statusModel). Main thread only; it asks the screen through its delegate and
// never presents a screen itself.
class StatusModel : public std::enable_shared_from_this<StatusModel> {
public:
    static std::shared_ptr<StatusModel> make();
    ~StatusModel();

    // ---- Control fields (recomputed by updateStatusView) ----
    // 1 positive control alone, 2 positive and negative, 3 "Go to delivery", 4 none (finished).
    std::optional<int> viewShowStatus;
    std::optional<QString> acceptTitle;
    std::optional<QString> rejectTitle;
    std::optional<QString> stateTitle;
    std::optional<QString> loadingTitle;
    std::optional<QColor> positiveStatusColor;
    // The history line of the change being prepared: "description" and "creation_datetime".
    QMap<QString, QString> dictionary;
    // The status's English name ("Accepted", "Started", ...), kept with offline changes.
    QString taskUpdatingStatus;
    // 1 s wait steps spent on another running location upload, and location uploads tried.
    int hitProgessCount = 0;
    int locationUpdateCount = 0;
    // The sync flag written with the task's stored record: 1 in step, 0 changed offline.
    qint64 syncStatus = 1;
    bool hideLeftButton = false;
    const std::shared_ptr<OfflineDataModel> offlineModel;
    // Set while an automatic arrival is on its way.
    bool isAutoArrivalDirectHit = false;

    // The detail screen. With a lifetime object, the delegate is forgotten once that is destroyed
    // (a screen passes itself).
    void setDelegate(StatusModelDelegate *delegate, QObject *lifetime = nullptr);
    StatusModelDelegate *delegate() const;

    // ---- Controls and the next status ----
    void updateStatusView();
    void positiveAction();
    // False when the choice was refused (an image still uploading).
    bool negativeAction(const QString &title);
    void confirmNegativeStatus(qint64 previousStatus, const QString &prompt);
    // Starts a change of the selected task; nothing when a change of that task is still on its road.
    void changeStatus(qint64 status, const QString &reason);
    // True while a change of the job is on its road.
    bool isChangeOnRoad(qint64 jobId) const;

    // ---- Required fields ----
    // True when the change may go on; false after a banner or the "Field(s) Mandatory" alert.
    bool checkMandatoryFields(TasksAssignedToDate &task);
    // The custom-field lines of that alert; "Uploading" after an upload banner.
    QString mandatoryFieldsMissing(TasksAssignedToDate &task);
    static void dropBlankAddedEntries(TasksAssignedToDate &task);
    static QString missingNotesLine(const TasksAssignedToDate &task);
    static QString missingImageLine(const TasksAssignedToDate &task);
    static QString missingSignatureLine(const TasksAssignedToDate &task);
    static QString missingBarcodeLine(const TasksAssignedToDate &task);
    static bool hasCheckedChecklistItem(qsizetype index, const TasksAssignedToDate &task);

    // ---- The road of one change ----
    void submitStatusChange(qint64 status, const QString &reason);
    void onLocationUploadResponse(bool success, const QJsonObject &reply, qint64 status, const QString &reason);
    void handleOfflineSyncResult(bool success, qint64 status, const QString &reason);
    void sendStatusAfterSync(qint64 status, const QString &reason, const TaskPtr &task);
    // Builds and sends "change_job_status" for the task, or answers with the local 999 reply when
    // offline; the answer reaches onChangeJobStatusResponse on the main thread, after the call.
    void sendChangeJobStatus(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                             const TaskPtr &task);
    // The detail screen's retry of a failed sync before a change.
    void retryStatusSync(qint64 status, const QString &reason);
    void applyStatusOffline(qint64 status, const QString &reason);
    void storeOfflineStatusChange(qint64 status, const QString &reason);

    // ---- Replies ----
    void onChangeJobStatusResponse(bool success, const QJsonObject &reply, qint64 status, const TaskPtr &task,
                                   const QString &reason);
    void applyStatusResult(qint64 status, qint64 jobId, bool earningsShown, bool tellDelegate,
                           std::optional<qint64> acceptValue, bool storeRelated);
    // An accepted change of that task, asked by the detail's own status list: the task takes it in
    // memory and in the store whether or not the detail is still there.
    void applyAcceptedChange(const TaskPtr &task, qint64 status, std::optional<qint64> acceptValue);
    void updateRelatedTasks(qint64 status, bool storeOffline, qint64 jobId);
    // 0 invoice stored, 1 none, 2 payment pending, 3 none for a pickup with a delivery; or a message.
    using InvoiceResult = drovel::InvoiceResult;
    void onInvoiceResult(const InvoiceResult &result);
    void getInvoiceHTMLWithShowLoader(bool showLoader);
    // How the invoice of the selected task is asked for; installed by the detail screen's loader.
    std::function<void(bool showLoader, std::function<void(const InvoiceResult &)>)> invoiceLoader;

    // ---- Hand-over and automatic arrival ----
    void goToDeliveryTask();
    void openPickupTask(qint64 pickupJobId);
    void reloadTask(const QJsonObject &data);
    void confirmPickupIncomplete(qint64 pickupJobId);
    void checkAutoArrival(qint64 status, const TaskPtr &task);

    StatusModel(const StatusModel &) = delete;
    StatusModel &operator=(const StatusModel &) = delete;

private:
    StatusModel();
    struct Road;
    struct Change;
    std::unique_ptr<Road> d;

    // The history line and status name of a change, prepared before it starts.
    Change prepareChange(const TaskPtr &task, qint64 status, const QString &reason);
    void prepareHistoryLine(qint64 status);
    void stampTime();
    void endRoad();
    // A road started in a session that has ended since is over, whatever it waited on (a pass, a
    // timer): it writes and sends nothing more and holds no later change back.
    void dropEndedRoad();
    void startSyncPass(qint64 status, const QString &reason);
    void continueAfterLocationUpload(const QJsonObject &reply, qint64 status, const QString &reason);
    // The location step ends the change: refused without data, or its reply dropped.
    void endLocationRoad();
    void send(const Change &change);
    void onReply(const Change &change, bool success, const QJsonObject &reply);
    void handleStatusReply(const Change &change, const QJsonObject &reply);
    void handleStatusFailure(const Change &change, const QJsonObject &reply);
    void applyOffline(const Change &change);
    void applyResult(const Change &change, bool earningsShown, bool tellDelegate, std::optional<qint64> acceptValue,
                     bool storeRelated);
    // What an accepted change writes of the task, its pair, its group, the session's offers and
    // paths and the store, whatever the detail shows.
    void settleAcceptedChange(const Change &change, std::optional<qint64> acceptValue, bool storeRelated);
    // The task's record and one status change, written together; false when nothing was written.
    bool storeChangeOffline(const TaskPtr &task, qint64 status, const QString &reason, const QString &statusName,
                            bool insertWhenMissing);
    void switchTo(const TaskPtr &task);
    void openPairedTask(const TaskPtr &selected, qint64 jobId);
    void onHandOverResponse(bool success, const QJsonObject &reply, const QList<TaskPtr> &tasks,
                            qint64 requestedJobId);
    bool isDetailOnTop() const;
};

} // namespace drovel
