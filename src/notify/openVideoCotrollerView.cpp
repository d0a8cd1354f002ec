/*
 * Shows the calling overlay and ends the call when nobody answers or the agent hangs up. The
 * constructor builds the labels and the red button, then queues the start of a one-shot timer kept
 * in a slot the whole process shares. The timer and the button meet in the same disconnect, which
 * tells the delegate screen once and stops the timer. The delegate has to be set before that,
 * since a disconnect without one still uses up the single report.
 */
#include "notify/openVideoCotrollerView.h"

#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"
#include "kit/ui/View.h"

#include <QPixmap>

namespace drovel {

std::shared_ptr<kit::Timer> &openVideoCotrollerView::videoCallTimer()
{
    // The slot exists from the first call but holds an empty pointer until an overlay arms the
    // timer, so users test it first.
    static kit::SharedInstance<std::shared_ptr<kit::Timer>> timer([] { return new std::shared_ptr<kit::Timer>; });
    return timer.get();
}

openVideoCotrollerView::openVideoCotrollerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(nibName);
    setAttribute(Qt::WA_StyledBackground);
    kit::View::setBackgroundColor(this, Qt::white);
    callerImageView = new QLabel(this);
    callerImageView->setAlignment(Qt::AlignCenter);
    callingLabel = new QLabel(this);
    callingLabel->setAlignment(Qt::AlignCenter);
    fleetNameLbl = new QLabel(this);
    fleetNameLbl->setAlignment(Qt::AlignCenter);
    callDisconnectbutton = new QPushButton(this);
    callDisconnectbutton->setObjectName(QStringLiteral("callDisconnectbutton"));
    callDisconnectbutton->setCursor(Qt::PointingHandCursor);
    callDisconnectbutton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(235, 64, 52); border: none; border-radius: 35px; }"));
    kit::View::setTemplateImage(callDisconnectbutton, kit::Bundle::framework()->image(QStringLiteral("videoCallHangUp")),
                                Qt::white);
    callDisconnectbutton->setIconSize(QSize(34, 34));
    connect(callDisconnectbutton, &QPushButton::clicked, this, &openVideoCotrollerView::callDisconnectAction);
    resize(375, 812);
    awakeFromNib();
}

void openVideoCotrollerView::awakeFromNib()
{
    const QImage picture = kit::Bundle::framework()->image(QStringLiteral("videoCallCaller"));
    callerImageView->setPixmap(QPixmap::fromImage(picture).scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    kit::View::setBorder(callerImageView, 1, Qt::black);
    QPointer<openVideoCotrollerView> self(this);
    kit::Dispatch::main([self] {
        if (self)
            self->startNoAnswerTimer();
    });
}

void openVideoCotrollerView::startNoAnswerTimer()
{
    // A hang-up that comes before the queued start must not arm a timer for a call already over.
    if (m_disconnected)
        return;
    QPointer<openVideoCotrollerView> self(this);
    // An earlier overlay's timer is stopped before its pointer is overwritten, since the slot is
    // the only hold on it here.
    if (auto &earlier = videoCallTimer())
        earlier->invalidate();
    // One firing is all it takes: the disconnect stops it.
    videoCallTimer() = kit::Timer::scheduled(noAnswerSeconds, false, [self] {
        if (self)
            self->callDisconnect();
    });
}

void openVideoCotrollerView::callDisconnectAction()
{
    callingLabel->setText(callDisconnectedText());
    callDisconnect();
}

void openVideoCotrollerView::callDisconnect()
{
    // A tap while the timer fires, or a second tap during the closing animation, reports nothing more.
    if (!m_disconnected) {
        // Set before the delegate is called, so a disconnect that comes back in while the screen
        // closes reports nothing.
        m_disconnected = true;
        // The cast gives null both for a delegate already destroyed and for an object that is no
        // DisconnectCall.
        if (auto *screen = dynamic_cast<DisconnectCall *>(m_callDelegate.data())) {
            screen->changeOpentokStatus(calledOffStatus);
            screen->dismissCallScreen();
            Singleton::shared().isOutGoingVideoCall = false;
        }
    }
    if (auto &timer = videoCallTimer())
        timer->invalidate();
}

void openVideoCotrollerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // At 375 by 812 the picture sits at 127, 203, the two labels at heights 343 and 379, and the
    // button at 152, 652.
    callerImageView->setGeometry((w - 120) / 2, h / 4, 120, 120);
    kit::View::setCornerRadius(callerImageView, 60);
    callingLabel->setGeometry(16, h / 4 + 140, w - 32, 30);
    fleetNameLbl->setGeometry(16, h / 4 + 176, w - 32, 26);
    callDisconnectbutton->setGeometry((w - 70) / 2, h - 160, 70, 70);
}

} // namespace drovel
