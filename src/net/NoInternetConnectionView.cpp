/*
 * Shows a strip on a screen saying that there is no internet connection, and closes it after a
 * while or on a tap of its button. showIn creates the strip and starts a chain: showMessage opens
 * it, hide picks what follows, showSecondMessage may add the offline mode text, and dismissAction
 * folds it up and tells the delegate. The steps follow one another through animation ends and a
 * single timer, and m_closing stops the chain once closing has begun.
 */
#include "net/NoInternetConnectionView.h"

#include "util/Texts.h"

#include "kit/ui/Animation.h"
#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <cmath>

namespace drovel {


NoInternetConnectionView::NoInternetConnectionView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, QColor(40, 40, 40));
    messageLabel = new QLabel(this);
    messageLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 13));
    QPalette pal = messageLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    messageLabel->setPalette(pal);
    dismissButton = new QPushButton(this);
    dismissButton->setFlat(true);
    dismissButton->setIconSize(QSize(16, 16));
    kit::View::setTemplateImage(dismissButton, kit::Bundle::framework()->image(QStringLiteral("close")), Qt::white);
    connect(dismissButton, &QPushButton::clicked, this, [this] { dismissAction(); });
}

NoInternetConnectionView::~NoInternetConnectionView()
{
    // Stops a step that is still waiting. Its block also checks a QPointer, so it does nothing
    // once the strip is gone.
    if (m_timer)
        m_timer->invalidate();
}

void NoInternetConnectionView::setHeight(double height)
{
    QRect f = kit::View::frame(this);
    f.setHeight(int(std::lround(height)));
    kit::View::setFrame(this, f);
    // At a width of 320 and a height of 50 the label spans 15 to 275 and the button sits at 280,
    // 10. The max keeps the label's width from going negative on a strip narrower than 60.
    messageLabel->setGeometry(15, 0, std::max(0, f.width() - 60), f.height());
    dismissButton->setGeometry(f.width() - 40, (f.height() - 30) / 2, 30, 30);
}

// Only one step can be waiting: scheduling a new one cancels the one before.
void NoInternetConnectionView::schedule(double seconds, void (NoInternetConnectionView::*step)())
{
    QPointer<NoInternetConnectionView> self(this);
    if (m_timer)
        m_timer->invalidate();
    m_timer = kit::Timer::scheduled(seconds, false, [self, step] {
        if (self)
            (self.data()->*step)();
    });
}

void NoInternetConnectionView::showMessage(bool isCachingOff)
{
    messageLabel->setText(notConnectedToInternetText());
    QPointer<NoInternetConnectionView> self(this);
    kit::animate(0.3, 0.1, [self] {
        if (self)
            self->setHeight(openHeight);
    }, [self, isCachingOff](bool) {
        if (self)
            self->hide(isCachingOff);
    });
}

// Despite the name, this closes nothing itself. It sets the text and, when that animation ends,
// schedules the next step for two seconds later.
void NoInternetConnectionView::hide(bool isCachingOff)
{
    if (m_closing)
        return;
    QPointer<NoInternetConnectionView> self(this);
    kit::animate(0.5, [self] {
        if (self)
            self->messageLabel->setText(notConnectedToInternetText());
    }, [self, isCachingOff](bool) {
        // Checked again because the button may have been pressed while the animation ran.
        if (!self || self->m_closing)
            return;
        // The second message needs both: the caller hasn't said that caching is off, and
        // appCaching is 1 in the user defaults.
        const bool second = !isCachingOff && kit::UserDefaults::standard().integer(QStringLiteral("appCaching")) == 1;
        self->schedule(2.0, second ? &NoInternetConnectionView::showSecondMessage
                                   : &NoInternetConnectionView::dismissAction);
    });
}

void NoInternetConnectionView::showSecondMessage()
{
    if (m_closing)
        return;
    QPointer<NoInternetConnectionView> self(this);
    kit::animate(0.5, [self] {
        if (self)
            self->messageLabel->setText(offlineModeText());
    }, [self](bool) {
        // With the second message the strip waits two seconds and then four more, not counting the
        // animations.
        if (self && !self->m_closing)
            self->schedule(4.0, &NoInternetConnectionView::dismissAction);
    });
}

void NoInternetConnectionView::dismissAction()
{
    // Closing happens once: a timer left from before cannot close the strip again and so cannot
    // make the screen drop a newer strip.
    if (m_closing)
        return;
    m_closing = true;
    if (m_timer)
        m_timer->invalidate();
    QPointer<NoInternetConnectionView> self(this);
    kit::animate(0.3, [self] {
        if (self)
            self->setHeight(0);
    }, [self](bool) {
        // The strip doesn't delete itself; once folded to height 0, taking it away is left to the
        // delegate.
        if (self && self->delegate)
            self->delegate->removeInternetToast();
    });
}

void NoInternetConnectionView::showIn(QWidget *screenView, QPointer<NoInternetConnectionView> &holder, double y,
                                      bool isCachingOff, NoInternetConnectionDelegate *delegate)
{
    // A filled holder means a strip is already there, so repeated calls don't stack them. The
    // QPointer empties itself when the strip is destroyed, which makes room for the next one.
    if (holder || !screenView)
        return;
    auto *banner = kit::Nib::loadFirst<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
    if (!banner)
        return;
    holder = banner;
    // Starts at height 0, so that showMessage has something to unfold.
    kit::View::setFrame(banner, QRect(0, int(std::lround(y)), screenView->width(), 0));
    banner->delegate = delegate;
    banner->showMessage(isCachingOff);
    banner->setParent(screenView);
    // setParent hides a widget, so it has to be shown after that call. raise then puts it above
    // the screen's other children.
    banner->QWidget::show();
    banner->raise();
}

} // namespace drovel
