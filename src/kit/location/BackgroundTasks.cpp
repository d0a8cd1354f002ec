/*
 * Keeps a table of open tasks, each an identifier with its expiration handler, beside two settings
 * that are simply stored and read back. All of it lives in one State, built on first use and
 * guarded by its own mutex. The functions hold that mutex while they touch the state; expireAll
 * lets it go before it runs handlers.
 */
#include "kit/location/BackgroundTasks.h"

#include "kit/core/Shared.h"

#include <QMap>
#include <mutex>

namespace kit {
namespace {
struct State {
    std::mutex mutex;
    BackgroundTasks::Identifier next = 1;
    QMap<BackgroundTasks::Identifier, std::function<void()>> open;
    bool canBegin = true;
    BackgroundTasks::RefreshStatus refresh = BackgroundTasks::RefreshStatus::available;
};
State &state()
{
    static State *s = [] {
        auto *st = new State;
        // The reset calls state() itself, so it must run only after this initialiser has returned.
        // It clears the fields in place, which keeps references to the state good.
        Shared::registerReset([] {
            auto &r = state();
            std::lock_guard lock(r.mutex);
            r.next = 1;
            r.open.clear();
            r.canBegin = true;
            r.refresh = BackgroundTasks::RefreshStatus::available;
        });
        return st;
    }();
    return *s;
}
} // namespace

BackgroundTasks::Identifier BackgroundTasks::begin(std::function<void()> expirationHandler)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.canBegin)
        return invalid;
    // A refused call returns before this and uses up no number: begin, refusal, begin gives 1, 0,
    // 2.
    const Identifier id = s.next++;
    s.open.insert(id, std::move(expirationHandler));
    return id;
}

void BackgroundTasks::end(Identifier task)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.open.remove(task);
}

QList<BackgroundTasks::Identifier> BackgroundTasks::openTasks()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.open.keys();
}

void BackgroundTasks::expireAll()
{
    QList<std::function<void()>> handlers;
    {
        auto &s = state();
        std::lock_guard lock(s.mutex);
        // Copied under the lock and run outside it: a handler may call end(), which takes the same
        // non-recursive mutex and would deadlock. Because of the copy, a task ended by an earlier
        // handler still has its own handler run in this pass.
        handlers = s.open.values();
    }
    for (const auto &handler : handlers)
        if (handler)
            handler();
}

bool BackgroundTasks::canBegin()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.canBegin;
}

void BackgroundTasks::setCanBegin(bool can)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.canBegin = can;
}

BackgroundTasks::RefreshStatus BackgroundTasks::refreshStatus()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.refresh;
}

void BackgroundTasks::setRefreshStatus(RefreshStatus status)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.refresh = status;
}

} // namespace kit
