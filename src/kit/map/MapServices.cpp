/*
 * Keeps one API key for the whole process, guarded by a mutex for callers on different threads,
 * and registers a reset at start-up that empties it.
 */
#include "kit/map/MapServices.h"
#include "kit/core/Shared.h"

#include <mutex>

namespace kit {
namespace {
std::mutex g_mutex;
QString g_key;
const bool g_registered = (Shared::registerReset([] {
                               std::lock_guard lock(g_mutex);
                               g_key.clear();
                           }),
                           true);
} // namespace

void MapServices::provideAPIKey(const QString &key)
{
    std::lock_guard lock(g_mutex);
    g_key = key;
}

QString MapServices::apiKey()
{
    std::lock_guard lock(g_mutex);
    return g_key;
}

} // namespace kit
