#include "widgets/SignOutAlert.h"

#include "state/LostSession.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

void presentSignOutAlert(kit::ViewController *screen, const QString &message)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<kit::ViewController> self(screen);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            // A lost session ended as its reply landed: then the alert only tells the agent.
            if (!LostSession::endedAlready())
                Singleton::clearUserSession();
            if (self)
                kit::NotificationCenter::defaultCenter().removeObserver(self.data());
        });
    }));
    screen->present(alert, true);
}

} // namespace drovel
