// The status controls, the next status and the start of a change.
#include "detail/StatusModel.h"

#include "detail/Logging.h"
#include "detail/StatusModelRoad.h"

#include "store/OfflineDataModel.h"

#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/ui/ViewController.h"

namespace drovel {

// An empty status counts as not finished. The other codes used here, 0, 1, 4 and 7, still have a
// next step.
bool isFinishedStatus(std::optional<qint64> status)
{
    return status && (*status == 2 || *status == 3 || *status == 8 || *status == 9);
}

// A missing rule and a rule without a value both come back empty, so callers need no null check of
// their own.
std::optional<qint64> ruleValue(const AppOptionalFieldsPtr &rule)
{
    return rule ? rule->value : std::nullopt;
}

// On means a value of exactly 1. A missing rule, an empty value, 0 or 2 all read as off, since an
// empty optional never equals 1.
bool ruleOn(const AppOptionalFieldsPtr &rule)
{
    return ruleValue(rule) == 1;
}

namespace {

const QColor acceptColor(186, 104, 200);
const QColor startColor(33, 150, 243);
const QColor arrivedColor(63, 81, 181);
const QColor successfulColor(44, 159, 44);

// The type must be present and 0, and the delivery id above zero. A missing id is read as 0, so
// job type 0 without a linked delivery gives false.
bool isPickupWithDelivery(const TasksAssignedToDate &task)
{
    return task.jobType == 0 && task.deliveryJobId.value_or(0) > 0;
}

// The words of a change's history line and its English name, by the status it sets.
struct StatusWords {
    QString description;
    QString name;
};

// The accept rule's value matters for status 7 alone. A status outside the list gives two empty
// strings, not an error.
StatusWords wordsFor(qint64 status, std::optional<qint64> acceptValue)
{
    switch (status) {
    case 0: return {assignedText(), QStringLiteral("Assigned")};
    case 1: return {startedText(), QStringLiteral("Started")};
    case 2: return {successfulText(), QStringLiteral("Successful")};
    case 3: return {failedText(), QStringLiteral("Failed")};
    case 4: return {arrivedText(), QStringLiteral("Arrived")};
    case 7:
        // Only a rule value that is present and 0 selects the acknowledge wording. An empty value
        // compares unequal to 0 and falls through to "Accepted".
        if (acceptValue == 0)
            return {acknowledgedText(), QStringLiteral("Acknowledged")};
        return {acceptedText(), QStringLiteral("Accepted")};
    case 8: return {declinedText(), QStringLiteral("Declined")};
    case 9: return {canceledText(), QStringLiteral("Cancelled")};
    default: return {QString(), QString()};
    }
}

} // namespace

std::shared_ptr<StatusModel> StatusModel::make()
{
    // The constructor is private, so std::make_shared could not call it; the object is built with
    // new inside the class instead.
    return std::shared_ptr<StatusModel>(new StatusModel);
}

// Made while the session singleton is being made: nothing here may reach it.
StatusModel::StatusModel() : offlineModel(OfflineDataModel::make()), d(std::make_unique<Road>()) {}

// Defined here rather than in the header because the unique_ptr to Road needs the complete type
// when it is destroyed.
StatusModel::~StatusModel() = default;

void StatusModel::setDelegate(StatusModelDelegate *delegate, QObject *lifetime)
{
    d->delegate = delegate;
    d->delegateLifetime = lifetime;
    // Remembered apart from the pointer, because a null lifetime pointer alone cannot tell "none
    // was given" from "it has been destroyed". delegate() needs that difference: the first case
    // keeps the delegate, the second returns null.
    d->delegateHasLifetime = lifetime != nullptr;
}

StatusModelDelegate *StatusModel::delegate() const
{
    if (d->delegateHasLifetime && d->delegateLifetime.isNull())
        return nullptr;
    return d->delegate;
}

bool StatusModel::isDetailOnTop() const
{
    StatusModelDelegate *screen = delegate();
    kit::ViewController *controller = screen ? screen->statusViewController() : nullptr;
    kit::Window *window = kit::Window::keyWindow();
    // True only when the screen has a controller, a key window exists and that controller is the
    // window's top one; if any of these is missing the answer is false.
    return controller && window && window->topViewController() == controller;
}

bool StatusModel::isChangeOnRoad(qint64 jobId) const
{
    // The current change counts only while the session it began in still holds, whereas a job
    // listed in busyJobs counts whatever the session.
    return (d->current && d->current->session.holds() && d->current->jobId == jobId) || d->busyJobs.contains(jobId);
}

// ---- Control fields ----

void StatusModel::updateStatusView()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    const auto set = [this](int layout, bool hideLeft, const QString &accept, const QString &reject,
                            const QString &state, const QString &loading, const QColor &colour) {
        viewShowStatus = layout;
        hideLeftButton = hideLeft;
        acceptTitle = accept;
        rejectTitle = reject;
        stateTitle = state;
        loadingTitle = loading;
        positiveStatusColor = colour;
    };
    // Sets just the layout and the two titles. The state and loading titles, the colour and
    // hideLeftButton keep what an earlier call gave them.
    const auto finished = [this](int layout, const QString &accept) {
        viewShowStatus = layout;
        acceptTitle = accept;
        rejectTitle = QString();
    };
    const auto startControls = [&] {
        // Hiding the negative control also picks the layout: with the hide rule at 1 the layout is
        // 1, otherwise 2.
        const bool hide = ruleOn(task->hideCancelOptionalField);
        set(hide ? 1 : 2, hide, startText(), cancelText(), startedText(), startingText(), startColor);
    };
    const auto successfulControls = [&] {
        const bool hide = ruleOn(task->hideFailedOptionalField);
        set(hide ? 1 : 2, hide, successfulText(), failedText(), successfulText(), completingText(), successfulColor);
    };

    // A missing status becomes -1 and matches no case, so the fields stay as they were, though the
    // screen is still asked to refresh.
    switch (task->jobStatus.value_or(-1)) {
    case 0:
        switch (ruleValue(task->acceptOptionalField).value_or(-1)) {
        case 1:
            set(2, false, acceptText(), declineText(), acceptedText(), acceptingText(), acceptColor);
            break;
        case 0:
            set(2, true, acknowledgeText(), QString(), acknowledgedText(), acknowledgingText(), acceptColor);
            break;
        case 2: startControls(); break;
        default: break;
        }
        break;
    case 7: startControls(); break;
    case 1:
        // The arrival rule puts an extra step between started and successful: with it on, the path
        // is 1, 4, 2; with it off, 1 leads straight to 2. positiveAction branches on the same
        // rule, so the two must be changed together.
        if (ruleOn(task->arrivedOptionalField)) {
            const bool hide = ruleOn(task->hideCancelOptionalField);
            set(hide ? 1 : 2, hide, arrivedText(), cancelText(), arrivedText(), arrivingText(), arrivedColor);
        } else {
            successfulControls();
        }
        break;
    case 4: successfulControls(); break;
    case 2:
        if (isPickupWithDelivery(*task))
            finished(3, goToDeliveryText());
        else
            finished(4, QString());
        break;
    case 3:
    case 8:
    case 9: finished(4, QString()); break;
    default: break;
    }
    // Comes last, so that the screen redraws from fields that are already up to date.
    if (StatusModelDelegate *screen = delegate())
        screen->refreshStatusButtons();
}

// ---- The next status ----

void StatusModel::stampTime()
{
    // Inserting replaces the earlier time under the same key and leaves the description as it is.
    dictionary.insert(QStringLiteral("creation_datetime"),
                      toLocalString(kit::Clock::now(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSZ")));
}

void StatusModel::prepareHistoryLine(qint64 status)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const StatusWords words = wordsFor(status, task ? ruleValue(task->acceptOptionalField) : std::nullopt);
    dictionary.insert(QStringLiteral("description"), words.description + QLatin1Char(' ') + atText());
    taskUpdatingStatus = words.name;
    stampTime();
    // Marks which status the line belongs to, so that prepareChange can tell whether it may use it
    // or must prepare another.
    d->preparedFor = status;
}

StatusModel::Change StatusModel::prepareChange(const TaskPtr &task, qint64 status, const QString &reason)
{
    // A line prepared for this status by the controls is used once; any other change gets its own.
    if (d->preparedFor != status)
        prepareHistoryLine(status);
    // Cleared on use, so a later change to the same status gets a new line with its own time.
    d->preparedFor.reset();
    Change change;
    change.task = task;
    change.jobId = task && task->jobId ? *task->jobId : 0;
    change.status = status;
    change.reason = reason;
    change.statusName = taskUpdatingStatus;
    // A copy: later stamps or prepared lines alter the shared dictionary but not the change
    // already made.
    change.historyLine = dictionary;
    return change;
}

void StatusModel::positiveAction()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // The history line and name are prepared before the change starts: an offline change records
    // them at once.
    const auto changeTo = [&](qint64 status) {
        prepareHistoryLine(status);
        changeStatus(status, QString());
        // The status is read again from the same task object after the call. The hand-over
        // therefore follows here only if the change has already taken effect on the task by the
        // time changeStatus returns. With a status still at 1, nothing more happens at this point.
        if (isFinishedStatus(task->jobStatus) && isPickupWithDelivery(*task))
            goToDeliveryTask();
    };
    const qint64 status = task->jobStatus.value_or(-1);
    switch (status) {
    case 0:
        // Values 0 and 1 both lead to status 7, differing in wording only, while 2 skips that step
        // and goes from 0 straight to 1. Any other value starts no change.
        switch (ruleValue(task->acceptOptionalField).value_or(-1)) {
        case 0:
        case 1: changeTo(7); return;
        case 2: changeTo(1); return;
        default: break;
        }
        break;
    case 7: changeTo(1); return;
    case 1:
        if (ruleOn(task->arrivedOptionalField)) {
            changeTo(4);
            return;
        }
        // Must pass before the change to 2 starts. On failure the waiting view is taken down, the
        // task keeps its status and the agent can try again.
        if (!checkMandatoryFields(*task)) {
            viewShowStatus = 2;
            if (StatusModelDelegate *screen = delegate())
                screen->hideWaitingView();
            break;
        }
        changeTo(2);
        return;
    case 4: changeTo(2); return;
    case 2:
        if (isPickupWithDelivery(*task)) {
            viewShowStatus = 3;
            acceptTitle = goToDeliveryText();
            rejectTitle = QString();
            goToDeliveryTask();
            break;
        }
        viewShowStatus = 4;
        if (StatusModelDelegate *screen = delegate())
            screen->closeDetailScreen();
        return;
    default:
        if (isFinishedStatus(status) && isPickupWithDelivery(*task))
            goToDeliveryTask();
        break;
    }
    // Reached only by the branches that break out of the switch. Those that start a change return
    // earlier, having had their time stamped by prepareHistoryLine.
    stampTime();
}

bool StatusModel::negativeAction(const QString &title)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobStatus)
        return false;
    if (task->imageUploadingStatus.value_or(false)) {
        Singleton::shared().showErrorMessage(imageUploadingText(), ERROR_TYPE::error);
        return false;
    }
    // Read before the choice overwrites it, so that confirmNegativeStatus can put the old status
    // back.
    const qint64 previous = *task->jobStatus;
    if (title == declineText())
        task->jobStatus = 8;
    else if (title == cancelText())
        task->jobStatus = 9;
    else if (title == failedText())
        task->jobStatus = 3;
    confirmNegativeStatus(previous, addReasonText());
    return true;
}

// Expects the chosen status to be on the task already, with the one it replaced in previousStatus.
// Failing and cancelling go on to ask for a reason; declining starts its change directly.
void StatusModel::confirmNegativeStatus(qint64 previousStatus, const QString &prompt)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobStatus)
        return;
    if (StatusModelDelegate *screen = delegate())
        screen->showWaitingView();
    switch (*task->jobStatus) {
    case 3:
    case 9:
        if (StatusModelDelegate *screen = delegate()) {
            screen->askFailOrCancelReason(previousStatus, prompt);
        } else {
            // No screen to ask the reason: the choice is not made.
            task->jobStatus = previousStatus;
            return;
        }
        break;
    case 8:
        // Declining is applied only once the platform agrees.
        prepareHistoryLine(8);
        // The old status goes back before the change starts. Declining a task at 0, for example,
        // moves it to 8 in negativeAction and back to 0 here, while 8 travels as the requested
        // status.
        task->jobStatus = previousStatus;
        changeStatus(8, QString());
        return;
    default: break;
    }
    stampTime();
}

// Returns without starting anything when there is no selected task, no open session or another
// change under way. Past those checks it records the change, takes the overlay and resets the
// counters before submitting.
void StatusModel::changeStatus(qint64 status, const QString &reason)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    const qint64 jobId = task->jobId.value_or(0);
    // A change is made in a session: with none the agent is told to sign in.
    if (!SessionEpoch::open()) {
        Singleton::shared().showErrorMessage(sessionExpiredText(), ERROR_TYPE::error);
        return;
    }
    // Has to run before the check below: a change left over from an ended session would otherwise
    // still fill d->current and block this one.
    dropEndedRoad();
    // One change at a time: a second swipe or tap while one travels starts nothing.
    if (d->current || d->busyJobs.contains(jobId)) {
        qCInfo(lcDetail) << "A status change of job" << jobId << "is on its way; status" << status << "waits";
        return;
    }
    d->current = prepareChange(task, status, reason);
    // The hold stays in d->overlay until endRoad replaces it with an empty one, so a path that
    // finishes the change has to go through there.
    d->overlay = ActivityIndicator::hold();
    const QVariantMap parameters{{QStringLiteral("Status"), status}};
    kit::Analytics::logEvent(QStringLiteral("task_detail_view_task_status"), parameters);
    kit::CrashReports::logCustomEvent(QStringLiteral("task_detail_view_task_status"), parameters);
    // Both counters belong to one change, so each new one starts from zero instead of inheriting
    // the waits and tries of the last.
    hitProgessCount = 0;
    locationUpdateCount = 0;
    submitStatusChange(status, reason);
}

// Clears the current change and its overlay together. Entries in busyJobs are left alone, so a job
// listed there still counts as on its road.
void StatusModel::endRoad()
{
    d->current.reset();
    d->overlay = {};
}

void StatusModel::dropEndedRoad()
{
    // A change whose session still holds is left untouched, which makes this harmless to call at
    // any time.
    if (d->current && !d->current->session.holds())
        endRoad();
}

} // namespace drovel
