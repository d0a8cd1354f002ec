// Moving between the halves of a pickup and its delivery, and the automatic arrival after a start.
#include "detail/StatusModel.h"

#include "detail/StatusModelRoad.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <algorithm>

namespace drovel {
namespace {
// A view-task reply: a failure shows its message and a lost session ends it.
ActionAnswer viewTaskAnswer(const StatusModel &model, bool success, const QJsonObject &reply)
{
    // The answer comes back even after a message or alert was shown, so a caller still has to test
    // accepted() before it uses the tasks.
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success)
        Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
    else if (answer.sessionExpired())
        if (StatusModelDelegate *screen = model.delegate())
            screen->showSessionExpiredAlert(answer.message);
    return answer;
}


// The task of the group to open: with two, the other one; with three or more, the one asked for.
// Absent when the group has no such task, or the task has no group to look in.
std::optional<TaskPtr> fromGroup(const TasksAssignedToDate &selected, qint64 wanted, bool *askPlatform)
{
    // A missing count is read as 0. Counts 0 and 1 set askPlatform; 2 and above clear it, and the
    // search stays inside the session's group.
    const qint64 count = selected.related_job_count.value_or(0);
    *askPlatform = count != 2 && count < 3;
    if (*askPlatform)
        return std::nullopt;
    const auto &related = Singleton::shared().selectedTaskRelatedArray;
    if (!related)
        return std::nullopt;
    for (const TaskPtr &t : *related) {
        if (!t)
            continue;
        // With a count of 2, wanted is not looked at: if job 10 is selected, the first task that
        // is not job 10 is taken. With a count of 3 and wanted 12, only job 12 matches.
        if (count == 2 ? t->jobId != selected.jobId : t->jobId == wanted)
            return t;
    }
    return std::nullopt;
}

// The tasks of a view-task reply, read a few at a time however large the reply.
void viewTask(qint64 jobId, TasksCompletion completion)
{
    sendTasksRequest(
        api::viewTaskViaId,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}, {QStringLiteral("job_id"), jobId}},
        http::post, std::move(completion));
}

} // namespace

void StatusModel::switchTo(const TaskPtr &task)
{
    // The selection changes before the screen refresh, the status view and the notification, so
    // whatever they read from the session is already the new task.
    Singleton::shared().selectedTaskDetails = task;
    if (StatusModelDelegate *screen = delegate())
        screen->refreshAndMinimiseSheet();
    updateStatusView();
    kit::NotificationCenter::defaultCenter().post(notificationName::pickupDeliveryTask);
}

void StatusModel::goToDeliveryTask()
{
    kit::Analytics::logEvent(QStringLiteral("task_detail_view_go_to_delivery"));
    if (StatusModelDelegate *screen = delegate())
        screen->stopStatusProgress();
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (!selected)
        return;
    // A missing delivery id goes on as 0. In a group of two that does not matter, because
    // fromGroup takes the other task there without comparing ids.
    openPairedTask(selected, selected->deliveryJobId.value_or(0));
}

void StatusModel::openPickupTask(qint64 pickupJobId)
{
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (selected)
        openPairedTask(selected, pickupJobId);
}

void StatusModel::openPairedTask(const TaskPtr &selected, qint64 jobId)
{
    bool askPlatform = false;
    if (const std::optional<TaskPtr> found = fromGroup(*selected, jobId, &askPlatform)) {
        switchTo(*found);
        return;
    }
    // A group that should hold the task but does not ends the move here: nothing opens and no
    // request is sent.
    if (!askPlatform)
        return;
    // The request can outlive the model, so the callback holds it weakly and drops the reply once
    // it is gone. The model must be owned by a shared_ptr for shared_from_this to work.
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    viewTask(jobId, [weak, jobId](bool success, const QJsonObject &reply, const std::optional<QList<TaskPtr>> &tasks) {
        if (auto self = weak.lock())
            self->onHandOverResponse(success, reply, tasks.value_or(QList<TaskPtr>()), jobId);
    });
}

void StatusModel::onHandOverResponse(bool success, const QJsonObject &reply, const QList<TaskPtr> &tasks,
                                     qint64 requestedJobId)
{
    if (!viewTaskAnswer(*this, success, reply).accepted())
        return;
    // Only the job asked for is opened, whatever else the list holds.
    for (auto it = tasks.crbegin(); it != tasks.crend(); ++it) {
        // Empty entries are skipped. The list is walked from its end, so if the job occurs twice
        // the later copy is opened.
        if (*it && (*it)->jobId == requestedJobId) {
            switchTo(*it);
            return;
        }
    }
}

// Entered from a 410 answer to a status change, whose data names the pickup. The day lists are
// searched first and the platform is asked only when they lack the job; both ways end in the same
// question to the user.
void StatusModel::reloadTask(const QJsonObject &data)
{
    const qint64 pickupJobId = json::numberOrText(data, QStringLiteral("job_id")).value_or(0);
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray) {
        for (const TaskPtr &t : group) {
            if (t && t->jobId == pickupJobId) {
                // The current task is remembered as the delivery before the question is asked,
                // because opening the pickup replaces selectedTaskDetails in switchTo.
                // otherHalvesOf later finds the delivery here when the pickup changes.
                Singleton::shared().selectedDeliveryJobDetails = Singleton::shared().selectedTaskDetails;
                confirmPickupIncomplete(pickupJobId);
                return;
            }
        }
    }
    const std::weak_ptr<StatusModel> weak = shared_from_this();
    viewTask(pickupJobId, [weak, pickupJobId](bool success, const QJsonObject &reply,
                                              const std::optional<QList<TaskPtr>> &tasks) {
        auto self = weak.lock();
        if (!self)
            return;
        // One non-null task is enough and its id is not compared: this step only raises the
        // question. The id is checked in onHandOverResponse if the pickup is then fetched to be
        // opened.
        const bool holdsTask = tasks && std::any_of(tasks->cbegin(), tasks->cend(), [](const TaskPtr &t) { return t; });
        if (viewTaskAnswer(*self, success, reply).accepted() && holdsTask) {
            Singleton::shared().selectedDeliveryJobDetails = Singleton::shared().selectedTaskDetails;
            self->confirmPickupIncomplete(pickupJobId);
        }
    });
}

void StatusModel::confirmPickupIncomplete(qint64 pickupJobId)
{
    const Singleton &session = Singleton::shared();
    QString message;
    // Only English is put together from pieces around the fleet's task word. Every other language
    // gets one ready sentence, without that word.
    if (session.getLanguageCode() == QLatin1String("en")) {
        const QString word = fleetTaskWord();
        message = pickupNotCompletedText() + QLatin1Char(' ') + word + QLatin1Char(' ') + firstText()
            + QLatin1Char('.');
    } else {
        message = gotoPickupTaskText();
    }
    if (StatusModelDelegate *screen = delegate())
        screen->askOpenPickupTask(message, pickupJobId);
}

void StatusModel::checkAutoArrival(qint64 status, const TaskPtr &task)
{
    // Each fix in range asks again: only once the task's last change has been answered.
    if (!task || !isDetailOnTop() || isChangeOnRoad(task->jobId.value_or(0)))
        return;
    Singleton &session = Singleton::shared();
    // The status tested is the argument, which handleStatusReply fills with the change just
    // accepted. A start (1) inside the range leads to an arrival (4) being sent.
    if (status == 1 && Singleton::isInAutoArrivalRange(*task)) {
        // When a code is required the arrival is not sent from here, and the arrival flags below
        // stay untouched.
        if (session.isOTPRequiredForNextStatus(*task)) {
            if (StatusModelDelegate *screen = delegate())
                screen->presentTaskOTP(task);
            return;
        }
        // The flag and the stored "1" mark an arrival that is sent but not yet answered. onReply
        // turns them into false and "2" once the arrival is accepted.
        isAutoArrivalDirectHit = true;
        kit::UserDefaults::standard().setString(keys::hasArrived, QStringLiteral("1"));
        syncStatus = 1;
        prepareHistoryLine(4);
        sendChangeJobStatus(session.getAccessToken(), task->jobId.value_or(0), 4, QString(), task);
        return;
    }
    const auto agent = session.fleetDetails.load();
    // For an on-demand agent an accepted task (7) only opens the code entry; no status change is
    // sent from this branch.
    if (status == 7 && agent && agent->onDemand == 1 && session.isOTPRequiredForNextStatus(*task)) {
        if (StatusModelDelegate *screen = delegate())
            screen->presentTaskOTP(task);
    }
}

} // namespace drovel
