/*
 * Replaces the window's root with a sign-in screen on a fresh navigation stack, or pops the given
 * screen's own stack when that cannot be built.
 */
#include "store/SignInAfterLogout.h"

#include "state/Singleton.h"

#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

namespace drovel {

void showSignInAfterLogout(kit::ViewController *screen)
{
    kit::Window *window = Singleton::shared().appWindow ? Singleton::shared().appWindow.data() : kit::Window::keyWindow();
    kit::ViewController *signIn =
        window ? kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("SigninViewController"))
               : nullptr;
    if (signIn) {
        window->setRootViewController(new kit::NavigationController(signIn));
        window->makeKeyAndVisible();
        return;
    }
    // A null screen, or one outside a navigation stack, leaves everything as it is.
    if (kit::NavigationController *stack = screen ? screen->navigationController() : nullptr)
        stack->popToRootViewController(true);
}

} // namespace drovel
