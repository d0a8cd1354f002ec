/*
 * Keeps a process-wide list of callbacks, guarded by a mutex, that the tests run to drop shared
 * instances.
 */
#include "kit/core/Shared.h"

#include <mutex>
#include <vector>

namespace kit {
namespace {
std::mutex &resetMutex()
{
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> r;
    return r;
}
} // namespace

void Shared::registerReset(std::function<void()> reset)
{
    std::lock_guard lock(resetMutex());
    resets().push_back(std::move(reset));
}

void Shared::resetAllForTests()
{
    std::vector<std::function<void()>> copy;
    {
        // Copied so that the lock is free while they run: a reset may itself register another.
        std::lock_guard lock(resetMutex());
        copy = resets();
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)();
}

} // namespace kit
