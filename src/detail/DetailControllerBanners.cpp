// The detail screen's no-network banner.
#include "detail/DetailController.h"

#include "net/NoInternetConnectionView.h"
#include "state/Singleton.h"

#include "kit/ui/Nib.h"

namespace drovel {

// ---- Banners ----

void DetailController::showNoInternetView()
{
    // The pointer doubles as the "banner is up" flag, so repeated network failures do not stack
    // banners.
    if (internetToast)
        return;
    auto &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    auto *toast = kit::Nib::loadFirst<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
    if (!toast)
        toast = new NoInternetConnectionView;
    toast->setParent(view());
    toast->setGeometry(0, 20, view()->width(), 0);
    toast->delegate = this;
    // Stored before the banner is shown, so the guard above already holds during the calls that
    // follow.
    internetToast = toast;
    toast->show();
    toast->raise();
    toast->showMessage(!session.isAppCachingEnabled(task ? task->userId : std::nullopt));
}

void DetailController::removeInternetToast()
{
    if (internetToast)
        internetToast->deleteLater();
    // Reset even though deletion is deferred; otherwise the guard in showNoInternetView() could
    // still see the old banner.
    internetToast = nullptr;
}

} // namespace drovel
