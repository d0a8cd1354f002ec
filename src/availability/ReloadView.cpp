/*
 * Builds the panel shown over a screen after a failed load: a centred text and a back button that
 * pops the delegate's navigation stack.
 */
#include "availability/ReloadView.h"

#include "state/Constants.h"
#include "util/Localization.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QIcon>
#include <QPixmap>

namespace drovel {

ReloadView::ReloadView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, colors::availabilityHeaderColor());
    textLabel = new QLabel(tapToReloadAgainText(), this);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    // Lets taps on the text, which fills almost the whole panel, land on the panel itself.
    textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    textLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    kit::View::setTextColor(textLabel, Qt::white);
    // Created after the label and so stacked above it; the two overlap from x 20 to 60.
    backButton = new QPushButton(this);
    backButton->setFlat(true);
    kit::View::setTemplateImage(backButton, bundleImage(QStringLiteral("back_btn")), Qt::white);
    connect(backButton, &QPushButton::clicked, this, [this] { backAction(); });
}

void ReloadView::setDelegate(ReloadViewProtocol *delegate)
{
    // The delegate is a plain pointer that cannot tell when its object dies. The screen is
    // therefore tracked beside it in a QPointer, and delegate() returns null once that screen is
    // gone.
    m_delegate = delegate;
    m_delegateScreen = delegate ? delegate->reloadViewScreen() : nullptr;
}

ReloadViewProtocol *ReloadView::delegate() const { return m_delegateScreen ? m_delegate : nullptr; }

void ReloadView::backAction()
{
    if (ReloadViewProtocol *screen = delegate())
        if (kit::NavigationController *nav = screen->reloadViewScreen()->navigationController())
            nav->popViewController(true);
}

void ReloadView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    backButton->setGeometry(0, 0, 60, 56);
    textLabel->setGeometry(20, 0, std::max(0, width() - 40), height());
}

} // namespace drovel
