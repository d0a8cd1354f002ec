#include "state/SessionEpoch.h"

#include "kit/core/Shared.h"

#include <atomic>

namespace drovel {
namespace {
// Even while a session is open, odd while none is: each end and each sign-in moves it on.
std::atomic<quint64> epoch{0};

void moveTo(bool open)
{
    quint64 now = epoch.load(std::memory_order_acquire);
    quint64 next = 0;
    do {
        next = now + 1;
        if ((next % 2 == 0) != open)
            ++next;
    } while (!epoch.compare_exchange_weak(now, next, std::memory_order_acq_rel));
}
} // namespace

quint64 SessionEpoch::current()
{
    return epoch.load(std::memory_order_acquire);
}

bool SessionEpoch::open()
{
    return current() % 2 == 0;
}

void SessionEpoch::advance()
{
    // A fresh start (the tests' reset) is a launch: a session is open again, at a number no earlier
    // request holds.
    static const bool registered = [] {
        kit::Shared::registerReset([] {
            if (!open())
                begin();
        });
        return true;
    }();
    (void)registered;
    moveTo(false);
}

void SessionEpoch::begin()
{
    moveTo(true);
}

SessionEpoch::Mark::Mark() : m_epoch(current()) {}

bool SessionEpoch::Mark::holds() const
{
    return m_epoch % 2 == 0 && m_epoch == current();
}

} // namespace drovel
