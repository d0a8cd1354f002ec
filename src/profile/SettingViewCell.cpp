/*
 * Builds one settings row from child widgets, places them by hand, and paints its own on/off
 * switch. The constructor creates the controls once and leaves the icon and value button showing.
 * Whoever fills the cell then sets the texts, the visibility and the caption's leading distance,
 * and calls updateLayout. The value button, the switch and the spinner overlap at the trailing
 * edge, so visibility decides which of them is seen.
 */
#include "profile/SettingViewCell.h"

#include "state/Constants.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QPainter>

namespace drovel {

namespace {

constexpr int rowHeight = 54;
constexpr int trailingMargin = 15;
constexpr int iconLeading = 10;
constexpr int iconSide = 22;
constexpr int buttonWidth = 150;
constexpr int switchWidth = 46;
constexpr int switchHeight = 28;
constexpr int spinnerSide = 20;

// An on/off switch drawn as the platform draws it: a round-ended track, blue when on, white knob.
class SettingSwitch : public QCheckBox {
public:
    explicit SettingSwitch(QWidget *parent) : QCheckBox(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    // A check box normally takes clicks only around its indicator and text; the whole drawn track
    // has to react here.
    bool hitButton(const QPoint &point) const override { return rect().contains(point); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the 1.5 wide outline, which would otherwise be cut off at the
        // widget's edge.
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = track.height() / 2;
        const QColor on(70, 149, 246);
        painter.setPen(QPen(isChecked() ? on : QColor(220, 220, 225), 1.5));
        painter.setBrush(isChecked() ? on : QColor(240, 240, 243));
        painter.drawRoundedRect(track, radius, radius);
        // In a 46 by 28 switch the track is 44 by 26 and the knob 22 across. Its left edge is at 3
        // when off and at 21 when on, 2 inside the track either way.
        const double knob = track.height() - 4;
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

} // namespace

SettingViewCell::SettingViewCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    icon = new kit::ImageView(this);
    icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    settingLabel = new QLabel(this);
    settingLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(settingLabel, Qt::black);
    settingButton = new QPushButton(this);
    settingButton->setFlat(true);
    settingButton->setCursor(Qt::PointingHandCursor);
    settingButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    settingButton->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(70, 149, 246, 1); border: none; text-align: right; background: transparent; }"));
    // The row takes the tap; the button only shows the value.
    settingButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    settingSwitch = new SettingSwitch(this);
    activityIndicator = new kit::ActivityIndicatorView(this);

    // As the nib wakes: icon shown, switch and spinner hidden, caption from the cell's edge.
    icon->show();
    settingSwitch->hide();
    activityIndicator->hide();
    settingButton->show();
    iconLabelLeading.isActive = false;
    cellLabelLeading.isActive = true;
    updateLayout();
}

void SettingViewCell::setSwitchAction(std::function<void(bool)> action)
{
    // Without this a reused cell would run its earlier action as well as the new one. toggled also
    // fires when code calls setChecked, so a caller that only wants to show a state must block the
    // switch's signals.
    disconnect(m_switchConnection);
    m_switchConnection = connect(settingSwitch, &QCheckBox::toggled, this, std::move(action));
}

QSize SettingViewCell::sizeHint() const
{
    return {int(constants::screenBounds().width()), rowHeight};
}

void SettingViewCell::resizeEvent(QResizeEvent *)
{
    updateLayout();
}

void SettingViewCell::updateLayout()
{
    const int w = width();
    const int h = height();
    icon->setGeometry(iconLeading, (h - iconSide) / 2, iconSide, iconSide);
    // 47 puts the caption 15 after the icon; 20 is the inset without one.
    const int labelX = int(labelLeadingConstrint.constant);
    // The caption ends where the value button begins. At width 375 that is 210, which leaves 190
    // for a caption at 20 and 163 for one at 47.
    const int controlsLeft = w - trailingMargin - buttonWidth;
    settingLabel->setGeometry(labelX, 0, std::max(0, controlsLeft - labelX), h);
    // An image alone (the vehicle row's arrow) sits at the trailing edge, as a title does.
    const bool imageOnly = settingButton->text().isEmpty() && !settingButton->icon().isNull();
    // The width depends on the button's text and icon, so updateLayout must run after either
    // changes. An image alone gets 22 + 8 = 30, a square with the button's height.
    const int width = imageOnly ? iconSide + 8 : buttonWidth;
    settingButton->setGeometry(w - trailingMargin - width, (h - 30) / 2, width, 30);
    settingSwitch->setGeometry(w - trailingMargin - switchWidth, (h - switchHeight) / 2, switchWidth, switchHeight);
    activityIndicator->setGeometry(w - trailingMargin - spinnerSide - 5, (h - spinnerSide) / 2, spinnerSide, spinnerSide);
}

} // namespace drovel
