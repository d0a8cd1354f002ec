/*
 * Runs a banner through one cycle: showMessage colours it, fits its height to the text and calls
 * animateIn, which slides it up and then arms a delayed hide. hideMessage, reached by that delay
 * or by a tap, slides it back and asks the delegate to remove it. m_shows ties the two ends
 * together, and the callbacks hold guarded pointers because the banner may be deleted while an
 * animation or delay is pending.
 */
#include "widgets/ErrorView.h"

#include "state/Singleton.h"
#include "util/TextHelpers.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/View.h"

#include <QPointer>

namespace drovel {


ErrorView::ErrorView(QWidget *parent) : QWidget(parent)
{
    statusIcon = new kit::ImageView(this);
    statusIcon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    errorMessage = new QLabel(this);
    // The platform's words, never markup.
    errorMessage->setTextFormat(Qt::PlainText);
    errorMessage->setWordWrap(true);
    errorMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QPalette pal = errorMessage->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    errorMessage->setPalette(pal);
    errorMessage->setFont(messageFont());
    statusIcon->setImage(bundleImage(QStringLiteral("cancelsingl_notes")));
    statusIcon->setTemplateTint(Qt::white);
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &) { hideMessage(); });
    resize(int(constants::screenWidth()), 43);
}

QColor ErrorView::backgroundColorFor(ERROR_TYPE kind)
{
    switch (kind) {
    case ERROR_TYPE::error:
        return colors::errorBannerColor();
    case ERROR_TYPE::success:
        return colors::successBannerColor();
    default:
        return colors::messageBannerColor();
    }
}

QFont ErrorView::messageFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Light"), 14);
}

void ErrorView::resizeEvent(QResizeEvent *)
{
    // The label gets the screen width less 57 points, which is what the text is measured against.
    statusIcon->setGeometry(15, (height() - 16) / 2, 16, 16);
    errorMessage->setGeometry(42, 0, std::max(0, width() - 57), height());
}

void ErrorView::showMessage(const QString &text, ERROR_TYPE kind)
{
    kit::View::setBackgroundColor(this, backgroundColorFor(kind));
    errorMessage->setText(text);
    // The width must equal the label's, 42 to its left and 15 to its right, or the wrapping would
    // differ. Text measuring 36 high gives a banner of 66; text of 14 or less leaves the height
    // alone.
    const double measured = textBoundingRect(text, messageFont(), constants::screenWidth() - 57).height();
    if (measured > 14) {
        QRect f = kit::View::frame(this);
        f.setHeight(int(std::ceil(measured + 30)));
        kit::View::setFrame(this, f);
    }
    animateIn();
}

void ErrorView::animateIn()
{
    ++m_shows;
    QPointer<ErrorView> self(this);
    kit::animate(slideInDuration, [self] {
        if (self)
            slideUpAboveKeyboard(self);
    }, [self](bool) {
        // Each slide-in arms its own hide; the first one to fire cancels the rest.
        if (self)
            kit::RunLoop::perform(self, showSeconds, [self] { self->hideMessage(); });
    });
}

void ErrorView::hideMessage()
{
    // A tap can come before the delay ends, so the pending hide is dropped and cannot start a
    // second slide-out.
    kit::RunLoop::cancelPerforms(this);
    // If the count is 1 here and another message raises it to 2 during the slide, the completion
    // sees the mismatch and skips the removal.
    const quint64 showsAtHide = m_shows;
    QPointer<ErrorView> self(this);
    kit::animate(slideOutDuration, [self] {
        if (self)
            kit::View::setTranslation(self, QPointF(0, 0));
    }, [self, showsAtHide](bool) {
        // A message that arrived during the slide-out slid the banner back in: it stays.
        if (self && self->m_shows == showsAtHide && self->delegate)
            self->delegate->removeErrorView(self);
    });
}

void ErrorView::slideUp(ErrorView *banner)
{
    kit::View::setTranslation(banner, QPointF(0, -kit::View::frame(banner).height()));
}

// Offsets count from the resting place that hideMessage returns to: a banner 43 high over a
// keyboard of 216 moves up by 259.
void ErrorView::slideUpAboveKeyboard(ErrorView *banner)
{
    const double keyboard = Singleton::shared().keyboardSize.height();
    kit::View::setTranslation(banner, QPointF(0, -(kit::View::frame(banner).height() + keyboard)));
}

} // namespace drovel
