#include "store/Scenes.h"

#include "store/AuxillarySession.h"
#include "store/SyncView.h"

#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "state/Singleton.h"

#include "kit/ui/Nib.h"

namespace drovel::store {

void registerScenes()
{
    kit::Nib::registerNib<SyncView>(QStringLiteral("SyncView"));
    NetworkingHelper::installSyncBanner(
        [] { return static_cast<QWidget *>(kit::Nib::loadFirst<SyncView>(QStringLiteral("SyncView"))); },
        [](QWidget *view, const QString &title, const QString &subtitle) {
            if (auto *banner = qobject_cast<SyncView *>(view))
                banner->showSyncing(title, subtitle);
        });
    // The session ends here when the platform says it has expired: unsent work stays for the agent.
    Singleton::setUserSessionClearer([] { Auxillary::clearUserSession(Auxillary::SessionEnd::expired); });
    // Every session end takes the agent's chats off the device with the chat credentials.
    Auxillary::addSessionHook(Auxillary::SessionHook::chatKit, [] { MurmoManager::shared().clearUserData(); });
}

} // namespace drovel::store
