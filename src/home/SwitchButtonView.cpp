/*
 * Builds the off-duty strip and turns a tap on its switch into a request to go on duty. A tap
 * passes the location and network checks, is remembered in fleetDutySwitch, and then goes to
 * changeFleetStatus directly or through the delegate's face check. FleetStatusChange carries out
 * the change and reports back through the Steps overrides, which adjust the switch or tell the
 * delegate.
 */
#include "home/SwitchButtonView.h"

#include "home/SwitchButtonViewDelegate.h"
#include "net/IJReachability.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/DutySwitch.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {
constexpr int switchWidth = DutySwitch::scaledWidth;
constexpr int switchHeight = DutySwitch::scaledHeight;
constexpr int closeSide = 30;
constexpr int margin = 15;
} // namespace

SwitchButtonView::SwitchButtonView(QWidget *parent) : QWidget(parent), m_change(*this, this)
{
    outerView = new QWidget(this);
    titleLabel = new QLabel(outerView);
    switchButton = new DutySwitch(outerView);
    closeButton = new QToolButton(outerView);
    // The clicked signal, unlike toggled, is not emitted by setChecked, so showing a duty status
    // from code cannot start another request.
    connect(switchButton, &QCheckBox::clicked, this, [this] { switchAction(switchButton); });
    connect(closeButton, &QToolButton::clicked, this, &SwitchButtonView::closeButtonAction);
    resize(int(constants::screenWidth()), stripHeight);
    awakeFromNib();
}

SwitchButtonView::~SwitchButtonView() = default;

void SwitchButtonView::awakeFromNib()
{
    switchButton->setFixedSize(switchWidth, switchHeight);
    styleCloseButton();
    styleTitleLabel();
    switchButton->setChecked(false);
    closeButton->setHidden(true);
}

void SwitchButtonView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    outerView->setGeometry(rect());
    const int h = height();
    // Laid out from the right edge. In the 50-pixel strip the close button sits at y = (50 - 30) /
    // 2 = 10. The title ends one margin before the switch and runs beneath the close button's
    // place, which is free because that button is hidden.
    switchButton->move(width() - margin - switchWidth, (h - switchHeight) / 2);
    closeButton->setGeometry(width() - margin - switchWidth - margin - closeSide, (h - closeSide) / 2, closeSide,
                             closeSide);
    titleLabel->setGeometry(margin, 0, switchButton->x() - 2 * margin, h);
}

void SwitchButtonView::styleCloseButton()
{
    closeButton->resize(closeSide, closeSide);
    // Half the height makes a circle, 15 for a side of 30; the resize has to come first because
    // the radius is read from the button.
    kit::View::setCornerRadius(closeButton, closeButton->height() / 2.0);
    kit::View::setBackgroundColor(closeButton, QColor(252, 131, 68));
    kit::View::setBorder(closeButton, 1, Qt::white);
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("close")), Qt::white);
}

void SwitchButtonView::styleTitleLabel()
{
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(14)));
    kit::View::setTextColor(titleLabel, Qt::white);
    titleLabel->setText(switchOnYourDutyText());
}

void SwitchButtonView::closeButtonAction() {}

void SwitchButtonView::switchAction(QAbstractButton *sender)
{
    if (!FleetStatusChange::locationSettingsAllowChange()) {
        // The tap is undone once the tap itself is over.
        const bool tapped = sender && sender->isChecked();
        // The strip may be destroyed before the queued call runs, hence the guarded pointer.
        QPointer<SwitchButtonView> self(this);
        kit::Dispatch::main([self, tapped] {
            if (self)
                self->switchButton->setChecked(!tapped);
        });
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        applyDutyStatus();
        return;
    }
    // Must be set before changeFleetStatus, which passes on whether a switch was recorded, and
    // before setDutySwitchEnabled can have an effect. Taps refused above never get here.
    fleetDutySwitch = sender;
    applyDutyStatus();
    const auto profile = Singleton::shared().fleetDetails.load();
    if (!profile)
        return;
    // Only 0 skips the face check. For other values nothing is sent from here: the delegate's
    // screen calls changeFleetStatus after a match, and without a delegate the tap ends here.
    if (profile->faceAuthentication == 0)
        changeFleetStatus();
    else if (delegate)
        delegate->checkFaceAuthentication();
}

void SwitchButtonView::changeFleetStatus()
{
    m_change.changeFleetStatus(fleetDutySwitch != nullptr);
}

void SwitchButtonView::applyDutyStatus()
{
    m_change.applyDutyStatus();
}

void SwitchButtonView::showDutySwitch(bool on, bool)
{
    // A change made in code is not a tap: the switch's action stays quiet.
    switchButton->setChecked(on);
}

void SwitchButtonView::setDutySwitchEnabled(bool enabled)
{
    // Does nothing until a tap has recorded a switch, or once that switch has been destroyed.
    if (fleetDutySwitch)
        fleetDutySwitch->setEnabled(enabled);
}

void SwitchButtonView::dutyStatusApplied(const QString &statusWord)
{
    FleetStatusChange::logDutyToggle(statusWord);
}

void SwitchButtonView::dutyChangeConfirmed()
{
    if (delegate)
        delegate->hideSwitchButtonView();
}

void SwitchButtonView::sessionRefused(const QString &message)
{
    if (delegate)
        delegate->showAlertMessage(message);
}

QWidget *SwitchButtonView::popUpAnchor()
{
    return this;
}

void registerSwitchButtonNib()
{
    kit::Nib::registerNib<SwitchButtonView>(SwitchButtonView::nibName);
}

} // namespace drovel
