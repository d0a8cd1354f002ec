#include "state/SessionEpoch.h"

#include <atomic>

namespace drovel {
namespace {
std::atomic<quint64> epoch{0};
} // namespace

quint64 SessionEpoch::current()
{
    return epoch.load(std::memory_order_acquire);
}

void SessionEpoch::advance()
{
    epoch.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace drovel
