/*
 * Answers questions about where a task stands in its workflow: which status follows, what that
 * step requires, which fields may be edited, and how a status looks. The answers combine the
 * task's status with its optional rules and the agent's profile, mostly for the selected task or
 * one passed in. Normal jobs go from accepted through started and arrived to successful, while
 * taxi jobs arrive first and start afterwards. The methods for the unsuccessful groups share one
 * map, keyed by job type and then by relationship, in which the order of a list decides whose turn
 * it is.
 */
#include "model/TasksAssignedToDate.h"

#include "state/Logging.h"
#include "state/AgentPosition.h"
#include "state/FieldEditing.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskPoint.h"
#include "util/Texts.h"

#include "kit/core/LocalFiles.h"
#include "kit/ui/Fonts.h"
#include "kit/core/UserDefaults.h"

#include <QFileInfo>
#include <cmath>

namespace drovel {
namespace {
// The statuses are repeated as qint64 so that they can serve as case labels and be compared
// directly with the numbers stored in tasks.
constexpr qint64 assigned = qint64(JOB_STATUS::assigned);
constexpr qint64 started = qint64(JOB_STATUS::started);
constexpr qint64 successful = qint64(JOB_STATUS::successful);
constexpr qint64 failed = qint64(JOB_STATUS::failed);
constexpr qint64 arrived = qint64(JOB_STATUS::arrived);
constexpr qint64 unassigned = qint64(JOB_STATUS::unassigned);
constexpr qint64 accepted = qint64(JOB_STATUS::accepted);
constexpr qint64 declined = qint64(JOB_STATUS::declined);
constexpr qint64 canceled = qint64(JOB_STATUS::canceled);

// A missing rule and a rule without a value both come back as absent, so callers handle one case.
std::optional<qint64> ruleValue(const AppOptionalFieldsPtr &rule)
{
    return rule ? rule->value : std::nullopt;
}

// The status a change from the current one leads to; absent for a status with no next step.
std::optional<qint64> nextStatus(const TasksAssignedToDate &task, bool taxi)
{
    const auto accept = ruleValue(task.acceptOptionalField);
    // The status is dereferenced unchecked, so the caller must make sure it is set, as
    // isOTPRequired does.
    switch (*task.jobStatus) {
    case assigned:
        // An accept rule of 2 skips the accepted step. An absent rule does not equal 2, so such a
        // task goes to accepted first.
        return accept == 2 ? (taxi ? arrived : started) : accepted;
    case accepted:
        return taxi ? arrived : started;
    case started:
        if (taxi)
            return successful;
        // Only an explicit 0 skips the arrived step; with no value the task still goes to arrived.
        return ruleValue(task.arrivedOptionalField) == 0 ? successful : arrived;
    case arrived:
        return taxi ? started : successful;
    default:
        return std::nullopt;
    }
}

bool isOTPRequired(const std::shared_ptr<const FleetInfoDetails> &profile, const TasksAssignedToDate &task, bool taxi)
{
    if (!profile || profile->otpEnabledForTask != 1 || task.isOTPGenerated != 1 || !task.jobStatus)
        return false;
    const auto next = nextStatus(task, taxi);
    // The next status must exist before the comparison, because two absent values are equal and
    // would demand a code for a task with no next step.
    return next && profile->verifyOtpBeforeJobStatus == next;
}

bool listsRule(const TasksAssignedToDate &task, const AppOptionalFieldsPtr &rule)
{
    return rule && task.appOptionalFieldArray && task.appOptionalFieldArray->contains(rule);
}

// Both rules must be listed on the task, which also guarantees that the pointers used below are
// not null. A missing position or task point counts as out of range.
bool inAutoArrivalRange(const TasksAssignedToDate &task, bool taxi)
{
    if (!listsRule(task, task.autoArriveOptionalField) || !listsRule(task, task.arrivedOptionalField))
        return false;
    // With an arrived value of 0 a normal job has no arrived step to enter. Taxi jobs go through
    // arrived whatever this value is.
    if (!taxi && task.arrivedOptionalField->value == 0)
        return false;
    const auto range = task.autoArriveOptionalField->value;
    if (!range || *range < 0)
        return false;
    const auto fix = AgentPosition::now();
    const auto point = taskPoint(task);
    // The limit is inclusive: with a range of 100, a distance of 100.0 is in range and 100.4 is
    // not.
    return fix && point && point->distanceTo(*fix) <= double(*range);
}

bool sameJob(const TaskPtr &a, const TaskPtr &b)
{
    return a == b || (a && b && a->jobId == b->jobId);
}
} // namespace

bool Singleton::isOTPRequiredForNextStatus(const TasksAssignedToDate &task) const
{
    return isOTPRequired(fleetDetails, task, false);
}

bool Singleton::isOTPRequiredForNextTaxiStatus(const TasksAssignedToDate &task) const
{
    return isOTPRequired(fleetDetails, task, true);
}

// A creator value of 4 is enough by itself, while 7 also needs a customer id on the task.
bool Singleton::isCustomerChatEnabled() const
{
    if (!fleetDetails || fleetDetails->murmo_chat != 1 || !selectedTaskDetails)
        return false;
    const auto &task = *selectedTaskDetails;
    return task.createdBy == 4 || (task.createdBy == 7 && !task.veskCustomerId.isEmpty());
}

bool Singleton::isVideoCallEnabled() const
{
    return fleetDetails && fleetDetails->video_Call == 1;
}

// Gives the first local recording of the field at this index. The result is absent for an index
// out of bounds, a field without recordings or a file that is no longer on disk.
std::optional<QUrl> Singleton::localAudioFileURL(qsizetype index) const
{
    if (!selectedTaskDetails || !selectedTaskDetails->customFieldArray)
        return std::nullopt;
    const auto &fields = *selectedTaskDetails->customFieldArray;
    if (index < 0 || index >= fields.size() || !fields[index] || fields[index]->addedLocalAudioArray.isEmpty())
        return std::nullopt;
    const QString address = fields[index]->addedLocalAudioArray.first();
    const QUrl asUrl(address);
    // The saved address may be a file URL or a plain path; both end up as a file URL.
    const QUrl url = asUrl.isLocalFile() ? asUrl : QUrl::fromLocalFile(address);
    if (!kit::LocalFiles::exists(url.toLocalFile()))
        return std::nullopt;
    qCDebug(lcState) << "The file already exists at path";
    return url;
}

void Singleton::addSelectedTaskToUnsuccessfulGroup()
{
    const auto task = selectedTaskDetails;
    if (!task || task->isRouted != 0 || !task->jobType || !task->pickupDeliveryRelationship)
        return;
    // A task in one of these statuses is not added to the open group. A task with no status passes
    // this check.
    if (const auto status = task->jobStatus;
        status && (*status == successful || *status == failed || *status == unassigned || *status == declined ||
                   *status == canceled))
        return;
    // Only this relationship's list changes; the job type's other relationships stay.
    auto &list = allUnsuccessfulJob[int(*task->jobType)][*task->pickupDeliveryRelationship];
    // The lookup above creates a missing type or relationship, so the first task needs no setup.
    // The check keeps repeated calls from adding the task twice.
    if (!list.contains(task))
        list.append(task);
}

// A routed task is always next. Any other must be at the head of its own list: with jobs 12 and 15
// listed, 15 has to wait until 12 has been removed.
bool Singleton::isSelectedTaskNextInGroup() const
{
    const auto task = selectedTaskDetails;
    if (!task)
        return false;
    if (task->isRouted == 1)
        return true;
    if (!task->jobType || !task->pickupDeliveryRelationship)
        return false;
    // Unlike the subscript operator, this lookup adds no empty entry to the map when the type is
    // unknown.
    const auto byType = allUnsuccessfulJob.constFind(int(*task->jobType));
    if (byType == allUnsuccessfulJob.constEnd())
        return false;
    const auto list = byType->constFind(*task->pickupDeliveryRelationship);
    if (list == byType->constEnd())
        return false;
    const std::optional<qint64> firstId = list->isEmpty() || !list->first() ? std::nullopt : list->first()->jobId;
    return firstId == task->jobId;
}

// The match is by job id as well as by pointer, so a task that was loaded again as a new object
// still removes its old entry. Removing the head makes the next task in the list eligible in
// isSelectedTaskNextInGroup.
void Singleton::removeSelectedTaskFromUnsuccessfulGroup()
{
    const auto task = selectedTaskDetails;
    if (!task || !task->jobType || !task->pickupDeliveryRelationship)
        return;
    const auto byType = allUnsuccessfulJob.find(int(*task->jobType));
    if (byType == allUnsuccessfulJob.end())
        return;
    const auto list = byType->find(*task->pickupDeliveryRelationship);
    if (list == byType->end())
        return;
    // The finished task leaves its group; a task of the group that is still open never does.
    const auto it = std::find_if(list->begin(), list->end(), [&task](const TaskPtr &t) { return sameJob(t, task); });
    if (it != list->end())
        list->erase(it);
}

// Fields for before the start open at accepted, or already at assigned when an accept value of 2
// skips that step. The others open at arrived, or at started when an arrived value of 0 means
// there is no such step. With an arrived value of 1, a started task therefore keeps them closed
// until it has arrived.
bool Singleton::isCustomFieldEditableAtStatus(qint64 status, qint64 arrivedValue, qint64 acceptValue, bool beforeStart)
{
    switch (status) {
    case assigned:
        return beforeStart && acceptValue == 2;
    case accepted:
        return beforeStart;
    case started:
        return !beforeStart && arrivedValue == 0;
    case arrived:
        return !beforeStart;
    default:
        return false;
    }
}

bool isCustomFieldEditable(const TasksAssignedToDate &task, bool beforeStart)
{
    if (!task.jobStatus)
        return false;
    const auto value = [](const AppOptionalFieldsPtr &rule) { return rule ? rule->value : std::nullopt; };
    const std::optional<qint64> arrivedValue = value(task.arrivedOptionalField);
    const std::optional<qint64> acceptValue = value(task.acceptOptionalField);
    const qint64 status = *task.jobStatus;
    // A missing rule must be refused here: it would be passed on as 0 below, and a started task
    // without an arrived rule would then count as one with no arrived step.
    if ((status == assigned && !acceptValue) || (status == started && !arrivedValue))
        return false;
    return Singleton::isCustomFieldEditableAtStatus(status, arrivedValue.value_or(0), acceptValue.value_or(0), beforeStart);
}

bool Singleton::needsBarcodeVerification(const TasksAssignedToDate &task) const
{
    if (!fleetDetails || fleetDetails->automaticBarcode != 1 || task.verifyBarecodeAtDelivery != 1 || !task.jobStatus)
        return false;
    if (*task.jobStatus == arrived)
        return true;
    // A started task goes straight to success when it has no arrived step: the barcode is due now.
    return *task.jobStatus == started && ruleValue(task.arrivedOptionalField) != 1;
}

std::optional<qint64> Singleton::distanceToTask(const TasksAssignedToDate &task)
{
    const auto agent = AgentPosition::now();
    const auto point = taskPoint(task);
    if (!agent || !point)
        return std::nullopt;
    // The fraction is cut off, not rounded: 149.9 becomes 149.
    return qint64(std::trunc(point->distanceTo(*agent)));
}

bool Singleton::isAppCachingEnabled(std::optional<qint64> userId) const
{
    // The stored id must be present before it is compared; otherwise an absent id on both sides
    // would count as a match.
    return fleetDetails && fleetDetails->userId && fleetDetails->userId == userId && fleetDetails->is_merchant == 0 &&
           kit::UserDefaults::standard().integer(keys::appCaching) == 1;
}

bool Singleton::isInAutoArrivalRange(const TasksAssignedToDate &task)
{
    return inAutoArrivalRange(task, false);
}

bool Singleton::isInTaxiAutoArrivalRange(const TasksAssignedToDate &task)
{
    return inAutoArrivalRange(task, true);
}

QColor Singleton::statusColor(qint64 status)
{
    switch (status) {
    case started: return colors::startedStatusColor();
    case successful: return colors::successfulStatusColor();
    case failed: return colors::failedStatusColor();
    case arrived: return colors::arrivedStatusColor();
    case unassigned: return colors::unassignedStatusColor();
    case accepted: return colors::acceptedStatusColor();
    case declined: return colors::declinedStatusColor();
    case canceled: return colors::cancelledStatusColor();
    // An assigned task and a status not listed above share this color.
    default: return colors::assignedStatusColor();
    }
}

StyledText Singleton::attributedStatusTitle(qint64 status, std::optional<qint64> acceptValue)
{
    QString title;
    switch (status) {
    case assigned: title = assignedText(); break;
    case started: title = startedText(); break;
    case successful: title = successfulText(); break;
    case failed: title = failedText(); break;
    case arrived: title = arrivedText(); break;
    case unassigned: title = unassignedText(); break;
    // Only an accept value of 1 reads as accepted; any other, or none, reads as acknowledged.
    case accepted: title = acceptValue == 1 ? acceptedText() : acknowledgedText(); break;
    case declined: title = declinedText(); break;
    case canceled: title = cancelledText(); break;
    // An unknown status gives an empty text without formatting, although statusColor would still
    // have a color for it.
    default: return {};
    }
    StyledText styled{QStringLiteral("  ") + title, {}};
    styled.format.setForeground(statusColor(status));
    styled.format.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize16()));
    return styled;
}

QString Singleton::customFieldValue(const CustomFields &field)
{
    // The agent's own entry wins; when it is empty, the field's original data is used.
    if (!field.fleetData.isEmpty())
        return field.fleetData;
    return field.data;
}

} // namespace drovel
