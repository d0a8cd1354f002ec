#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

// One row of the settings table: a caption (after the vehicle icon on the vehicle row) and, at the
// trailing edge, the current value as a button, an on/off switch, or the spinner while a ringtone
// change waits for the platform. Nib and reuse identifier "SettingViewCell".
class SettingViewCell : public QWidget {
    Q_OBJECT
public:
    // One of the nib's leading constraints of the caption: whether it holds and its distance.
    struct LayoutConstraint {
        double constant = 0;
        bool isActive = true;
    };

    static inline const QString nibName = QStringLiteral("SettingViewCell");

    explicit SettingViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> settingLabel;
    QPointer<kit::ImageView> icon;
    QPointer<QPushButton> settingButton;
    QPointer<QCheckBox> settingSwitch;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    double labelLeadingValue = 20;
    // The caption from the cell's edge, without an icon, and from the icon, with one.
    LayoutConstraint cellLabelLeading{20, true};
    LayoutConstraint iconLabelLeading{15, false};
    // The caption's distance from the cell's leading edge, set per row.
    LayoutConstraint labelLeadingConstrint{20, true};
    double defaultLabelLeadingValue = 47;

    // The switch's target for the value-changed event; a reused cell forgets its earlier one.
    void setSwitchAction(std::function<void(bool)> action);
    // Lays the views out again after a row changed the constraints.
    void updateLayout();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QMetaObject::Connection m_switchConnection;
};

} // namespace drovel
