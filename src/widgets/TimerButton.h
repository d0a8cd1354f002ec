#pragma once
#include "widgets/CountdownLabel.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

// Told which task's offer has run out.
class TimerDelegate {
public:
    virtual ~TimerDelegate() = default;
    virtual void timerFinished(const QString &jobId) = 0;
};

// The countdown laid over a new offer's accept button: the button's title and, beside it, the time
// left to accept, as "mm:ss". Loaded from the nib "TimerButton".
class TimerButton : public QWidget, public CountdownLabelDelegate {
    Q_OBJECT
public:
    // A layout constraint of the nib: the gap between the title and the trailing edge's countdown.
    struct LayoutConstraint {
        double constant = 8;
    };

    explicit TimerButton(QWidget *parent = nullptr);

    QPointer<CountdownLabel> timerLabel;
    QPointer<QLabel> titleLabel;
    LayoutConstraint *trailingConstraint = nullptr;
    std::optional<QString> jobId;
    TimerDelegate *delegate = nullptr;

    // 0 or less shows only the title; otherwise adds the seconds to the label and starts it.
    void startCountdown(int seconds);

    void countdownFinished() override;
    void countdownCancelled() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    LayoutConstraint m_trailing;
};

} // namespace drovel
