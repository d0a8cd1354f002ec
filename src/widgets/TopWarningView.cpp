/*
 * Builds a white-on-transparent strip with an icon, a text and a close button, and leaves its
 * removal to the delegate. The close button asks for removal at once. A tap on the strip goes
 * through moveToSettings to the permission request, whose answer is taken to the main thread
 * before the widget or the delegate is touched.
 */
#include "widgets/TopWarningView.h"

#include "state/Constants.h"
#include "util/Localization.h"
#include "util/Texts.h"

#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

namespace drovel {

TopWarningView::TopWarningView(QWidget *parent) : QWidget(parent)
{
    leftWarningButton = new QToolButton(this);
    centreLabelView = new QLabel(this);
    centreLabelView->setWordWrap(true);
    centreLabelView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    closeButton = new QToolButton(this);
    connect(closeButton, &QToolButton::clicked, this, &TopWarningView::closeButtonAction);
    for (QToolButton *b : {leftWarningButton.data(), closeButton.data()})
        b->setAutoRaise(true);
    resize(int(constants::screenWidth()), int(constants::topWarningHeight()));
    awakeFromNib();
}

void TopWarningView::awakeFromNib()
{
    setWarningImage();
    setCloseImage();
    setWarningText();
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &) { moveToSettings(); });
}

void TopWarningView::setWarningImage()
{
    kit::View::setTemplateImage(leftWarningButton, bundleImage(QStringLiteral("warningImage")), Qt::white);
    kit::View::setBackgroundColor(leftWarningButton, Qt::transparent);
    // A tap on the icon is a tap on the strip.
    leftWarningButton->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TopWarningView::setCloseImage()
{
    // The bundle's close artwork is a vector image named "close".
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("close")), Qt::white);
    kit::View::setBackgroundColor(closeButton, Qt::transparent);
}

void TopWarningView::setWarningText()
{
    centreLabelView->setText(notificationsDisabledText());
    centreLabelView->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    QPalette pal = centreLabelView->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    centreLabelView->setPalette(pal);
    kit::View::setBackgroundColor(centreLabelView, Qt::transparent);
}

void TopWarningView::closeButtonAction()
{
    if (delegate)
        delegate->hideTopWarning();
}

void TopWarningView::moveToSettings()
{
    openNotificationSettings();
}

void TopWarningView::openNotificationSettings()
{
    // The answer may come after the strip has been deleted. The guarded pointer turns null then,
    // and it is tested inside the main-thread block, where widgets are destroyed, so the strip
    // cannot vanish between the test and its use.
    QPointer<TopWarningView> self(this);
    kit::Device::requestNotificationPermission([self](kit::Device::NotificationPermission permission) {
        kit::Dispatch::main([self, permission] {
            if (!self)
                return;
            // Provisional, not determined and denied all count as not granted.
            if (permission != kit::Device::NotificationPermission::Authorized) {
                const QUrl settings(kit::Application::openSettingsURLString);
                // Without a usable settings address the strip stays up, because this return also
                // skips the delegate call below.
                if (!settings.isValid())
                    return;
                // The block captures only the address, not the strip, so it does not matter if the
                // delegate deletes the strip first.
                kit::Dispatch::main([settings] { kit::Application::openURL(settings); });
            }
            // Reached both when permission is granted and after the settings page has been
            // requested.
            if (self->delegate)
                self->delegate->hideTopWarning();
        });
    });
}

void TopWarningView::resizeEvent(QResizeEvent *)
{
    // The icons are square and at most 24, shrinking with a lower strip. At 375 by 40 they are 24
    // wide at y 8, with the close button at x 339.
    const int h = height(), side = std::min(h, 24);
    leftWarningButton->setGeometry(12, (h - side) / 2, side, side);
    closeButton->setGeometry(width() - 12 - side, (h - side) / 2, side, side);
    const int textLeft = 12 + side + 10;
    // The 22 is the close button's margin of 12 plus a gap of 10. At width 375 the text starts at
    // 46 and is 283 wide, ending at 329, 10 before the button.
    centreLabelView->setGeometry(textLeft, 0, std::max(0, width() - textLeft - side - 22), h);
}

} // namespace drovel
