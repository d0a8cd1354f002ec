/*
 * Builds a tick box with a text beside it and passes ticks and link taps to an optional delegate.
 * The two free functions do the styling and the linked text, so they work on widgets handed to
 * them and keep no state. The text is filled in only when setTermsText runs, so tncText and
 * hyperlinkText must be set before that call.
 */
#include "widgets/TermsAndConditionsView.h"

#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Localization.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QIcon>
#include <QTextCursor>

namespace drovel {
namespace {
const QColor blue(70, 149, 246);
}

void styleTermsCheckbox(QPushButton *checkButton, QWidget *outerCheckboxView)
{
    kit::View::setBackgroundColor(checkButton, Qt::transparent);
    checkButton->setFlat(true);
    // Only a checkable button keeps a checked state; the icon's Off and On pixmaps follow it, so a
    // tick needs no image swap.
    checkButton->setCheckable(true);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(kit::View::tinted(bundleImage(QStringLiteral("checkboxEmpty")), blue)), QIcon::Normal,
                   QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(kit::View::tinted(bundleImage(QStringLiteral("checkboxTicked")), blue)), QIcon::Normal,
                   QIcon::On);
    checkButton->setIcon(icon);
    kit::View::setBorder(outerCheckboxView, 1, QColor(255, 0, 0));
    kit::View::setCornerRadius(outerCheckboxView, 5);
    outerCheckboxView->hide();
}

void setLinkedText(QTextBrowser *view, const QString &text, const QString &phrase, double textSize, double linkSize)
{
    view->clear();
    // With link opening off, the browser still emits anchorClicked but does not navigate away from
    // the text, which leaves the reaction to the signal's receiver.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setReadOnly(true);
    view->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(textSize)));
    QTextCursor cursor(view->document());
    // Searching for an empty phrase would match at 0, so it is turned into "not found" and the
    // text stays plain.
    const qsizetype at = phrase.isEmpty() ? -1 : text.indexOf(phrase);
    if (at < 0) {
        cursor.insertText(text);
        return;
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    QTextCharFormat link;
    link.setForeground(blue);
    link.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(linkSize)));
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setAnchorHref(agent ? agent->tncLink : QString());
    cursor.insertText(text.left(at), QTextCharFormat());
    cursor.insertText(phrase, link);
    cursor.insertText(text.mid(at + phrase.size()), QTextCharFormat());
}

TermsAndConditionsView::TermsAndConditionsView(QWidget *parent) : QWidget(parent)
{
    outerView = new QWidget(this);
    outerCheckboxView = new QWidget(outerView);
    checkButton = new QPushButton(outerView);
    tncTextView = new QTextBrowser(outerView);
    tncTextView->setFrameShape(QFrame::NoFrame);
    tncTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tncTextView->setStyleSheet(QStringLiteral("background: transparent;"));
    connect(checkButton, &QPushButton::clicked, this, [this] {
        // The click has toggled the box already: undone here, so the action's own flip is the one.
        checkButton->setChecked(!checkButton->isChecked());
        checkBoxAction();
    });
    connect(tncTextView, &QTextBrowser::anchorClicked, this, [this] { notifyLinkTapped(); });
    setUpCheckbox();
}

void TermsAndConditionsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    outerView->setGeometry(rect());
    const int box = 30;
    // The outline view is 2 pixels larger than the button on each side: 34 wide from 6, around 30
    // wide from 8.
    outerCheckboxView->setGeometry(6, 6, box + 4, box + 4);
    checkButton->setGeometry(8, 8, box, box);
    checkButton->setIconSize(QSize(box - 6, box - 6));
    tncTextView->setGeometry(box + 16, 0, std::max(0, width() - box - 16), height());
}

void TermsAndConditionsView::setUpCheckbox() { styleTermsCheckbox(checkButton, outerCheckboxView); }

void TermsAndConditionsView::setTermsText()
{
    setLinkedText(tncTextView, tncText, hyperlinkText, 16, 16);
}

void TermsAndConditionsView::checkBoxAction()
{
    // setChecked does not emit clicked, so this cannot re-enter the click handler. A direct call
    // flips the box and reports just as a click does.
    checkButton->setChecked(!checkButton->isChecked());
    if (delegate)
        delegate->termsCheckboxChanged(checkButton->isChecked());
}

void TermsAndConditionsView::notifyLinkTapped()
{
    if (delegate)
        delegate->termsLinkTapped();
}

} // namespace drovel
