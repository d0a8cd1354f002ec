// The task's earnings summary: opened at once when the task has no totals, else after the task's
// report is fetched; the summary screen belongs to the earnings feature and opens by its name.
#include "detail/DetailController.h"

#include "net/DetailReplies.h"

#include "model/FORMULA_FIELDS.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "widgets/ActivityIndicator.h"


namespace drovel {


// Leads from a tap on the task's earnings to the summary screen. With both totals empty the
// summary opens at once with dashes; otherwise fetchJobReport asks the platform and
// handleJobReportReply passes the parsed report on. Both paths meet in
// presentCompletedTaskEarnings, which reads the selected task and the agent again and fills the
// summary by property names. The rating flag is read before the request and travels with it.
void DetailController::showTaskEarnings()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    const bool rating = task->isRatingEnabled.value_or(false);
    // Both totals must be present and empty. A total that is absent is not taken as empty, so that
    // task goes through the report.
    if (task->driverJobTotal && task->driverJobTotal->isEmpty() && task->customerJobTotal && task->customerJobTotal->isEmpty()) {
        presentCompletedTaskEarnings({}, {}, QStringLiteral("-"), QStringLiteral("-"), true, rating ? 1 : 0);
        return;
    }
    fetchJobReport(rating);
}

void DetailController::fetchJobReport(bool rating)
{
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (jobId)
        parameters.insert(QStringLiteral("job_id"), *jobId);
    NetworkingHelper::shared().sendRequest(
        api::fetchFleetJobReport, parameters, QStringLiteral("POST"),
        [this, rating](bool success, const QJsonObject &reply) { handleJobReportReply(success, reply, rating); },
        Ask(this).showingOverlay());
}

void DetailController::handleJobReportReply(bool success, const QJsonObject &reply, bool rating)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // A failed request ends here, before the session and the data are looked at; without a message
    // it ends silently.
    if (!success) {
        if (!answer.message.isEmpty())
            Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
        return;
    }
    if (answer.sessionExpired()) {
        showSessionExpiredAlert(answer.message);
        return;
    }
    // A refusal, or data that is not an object, leaves the detail as it is with no message.
    if (!answer.accepted() || !answer.data.isObject())
        return;
    const JobReport report = JobReport::read(answer.data.toObject());
    presentCompletedTaskEarnings(report.earnings, report.pricing, report.totalDistance, report.totalDuration, true,
                                 rating ? 1 : 0);
}

void DetailController::presentCompletedTaskEarnings(const QList<FormulaFieldsPtr> &earnings,
                                                    const QList<FormulaFieldsPtr> &pricing, const QString &totalDistance,
                                                    const QString &totalDuration, bool completedTask, qint64 rating)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!task || !agent)
        return;
    // A task of another user is shown only when it has earnings, and its rate details are then
    // marked hidden further down.
    const bool ownTask = task->userId == agent->userId;
    if (!ownTask && earnings.isEmpty())
        return;
    if (!jobId)
        return;
    // The summary screen belongs to the earnings feature; until it is there the detail stays.
    kit::ViewController *summary = sceneOrNone(QStringLiteral("CompletedTaskEarningController"));
    if (!summary)
        return;
    // The summary is known here only as a plain view controller, so the property names are the
    // whole contract. Qt accepts an unknown name as a dynamic property, so a misspelt one goes
    // unnoticed at build time.
    summary->setProperty("earningsFormulaFields", QVariant::fromValue(earnings));
    summary->setProperty("pricingFormulaFields", QVariant::fromValue(pricing));
    summary->setProperty("totalDistance", totalDistance);
    summary->setProperty("totalDuration", totalDuration);
    summary->setProperty("isRatingAvailable", rating != 0);
    summary->setProperty("isPricingAvailable", !pricing.isEmpty());
    summary->setProperty("isEarningsAvailable", !earnings.isEmpty());
    summary->setProperty("jobId", QString::number(*jobId));
    if (!ownTask)
        summary->setProperty("isHideRateDetailForMerchant", true);
    summary->setProperty("completedTask", completedTask);
    // A completed task brings its rating, 0 when there is none; any other needs to hear when the
    // summary closes, so it gets a callback instead.
    if (completedTask) {
        summary->setProperty("filledStars", task->customerRating.value_or(0));
    } else {
        QPointer<DetailController> self(this);
        const std::function<void(bool)> dismissed = [self](bool flag) {
            if (self)
                self->onCompletionSummaryDismissed(flag);
        };
        // The value must be read back as std::function<void(bool)> exactly, since QVariant matches
        // on the stored type.
        summary->setProperty("dismissCallback", QVariant::fromValue(dismissed));
    }
    present(summary, true);
}

} // namespace drovel
