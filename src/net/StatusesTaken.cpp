/*
 * Keeps one process-wide count, atomic so that threads need no lock around it.
 */
#include "net/StatusesTaken.h"

#include <atomic>

namespace drovel {
namespace {
std::atomic<quint64> g_taken{0};
}

void noteStatusTaken()
{
    ++g_taken;
}

quint64 statusesTaken()
{
    return g_taken;
}

} // namespace drovel
