#include "net/NetworkingHelper.h"

#include "kit/Shared.h"

#include <mutex>

namespace drovel {
namespace {
std::mutex g_mutex;
std::unique_ptr<NetworkingHelper> g_shared;
} // namespace

NetworkingHelper &NetworkingHelper::shared()
{
    static const bool registered = [] {
        kit::Shared::registerReset([] {
            std::lock_guard lock(g_mutex);
            g_shared.reset();
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(g_mutex);
    if (!g_shared)
        g_shared.reset(new NetworkingHelper);
    return *g_shared;
}

NetworkingHelper::NetworkingHelper() = default;
NetworkingHelper::~NetworkingHelper() = default;

} // namespace drovel
