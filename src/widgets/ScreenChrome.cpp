/*
 * Dresses a screen's view with the shared navigation bar, dotted connectors and a dark backdrop.
 * The functions that place a bar all go through the two-argument loadNavigationBar and stop with
 * null when it does, before touching the bar. The view becomes the Qt parent of the bar or
 * backdrop and so deletes it with itself.
 */
#include "widgets/ScreenChrome.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Localization.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"

#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/VisualEffectView.h"

namespace drovel {

navigationBar *loadNavigationBar(QWidget *view, NavigationDelegate *delegate)
{
    auto *bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!bar)
        return nullptr;
    bar->delegate = delegate;
    // Qt hides a widget when it moves to a new parent, so over a view already on screen the bar
    // needs a show() to appear.
    bar->setParent(view);
    return bar;
}

navigationBar *loadNavigationBar(QWidget *view, NavigationDelegate *delegate, const QRect &frame)
{
    auto *bar = loadNavigationBar(view, delegate);
    if (bar)
        kit::View::setFrame(bar, frame);
    return bar;
}

void showWithBackButtonOnly(navigationBar *navigation)
{
    // Each part is checked by itself: a bar without one of the three still has the others set.
    if (navigation->backButton) {
        kit::View::setTemplateImage(navigation->backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")),
                                    Qt::white);
        navigation->backButton->show();
    }
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->hide();
    if (navigation->editButton)
        navigation->editButton->hide();
    navigation->show();
    // Raised above its present siblings; a sibling added or raised later lies over it again.
    navigation->raise();
}

navigationBar *addTitledNavigationBar(QWidget *view, NavigationDelegate *delegate, const QString &title,
                                      const QFont &titleFont, int height)
{
    auto *bar = loadNavigationBar(view, delegate);
    if (!bar)
        return nullptr;
    bar->setGeometry(0, 0, view->width(), height);
    if (bar->titleLabel) {
        bar->titleLabel->setText(title);
        addCharacterSpacing(bar->titleLabel, 1.8);
        kit::View::setTextColor(bar->titleLabel, Qt::white);
        bar->titleLabel->setFont(titleFont);
    }
    showWithBackButtonOnly(bar);
    return bar;
}

navigationBar *addNavigationBar(kit::ViewController *screen, NavigationDelegate *delegate)
{
    auto *bar = loadNavigationBar(screen->view(), delegate);
    if (!bar)
        return nullptr;
    bar->setGeometry(0, 0, screen->view()->width(), int(constants::navigationBarHeight()));
    // With this attribute set, Qt would let presses pass through the label to what lies beneath
    // it.
    bar->titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return bar;
}

void fillWithDottedPattern(QWidget *line)
{
    const QImage pattern = bundleImage(QStringLiteral("iconPattern"));
    if (pattern.isNull())
        return;
    QPalette pal = line->palette();
    pal.setBrush(QPalette::Window, QBrush(pattern));
    line->setPalette(pal);
    // The Window brush set above is painted by Qt only with auto-fill on; a brush made from an
    // image repeats it over the whole line.
    line->setAutoFillBackground(true);
}

void addDarkBackdrop(QWidget *view)
{
    auto *backdrop = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, view);
    // Sized from the view as it is at this call, so the view should have its size by then.
    backdrop->setGeometry(view->rect());
    backdrop->lower();
}

} // namespace drovel
