/*
 * Draws the card shown while a registration is being decided and restyles its two buttons for each
 * state. The constructor builds the widgets once; after that each apply method puts one look on
 * them, and the decided looks first run a common reset that undoes what the pending look changed.
 * Both spacing fields are shared state: a look sets them, and the layout pass reads them to place
 * the buttons. The contact line is filled from the shared agent record and takes room while it is
 * visible and has text.
 */
#include "signup/UserStateView.h"

#include "widgets/ScaledFont.h"
#include "widgets/FilledButton.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QIcon>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);
const QColor green(108, 198, 77);
const QColor red(209, 50, 53);
// An alpha of 178 out of 255 is about 70 percent black, and the 128 of the next colour about 50
// percent.
const QColor dim(0, 0, 0, 178);
const QColor faint(0, 0, 0, 128);


} // namespace

UserStateView::UserStateView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    contactLabel = new QLabel(this);
    contactLabel->setWordWrap(true);
    contactLabel->setTextFormat(Qt::PlainText);
    contactLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    contactLabel->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 14));
    kit::View::setTextColor(contactLabel, dim);
    activityBackgroundView = new QWidget(this);
    firstButton = new QPushButton(this);
    secondButton = new QPushButton(this);
    // The refresh button and the spinner both belong to the activity area, not to the card, so
    // their positions are relative to that area.
    refreshButton = new QPushButton(activityBackgroundView);
    for (QPushButton *button : {firstButton.data(), secondButton.data(), refreshButton.data()})
        button->setFlat(true);
    firstButton->setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 18));
    kit::View::setTextColor(firstButton, Qt::white);
    kit::View::setCornerRadius(firstButton, 2);
    dropShadow(firstButton);
    secondButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    kit::View::setTextColor(secondButton, dim);
    fillButton(secondButton, Qt::transparent, QColor(0, 0, 0, 178));
    refreshButton->setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 18));
    fillButton(refreshButton, blue);
    kit::View::setCornerRadius(refreshButton, 2);
    dropShadow(refreshButton);
    // Hidden from the start, and none of the looks in this class shows it.
    refreshButton->hide();
    activityIndicator = new kit::ActivityIndicatorView(activityBackgroundView, blue, 53);
    // Gives the children a geometry before the first resize event arrives.
    layOut();
}

void UserStateView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Stacks the card from the top down: contact line, activity area, first button, second button.
// With no contact text, a scale of 1 and the default distances, the first button starts at 10 + 36
// = 46 and the second at 46 + 50 + 28 = 124.
void UserStateView::layOut()
{
    const int w = width();
    const int side = 20;
    int y = 10;
    // An empty or hidden contact line gets no height, so everything below it moves up.
    const bool hasContact = contactLabel->isVisible() && !contactLabel->text().isEmpty();
    const int contactHeight =
        hasContact ? int(std::ceil(contactLabel->heightForWidth(w - 2 * side))) : 0;
    contactLabel->setGeometry(side, y, w - 2 * side, contactHeight);
    y += contactHeight;
    const int firstTop = y + int(constants::scaledToScreenWidth(topConstraint));
    activityBackgroundView->setGeometry(0, y, w, std::max(0, firstTop - y));
    const double screenWidth = constants::screenBounds().width();
    // Centres the 100 wide spinner in a width 10 less than the screen's: for a screen of 360 the
    // left edge is 350 / 2 - 50 = 125.
    activityIndicator->setGeometry(int((screenWidth - 10) * 0.5 - 50), activityBackgroundView->height() / 2 - 50, 100, 100);
    // Centred in the activity area, but not above its top edge: in an area 36 high, 18 - 25 is
    // raised to 0, while one 130 high gives 40.
    refreshButton->setGeometry(side, std::max(0, activityBackgroundView->height() / 2 - 25), w - 2 * side, 50);
    firstButton->setGeometry(side, firstTop, w - 2 * side, 50);
    secondButton->setGeometry(side, firstTop + 50 + int(constants::scaledToScreenWidth(firstButtonTopConstraint)),
                              w - 2 * side, 40);
}

// Takes back what the pending look leaves behind: the text, the wider spacing, the running
// spinner, the hidden second button and the plain font. It has to run before styleFirstButton,
// which reads the text colour and lays the card out.
void UserStateView::beginDecidedLook()
{
    contactLabel->clear();
    topConstraint = defaultTopConstraintValue;
    firstButtonTopConstraint = defaultFirstButtonTopConstraintValue;
    activityIndicator->stopAnimating();
    secondButton->show();
    firstButton->setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 18));
    kit::View::setTextColor(firstButton, Qt::white);
}

void UserStateView::styleFirstButton(const QColor &background, const QString &title, const QImage &image)
{
    // The title colour is taken from the button itself, so a look sets the text colour before it
    // calls this method.
    const QColor titleColour = firstButton->palette().color(QPalette::ButtonText);
    fillButton(firstButton, background, titleColour);
    firstButton->setText(title);
    firstButton->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    // The title sits 15 points right of an image, flush without one.
    firstButton->setStyleSheet(image.isNull() ? QString() : QStringLiteral("padding-left: 15px;"));
    layOut();
}

void UserStateView::applyOtpVerifiedLook()
{
    beginDecidedLook();
    styleFirstButton(blue, continueText());
    secondButton->setText(logoutText());
}

void UserStateView::applyVerifiedLook()
{
    beginDecidedLook();
    styleFirstButton(green, continueText());
    secondButton->setText(logoutText());
}

void UserStateView::applyResubmitLook()
{
    beginDecidedLook();
    styleFirstButton(blue, restartVerificationText(), bundleImage(QStringLiteral("restartIcon")));
    secondButton->setText(logoutText());
}

void UserStateView::applyRejectedLook()
{
    // The reset shows the second button, so hiding it has to come afterwards. Logging out moves to
    // the first button here.
    beginDecidedLook();
    styleFirstButton(red, logoutText());
    secondButton->hide();
}

void UserStateView::applyPendingLook()
{
    // This look skips the common reset and sets each value itself. The extra spacing of 130 makes
    // the activity area high enough for the 100 high spinner at a scale of 1.
    showSignupInfo();
    topConstraint = 130;
    firstButtonTopConstraint = 0;
    activityIndicator->startAnimating();
    firstButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    kit::View::setTextColor(firstButton, dim);
    styleFirstButton(Qt::transparent, logoutText());
    secondButton->hide();
    layOut();
}

void UserStateView::showSignupInfo()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without an agent record or its signup text the contact line stays as it was, and the
    // caller's look goes on without it.
    if (!agent || !agent->fleet_signup_info)
        return;
    contactLabel->show();
    contactLabel->setText(*agent->fleet_signup_info);
    contactLabel->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 14));
    kit::View::setTextColor(contactLabel, faint);
    layOut();
}

} // namespace drovel
