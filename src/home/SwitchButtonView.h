#pragma once
#include "location/FleetStatusChange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

namespace drovel {

class SwitchButtonViewDelegate;

// The home screen's off-duty strip: "Switch on your duty" and a switch that takes the agent on
// duty, after the settings and network checks and, when the agent's settings ask for one, the
// screen's face check. Nib "SwitchButtonView" (registerSwitchButtonNib). Shown only while the agent
// is off duty, so a tap always asks to go on duty.
class SwitchButtonView : public QWidget, private FleetStatusChange::Steps {
    Q_OBJECT
public:
    explicit SwitchButtonView(QWidget *parent = nullptr);
    ~SwitchButtonView() override;

    static inline const QString nibName = QStringLiteral("SwitchButtonView");
    static constexpr int stripHeight = 50;

    QPointer<QWidget> outerView; // the strip's background; the home screen sets its colour
    QPointer<QCheckBox> switchButton;
    QPointer<QLabel> titleLabel;
    QPointer<QToolButton> closeButton; // always hidden
    // The screen showing the strip (not owned; the strip is one of its subviews).
    SwitchButtonViewDelegate *delegate = nullptr;
    // The switch that started the running change; disabled while its request runs.
    QPointer<QAbstractButton> fleetDutySwitch;

    // The duty the next request asks for ("is_available") and the duty the strip shows.
    std::optional<int> onDutyActivation() const { return m_change.onDutyActivation; }
    std::optional<int> fleetStatus() const { return m_change.fleetStatus; }

    // The switch's value-changed action (a tap, not a change made in code).
    virtual void switchAction(QAbstractButton *sender);
    virtual void styleCloseButton();
    virtual void styleTitleLabel();
    // Sends the change; also run by the face check after a match.
    virtual void changeFleetStatus();
    virtual void applyDutyStatus();
    void closeButtonAction();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    // FleetStatusChange::Steps
    void showDutySwitch(bool on, bool animated) override;
    void setDutySwitchEnabled(bool enabled) override;
    void dutyStatusApplied(const QString &statusWord) override;
    void dutyChangeConfirmed() override;
    void sessionRefused(const QString &message) override;
    QWidget *popUpAnchor() override;

    FleetStatusChange m_change;
};

// Registers the nib "SwitchButtonView"; the home folder's registerScenes() calls it.
void registerSwitchButtonNib();

} // namespace drovel
