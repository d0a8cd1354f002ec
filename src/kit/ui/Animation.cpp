/*
 * Applies a block of view changes at once and calls the completion when the kit clock has passed
 * the duration. Both animate overloads end in run, directly or through a delay timer. An atomic
 * flag shared by the process cuts delay and duration to nothing when it is off.
 */
#include "kit/ui/Animation.h"
#include "kit/core/Clock.h"
#include "kit/core/Shared.h"

#include <atomic>

namespace kit {
namespace {
std::atomic<bool> g_enabled{true};

void registerOnce()
{
    // A static initialiser runs once even when several threads arrive together, so one reset is
    // registered however often the flag is set.
    static const bool done = [] {
        Shared::registerReset([] { g_enabled = true; });
        return true;
    }();
    (void)done;
}

void run(double duration, std::function<void()> changes, std::function<void(bool)> completion)
{
    if (changes)
        changes();
    if (duration <= 0) {
        if (completion)
            completion(true);
        return;
    }
    Timer::scheduled(duration, false, [completion = std::move(completion)] {
        if (completion)
            completion(true);
    });
}
} // namespace

void Animation::setEnabled(bool enabled)
{
    registerOnce();
    g_enabled = enabled;
}

bool Animation::enabled()
{
    return g_enabled;
}

void Animation::performWithoutAnimation(const std::function<void()> &changes)
{
    // Restoring in the destructor covers changes that throw, and lets nested calls each return to
    // the value they found.
    struct Restore {
        bool was = Animation::enabled();
        ~Restore() { Animation::setEnabled(was); }
    } restore;
    setEnabled(false);
    if (changes)
        changes();
}

void animate(double duration, double delay, std::function<void()> changes, std::function<void(bool)> completion)
{
    // The flag is read here, not when the delay ends: an animation already waiting keeps its
    // duration.
    if (!g_enabled) {
        run(0, std::move(changes), std::move(completion));
        return;
    }
    if (delay <= 0) {
        run(duration, std::move(changes), std::move(completion));
        return;
    }
    Timer::scheduled(delay, false, [duration, changes = std::move(changes), completion = std::move(completion)] {
        run(duration, changes, completion);
    });
}

void animate(double duration, std::function<void()> changes, std::function<void(bool)> completion)
{
    animate(duration, 0, std::move(changes), std::move(completion));
}

} // namespace kit
