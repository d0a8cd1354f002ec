/*
 * May be called repeatedly with the same `bar`: an existing one is reused and only its delegate,
 * parent and frame are set again. A destroyed bar reads as null through the QPointer and is loaded
 * anew.
 */
#include "widgets/ScreenNavigationBar.h"

#include "state/Constants.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

namespace drovel {

navigationBar *attachNavigationBar(QPointer<navigationBar> &bar, QWidget *view, NavigationDelegate *delegate)
{
    if (!bar) {
        bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
        if (!bar)
            return nullptr;
    }
    bar->delegate = delegate;
    bar->setParent(view);
    kit::View::setFrame(bar, QRect(0, 0, view->width(), int(constants::navigationBarHeight())));
    return bar;
}

} // namespace drovel
