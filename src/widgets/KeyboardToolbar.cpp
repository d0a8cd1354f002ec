/*
 * Builds the bar shown over a form's keyboard and forwards its taps to the form's delegate. The
 * owner calls replace to get a hidden bar, then keeps currentTextField up to date, since both
 * arrows pass that input along as the starting point.
 */
#include "widgets/KeyboardToolbar.h"


#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QAction>

namespace drovel {

void KeyboardToolbar::replace(QPointer<KeyboardToolbar> &bar, QWidget *view, KeyboardDelegate *owner)
{
    // deleteLater lets a call coming from the old bar's own button finish first.
    if (bar)
        bar->deleteLater();
    bar = new KeyboardToolbar(view);
    bar->keyboardDelegate = owner;
    bar->setupButtons();
    bar->hide();
}

void KeyboardToolbar::setupButtons()
{
    // Clearing first keeps a repeated setup from doubling the buttons.
    clear();
    kit::View::setBackgroundColor(this, QColor(242, 242, 247));
    const QFont arrows = kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 20);
    QAction *prev = addAction(QStringLiteral(" < "), this, &KeyboardToolbar::prevAction);
    QAction *next = addAction(QStringLiteral(" > "), this, &KeyboardToolbar::nextAction);
    prev->setFont(arrows);
    next->setFont(arrows);
    // The stretching blank pushes Done to the far end.
    auto *space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(space);
    addAction(QStringLiteral("Done"), this, &KeyboardToolbar::doneAction);
    adjustSize();
}

void KeyboardToolbar::goToNextField()
{
    if (keyboardDelegate && currentTextField)
        keyboardDelegate->moveToNextField(currentTextField);
}

void KeyboardToolbar::goToPreviousField()
{
    if (keyboardDelegate && currentTextField)
        keyboardDelegate->moveToPreviousField(currentTextField);
}

void KeyboardToolbar::doneAction()
{
    if (keyboardDelegate)
        keyboardDelegate->doneTapped();
}

} // namespace drovel
