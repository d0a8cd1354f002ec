// The left slide: decline at once, cancel or fail with a reason from the agent's list or typed; and
// the menu's status list, which goes to the platform by a road of its own.
#include "taxi/TaxiController.h"

#include "widgets/CustomSlider.h"
#include "state/JobStatus.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/StatusChangeParameters.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"


namespace drovel {

namespace {
// The history line of a status sent from the list, as the slides word theirs.
QString historyDescription(qint64 status)
{
    // The numbers are the platform's status values. One not listed here takes its display text if
    // JobStatus knows it, and otherwise the bare "at" text.
    switch (status) {
    case 1:
        return startedText() + QLatin1Char(' ') + atText();
    case 2:
        return successfulText() + QLatin1Char(' ') + atText();
    case 3:
        return failedAtText();
    case 4:
        return arrivedText() + QLatin1Char(' ') + atText();
    case 7:
        return acceptedText() + QLatin1Char(' ') + atText();
    case 8:
        return declinedAtText();
    case 9:
        return cancelledAtText();
    default:
        if (const std::optional<JobStatus> known = jobStatusFromRawValue(status))
            return displayText(*known) + QLatin1Char(' ') + atText();
        return atText();
    }
}

std::optional<qint64> acceptValueOf(const TaskPtr &task)
{
    // Empty both when there is no task and when the task has no accept field, so callers need no
    // test of their own.
    return task && task->acceptOptionalField ? task->acceptOptionalField->value : std::nullopt;
}

// The platform took the change: a 200 with its message.
bool acceptedChange(bool success, const QJsonObject &reply)
{
    return ActionAnswer::read(success, reply).accepted() && json::text(reply, replyKey::message);
}
} // namespace

// ---- The left slide ----

void TaxiController::declineTask(qint64 previousStatus, const QString &placeholder)
{
    // The slide has already written the new status into the task when this runs, so jobStatus
    // tells which action was meant and previousStatus is what to go back to.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // One change at a time: the slide made while one is on its road changes nothing.
    if (m_changing) {
        task->jobStatus = previousStatus;
        return;
    }
    setSliderLoadingText();
    if (task->jobStatus == 3 || task->jobStatus == 9) {
        askCancelReason(previousStatus, placeholder);
    } else if (task->jobStatus == 8) {
        dictionary.insert(QStringLiteral("description"), declinedAtText());
        // The old status goes back before the request, and the new one travels as an argument. The
        // task therefore does not show a decline that the platform has yet to accept.
        task->jobStatus = previousStatus;
        hitProgessCount = 0;
        locationUpdateCount = 0;
        changeJobStatus(8, QString());
    }
    writeHistoryTime();
}

// Asks for the reason and leaves the task's status as the slide set it, since both declineTask and
// submitSliderReason still read it.
void TaxiController::askCancelReason(qint64 previousStatus, const QString &placeholder)
{
    QPointer<TaxiController> self(this);
    taskActions.askReason(
        previousStatus, placeholder, true,
        [self, previousStatus](const QString &text) {
            if (!self)
                return;
            // Blanks count as no reason: "   " trims to nothing, and declineTask asks again with
            // the mandatory text as placeholder. That round repeats until a reason is given or the
            // question is cancelled.
            if (text.trimmed().isEmpty())
                self->declineTask(previousStatus, reasonMandatoryText());
            else
                self->submitSliderReason(previousStatus, text);
        },
        [self, previousStatus] {
            if (self)
                self->didCancelSliderReason(previousStatus);
        });
}

void TaxiController::submitSliderReason(qint64 previousStatus, const QString &reason)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    setSliderLoadingText();
    // This must be read before the old status is restored below. Status 3 stays a failure; any
    // other value is sent as 9, a cancellation.
    const qint64 status = task->jobStatus != 3 ? 9 : 3;
    dictionary.insert(QStringLiteral("description"), status == 9 ? cancelledAtText() : failedAtText());
    task->jobStatus = previousStatus;
    hitProgessCount = 0;
    locationUpdateCount = 0;
    changeJobStatus(status, reason);
}

// Undoes the slide when no reason is given: the slider returns to its start and the task to its
// earlier status. Nothing is sent.
void TaxiController::didCancelSliderReason(qint64 previousStatus)
{
    if (slider)
        slider->resetSlider();
    if (const TaskPtr task = Singleton::shared().selectedTaskDetails)
        task->jobStatus = previousStatus;
}

// ---- The status list ----

void TaxiController::didSelectJobStatus(qint64 status, const QString &placeholder)
{
    // The list's choice goes to sendFleetStatusChange with its reason, and is dropped if the
    // screen has gone by then.
    QPointer<TaxiController> self(this);
    taskActions.chooseJobStatus(status, placeholder, [self](qint64 chosen, const QString &reason) {
        if (self)
            self->sendFleetStatusChange(chosen, reason);
    });
}

// Sends a status from the list. The reply is handled in two parts: the first settles the task's
// data and returns whether the ride is over, the second draws that result on the screen.
void TaxiController::sendFleetStatusChange(qint64 status, const QString &reason)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const QJsonObject parameters = fleetStatusChangeParameters(task ? task->jobId : std::nullopt, status, reason);
    // The history line is the one of the status sent, never a line a slide left behind.
    dictionary.insert(QStringLiteral("description"), historyDescription(status));
    writeHistoryTime();
    NetworkingHelper::shared().sendRequest(
        api::fleetChangeJobStatus, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [task, status, line = historyLine(), self = QPointer<TaxiController>(this)](bool success,
                                                                                       const QJsonObject &reply) {
                if (!task || !acceptedChange(success, reply))
                    return false;
                // Accepting, status 7, passes 0 as the accept value; other statuses pass the
                // task's present one.
                const bool over = settleAcceptedStatus(task, status, status == 7 ? 0 : acceptValueOf(task), line,
                                                       !self.isNull());
                // The grouping works on the selected task, so it is skipped when the selection has
                // moved on.
                if (Singleton::shared().selectedTaskDetails == task)
                    Singleton::shared().addSelectedTaskToUnsuccessfulGroup();
                return over;
            },
            [status](TaxiController &screen, bool rideOver, bool success, const QJsonObject &reply) {
                screen.onChangeJobStatusResponse(success, reply, status, rideOver);
            }),
        Ask().showingOverlay());
}

// Sorts the reply in order: a failed or incomplete one, a lost session, a refusal, and last the
// accepted change, which alone goes on to redraw the ride.
void TaxiController::onChangeJobStatusResponse(bool success, const QJsonObject &reply, qint64 status, bool rideOver)
{
    const std::optional<QString> message = json::text(reply, replyKey::message);
    const QString shown = message && !message->isEmpty() ? *message : somethingWrongText();
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // A reply without a status or a message is treated as a failure, even if the request itself
    // succeeded.
    if (!success || !answer.status || !message) {
        Singleton::shared().showErrorMessage(shown, ERROR_TYPE::error);
        return;
    }
    if (answer.sessionExpired()) {
        showAlert(*message);
        return;
    }
    if (!answer.accepted()) {
        Singleton::shared().showErrorMessage(shown, ERROR_TYPE::error);
        return;
    }
    Singleton::shared().showErrorMessage(*message, ERROR_TYPE::success);
    // With no task selected there is nothing to draw, unless the ride is over and the screen still
    // has to be closed down.
    if (!Singleton::shared().selectedTaskDetails && !rideOver)
        return;
    // Drawing the accepted status or popping the screen may end it, so self is tested before the
    // members are used again.
    QPointer<TaxiController> self(this);
    drawAcceptedStatus(rideOver);
    if (status == 6 && self && !rideOver)
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
    if (self)
        updateRideState();
}

} // namespace drovel
