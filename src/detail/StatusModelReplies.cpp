// What the platform answered to a status change, and the change applied everywhere the task is held.
#include "net/DetailReplies.h"
#include "detail/StatusModel.h"

#include "detail/Logging.h"
#include "detail/StatusModelRoad.h"

#include "store/DatabaseManager.h"

#include "model/FORMULA_FIELDS.h"
#include "model/TaskHistory.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>

namespace drovel {
namespace {

kit::NotificationCenter &center()
{
    return kit::NotificationCenter::defaultCenter();
}

QString messageOf(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message).value_or(QString());
}

void showMessage(const QString &message)
{
    if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

void restoreLocalStatus(TasksAssignedToDate &task)
{
    if (task.jobStatusLocallyChanged != -1) {
        task.jobStatus = task.jobStatusLocallyChanged;
        task.jobStatusLocallyChanged = -1;
    }
}

// The task's own status after an accepted change, or none when the change leaves it as it is.
std::optional<qint64> statusAfterChange(const TasksAssignedToDate &task, qint64 status, std::optional<qint64> acceptValue)
{
    switch (status) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
        return status;
    case 4:
        return ruleOn(task.arrivedOptionalField) ? 4 : 2;
    case 7:
        if (acceptValue == 0 || acceptValue == 1)
            return 7;
        if (acceptValue == 2)
            return 1;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

void StatusModel::onChangeJobStatusResponse(bool success, const QJsonObject &reply, qint64 status,
                                            const TaskPtr &task, const QString &reason)
{
    Change change = d->current && d->current->status == status && d->current->task == task
        ? *d->current
        : prepareChange(task, status, reason);
    onReply(change, success, reply);
}

void StatusModel::onReply(const Change &change, bool success, const QJsonObject &reply)
{
    d->busyJobs.remove(change.jobId);
    if (d->current && d->current->jobId == change.jobId)
        endRoad();
    ActivityIndicator::hide();
    if (success) {
        // Only an accepted arrival counts as one: 101 and 410 did not arrive.
        if (change.status == 4 && ActionAnswer::read(success, reply).accepted()
            && reply.value(replyKey::data).isObject()) {
            kit::UserDefaults::standard().setString(keys::hasArrived, QStringLiteral("2"));
            QVariantMap info{{QStringLiteral("jobStatus"), 4}};
            if (change.task && change.task->jobId)
                info.insert(QStringLiteral("jobId"), *change.task->jobId);
            center().post(notificationName::updateHomeDataOnArrived, info, this);
            isAutoArrivalDirectHit = false;
        }
        handleStatusReply(change, reply);
        return;
    }
    Singleton::shared().arrayForArrived.removeOne(change.jobId);
    handleStatusFailure(change, reply);
}

void StatusModel::handleStatusReply(const Change &change, const QJsonObject &reply)
{
    const TaskPtr task = change.task;
    const QJsonValue dataValue = reply.value(replyKey::data);
    if (!task || !dataValue.isObject()) {
        updateStatusView();
        return;
    }
    const QJsonObject data = dataValue.toObject();
    // Only an answered reply comes here (see onReply).
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.sessionExpired()) {
        Singleton::shared().arrayForArrived.removeOne(change.jobId);
        if (StatusModelDelegate *screen = delegate())
            screen->showSessionExpiredAlert(answer.message);
    } else if (answer.status == 410) {
        restoreLocalStatus(*task);
        const std::weak_ptr<StatusModel> weak = shared_from_this();
        kit::Dispatch::main([weak, data] {
            if (auto self = weak.lock())
                self->reloadTask(data);
        });
    } else if (answer.accepted()) {
        Singleton &session = Singleton::shared();
        if (isFinishedStatus(change.status) && task == session.selectedTaskDetails) {
            const auto agent = session.fleetDetails.load();
            if (!agent || agent->isDefaultSorted)
                session.removeSelectedTaskFromUnsuccessfulGroup();
        }
        task->jobStatusLocallyChanged = -1;
        bool earningsShown = false;
        if (change.status == 2) {
            const CompletionSummary summary = CompletionSummary::read(data, task.get());
            if (summary.opens()) {
                earningsShown = true;
                if (StatusModelDelegate *screen = delegate())
                    screen->presentCompletedTaskEarnings(summary.report.earnings, summary.report.pricing,
                                                         summary.report.totalDistance, summary.report.totalDuration,
                                                         false, summary.rating);
            }
        }
        applyResult(change, earningsShown, true, ruleValue(task->acceptOptionalField), false);
        checkAutoArrival(change.status, task);
    }
    updateStatusView();
}

void StatusModel::handleStatusFailure(const Change &change, const QJsonObject &reply)
{
    const TaskPtr task = change.task;
    if (task)
        restoreLocalStatus(*task);
    switch (json::wholeNumber(reply, replyKey::status).value_or(0)) {
    case 501:
        showMessage(messageOf(reply));
        if (StatusModelDelegate *screen = delegate())
            screen->dismissDetail();
        center().post(notificationName::jobResponse, {{QStringLiteral("gradientShow"), true}}, this);
        break;
    case 999:
        applyOffline(change);
        // An arrival right after a start kept offline goes the same road, behind the start: sent
        // online it would overtake it.
        if (task && change.status == 1 && task->jobStatus == 1 && isDetailOnTop()
            && Singleton::isInAutoArrivalRange(*task)) {
            if (Singleton::shared().isOTPRequiredForNextStatus(*task)) {
                if (StatusModelDelegate *screen = delegate())
                    screen->presentTaskOTP(task);
            } else {
                prepareHistoryLine(4);
                applyOffline(prepareChange(task, 4, QString()));
            }
        }
        break;
    default:
        showMessage(messageOf(reply));
        updateStatusView();
        break;
    }
}

void StatusModel::applyStatusResult(qint64 status, qint64 jobId, bool earningsShown, bool tellDelegate,
                                    std::optional<qint64> acceptValue, bool storeRelated)
{
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    Change change;
    change.task = selected && selected->jobId == jobId ? selected : nullptr;
    change.jobId = jobId;
    change.status = status;
    change.historyLine = dictionary;
    change.statusName = taskUpdatingStatus;
    applyResult(change, earningsShown, tellDelegate, acceptValue, storeRelated);
}

void StatusModel::applyAcceptedChange(const TaskPtr &task, qint64 status, std::optional<qint64> acceptValue)
{
    if (!task)
        return;
    Change change;
    change.task = task;
    change.jobId = task->jobId.value_or(0);
    change.status = status;
    change.historyLine = dictionary;
    change.statusName = taskUpdatingStatus;
    applyResult(change, false, false, acceptValue, false);
}

void StatusModel::applyResult(const Change &change, bool earningsShown, bool tellDelegate,
                              std::optional<qint64> acceptValue, bool storeRelated)
{
    Singleton &session = Singleton::shared();
    const qint64 status = change.status;
    const qint64 jobId = change.jobId;
    if (session.selectedTaskRelatedArray) {
        for (const TaskPtr &related : *session.selectedTaskRelatedArray) {
            if (related && related->jobId == jobId) {
                related->jobStatus = status;
                break;
            }
        }
    }
    const TaskPtr task = change.task;
    if (!task)
        return;
    const auto store = [&] { DatabaseManager::shared().updateTask(jobId, *task, syncStatus); };
    const std::optional<qint64> kept = statusAfterChange(*task, status, acceptValue);
    if (!isDetailOnTop()) {
        // The detail has gone or is covered: the task still takes the change; the home redraws.
        if (kept) {
            task->jobStatus = *kept;
            store();
        }
        if (!(status == 2 && earningsShown && task == session.selectedTaskDetails))
            center().post(notificationName::jobResponse, {}, this);
        return;
    }
    // A reply for a task the screen no longer shows changes that task alone.
    if (task != session.selectedTaskDetails) {
        task->jobStatus = status;
        store();
        center().post(notificationName::jobResponse, {}, this);
        return;
    }
    if (task->taskHistoryArray) {
        const QJsonObject line{
            {QStringLiteral("description"), change.historyLine.value(QStringLiteral("description"))},
            {QStringLiteral("creation_datetime"), change.historyLine.value(QStringLiteral("creation_datetime"))}};
        task->taskHistoryArray->append(std::make_shared<TaskHistory>(line));
    }
    QList<TaskPtr> halves;
    if (task->jobType == 0 && task->deliveryJobId.value_or(0) > 0 && session.selectedDeliveryJobDetails)
        halves << session.selectedDeliveryJobDetails;
    if (task->jobType == 1 && task->pickupJobId.value_or(0) > 0 && session.selectedPickupJobDetails)
        halves << session.selectedPickupJobDetails;
    const auto setHalves = [&](qint64 value) {
        for (const TaskPtr &half : halves)
            half->jobStatus = value;
    };
    const auto clearPaths = [] {
        auto &defaults = kit::UserDefaults::standard();
        defaults.setArray(keys::savedLocations, {});
        defaults.setArray(keys::updatingPathLocationArray, {});
    };
    const auto close = [&] {
        if (StatusModelDelegate *screen = delegate())
            screen->closeDetailScreen();
        center().post(notificationName::filterData);
    };

    if (kept)
        task->jobStatus = *kept;
    switch (status) {
    case 0:
        setHalves(0);
        store();
        break;
    case 1:
        clearPaths();
        store();
        break;
    case 2:
        store();
        break;
    case 3:
        store();
        close();
        return;
    case 4:
        store();
        break;
    case 7:
        if (acceptValue == 0 || acceptValue == 1) {
            session.removeSelectedTaskFromNewTasks();
            updateRelatedTasks(7, storeRelated, jobId);
            setHalves(7);
            store();
        } else if (acceptValue == 2) {
            setHalves(1);
            clearPaths();
            store();
        }
        break;
    case 8:
        session.removeSelectedTaskFromNewTasks();
        updateRelatedTasks(8, storeRelated, -1);
        store();
        close();
        return;
    case 9:
        store();
        if (StatusModelDelegate *screen = delegate())
            screen->runRefreshHandle();
        close();
        return;
    default: break;
    }
    const auto agent = session.fleetDetails.load();
    if (status == 7 && agent && agent->onDemand == 1)
        center().post(notificationName::acceptToStart, {}, this);
    if (tellDelegate && isFinishedStatus(session.selectedTaskDetails ? session.selectedTaskDetails->jobStatus
                                                                     : std::nullopt)) {
        if (StatusModelDelegate *screen = delegate())
            screen->handleStatusChanged(earningsShown);
    }
}

void StatusModel::updateRelatedTasks(qint64 status, bool storeOffline, qint64 jobId)
{
    Singleton &session = Singleton::shared();
    if (!session.selectedTaskRelatedArray || session.selectedTaskRelatedArray->isEmpty())
        return;
    const QList<TaskPtr> related = *session.selectedTaskRelatedArray;
    const TaskPtr selected = session.selectedTaskDetails;
    const std::optional<qint64> selectedJob = selected ? selected->jobId : std::nullopt;
    TaskPtr found;
    for (const TaskPtr &t : related) {
        if (t && t->jobId == jobId) {
            found = t;
            break;
        }
    }
    // Each related task's change is kept once; the pair's other half is written by the caller.
    const auto keep = [&](const TaskPtr &t) {
        if (storeOffline)
            storeChangeOffline(t, status, QString(), taskUpdatingStatus, false);
    };
    if (found && found->isRouted == 1) {
        for (const TaskPtr &t : related) {
            if (t && t->routeValue == found->routeValue) {
                t->jobStatus = status;
                keep(t);
            }
        }
        return;
    }
    for (const TaskPtr &t : related) {
        if (!t)
            continue;
        t->jobStatus = status;
        if (t->jobId != selectedJob)
            keep(t);
    }
}

// ---- The invoice after a finished task ----

void StatusModel::onInvoiceResult(const InvoiceResult &result)
{
    StatusModelDelegate *screen = delegate();
    switch (result.kind()) {
    case InvoiceResult::failure:
        showMessage(result.message());
        break;
    case InvoiceResult::invoiceReady:
        if (screen)
            screen->presentInvoice();
        center().post(notificationName::filterData);
        break;
    case InvoiceResult::noInvoice:
        if (screen)
            screen->closeDetailScreen();
        center().post(notificationName::filterData);
        break;
    case InvoiceResult::paymentPending: {
        // The payment is not complete yet: ask again every second while the screen is there.
        if (!screen)
            return;
        ActivityIndicator::show();
        const std::weak_ptr<StatusModel> weak = shared_from_this();
        kit::Timer::scheduled(1.0, false, [weak] {
            if (auto self = weak.lock(); self && self->delegate())
                self->getInvoiceHTMLWithShowLoader(false);
        });
        break;
    }
    case InvoiceResult::pickupWithDelivery:
        break;
    }
}

void StatusModel::getInvoiceHTMLWithShowLoader(bool showLoader)
{
    if (!invoiceLoader) {
        qCInfo(lcDetail) << "No invoice loader is installed";
        return;
    }
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    invoiceLoader(showLoader, [weak](const InvoiceResult &result) {
        if (auto self = weak.lock())
            self->onInvoiceResult(result);
    });
}

} // namespace drovel
