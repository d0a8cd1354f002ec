#pragma once
#include <QCheckBox>

namespace drovel {

// The platform's on/off switch as the duty controls show it: a round-ended track, green when on,
// with a white knob at the chosen end; half transparent while disabled. The whole widget takes the tap.
class DutySwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit DutySwitch(QWidget *parent = nullptr);

    // The platform's switch size (51 x 31) at the 0.8 scale both duty controls show it at.
    static constexpr int scaledWidth = 51 * 4 / 5;
    static constexpr int scaledHeight = 31 * 4 / 5;

protected:
    bool hitButton(const QPoint &point) const override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace drovel
