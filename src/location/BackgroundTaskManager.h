#pragma once
#include "kit/location/BackgroundTasks.h"

#include <QList>
#include <optional>

namespace drovel {

// Keeps the process working while fixes arrive: each batch of fixes begins a background task. The
// first task ever begun (the master) is never ended; of the later ones only the newest stays open.
// One for the process; main thread only.
class BackgroundTaskManager {
public:
    using Identifier = kit::BackgroundTasks::Identifier;
    static BackgroundTaskManager &shared();

    // Absent only when the list was dropped; the master is "invalid" until the first task.
    std::optional<Identifier> masterTaskId = kit::BackgroundTasks::invalid;
    std::optional<QList<Identifier>> bgTaskIdList = QList<Identifier>();

    // The task just begun, or the invalid identifier when none can be.
    Identifier beginNewBackgroundTask();
};

} // namespace drovel
