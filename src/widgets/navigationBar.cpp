/*
 * Builds the bar's child widgets once, styles them and places them by hand, without a layout
 * manager. layoutContent works out their places from the current size and runs on a resize or when
 * the edit button's trailing distance changes. Taps reach the screen through a delegate that is
 * not owned and may be null. The blur view is held by a guarded pointer because its parent
 * changes: showBlur puts it under the bar's content and removeBlur leaves it without a parent.
 */
#include "widgets/navigationBar.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

namespace drovel {


navigationBar::navigationBar(QWidget *parent) : QWidget(parent)
{
    bottomLine = new QWidget(this);
    kit::View::setBackgroundColor(bottomLine, colors::lineColor());
    backButton = new QPushButton(this);
    backButton->setFlat(true);
    backButton->setIconSize(QSize(24, 24));
    hamburgerButton = new HamburgerButton(this);
    hamburgerButton->hide();
    titleLabel = new CopyableLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    editButton = new QPushButton(this);
    editButton->setFlat(true);
    editButton->hide();
    rightButtonWithImage = new QPushButton(this);
    rightButtonWithImage->setFlat(true);
    rightButtonWithImage->hide();
    activityIndicator = new kit::ActivityIndicatorView(this, Qt::gray, 20);
    activityIndicator->hide();

    connect(backButton, &QPushButton::clicked, this, &navigationBar::backAction);
    connect(hamburgerButton, &QAbstractButton::clicked, this, &navigationBar::hamburgerAction);

    // Set-up as the nib is loaded.
    kit::View::setBackgroundColor(this, colors::transparentColor());
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    QPalette title = titleLabel->palette();
    title.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(title);
    editButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    QPalette edit = editButton->palette();
    edit.setColor(QPalette::ButtonText, Qt::black);
    editButton->setPalette(edit);
    kit::View::setTemplateImage(backButton, bundleImage(QStringLiteral("back_btn")), Qt::black);

    resize(int(constants::screenWidth()), int(constants::navigationBarHeight()));
    blurEffectView = new kit::VisualEffectView(kit::VisualEffectView::Style::dark);
    blurEffectView->setGeometry(rect().x(), rect().y(), int(constants::screenBounds().width()), rect().height());
}

// A blur that has a parent is deleted by that parent, and the pointer reads null if that has
// already happened.
navigationBar::~navigationBar()
{
    // The blur view belongs to the bar until a screen adds it somewhere.
    if (blurEffectView && !blurEffectView->parent())
        delete blurEffectView.data();
}

void navigationBar::showBlur(int height)
{
    if (!blurEffectView)
        return;
    if (blurEffectView->parentWidget() != this)
        blurEffectView->setParent(this);
    // This height lasts until the next layoutContent, which stretches the blur over the whole bar
    // again.
    blurEffectView->setGeometry(0, 0, width(), height);
    blurEffectView->lower();
    // Needed after setParent, which hides a widget whenever it changes its parent.
    blurEffectView->show();
}

void navigationBar::removeBlur()
{
    if (!blurEffectView)
        return;
    blurEffectView->hide();
    // Ownership falls back to the bar: its destructor deletes the unparented view unless showBlur
    // or a screen takes it in again.
    blurEffectView->setParent(nullptr);
}

void navigationBar::setEditButtonTrailingConstraint(double distance)
{
    m_editTrailing = distance;
    layoutContent();
}

void navigationBar::backAction()
{
    if (delegate)
        delegate->backAction();
}

void navigationBar::hamburgerAction()
{
    // Shares the delegate's one operation with the back button, so a screen cannot tell from the
    // call which was tapped.
    if (delegate)
        delegate->backAction();
}

void navigationBar::resizeEvent(QResizeEvent *)
{
    layoutContent();
}

void navigationBar::layoutContent()
{
    const int w = width(), h = height();
    // The buttons sit in the band of 70 points under the status area.
    const int band = std::min(h, 70);
    // A bar 100 high has a band of 70 and its centre at 65; one 50 high is all band, with its
    // centre at 25.
    const int centerY = h - band / 2;
    backButton->setGeometry(8, centerY - 22, 44, 44);
    hamburgerButton->setGeometry(0, centerY - 21, 52, 42);
    // A rich title (two lines, say) asks for its room through the button's minimum size.
    const QSize edit = editButton->sizeHint().expandedTo(editButton->minimumSize());
    // Placed from the right edge: width 375, distance 15 and a button 60 wide give x = 300.
    // Fractions of the distance are cut off.
    editButton->setGeometry(w - int(m_editTrailing) - edit.width(), centerY - edit.height() / 2, edit.width(),
                            edit.height());
    rightButtonWithImage->setGeometry(w - 52, centerY - 22, 44, 44);
    // Screens slide the title in: its place keeps the translation they gave it.
    kit::View::setFrame(titleLabel, QRect(60, centerY - 20, std::max(0, w - 120), 40));
    activityIndicator->setGeometry(w - 90, centerY - 10, 20, 20);
    bottomLine->setGeometry(0, h - 1, w, 1);
    // A blur that a screen has put under another parent keeps the geometry it was given there.
    if (blurEffectView && blurEffectView->parentWidget() == this) {
        blurEffectView->setGeometry(rect());
        blurEffectView->lower();
    }
}

} // namespace drovel
