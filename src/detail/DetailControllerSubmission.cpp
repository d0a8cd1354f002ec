// A status change by its two roads: the negative choice with its reason, handed back to the
// workflow; and the status list, sent by the screen itself with its reply handled here.
#include "detail/DetailController.h"

#include "detail/StatusModel.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/StatusChangeParameters.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"


namespace drovel {

namespace {
// Gives refusals a text to show even when the reply carries no message.
QString replyMessage(const QJsonObject &reply)
{
    const std::optional<QString> message = json::text(reply, replyKey::message);
    return message ? *message : unableToProcessText();
}
} // namespace

// ---- The negative road ----

void DetailController::askFailOrCancelReason(qint64 previousStatus, const QString &prompt)
{
    // Both handlers below run once the agent has answered, so they reach the screen through this
    // guarded pointer and do nothing if it has been closed.
    QPointer<DetailController> self(this);
    taskActions.askReason(
        previousStatus, prompt, true,
        [self, previousStatus](const QString &text) {
            if (!self)
                return;
            // A reason of blanks counts as missing, and the workflow is asked to confirm the
            // negative status again, this time with the text saying that a reason is mandatory.
            // Trimming serves the test alone: a reason such as " late " is passed on with its
            // blanks.
            if (text.trimmed().isEmpty()) {
                if (auto &statusModel = Singleton::shared().statusModel)
                    statusModel->confirmNegativeStatus(previousStatus, reasonMandatoryText());
                return;
            }
            self->submitNegativeReason(previousStatus, text);
        },
        [self, previousStatus] {
            if (self)
                self->restoreStatusAfterCancel(previousStatus);
        });
}

// Expects the task to hold the chosen negative status already, with previousStatus being the one
// it had before. The choice is read from the task, the task is set back, and the change then goes
// to the workflow.
void DetailController::submitNegativeReason(qint64 previousStatus, const QString &reason)
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task || !state.statusModel)
        return;
    StatusModel &statusModel = *state.statusModel;
    statusModel.viewShowStatus = 3;
    showWaitingView();
    qint64 status = 9;
    // The status must be read before it is overwritten below, as it is what tells failing from
    // cancelling. With jobStatus 3 and previousStatus 4, the task returns to 4 and changeStatus
    // gets 3; with another jobStatus, such as 9, it gets 9.
    if (task->jobStatus == 3) {
        statusModel.dictionary[QStringLiteral("description")] = failedText() + QLatin1Char(' ') + atText();
        statusModel.taskUpdatingStatus = QStringLiteral("Failed");
        task->jobStatus = previousStatus;
        kit::Analytics::logEvent(QStringLiteral("task_failed_reason_submitted"), {{QStringLiteral("Status"), QStringLiteral("Failed")}});
        status = 3;
    } else {
        kit::Analytics::logEvent(QStringLiteral("task_failed_reason_submitted"), {{QStringLiteral("Status"), QStringLiteral("Cancelled")}});
        task->jobStatus = previousStatus;
        statusModel.dictionary[QStringLiteral("description")] = canceledText() + QLatin1Char(' ') + atText();
        statusModel.taskUpdatingStatus = QStringLiteral("Cancelled");
    }
    // The task keeps its previous status until the workflow has the change confirmed.
    statusModel.changeStatus(status, reason);
}

// ---- The status list ----

void DetailController::requestStatusChange(qint64 status, const QString &prompt)
{
    // The list may be answered after the screen has closed; the guarded pointer then drops the
    // choice and no request is sent.
    QPointer<DetailController> self(this);
    taskActions.chooseJobStatus(status, prompt, [self](qint64 chosen, const QString &reason) {
        if (self)
            self->changeJobStatus(chosen, reason);
    });
}

// Sends the chosen status and splits the reply in two: settleStatusChange updates the task and
// shared state, drawStatusChange updates the screen. The first needs no screen, the second is
// handed one.
void DetailController::changeJobStatus(qint64 status, const QString &reason)
{
    const QJsonObject parameters = fleetStatusChangeParameters(jobId, status, reason);
    // The request operation: without network it answers at once with the no-connection text.
    NetworkingHelper::shared().sendRequest(
        api::fleetChangeJobStatus, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [task = Singleton::shared().selectedTaskDetails, status](bool success, const QJsonObject &reply) {
                return settleStatusChange(task, status, success, reply);
            },
            [status](DetailController &screen, const ActionAnswer &answer, bool, const QJsonObject &reply) {
                screen.drawStatusChange(answer, reply, status);
            }),
        Ask().showingOverlay());
}

// Applies an accepted reply to the task it was sent for. A refused reply, a missing task or a
// missing status model changes nothing, but the answer is still returned because the drawing step
// needs it.
ActionAnswer DetailController::settleStatusChange(const TaskPtr &task, qint64 status, bool success,
                                                  const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    auto &state = Singleton::shared();
    if (!answer.accepted() || !task || !state.statusModel)
        return answer;
    // Status 7 passes 0 as the accept value. For other statuses the task's present value is passed
    // along, or none when the task has no accept field.
    const std::optional<qint64> acceptValue = status == 7 ? std::optional<qint64>(0)
        : task->acceptOptionalField                       ? task->acceptOptionalField->value
                                                          : std::nullopt;
    state.statusModel->applyAcceptedChange(task, status, acceptValue);
    // The grouping call works on the selected task and takes no argument, so it is skipped when
    // the selection has moved on since the request.
    if (state.selectedTaskDetails == task)
        state.addSelectedTaskToUnsuccessfulGroup();
    return answer;
}

// Tells the agent the outcome, then moves the screen on by status. An expired session is tested
// first because it needs its own alert instead of the plain refusal message below.
void DetailController::drawStatusChange(const ActionAnswer &answer, const QJsonObject &reply, qint64 status)
{
    auto &state = Singleton::shared();
    if (answer.sessionExpired()) {
        showSessionExpiredAlert(answer.message);
        return;
    }
    if (!answer.accepted()) {
        state.showErrorMessage(replyMessage(reply), ERROR_TYPE::error);
        return;
    }
    if (const std::optional<QString> message = json::text(reply, replyKey::message))
        state.showErrorMessage(*message, ERROR_TYPE::success);
    const TaskPtr task = state.selectedTaskDetails;
    if (!task || !state.statusModel)
        return;
    StatusModel &statusModel = *state.statusModel;
    statusModel.checkAutoArrival(status, task);
    // Status 6 closes the detail and 7 leaves it open. For the rest, a routed task (isRouted 1)
    // first runs the refresh callback, and 2, 3, 8 and 9 then close the detail. A routed task set
    // to 9 thus refreshes and closes, while an unrouted one set to 4 does neither.
    if (status == 6) {
        dismissDetail();
    } else if (status != 7) {
        if (task->isRouted == 1)
            runRefreshHandle();
        if (status == 2 || status == 3 || status == 8 || status == 9)
            dismissDetail();
    }
    // Runs after an accepted change whether or not the detail was dismissed above, so the status
    // controls follow the new status.
    statusModel.updateStatusView();
}

} // namespace drovel
