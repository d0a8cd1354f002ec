/*
 * Runs functions after a delay, keeping each waiting timer in a map under its target so that they
 * can be cancelled together. An entry leaves the map when its timer fires, when the target is
 * cancelled or destroyed, or at a shared reset.
 */
#include "kit/core/RunLoop.h"
#include "kit/core/Clock.h"
#include "kit/core/Shared.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace kit {
namespace {
// Main thread only, like the views the performs act on.
QHash<QObject *, QList<std::shared_ptr<Timer>>> &pending()
{
    static auto *map = [] {
        auto *m = new QHash<QObject *, QList<std::shared_ptr<Timer>>>;
        Shared::registerReset([] { pending().clear(); });
        return m;
    }();
    return *map;
}
} // namespace

void RunLoop::perform(QObject *target, double delay, std::function<void()> fn)
{
    if (!target)
        return;
    auto &map = pending();
    // The property marks a target already connected, so later performs add no second connection.
    if (!target->property("kitPerformsWatched").toBool()) {
        target->setProperty("kitPerformsWatched", true);
        QObject::connect(target, &QObject::destroyed, [target] { RunLoop::cancelPerforms(target); });
    }
    QPointer<QObject> guard(target);
    // The callback must find its own timer, which exists only once scheduled() returns, so the
    // slot is filled afterwards. It is weak because a strong pointer would make the timer's
    // closure own the timer.
    auto slot = std::make_shared<std::weak_ptr<Timer>>();
    auto timer = Timer::scheduled(delay, false, [guard, target, slot, fn = std::move(fn)] {
        auto &m = pending();
        if (auto it = m.find(target); it != m.end()) {
            // The entry goes before fn runs, so fn can schedule or cancel for the same target
            // without meeting it.
            const auto self = slot->lock();
            it->removeIf([&self](const std::shared_ptr<Timer> &t) { return t == self; });
            if (it->isEmpty())
                m.erase(it);
        }
        if (guard)
            fn();
    });
    *slot = timer;
    map[target].append(timer);
}

void RunLoop::cancelPerforms(QObject *target)
{
    const auto timers = pending().take(target);
    for (const auto &t : timers)
        t->invalidate();
}

int RunLoop::pendingPerforms(QObject *target)
{
    return int(pending().value(target).size());
}

} // namespace kit
