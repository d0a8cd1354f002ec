#include "widgets/ScreenChrome.h"

#include "state/Singleton.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"

#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

namespace drovel {

navigationBar *addTitledNavigationBar(QWidget *view, NavigationDelegate *delegate, const QString &title,
                                      const QFont &titleFont, int height)
{
    auto *bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!bar)
        return nullptr;
    bar->delegate = delegate;
    bar->setParent(view);
    bar->setGeometry(0, 0, view->width(), height);
    if (bar->titleLabel) {
        bar->titleLabel->setText(title);
        addCharacterSpacing(bar->titleLabel, 1.8);
        kit::View::setTextColor(bar->titleLabel, Qt::white);
        bar->titleLabel->setFont(titleFont);
    }
    if (bar->backButton) {
        kit::View::setTemplateImage(bar->backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")), Qt::white);
        bar->backButton->show();
    }
    if (bar->hamburgerButton)
        bar->hamburgerButton->hide();
    if (bar->editButton)
        bar->editButton->hide();
    bar->show();
    bar->raise();
    return bar;
}

void addDarkBackdrop(QWidget *view)
{
    auto *backdrop = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, view);
    backdrop->setGeometry(view->rect());
    backdrop->lower();
}

} // namespace drovel
