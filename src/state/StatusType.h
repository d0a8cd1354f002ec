#pragma once

namespace drovel {

// What one section of the change-status pop-up holds.
enum class StatusType {
    jobStatusType, // the status list
    reasonType,    // the reason list
    otherReason,   // the one free-text row
};

} // namespace drovel
