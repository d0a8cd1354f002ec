/*
 * Builds the block under the sign-up form as three flat buttons stacked at fixed heights. The
 * constructor sets texts, fonts and colours once; a resize only places the buttons again. The
 * terms and sign-in buttons carry text in two colours, grey for the sentence and blue for the part
 * that acts as the link. No click is connected here.
 */
#include "signup/SignupFooterView.h"

#include "widgets/FilledButton.h"
#include "state/Constants.h"
#include "util/Texts.h"
#include "widgets/AttributedText.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QTextCharFormat>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);
const QColor grey(153, 153, 153);

// The format of one stretch of text, its size scaled to the screen. A spacing of 0 keeps the
// font's own; a positive one adds that many pixels between letters.
QTextCharFormat run(const QString &face, double size, const QColor &colour, double spacing = 0)
{
    QTextCharFormat format;
    QFont font = kit::Fonts::font(face, constants::scaledToScreenWidth(size));
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    format.setFont(font);
    format.setForeground(colour);
    return format;
}

QPushButton *flatButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    return button;
}

} // namespace

SignupFooterView::SignupFooterView(QWidget *parent) : QWidget(parent)
{
    termAndConditionButton = flatButton(this);
    AttributedText terms(readAndAcceptText(), run(QStringLiteral("Montserrat-Light"), 14, grey));
    terms.append(QLatin1Char(' ') + tAndCText(), run(QStringLiteral("Montserrat-Light"), 14, blue));
    terms.showOn(termAndConditionButton);
    // The terms may need two lines, and a push button's own text does not wrap, so the wrapping is
    // set on the label.
    if (QLabel *title = AttributedText::titleLabelOf(termAndConditionButton))
        title->setWordWrap(true);

    signupButton = flatButton(this);
    signupButton->setText(signUpText());
    signupButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    fillButton(signupButton, blue);
    kit::View::setCornerRadius(signupButton, 3);

    signinButton = flatButton(this);
    AttributedText signin(haveAnAccountText(), run(QStringLiteral("Montserrat-Regular"), 14, grey, 0.5));
    signin.append(signInText(), run(QStringLiteral("Montserrat-Regular"), 14, blue, 0.5));
    signin.showOn(signinButton);
}

void SignupFooterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int margin = 30;
    const int inner = std::max(0, width() - 2 * margin);
    // The buttons end at 52, 112 and 164, so a footer lower than 164 cuts off the sign-in line.
    termAndConditionButton->setGeometry(margin, 8, inner, 44);
    signupButton->setGeometry(margin, 62, inner, 50);
    signinButton->setGeometry(margin, 124, inner, 40);
}

} // namespace drovel
