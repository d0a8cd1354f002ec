#include "store/Scenes.h"

#include "store/AuxillarySession.h"
#include "store/DatabaseManager.h"
#include "store/SyncView.h"

#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"

#include "kit/core/LocalFiles.h"
#include "kit/ui/Nib.h"

#include <QFileInfo>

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
    // A cache clean-up spares every file a pending upload still names (kept as a name or a path).
    Auxillary::setPendingImageNamesSource([] {
        QSet<QString> names;
        // Without the store nothing tells what is pending: every file stays.
        if (!DatabaseManager::shared().isAvailable()) {
            for (const QString &name : kit::LocalFiles::files(QFileInfo(Auxillary::imageFilePath(QStringLiteral("x"))).path()))
                names.insert(name);
            return names;
        }
        for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
            names.insert(QFileInfo(r.image).fileName());
        return names;
    });
    Singleton::setUserSessionClearer([] { Auxillary::clearUserSession(Auxillary::SessionEnd::expired); });
    // Every session end takes the agent's chats off the device with the chat credentials.
    Auxillary::addSessionHook(Auxillary::SessionHook::chatKit, [] { MurmoManager::shared().clearUserData(); });
}

} // namespace drovel::store
