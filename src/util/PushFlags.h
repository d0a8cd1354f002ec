#pragma once
#include <QtGlobal>

namespace drovel::pushFlag {

// The kinds of push the platform sends, by the "flag" of its payload. Where the platform uses two
// values for one kind, both are named.
inline constexpr qint64 newTask = 1;
// A change to one of the agent's tasks; the notification list calls 2 and 6 "Updated".
inline constexpr qint64 taskUpdated = 2;
inline constexpr qint64 taskUpcoming = 3;
inline constexpr qint64 taskDeleted = 4;
inline constexpr qint64 taskUpdatedToo = 6;
inline constexpr qint64 taskChanged = 16;
inline constexpr qint64 dutyStatus = 7;
inline constexpr qint64 fetchNewTasks = 8;
inline constexpr qint64 uploadSavedLocations = 9;
inline constexpr qint64 backgroundOnly = 10;
inline constexpr qint64 backgroundOnlyToo = 21;
inline constexpr qint64 textMessage = 13;
inline constexpr qint64 trackingMode = 14;
inline constexpr qint64 signupVerification = 15;
inline constexpr qint64 videoCallEnded = 20;
inline constexpr qint64 videoCallEndedToo = 23;
inline constexpr qint64 availableTasksChanged = 25;
inline constexpr qint64 availableTasksWithdrawn = 26;

// The "accept_button" of a new-task push that the banner announces like a task change.
inline constexpr qint64 announcedOffer = 2;

} // namespace drovel::pushFlag
