#pragma once
#include <QString>
#include <optional>

namespace drovel {

// The statuses the change-status pop-up lists, by their platform codes. There is no 5.
enum class JobStatus {
    assigned = 0,
    started = 1,
    successful = 2,
    failed = 3,
    inprogress = 4,
    unAssigned = 6,
    accepted = 7,
    declined = 8,
    canceled = 9,
    deleted = 10,
    ignored = 11,
    pickupAndDelivery = 12,
    appointment = 13,
    fieldWorkforce = 14,
};

// The case of a platform code; absent for 5 and for anything outside 0 to 14.
std::optional<JobStatus> jobStatusFromRawValue(qint64 raw);
// The text the list shows for the status.
QString displayText(JobStatus status);

} // namespace drovel
