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

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>

#include <algorithm>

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

// A value of -1 means there is nothing to undo. With jobStatus 4 and a kept 1, the task goes back
// to 1 and the kept value becomes -1, so a second call changes nothing.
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
        // With the arrival rule off there is no separate arrived state, so an accepted 4 is stored
        // as 2.
        return ruleOn(task.arrivedOptionalField) ? 4 : 2;
    case 7:
        // Accepting depends on the rule: 0 or 1 leaves the task at 7, and 2 takes it on to 1. Any
        // other or missing rule gives no status, and settleAcceptedChange then leaves the task's
        // own status alone.
        if (acceptValue == 0 || acceptValue == 1)
            return 7;
        if (acceptValue == 2)
            return 1;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The pickup's delivery or the delivery's pickup, as the session holds it, when it is that task's own.
QList<TaskPtr> otherHalvesOf(const TasksAssignedToDate &task)
{
    const Singleton &session = Singleton::shared();
    QList<TaskPtr> halves;
    const auto add = [&](const TaskPtr &half, std::optional<qint64> wanted) {
        // Both tests matter: a missing id must not match, and the session may still hold the half
        // of another pair, which would otherwise take this task's status.
        if (half && wanted.value_or(0) > 0 && half->jobId == wanted)
            halves << half;
    };
    if (task.jobType == 0)
        add(session.selectedDeliveryJobDetails, task.deliveryJobId);
    if (task.jobType == 1)
        add(session.selectedPickupJobDetails, task.pickupJobId);
    return halves;
}

bool groupHolds(const TasksAssignedToDate &task)
{
    const auto &group = Singleton::shared().selectedTaskRelatedArray;
    return group && std::any_of(group->cbegin(), group->cend(), [&](const TaskPtr &t) { return t && t->jobId == task.jobId; });
}

// The offered group that holds the task leaves the session's offers.
void leaveOffers(const TasksAssignedToDate &task)
{
    // Held by reference, so the removal reaches the session's own list. The search ends right
    // after it, and only the first group holding the task goes.
    auto &groups = NetworkingHelper::shared().newTaskListArray;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (std::any_of(groups[g].cbegin(), groups[g].cend(), [&](const TaskPtr &t) { return t && t->jobId == task.jobId; })) {
            groups.removeAt(g);
            return;
        }
    }
}

} // namespace

void StatusModel::onChangeJobStatusResponse(bool success, const QJsonObject &reply, qint64 status,
                                            const TaskPtr &task, const QString &reason)
{
    // A matching change on the road is reused, with what was recorded in it when it was made;
    // otherwise one is prepared now. It is copied, so it stays usable after endRoad in onReply.
    Change change = d->current && d->current->status == status && d->current->task == task
        ? *d->current
        : prepareChange(task, status, reason);
    onReply(change, success, reply);
}

void StatusModel::onReply(const Change &change, bool success, const QJsonObject &reply)
{
    // The job is released before the answer is worked through: checkAutoArrival, called further
    // down this path, refuses while isChangeOnRoad holds for the job. A reply for another job
    // leaves the current change in place.
    d->busyJobs.remove(change.jobId);
    if (d->current && d->current->jobId == change.jobId)
        endRoad();
    if (success) {
        // Only an accepted arrival counts as one: 101 and 410 did not arrive.
        if (change.status == 4 && ActionAnswer::read(success, reply).accepted()
            && reply.value(replyKey::data).isObject()) {
            kit::UserDefaults::standard().setString(keys::hasArrived, QStringLiteral("2"));
            QVariantMap info{{QStringLiteral("jobStatus"), 4}};
            // The job id is sent only when known, so an observer has to allow for its absence.
            if (change.task && change.task->jobId)
                info.insert(QStringLiteral("jobId"), *change.task->jobId);
            center().post(notificationName::updateHomeDataOnArrived, info, this);
            isAutoArrivalDirectHit = false;
        }
        handleStatusReply(change, reply);
        return;
    }
    // A change that failed must not leave its job among the arrived ones. The lost-session branch
    // of handleStatusReply does the same, as nothing was accepted there either.
    Singleton::shared().arrayForArrived.removeOne(change.jobId);
    handleStatusFailure(change, reply);
}

void StatusModel::handleStatusReply(const Change &change, const QJsonObject &reply)
{
    const TaskPtr task = change.task;
    const QJsonValue dataValue = reply.value(replyKey::data);
    // Without a task or a data object nothing can be applied, and only the status view is brought
    // up to date.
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
        // The platform refused the change, so the task first returns to its earlier status. The
        // pickup question follows through Dispatch::main and is dropped if the model is gone by
        // then.
        restoreLocalStatus(*task);
        const std::weak_ptr<StatusModel> weak = shared_from_this();
        kit::Dispatch::main([weak, data] {
            if (auto self = weak.lock())
                self->reloadTask(data);
        });
    } else if (answer.accepted()) {
        Singleton &session = Singleton::shared();
        // The task must be the very object selected, not just the same job. With no agent details
        // loaded, the default sorting is assumed.
        if (isFinishedStatus(change.status) && task == session.selectedTaskDetails) {
            const auto agent = session.fleetDetails.load();
            if (!agent || agent->isDefaultSorted)
                session.removeSelectedTaskFromUnsuccessfulGroup();
        }
        // The accepted status is final, so the value kept for undoing it is dropped before the
        // result is applied.
        task->jobStatusLocallyChanged = -1;
        bool earningsShown = false;
        if (change.status == 2) {
            const CompletionSummary summary = CompletionSummary::read(data, task.get());
            if (summary.opens()) {
                // Remembered for applyResult, which then holds back the jobResponse notification
                // if the detail is no longer on top.
                earningsShown = true;
                if (StatusModelDelegate *screen = delegate())
                    screen->presentCompletedTaskEarnings(summary.report.earnings, summary.report.pricing,
                                                         summary.report.totalDistance, summary.report.totalDuration,
                                                         false, summary.rating);
            }
        }
        applyResult(change, earningsShown, true, ruleValue(task->acceptOptionalField), false);
        // Follows applyResult so that the task already has its new status. An accepted start
        // within range can send the arrival right from here.
        checkAutoArrival(change.status, task);
    }
    updateStatusView();
}

void StatusModel::handleStatusFailure(const Change &change, const QJsonObject &reply)
{
    const TaskPtr task = change.task;
    // Done before the kind of failure is looked at, so every case below begins with the status the
    // task had before the local change.
    if (task)
        restoreLocalStatus(*task);
    // A missing or non-whole status becomes 0 and falls to the default case: the message, if there
    // is one, and a redraw.
    switch (json::wholeNumber(reply, replyKey::status).value_or(0)) {
    case 501:
        showMessage(messageOf(reply));
        if (StatusModelDelegate *screen = delegate())
            screen->dismissDetail();
        center().post(notificationName::jobResponse, {{QStringLiteral("gradientShow"), true}}, this);
        break;
    // The change is kept and applied locally instead of being refused, so no error message is
    // shown.
    case 999:
        applyOffline(change);
        // An arrival right after a start kept offline goes the same road, behind the start: sent
        // online it would overtake it.
        if (task && change.status == 1 && task->jobStatus == 1 && isDetailOnTop()
            && Singleton::isInAutoArrivalRange(*task)) {
            // When a code is required the arrival is not queued: the user has to enter the code
            // first.
            if (Singleton::shared().isOTPRequiredForNextStatus(*task)) {
                if (StatusModelDelegate *screen = delegate())
                    screen->presentTaskOTP(task);
            } else {
                // The history line is prepared before the change, in the same order as in
                // checkAutoArrival. A start kept offline in range thus gives two queued changes, 1
                // and then 4.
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
    // If the detail shows another job the change carries no task. applyResult then updates the
    // matching entry of the related group and stops.
    change.task = selected && selected->jobId == jobId ? selected : nullptr;
    change.jobId = jobId;
    change.status = status;
    change.historyLine = dictionary;
    change.statusName = taskUpdatingStatus;
    applyResult(change, earningsShown, tellDelegate, acceptValue, storeRelated);
}

// Works on the task it is given, whether or not that is the selected one. It neither tells the
// screen of a finished task nor stores related changes offline.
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
    // Comes before the test for a task, so the group's own entry takes the new status even when
    // the change has none.
    if (session.selectedTaskRelatedArray) {
        for (const TaskPtr &related : *session.selectedTaskRelatedArray) {
            if (related && related->jobId == change.jobId) {
                related->jobStatus = status;
                break;
            }
        }
    }
    const TaskPtr task = change.task;
    if (!task)
        return;
    // Status, history and store are settled before asking what is on screen; leaving the detail
    // early therefore costs no data.
    settleAcceptedChange(change, acceptValue, storeRelated);
    // Only the drawing waits for the detail showing the task: otherwise the lists redraw.
    if (!isDetailOnTop() || task != session.selectedTaskDetails) {
        // When a selected task was finished and its earnings were presented, the notification is
        // withheld. In the other cases it is posted and the function ends.
        if (!(status == 2 && earningsShown && task == session.selectedTaskDetails))
            center().post(notificationName::jobResponse, {}, this);
        return;
    }
    const auto close = [&] {
        if (StatusModelDelegate *screen = delegate())
            screen->closeDetailScreen();
        center().post(notificationName::filterData);
    };
    switch (status) {
    case 3:
    case 8:
        close();
        return;
    case 9:
        // The opener's refresh callback runs while the screen still exists; closing it comes
        // second.
        if (StatusModelDelegate *screen = delegate())
            screen->runRefreshHandle();
        close();
        return;
    default: break;
    }
    const auto agent = session.fleetDetails.load();
    if (status == 7 && agent && agent->onDemand == 1)
        center().post(notificationName::acceptToStart, {}, this);
    // Asks the settled status and not change.status, since the two can differ: an accepted 4 with
    // the arrival rule off has become 2 by now.
    if (tellDelegate && isFinishedStatus(session.selectedTaskDetails ? session.selectedTaskDetails->jobStatus
                                                                     : std::nullopt)) {
        if (StatusModelDelegate *screen = delegate())
            screen->handleStatusChanged(earningsShown);
    }
}

// The change must carry a task; applyResult returns before this call when it has none.
void StatusModel::settleAcceptedChange(const Change &change, std::optional<qint64> acceptValue, bool storeRelated)
{
    const TaskPtr task = change.task;
    const qint64 status = change.status;
    const std::optional<qint64> kept = statusAfterChange(*task, status, acceptValue);
    // The detail may have taken a fresh copy of the task while the change travelled. One read
    // before the platform took the change is brought in step, its history line too; one read
    // after holds both already. Either way the store keeps the copy the session now shows.
    const TaskPtr shown = Singleton::shared().selectedTaskDetails;
    const bool shownIsAnother = shown && shown != task && shown->jobId && shown->jobId == task->jobId;
    // A fresh copy still at 1 while the change gives 4 is behind and gets both status and history
    // line. One already at 4 is left alone, so the line is not added twice.
    const bool shownBehind = shownIsAnother && kept && shown->jobStatus != kept;
    const QJsonObject line{
        {QStringLiteral("description"), change.historyLine.value(QStringLiteral("description"))},
        {QStringLiteral("creation_datetime"), change.historyLine.value(QStringLiteral("creation_datetime"))}};
    // A copy without a history list gets no line, and no list is created for it. The copies that
    // do get one each receive their own entry.
    for (const TaskPtr &copy : {task, shownBehind ? shown : TaskPtr()})
        if (copy && copy->taskHistoryArray)
            copy->taskHistoryArray->append(std::make_shared<TaskHistory>(line));
    const QList<TaskPtr> halves = otherHalvesOf(*task);
    const auto setHalves = [&](qint64 value) {
        for (const TaskPtr &half : halves) {
            half->jobStatus = value;
            // The other halves take the status without a history line, since the line describes
            // this task's own change.
            NetworkingHelper::shared().bringListedCopiesInStep(*half, std::nullopt);
        }
    };
    // Used when a task becomes started, at status 1 or at 7 with an accept rule of 2, so that it
    // begins without previously saved locations.
    const auto clearPaths = [] {
        auto &defaults = kit::UserDefaults::standard();
        defaults.setArray(keys::savedLocations, {});
        defaults.setArray(keys::updatingPathLocationArray, {});
    };
    // The session's group is the task's only when it holds the task.
    const auto updateGroup = [&](qint64 jobId) {
        if (groupHolds(*task))
            updateRelatedTasks(status, storeRelated, jobId);
    };
    if (kept) {
        task->jobStatus = *kept;
        if (shownBehind)
            shown->jobStatus = *kept;
        // The task is passed by reference to bring the listed copies in step, so its status has to
        // be set first.
        NetworkingHelper::shared().bringListedCopiesInStep(*task, line);
    }
    switch (status) {
    // An assignment gives no kept status, so the task's own value stays and only the other half is
    // set to 0.
    case 0: setHalves(0); break;
    case 1: clearPaths(); break;
    case 7:
        // Accepting with rule 0 or 1 takes the group out of the offers and sets the related tasks
        // and the other half to 7. With rule 2 the other half follows to 1, and the offers and the
        // related group are not touched.
        if (acceptValue == 0 || acceptValue == 1) {
            leaveOffers(*task);
            updateGroup(change.jobId);
            setHalves(7);
        } else if (acceptValue == 2) {
            setHalves(1);
            clearPaths();
        }
        break;
    case 8:
        leaveOffers(*task);
        // An id of -1 is meant to match no job, so updateRelatedTasks finds no route to limit
        // itself to and gives the whole group status 8.
        updateGroup(-1);
        break;
    default: break;
    }
    // A change that leaves the task's status as it is writes nothing; an assignment still writes it.
    if (kept || status == 0)
        DatabaseManager::shared().updateTask(change.jobId, shownIsAnother ? *shown : *task, syncStatus);
}

void StatusModel::updateRelatedTasks(qint64 status, bool storeOffline, qint64 jobId)
{
    Singleton &session = Singleton::shared();
    if (!session.selectedTaskRelatedArray || session.selectedTaskRelatedArray->isEmpty())
        return;
    // The loops run over their own copy of the list, so they hold even if the session's group is
    // replaced while the listed copies are brought in step.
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
    // For a routed job only the tasks with its route value change: if jobs 5 and 6 share route 2
    // and job 7 has route 3, a change to job 5 reaches 5 and 6.
    if (found && found->isRouted == 1) {
        for (const TaskPtr &t : related) {
            if (t && t->routeValue == found->routeValue) {
                t->jobStatus = status;
                NetworkingHelper::shared().bringListedCopiesInStep(*t, std::nullopt);
                keep(t);
            }
        }
        return;
    }
    for (const TaskPtr &t : related) {
        if (!t)
            continue;
        t->jobStatus = status;
        NetworkingHelper::shared().bringListedCopiesInStep(*t, std::nullopt);
        // Without a route every task of the group takes the status, but the selected job is not
        // stored for sending here.
        if (t->jobId != selectedJob)
            keep(t);
    }
}

// ---- The invoice after a finished task ----

void StatusModel::onInvoiceResult(const InvoiceResult &result)
{
    // The screen may be gone when the result arrives. Messages and the filterData notification
    // still go out then, while presenting, closing and asking again need it.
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
        // The overlay stays up through the wait and the next ask.
        const std::weak_ptr<StatusModel> weak = shared_from_this();
        // The timer fires once; asking again comes from the next result being pending too. The
        // callback holds the overlay while it waits, and does nothing once the model, its screen
        // or the session it began in is gone.
        kit::Timer::scheduled(1.0, false, [weak, overlay = ActivityIndicator::hold(), session = SessionEpoch::Mark()] {
            if (auto self = weak.lock(); self && self->delegate() && session.holds())
                self->getInvoiceHTMLWithShowLoader(true);
        });
        break;
    }
    // This result neither presents anything nor closes the detail, and the lists are not told.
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
    // Each result goes back to onInvoiceResult, which closes the loop for a pending payment. A
    // result arriving after the model is gone is dropped.
    invoiceLoader(showLoader, [weak](const InvoiceResult &result) {
        if (auto self = weak.lock())
            self->onInvoiceResult(result);
    });
}

} // namespace drovel
