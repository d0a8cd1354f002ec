// The automatic status changes of the home screen: arrival within a task's range, the start of an
// on-demand agent's next task, and what pushes and the status workflow tell the list.
#include "home/HomeTasksCore.h"

#include "state/JobStatusSender.h"
#include "home/Logging.h"

#include "model/AppOptionalFields.h"
#include "model/TasksAssignedToDate.h"
#include "model/TaskDataModel.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"

namespace drovel {
namespace {
constexpr qint64 assigned = qint64(JOB_STATUS::assigned);
constexpr qint64 started = qint64(JOB_STATUS::started);
constexpr qint64 arrived = qint64(JOB_STATUS::arrived);
constexpr qint64 accepted = qint64(JOB_STATUS::accepted);

// Only the four integer types count: text such as "5", a double or a missing key gives nullopt, so
// callers can tell an absent number from 0.
std::optional<qint64> integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}
} // namespace

void HomeTasksCore::sendStatus(const TaskPtr &task, qint64 status)
{
    if (!task->jobId)
        return;
    JobStatusSender::send(Singleton::shared().getAccessToken(), *task->jobId, status, QString(), task);
}

// Sends nothing and redraws nothing: the new status goes into the first task of the filtered list
// with this job id. Tasks are shared pointers, so other holders of the same object see the change.
void HomeTasksCore::updateTaskDataForArrival(const QVariantMap &userInfo)
{
    const auto status = integerOf(userInfo.value(QStringLiteral("jobStatus")));
    const auto jobId = integerOf(userInfo.value(QStringLiteral("jobId")));
    if (!status || !jobId)
        return;
    for (const auto &group : std::as_const(filteredTasksListArray))
        for (const TaskPtr &task : group)
            if (task->jobId == jobId) {
                task->jobStatus = status;
                return;
            }
}

// An open ride or detail screen with a selected task takes the check for itself; the filtered list
// is walked only when neither applies.
void HomeTasksCore::setForAutoArrival()
{
    if (inHistoryMode())
        return;
    auto &state = Singleton::shared();
    const HomeTasksView::TopScreen top = m_view.topScreen();
    if (top == HomeTasksView::TopScreen::taxiRide && state.selectedTaskDetails) {
        autoArriveTaxiTask(state.selectedTaskDetails);
        return;
    }
    if (top == HomeTasksView::TopScreen::taskDetail && state.selectedTaskDetails) {
        m_view.checkDetailAutoArrival(state.selectedTaskDetails);
        return;
    }
    for (const auto &group : std::as_const(filteredTasksListArray)) {
        for (const TaskPtr &task : group) {
            if (task->vertical == 1) {
                // A ride decides alone: nothing after it is looked at.
                if (Singleton::isInTaxiAutoArrivalRange(*task)) {
                    qCDebug(lcHome) << "setAutoArrivalForTaxi";
                    autoArriveTaxiTask(task);
                }
                return;
            }
            if (task->jobStatus == started && Singleton::isInAutoArrivalRange(*task) && task->jobId) {
                // arrayForArrived is shared with autoArriveStartedTask, so repeated checks within
                // range do not send arrival again while the job's id is in it. The id goes in
                // before the code question, so a job that needs a code is not taken up again
                // either.
                if (state.arrayForArrived.contains(int(*task->jobId)))
                    continue;
                state.arrayForArrived.append(int(*task->jobId));
                if (!state.isOTPRequiredForNextStatus(*task))
                    sendStatus(task, arrived);
            }
        }
    }
}

// A started or arrived task anywhere in the filtered list keeps the selected one from starting, so
// this path does not put a second job under way.
void HomeTasksCore::changeStatusFromAcceptToStartManully()
{
    if (inHistoryMode())
        return;
    for (const auto &group : std::as_const(filteredTasksListArray))
        for (const TaskPtr &task : group)
            if (task->jobStatus == started || task->jobStatus == arrived)
                return;
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task || task->beforeStart || state.isOTPRequiredForNextStatus(*task))
        return;
    sendStatus(task, started);
}

// Unless the agent's onDemand is 1, this is just setForAutoArrival. Otherwise one pass over the
// list handles arrivals on the way and picks the first unfinished task that is not a ride, to be
// started afterwards.
void HomeTasksCore::checkAutoArrivalForList()
{
    if (fromHistoryView)
        return;
    auto &state = Singleton::shared();
    const auto agent = state.fleetDetails.load();
    if (!agent)
        return;
    if (agent->onDemand != 1) {
        setForAutoArrival();
        return;
    }
    TaskPtr candidate;
    bool inProgress = false;
    for (const auto &group : std::as_const(filteredTasksListArray)) {
        for (const TaskPtr &task : group) {
            if (!task->jobStatus)
                continue;
            if (task->vertical == 1) {
                if (task->jobStatus == accepted && Singleton::isInTaxiAutoArrivalRange(*task))
                    autoArriveTaxiTask(task);
                continue;
            }
            if (TaskDataModel::isFinishedStatus(task->jobStatus))
                continue;
            // With B accepted in the first group and C started in the second, B becomes the
            // candidate, but C sets inProgress, so B is not started. That is why later groups are
            // still walked once a candidate is found.
            if (!candidate)
                candidate = task;
            if (task->jobStatus == started || task->jobStatus == arrived) {
                inProgress = true;
                if (task->jobStatus == started)
                    autoArriveStartedTask(task);
                break; // on with the next group
            }
        }
    }
    if (!candidate || inProgress)
        return;
    // An assigned task may start without being accepted first only when its acceptOptionalField
    // value is 2.
    const bool startsAlone = candidate->jobStatus == assigned && candidate->acceptOptionalField
                             && candidate->acceptOptionalField->value == 2;
    if ((candidate->jobStatus == accepted || startsAlone) && !candidate->beforeStart
        && !state.isOTPRequiredForNextStatus(*candidate))
        sendStatus(candidate, started);
}

// The screen on top decides: an open ride screen is told to move on and nothing is sent from here,
// the code screen is left alone, and otherwise arrival is sent unless a code is needed.
void HomeTasksCore::autoArriveTaxiTask(const TaskPtr &task)
{
    auto &state = Singleton::shared();
    switch (m_view.topScreen()) {
    case HomeTasksView::TopScreen::taxiRide:
        // It must be the same task object, not just the same job id. Status and range are tested
        // here because setForAutoArrival hands over the selected task unchecked.
        if (task == state.selectedTaskDetails && task->jobStatus == accepted && Singleton::isInTaxiAutoArrivalRange(*task))
            m_view.advanceTaxiRide(task, state.isOTPRequiredForNextTaxiStatus(*task));
        return;
    case HomeTasksView::TopScreen::taskCode:
        return;
    default:
        break;
    }
    // The range is not tested on this path: the callers that walk the list did so before calling.
    if (task->jobStatus == accepted && !state.isOTPRequiredForNextTaxiStatus(*task))
        sendStatus(task, arrived);
}

void HomeTasksCore::autoArriveStartedTask(const TaskPtr &task)
{
    auto &state = Singleton::shared();
    if (!task->jobId || !Singleton::isInAutoArrivalRange(*task))
        return;
    if (state.arrayForArrived.contains(int(*task->jobId)))
        return;
    state.arrayForArrived.append(int(*task->jobId));
    if (state.isOTPRequiredForNextStatus(*task))
        return;
    sendStatus(task, arrived);
}

// The location warning comes first and ends the call even when no offers pop-up is open.
void HomeTasksCore::refreshOpenNewTasksPopup()
{
    auto &state = Singleton::shared();
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!m_view.isOffersPopupOpen())
        return;
    const auto &offers = NetworkingHelper::shared().newTaskListArray;
    if (offers.isEmpty())
        m_view.closeOffersPopup();
    else
        m_view.setOffersPopupTasks(offers);
}

// Only the last push in the array counts, and only the selected task changes. An entry needs whole
// numbers for both id and status; if two entries name the job, the later one wins.
void HomeTasksCore::applyPushStatusToSelectedTask()
{
    const auto &pushes = NetworkingHelper::shared().notificationArray;
    const TaskPtr &selected = Singleton::shared().selectedTaskDetails;
    if (pushes.isEmpty() || !pushes.last() || !selected || !pushes.last()->jobs)
        return;
    for (const QJsonObject &job : *pushes.last()->jobs) {
        const QJsonValue status = job.value(QStringLiteral("job_status"));
        const QJsonValue jobId = job.value(QStringLiteral("job_id"));
        const std::optional<qint64> id = json::wholeNumber(jobId);
        if (const std::optional<qint64> changed = json::wholeNumber(status); changed && id && selected->jobId == *id)
            selected->jobStatus = *changed;
    }
}

} // namespace drovel
