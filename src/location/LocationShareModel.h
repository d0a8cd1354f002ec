#pragma once
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

class BackgroundTaskManager;

// What the tracker shares with background task keeping: a timer slot that restarts and stops
// clear, and the background task manager, set before each batch of fixes. One for the process.
class LocationShareModel {
public:
    static LocationShareModel &shared();

    std::shared_ptr<kit::Timer> timer;
    std::shared_ptr<kit::Timer> delay10Seconds;
    BackgroundTaskManager *bgTask = nullptr;

    // Invalidates and clears the timer slot.
    void clearTimer();
};

} // namespace drovel
