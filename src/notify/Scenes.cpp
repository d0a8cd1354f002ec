#include "notify/Scenes.h"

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
}

} // namespace drovel::notify
