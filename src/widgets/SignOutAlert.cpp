/*
 * Puts an alert with a single button over a screen and ties the screen's clean-up to that button.
 * The button's work is queued on the main loop and holds the screen through a weak pointer, so a
 * screen destroyed in the meantime skips both the unregistering and the follow-up.
 * Singleton::showLogoutAlert finds the screen from the app window and adds the shared object's own
 * unregistering as the follow-up.
 */
#include "widgets/SignOutAlert.h"

#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {
namespace {
// The screen on top of the app window: the visible screen of its navigation root, or for any other
// root the window's top screen.
kit::ViewController *visibleScreen(kit::Window *window)
{
    if (!window)
        return nullptr;
    // The cast gives null for a null root too, so that case also falls through to the window's top
    // screen.
    if (auto *nav = qobject_cast<kit::NavigationController *>(window->rootViewController()))
        return nav->visibleViewController();
    return window->topViewController();
}
} // namespace

void presentSignOutAlert(kit::ViewController *screen, const QString &message, std::function<void()> then)
{
    if (!screen)
        return;
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<kit::ViewController> self(screen);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self, then](const kit::AlertAction &) {
        kit::Dispatch::main([self, then] {
            if (!self)
                return;
            kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
            if (then)
                then();
        });
    }));
    screen->present(alert, true);
}

void Singleton::showLogoutAlert(const QString &message)
{
    presentSignOutAlert(visibleScreen(appWindow), message, [] { kit::NotificationCenter::defaultCenter().removeObserver(&shared()); });
}

} // namespace drovel
