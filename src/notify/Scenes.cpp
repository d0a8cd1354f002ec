#include "notify/Scenes.h"

#include "notify/AllNotificationsController.h"
#include "notify/OpenTokViewController.h"
#include "notify/MurmoManager.h"
#include "notify/PushBanner.h"
#include "notify/PushQueue.h"
#include "state/Singleton.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::notify {

void registerScenes()
{
    kit::Nib::registerNib<PushBanner>(QStringLiteral("PushBanner"));
    kit::Nib::registerNib<openVideoCotrollerView>(openVideoCotrollerView::nibName);
    kit::Storyboard::registerScene<AllNotificationsController>(AllNotificationsController::storyboardName,
                                                               AllNotificationsController::identifier);
    kit::Storyboard::registerScene<OpenTokViewController>(OpenTokViewController::storyboardName,
                                                          OpenTokViewController::identifier);
    // The sync banner's removal (net) opens the next push through the state object.
    Singleton::setQueuedPushOpener(&PushQueue::open);
    // The push intake and the banner reach the chat kit only through these.
    MurmoManager::installHooks();
}

} // namespace drovel::notify
