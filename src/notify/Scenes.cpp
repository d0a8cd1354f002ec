#include "notify/Scenes.h"

#include "notify/MurmoManager.h"
#include "notify/PushBanner.h"
#include "notify/PushQueue.h"
#include "state/Singleton.h"

#include "kit/Nib.h"

namespace drovel::notify {

void registerScenes()
{
    kit::Nib::registerNib<PushBanner>(QStringLiteral("PushBanner"));
    // The sync banner's removal (net) opens the next push through the state object.
    Singleton::setQueuedPushOpener(&PushQueue::open);
    // The push intake and the banner reach the chat kit only through these.
    MurmoManager::installHooks();
}

} // namespace drovel::notify
