/*
 * Answers what the agent may do, from the rights records kept by number in fleetActions and from
 * the state of the open task. Where a record is missing, creating tasks and the availability
 * rights fall back on other settings, while updating the open task is refused.
 */
#include "model/TasksAssignedToDate.h"
#include "state/FleetActions.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

namespace drovel {
namespace {
constexpr qint64 kTaskActions = 1;
constexpr qint64 kAvailabilityActions = 7;

// Whether the open task may still be changed: not once it is successful or declined. Without an
// open task there is nothing to change.
bool selectedTaskIsChangeable()
{
    const auto task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return false;
    const auto status = task->jobStatus;
    // A task without a status counts as changeable.
    return !status || (*status != qint64(JOB_STATUS::successful) && *status != qint64(JOB_STATUS::declined));
}
} // namespace

bool FleetActions::canUpdateSelectedTask() const
{
    return updateTask && selectedTaskIsChangeable();
}

bool FleetInfoDetails::canCreateTask() const
{
    // A record that is present decides alone, even when it says no; the setting below counts only
    // without one.
    if (const auto action = fleetActions.value(kTaskActions))
        return action->create;
    return isCreateTaskAvailable == 1;
}

bool FleetInfoDetails::availabilityRight(AvailabilityFlag flag, int fallback) const
{
    if (const auto action = fleetActions.value(kAvailabilityActions))
        return flag == AvailabilityFlag::read ? action->read : action->update;
    // Only 1 grants the right; any other number refuses it.
    return fallback == 1;
}

bool backgroundCheckConsentDue(const FleetInfoDetails &agent)
{
    // A missing status becomes 0, which is neither 4 nor 7, so no consent is due.
    const qint64 status = agent.registrationStatus.value_or(0);
    return agent.signup_template_data && !agent.signup_template_data->isEmpty() && agent.checkr == 1
           && agent.checkrAuth == 0 && (status == 4 || status == 7);
}

bool FleetInfoDetails::canViewAvailability() const
{
    return availabilityRight(AvailabilityFlag::read, Singleton::shared().availabilityViewStatus);
}

bool FleetInfoDetails::canEditAvailability() const
{
    return availabilityRight(AvailabilityFlag::update, Singleton::shared().availabilityEditStatus);
}

bool FleetInfoDetails::canUpdateSelectedTask() const
{
    // Reads the record's update flag, whereas the method of the same name in FleetActions reads
    // updateTask.
    const auto action = fleetActions.value(kTaskActions);
    return action && action->update && selectedTaskIsChangeable();
}

} // namespace drovel
