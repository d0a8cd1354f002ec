/*
 * Places the shared navigation bar at the top of a screen and restyles it for map screens.
 * Creation can return null when the nib gives no bar, and the styling function accepts null, so
 * the result of one can go straight to the other.
 */
#include "location/ScreenNavigationBar.h"

#include "widgets/CopyableLabel.h"
#include "widgets/navigationBar.h"

#include "state/Constants.h"
#include "util/Localization.h"
#include "util/ViewExtensions.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

namespace drovel {

navigationBar *addScreenNavigationBar(kit::ViewController *screen, NavigationDelegate *delegate,
                                      const QString &title, double height)
{
    auto *bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!bar)
        return nullptr;
    QWidget *view = screen->view();
    // From here the view owns the bar and deletes it with itself. Qt hides a widget when its
    // parent changes, hence the show() below.
    bar->setParent(view);
    bar->delegate = delegate;
    // The width is the view's at this moment; a screen that resizes must set it again.
    bar->setGeometry(0, 0, view->width(), int(height));
    bar->titleLabel->setText(title);
    bar->show();
    bar->raise();
    return bar;
}

void styleMapScreenBar(navigationBar *bar, const QColor &color, double titleSize, const QString &backImage)
{
    if (!bar)
        return;
    bar->titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(titleSize)));
    // Works on a copy of the label's palette so that only the text colour changes.
    QPalette title = bar->titleLabel->palette();
    title.setColor(QPalette::WindowText, color);
    bar->titleLabel->setPalette(title);
    addCharacterSpacing(bar->titleLabel, 1.8);
    kit::View::setTemplateImage(bar->backButton, bundleImage(backImage), color);
}

} // namespace drovel
