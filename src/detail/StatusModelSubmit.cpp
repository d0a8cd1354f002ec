// The road of one status change: location points first, then the offline sync pass, then the
// request; without a network the change is applied on the device and kept for the next pass.
#include "detail/StatusModel.h"

#include "detail/ChangeJobStatusReply.h"
#include "detail/Logging.h"
#include "detail/StatusModelRoad.h"

#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"

#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel {
namespace {

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// The 1 s wait steps for another upload, and the pause before a failed upload is tried again.
constexpr double kStepSeconds = 1.0;
constexpr int kMaxWaitSteps = 15;
constexpr int kMaxUploads = 5;

// Runs fn on the model after the delay, unless the model is gone by then.
void after(const std::shared_ptr<StatusModel> &model, double seconds, std::function<void(StatusModel &)> fn)
{
    kit::Timer::scheduled(seconds, false, [weak = std::weak_ptr<StatusModel>(model), fn = std::move(fn)] {
        if (auto self = weak.lock())
            fn(*self);
    });
}

QPair<QString, QString> currentPositionText()
{
    const std::optional<QGeoCoordinate> at = AgentPosition::now();
    if (!at)
        return {QString(), QString()};
    return {NetworkingHelper::coordinateText(at->latitude()), NetworkingHelper::coordinateText(at->longitude())};
}

} // namespace

void StatusModel::submitStatusChange(qint64 status, const QString &reason)
{
    // Also each wait step's resumption: once its session has ended the road is over.
    if (d->current && !d->current->session.holds())
        return dropEndedRoad();
    if (!IJReachability::isConnectedToNetwork()) {
        d->overlay = {};
        applyStatusOffline(status, reason);
        return;
    }
    ++hitProgessCount;
    if (defaults().boolValue(keys::isHitInProgress)) {
        if (hitProgessCount <= kMaxWaitSteps) {
            after(shared_from_this(), kStepSeconds,
                  [status, reason](StatusModel &model) { model.submitStatusChange(status, reason); });
            return;
        }
        d->overlay = {};
        Singleton::shared().showErrorMessage(locationUpdatingText(), ERROR_TYPE::error);
        endRoad();
        updateStatusView();
        return;
    }
    ++locationUpdateCount;
    if (locationUpdateCount > kMaxUploads) {
        d->overlay = {};
        Singleton::shared().showErrorMessage(somethingWrongText(), ERROR_TYPE::error);
        endRoad();
        updateStatusView();
        return;
    }
    const LocationTracker &tracker = LocationTracker::shared();
    if (!tracker.queue().isEmpty()) {
        setNetworkActivityIndicator(true);
        std::weak_ptr<StatusModel> weak = shared_from_this();
        // A reply dropped by the door (its session ended meanwhile) still ends the road.
        NetworkingHelper::shared().updateFleetLocation(
            tracker.locationsText(),
            [weak, status, reason](bool ok, const QJsonObject &reply) {
                if (auto self = weak.lock())
                    self->onLocationUploadResponse(ok, reply, status, reason);
            },
            Ask().whenDropped([weak] {
                if (auto self = weak.lock())
                    self->endLocationRoad();
            }));
        return;
    }
    d->overlay = {};
    if (IJReachability::isConnectedToNetwork())
        startSyncPass(status, reason);
    else
        applyStatusOffline(status, reason);
}

void StatusModel::onLocationUploadResponse(bool success, const QJsonObject &reply, qint64 status,
                                           const QString &reason)
{
    if (success) {
        continueAfterLocationUpload(reply, status, reason);
        return;
    }
    setNetworkActivityIndicator(false);
    Singleton::shared().showErrorMessage(json::text(reply, replyKey::message).value_or(QString()), ERROR_TYPE::error);
    // The counters go on: the tries end at the upload limit, or offline.
    after(shared_from_this(), kStepSeconds,
          [status, reason](StatusModel &model) { model.submitStatusChange(status, reason); });
}

void StatusModel::continueAfterLocationUpload(const QJsonObject &reply, qint64 status, const QString &reason)
{
    setNetworkActivityIndicator(false);
    if (!reply.value(replyKey::data).isObject()) {
        endLocationRoad();
        return;
    }
    // Only the points the platform acknowledged leave the queue; points queued meanwhile stay.
    LocationTracker::shared().removeAcknowledgedLocations(reply.value(QStringLiteral("location")).toString());
    d->overlay = {};
    if (IJReachability::isConnectedToNetwork())
        startSyncPass(status, reason);
    else
        applyStatusOffline(status, reason);
}

void StatusModel::endLocationRoad()
{
    setNetworkActivityIndicator(false);
    endRoad();
    updateStatusView();
}

void StatusModel::startSyncPass(qint64 status, const QString &reason)
{
    // The road hears one outcome of its pass: after a failure nothing is sent, whatever else the
    // pass reports.
    const quint64 pass = ++d->passNumber;
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    const auto firstOutcome = [weak, pass]() -> std::shared_ptr<StatusModel> {
        auto self = weak.lock();
        if (!self || self->d->passHeard >= pass)
            return nullptr;
        self->d->passHeard = pass;
        return self;
    };
    OfflineDataModel::StatusChangeHandlers handlers;
    handlers.handleOfflineSyncResult = [firstOutcome](bool synced, qint64 st, const QString &rs) {
        if (auto self = firstOutcome())
            self->handleOfflineSyncResult(synced, st, rs);
    };
    handlers.sendStatusAfterSync = [firstOutcome](qint64 st, const QString &rs, const TaskPtr &task) {
        if (auto self = firstOutcome())
            self->sendStatusAfterSync(st, rs, task);
    };
    offlineModel->syncUnsyncedTasksFromStatusChange(std::move(handlers), status, reason);
}

void StatusModel::handleOfflineSyncResult(bool success, qint64 status, const QString &reason)
{
    if (success) {
        sendStatusAfterSync(status, reason, Singleton::shared().selectedTaskDetails);
        return;
    }
    endRoad();
    StatusModelDelegate *screen = delegate();
    if (offlineModel->hitFailStatus == 101) { // the status the sync pass kept, not a reply
        const QString message = offlineModel->hitFailMessage.value_or(QString());
        if (screen)
            screen->showSessionExpiredAlert(message.isEmpty() ? sessionExpiredText() : message);
        return;
    }
    if (screen)
        screen->showStatusSyncAlert(status, reason, offlineModel->hitFailMessage.value_or(QString()));
}

void StatusModel::retryStatusSync(qint64 status, const QString &reason)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    dropEndedRoad();
    if (!task || d->current || d->busyJobs.contains(task->jobId.value_or(0)))
        return;
    d->current = prepareChange(task, status, reason);
    if (IJReachability::isConnectedToNetwork())
        startSyncPass(status, reason);
    else
        applyStatusOffline(status, reason);
}

void StatusModel::sendStatusAfterSync(qint64 status, const QString &reason, const TaskPtr &task)
{
    // The road's own task: the selection may have moved on while the pass ran.
    Change change = d->current && d->current->status == status ? *d->current : prepareChange(task, status, reason);
    if (!change.task) {
        endRoad();
        return;
    }
    syncStatus = 1;
    send(change);
}

void StatusModel::sendChangeJobStatus(const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                                      const TaskPtr &task)
{
    // One change of a task at a time, automatic ones too: within a task's range every fix would
    // otherwise send the arrival again, and each answer add its history line again.
    if (isChangeOnRoad(jobId)) {
        qCInfo(lcDetail) << "A status change of job" << jobId << "is on its way; the automatic" << status << "is not sent";
        return;
    }
    Change change = prepareChange(task, status, reason);
    change.jobId = jobId;
    change.accessToken = accessToken;
    // Behind the task's changes kept offline and not sent yet: online it would reach the platform
    // first, and the pass's older records would then move the task back.
    if (change.task && !DatabaseManager::shared().fetchUnsyncedTasks(jobId).isEmpty()) {
        qCInfo(lcDetail) << "Job" << jobId << "holds changes not sent yet; the automatic" << status << "is kept behind them";
        applyOffline(change);
        return;
    }
    send(change);
}

void StatusModel::send(const Change &change)
{
    const QString token = change.accessToken.isEmpty() ? Singleton::shared().getAccessToken() : change.accessToken;
    const auto [lat, lng] = NetworkingHelper::requestLocationText();
    const QJsonObject body{{QStringLiteral("access_token"), token},
                           {QStringLiteral("job_id"), QString::number(change.jobId)},
                           {QStringLiteral("job_status"), QString::number(change.status)},
                           {QStringLiteral("reason"), change.reason},
                           {QStringLiteral("lat"), lat},
                           {QStringLiteral("lng"), lng}};
    kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
    d->busyJobs.insert(change.jobId);
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    if (!IJReachability::isConnectedToNetwork()) {
        kit::Dispatch::main([weak, change] {
            if (auto self = weak.lock())
                self->onReply(change, false, {{replyKey::status, 999}, {replyKey::message, serverUnreachableText()}});
        });
        return;
    }
    const Ask ask;
    sendJSONRequest(api::changeJobStatus, body, http::post, [weak, change, ask](bool answered, const QJsonObject &reply) {
        const ChangeJobStatusReply normalised = ChangeJobStatusReply::normalise(answered, reply);
        kit::Dispatch::main([weak, change, normalised, ask] {
            const auto self = weak.lock();
            // A lost session ends as the reply lands, whoever listens. The model outlives sessions:
            // a reply of one that has ended applies nothing, but the road it was on still ends.
            if (!ask.land(normalised.success, normalised.reply)) {
                ask.end();
                if (self) {
                    self->d->busyJobs.remove(change.jobId);
                    if (self->d->current && self->d->current->jobId == change.jobId)
                        self->endRoad();
                }
                return;
            }
            answerThrough(
                ask,
                [&](bool success, const QJsonObject &answer) {
                    if (self)
                        self->onReply(change, success, answer);
                },
                normalised.success, normalised.reply);
        });
    });
}

// ---- The offline road ----

void StatusModel::applyStatusOffline(qint64 status, const QString &reason)
{
    if (d->current && d->current->status == status) {
        applyOffline(*d->current);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task)
        applyOffline(prepareChange(task, status, reason));
}

void StatusModel::applyOffline(const Change &change)
{
    endRoad();
    const TaskPtr task = change.task;
    if (!task)
        return;
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    kit::Dispatch::main([weak] {
        if (auto self = weak.lock())
            if (StatusModelDelegate *screen = self->delegate())
                screen->showNoInternetView();
    });
    if (defaults().integer(keys::appCaching) != 1) {
        updateStatusView();
        return;
    }
    syncStatus = 0;
    // A delivery starts only after its pickup, as far as the device knows.
    if (change.status == 1 && task->jobType == 1 && task->pickupJobId.value_or(0) != 0) {
        const std::optional<TaskRecord> pickup = DatabaseManager::shared().fetchTask(*task->pickupJobId);
        if (pickup && !isFinishedStatus(pickup->task->jobStatus)) {
            confirmPickupIncomplete(*task->pickupJobId);
            updateStatusView();
            return;
        }
    }
    const std::optional<qint64> previous = task->jobStatus;
    task->jobStatus = change.status;
    // The record and the change are written together: a failed write leaves neither.
    if (!storeChangeOffline(task, change.status, change.reason, change.statusName, true)) {
        task->jobStatus = previous;
        Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::error);
        updateStatusView();
        return;
    }
    kit::NotificationCenter::defaultCenter().post(notificationName::pickupDeliveryTask);
    applyResult(change, false, true, ruleValue(task->acceptOptionalField), true);
    storeOfflineStatusChange(change.status, change.reason);
    updateStatusView();
}

bool StatusModel::storeChangeOffline(const TaskPtr &task, qint64 status, const QString &reason,
                                     const QString &statusName, bool insertWhenMissing)
{
    if (!task || !task->jobId)
        return false;
    UnsyncedTaskRecord change;
    change.job_id = *task->jobId;
    change.job_status = status;
    change.status = statusName;
    change.reason = reason;
    std::tie(change.latitude, change.longitude) = currentPositionText();
    std::optional<QString> insertDate;
    if (insertWhenMissing)
        insertDate = NetworkingHelper::shared().currentDate.value_or(Auxillary::todayDateString());
    return DatabaseManager::shared().saveOfflineStatusChange(*task, *task->jobId, insertDate, syncStatus, change);
}

void StatusModel::storeOfflineStatusChange(qint64 status, const QString &reason)
{
    if (status != 7)
        return;
    const Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    if (!task)
        return;
    TaskPtr other;
    if (task->jobType == 1 && task->pickupJobId.value_or(0) >= 1)
        other = session.selectedPickupJobDetails;
    else if (task->jobType == 0 && task->deliveryJobId.value_or(0) >= 1)
        other = session.selectedDeliveryJobDetails;
    if (!other)
        return;
    if (!storeChangeOffline(other, 7, reason, taskUpdatingStatus, true))
        Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::error);
}

} // namespace drovel
