/*
 * Puts up an alert for a session that ended, whose one action clears the session on the main
 * queue, and replaces the window's root with the sign-in screen after a log-out.
 */
#include "store/SessionEndedAlert.h"

#include "store/AuxillarySession.h"
#include "state/LostSession.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

void presentSessionEndedAlert(kit::ViewController *screen, const QString &message)
{
    auto *alert = new kit::AlertController(QString(), message);
    // The screen may be destroyed before the action runs; the guarded pointer is null by then and
    // the observer removal is skipped.
    QPointer<kit::ViewController> self(screen);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            // A lost session ended as its reply landed: the alert only tells the agent.
            if (!LostSession::endedAlready())
                Auxillary::clearUserSession(Auxillary::SessionEnd::expired);
            if (self)
                kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
        });
    }));
    screen->present(alert, true);
}

void showSignInAfterLogout(kit::ViewController *screen)
{
    // The window held in the shared state wins and the key window stands in for it. With neither,
    // signIn stays null and control falls through to the stack, which itself may be missing; then
    // nothing happens.
    kit::Window *window = Singleton::shared().appWindow ? Singleton::shared().appWindow.data() : kit::Window::keyWindow();
    kit::ViewController *signIn =
        window ? kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("SigninViewController"))
               : nullptr;
    if (signIn) {
        window->setRootViewController(new kit::NavigationController(signIn));
        window->makeKeyAndVisible();
        return;
    }
    if (kit::NavigationController *stack = screen ? screen->navigationController() : nullptr)
        stack->popToRootViewController(true);
}

} // namespace drovel
