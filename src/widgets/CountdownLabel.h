#pragma once
#include "widgets/VzMorphingLabel.h"

#include <QDateTime>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kit {
class Timer;
}

namespace drovel {

// Told how a countdown goes. Every operation is optional: the defaults do nothing.
class CountdownLabelDelegate {
public:
    virtual ~CountdownLabelDelegate() = default;
    virtual void countdownStarted() {}
    virtual void countdownPaused() {}
    virtual void countdownFinished() {}
    virtual void countdownCancelled() {}
    virtual void countingAtTimeCounted(double timeCounted, double timeRemaining)
    {
        (void)timeCounted;
        (void)timeRemaining;
    }
};

// The morphing effect a countdown's digits change with.
enum class CountdownEffect { anvil, burn, evaporate, fall, none, pixelate, scale, sparkle };

// A sentence into which the time is placed: `replacement` is the part of `text` the time replaces,
// shown with `attributes` ("color": QColor, "font": QFont). Made whole, from all three.
struct CountdownAttributedText {
    CountdownAttributedText(QString text, QString replacement, QVariantMap attributes = {})
        : text(std::move(text)), replacement(std::move(replacement)), attributes(std::move(attributes))
    {
    }
    QString text;
    QString replacement;
    QVariantMap attributes;
};

// A label that counts a length of time down to zero once a second, shown as a time of day after
// midnight GMT in `timeFormat` (a Unicode pattern); with an `animationType` each change of a digit
// morphs. Its one-second timer runs on the kit clock and ends with the label.
class CountdownLabel : public VzMorphingLabel {
    Q_OBJECT
public:
    explicit CountdownLabel(QWidget *parent = nullptr);
    CountdownLabel(QWidget *parent, double seconds);
    CountdownLabel(QWidget *parent, const QDateTime &targetDate);
    CountdownLabel(QWidget *parent, const QDateTime &fromDate, const QDateTime &targetDate);
    ~CountdownLabel() override;

    static constexpr double defaultFireInterval = 1.0;
    static QDateTime date1970();

    CountdownLabelDelegate *countdownDelegate = nullptr;
    QString timeFormat = QStringLiteral("HH:mm:ss");

    std::optional<CountdownEffect> animationType() const { return m_animationType; }
    // An effect turns morphing on with that effect; none (or no value) turns it off and leaves the
    // effect as it was.
    void setAnimationType(std::optional<CountdownEffect> type);

    const std::optional<CountdownAttributedText> &countdownAttributedText() const { return m_attributed; }
    void setCountdownAttributedText(std::optional<CountdownAttributedText> text);
    // Where the replacement lies in the attributed text (UTF-16 units); absent until one is found.
    // While the sentence shows, `text()` is its plain string and the base label draws it, unmorphed.
    std::optional<std::pair<int, int>> range() const { return m_range; }

    // Lengths are in seconds, whatever the platform's parameter name says.
    void setCountDownTime(double seconds);
    void setCountDownTime(const QDateTime &fromDate, double seconds);
    void setCountDownDate(const QDateTime &targetDate);
    void setCountDownDate(const QDateTime &fromDate, const QDateTime &targetDate);
    void addTime(double seconds);

    void start(std::function<void()> completion = {});
    void pause(std::function<void()> completion = {});
    void cancel(std::function<void()> completion = {});
    // Runs the closure on the update at which that many whole seconds remain; 0 or less is ignored.
    CountdownLabel &then(double secondsRemaining, std::function<void()> completion);
    // The timer's work: report, run due closures, show the time, finish when over.
    void updateLabel();

    double timeCounted() const;
    double timeRemaining() const;
    bool isPaused() const { return m_paused; }
    bool isCounting() const { return m_counting; }
    bool isFinished() const { return m_finished; }
    QDateTime fromDate() const { return m_fromDate; }
    QDateTime currentDate() const { return m_currentDate; }
    double currentTime() const { return m_currentTime; }
    double targetTime() const { return m_targetTime; }
    std::optional<QDateTime> diffDate() const { return m_diffDate; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString format(const QDateTime &date) const;
    void showText(const QString &text);
    void refreshTimeText();
    void scheduleTimer();
    void stopCounting();

    std::optional<CountdownEffect> m_animationType;
    std::map<double, std::function<void()>> m_thens;
    std::optional<CountdownAttributedText> m_attributed;
    std::optional<std::pair<int, int>> m_range;
    bool m_showsSentence = false;
    QDateTime m_fromDate;
    QDateTime m_currentDate;
    double m_currentTime = 0;
    std::optional<QDateTime> m_diffDate;
    double m_targetTime = 0;
    std::optional<QDateTime> m_pausedDate;
    std::shared_ptr<kit::Timer> m_timer;
    bool m_counting = false;
    bool m_finished = false;
    bool m_paused = false;
};

} // namespace drovel
