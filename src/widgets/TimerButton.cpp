/*
 * Shows a title with a countdown at its right and reports the job id when the countdown ends. The
 * view makes itself the label's countdown delegate, so the end arrives in countdownFinished, which
 * passes it on only if both a delegate and a job id are set. Layout is done by hand in resizeEvent
 * from the label's hidden state and the trailing gap.
 */
#include "widgets/TimerButton.h"

#include "state/Constants.h"
#include "widgets/Logging.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QFontMetrics>

namespace drovel {

TimerButton::TimerButton(QWidget *parent) : QWidget(parent)
{
    // The nib's views and the constraint between them.
    titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    timerLabel = new CountdownLabel(this);
    timerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    trailingConstraint = &m_trailing;
    awakeFromNib();
}

void TimerButton::awakeFromNib()
{
    kit::View::setBackgroundColor(this, Qt::transparent);
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(titleLabel, Qt::white);
    timerLabel->setFont(kit::Fonts::font(QStringLiteral("BebasNeueRegular"), constants::scaledToScreenWidth(18)));
    kit::View::setTextColor(timerLabel, Qt::white);
    timerLabel->countdownDelegate = this;
    timerLabel->setAnimationType(CountdownEffect::evaporate);
    timerLabel->timeFormat = QStringLiteral("mm:ss");
}

void TimerButton::startCountdown(int seconds)
{
    if (seconds <= 0) {
        timerLabel->hide();
        timerLabel->setText(QString());
        trailingConstraint->constant = 0;
        // Hiding the label does not resize this view, so the layout is run directly to give the
        // title the full width. The handler ignores its event, which is why null will do.
        resizeEvent(nullptr);
        return;
    }
    timerLabel->addTime(double(seconds));
    timerLabel->start();
}

void TimerButton::countdownFinished()
{
    qCDebug(lcWidgets) << "finished";
    qCDebug(lcWidgets) << timerLabel->property("tag").toInt();
    if (delegate && jobId)
        delegate->timerFinished(*jobId);
}

void TimerButton::countdownCancelled()
{
    qCDebug(lcWidgets) << "canceled";
}

void TimerButton::resizeEvent(QResizeEvent *)
{
    // The countdown sits at the trailing edge, the title centred in the rest.
    const int gap = int(trailingConstraint->constant);
    // Measuring a fixed "00:00" keeps the title from shifting as digits change. At width 200 with
    // a gap of 8 and a measured 40, the timer is 44 wide at x 148 and the title fills the 148
    // before it.
    const int timerWidth = timerLabel->isHidden() ? 0 : QFontMetrics(timerLabel->font()).horizontalAdvance(QStringLiteral("00:00")) + 4;
    timerLabel->setGeometry(width() - gap - timerWidth, 0, timerWidth, height());
    titleLabel->setGeometry(0, 0, std::max(0, width() - gap - timerWidth), height());
}

} // namespace drovel
