/*
 * Tries the asking screen first, then the top screen of the session's window or, failing that, of
 * the key window.
 */
#include "entry/AlertPlacement.h"

#include "entry/Logging.h"

#include "state/Singleton.h"

#include "kit/ui/AlertController.h"

namespace drovel {

bool presentEntryAlert(kit::AlertController *alert, kit::ViewController *from)
{
    if (!alert)
        return false;
    if (from && from->isVisible() && !from->presentedViewController()) {
        from->present(alert, true);
        return true;
    }
    kit::Window *window = Singleton::shared().appWindow;
    if (!window)
        window = kit::Window::keyWindow();
    kit::ViewController *top = window ? window->topViewController() : nullptr;
    if (!top) {
        qCInfo(lcEntry).noquote() << "No window to show the alert" << alert->alertTitle();
        // The alert is freed here, after its title was logged, so a caller given false must not
        // use it again.
        delete alert;
        return false;
    }
    top->present(alert, true);
    return true;
}

} // namespace drovel
