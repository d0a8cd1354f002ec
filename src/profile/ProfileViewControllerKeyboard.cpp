/*
 * Keeps the profile table and any error message clear of the on-screen keyboard. Showing the
 * keyboard raises the table's bottom constraint and scrolls to the row in currentRect, which
 * profileCellShouldBeginEditing records beforehand; hiding it restores the constraint. Both
 * handlers run only between observeKeyboard and stopObservingKeyboard.
 */
#include "profile/ProfileViewController.h"

#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TableView.h"

#include <QPushButton>

namespace drovel {

void ProfileViewController::observeKeyboard()
{
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShowWithNotification(n); },
                           [this](const kit::Notification &n) { keyboardWillHideWithNotification(n); });
}

void ProfileViewController::stopObservingKeyboard()
{
    kit::Keyboard::stopObserving(this);
}

void ProfileViewController::keyboardWillShowWithNotification(const kit::Notification &notification)
{
    const double duration = notification.userInfo.value(kit::Keyboard::durationKey).toDouble();
    const QRectF keyboard = notification.userInfo.value(kit::Keyboard::frameEndKey).toRectF();
    tableBottomConstraint = keyboard.height() + defaultTableBottomConstraint;
    layoutContent();
    // The layout has to come first, so that the row is scrolled into the shortened table. The
    // margin of half a row around the centre covers the whole row: height 60 and centre 200 give
    // 170 to 230.
    if (currentRect && !currentRect->isEmpty()) {
        const QRectF row = *currentRect;
        tableView->ensureVisible(int(row.center().x()), int(row.center().y()), 0, int(row.height() / 2));
    }
    // Once the keyboard is up, the row it was raised for no longer needs bringing into view.
    QPointer<ProfileViewController> self(this);
    kit::Dispatch::mainAfter(duration, [self] {
        if (self && self->currentRect)
            self->currentRect->setSize(QSizeF());
    });
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void ProfileViewController::keyboardWillHideWithNotification(const kit::Notification &)
{
    // While editing, the table stays above the done button and the footer's height.
    tableBottomConstraint = isEditEnabled ? doneButton->height() + footerHeight : defaultTableBottomConstraint;
    layoutContent();
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
