/*
 * Counts the requests that hold the progress overlay in an atomic and passes each hold and release
 * on to callbacks kept behind a mutex.
 */
#include "net/RequestOverlay.h"

#include "kit/core/Shared.h"

#include <atomic>
#include <mutex>

namespace drovel::requestOverlay {
namespace {

struct Presenter {
    std::mutex mutex;
    std::function<void()> onHold;
    std::function<void()> onRelease;
};

Presenter &presenter()
{
    static Presenter p;
    return p;
}

std::atomic<int> holds{0};

void registerResetOnce()
{
    static const bool registered = [] {
        kit::Shared::registerReset([] { holds = 0; });
        return true;
    }();
    (void)registered;
}

} // namespace

void hold()
{
    registerResetOnce();
    ++holds;
    std::function<void()> fn;
    {
        // Copied under the lock and called outside it, so a callback may itself call setPresenter
        // without deadlocking.
        std::lock_guard lock(presenter().mutex);
        fn = presenter().onHold;
    }
    if (fn)
        fn();
}

void release()
{
    // A reset between a hold and its release leaves 0 to subtract from; the resulting -1 is put
    // back to 0.
    if (holds.fetch_sub(1) <= 0)
        holds = 0;
    std::function<void()> fn;
    {
        std::lock_guard lock(presenter().mutex);
        fn = presenter().onRelease;
    }
    if (fn)
        fn();
}

int held()
{
    return holds.load();
}

void setPresenter(std::function<void()> onHold, std::function<void()> onRelease)
{
    std::lock_guard lock(presenter().mutex);
    presenter().onHold = std::move(onHold);
    presenter().onRelease = std::move(onRelease);
}

} // namespace drovel::requestOverlay
