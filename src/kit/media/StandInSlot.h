#pragma once
#include "kit/core/Shared.h"

#include <memory>
#include <mutex>

namespace kit {

// Where a test puts its stand-in for a media provider, read and written under mutex; emptied when
// the shared instances are reset, so one test's stand-in never reaches the next.
template<typename Provider>
std::shared_ptr<Provider> &standInSlot(std::mutex &mutex)
{
    static std::shared_ptr<Provider> slot;
    static const bool registered = [&mutex] {
        Shared::registerReset([&mutex] {
            std::lock_guard lock(mutex);
            slot.reset();
        });
        return true;
    }();
    (void)registered;
    return slot;
}

} // namespace kit
