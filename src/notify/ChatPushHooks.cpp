#include "notify/ChatPushHooks.h"

#include "kit/core/Shared.h"

namespace drovel {
namespace {
ChatPushHooks &hooks()
{
    static ChatPushHooks *installed = [] {
        static ChatPushHooks value;
        kit::Shared::registerReset([] { value = ChatPushHooks(); });
        return &value;
    }();
    return *installed;
}
} // namespace

void ChatPushHooks::install(ChatPushHooks replacement)
{
    hooks() = std::move(replacement);
}

const ChatPushHooks &ChatPushHooks::installed()
{
    return hooks();
}

} // namespace drovel
