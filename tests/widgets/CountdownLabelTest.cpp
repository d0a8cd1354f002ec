#include "widgets/CountdownLabel.h"
#include "widgets/TimerButton.h"

#include "kit/Clock.h"
#include "kit/Fonts.h"
#include "kit/Nib.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Records what the label tells its delegate, in order.
struct Recorder : CountdownLabelDelegate {
    QStringList events;
    QList<std::pair<double, double>> counts;
    std::function<void()> onFinished;
    void countdownStarted() override { events << "started"; }
    void countdownPaused() override { events << "paused"; }
    void countdownFinished() override
    {
        events << "finished";
        if (onFinished)
            onFinished();
    }
    void countdownCancelled() override { events << "cancelled"; }
    void countingAtTimeCounted(double counted, double remaining) override { counts.append({counted, remaining}); }
};
} // namespace

TEST(CountdownLabel, ShowsTheRemainingTimeAsATimeOfDayThatWraps)
{
    struct Case {
        double seconds;
        QString format;
        QString shown;
    };
    const Case cases[] = {{90, "HH:mm:ss", "00:01:30"},
                          {90, "mm:ss", "01:30"},
                          {25 * 3600, "HH:mm:ss", "01:00:00"},
                          {61 * 60, "mm:ss", "01:00"}};
    for (const Case &c : cases) {
        CountdownLabel label;
        label.timeFormat = c.format;
        label.setCountDownTime(c.seconds);
        EXPECT_EQ(label.text(), c.shown) << c.seconds << " " << c.format.toStdString();
    }
    CountdownLabel label(nullptr, 90.0);
    label.start();
    kit::Clock::advance(1);
    EXPECT_EQ(label.text(), QStringLiteral("00:01:29")) << "counts down once a second";
    EXPECT_EQ(label.timeRemaining(), 89);
}

TEST(CountdownLabel, PauseAndResumeKeepTheTimeCountedBeforeThePause)
{
    // (seconds between setting the length and the first start, left at the pause, left after the resume)
    const std::tuple<double, double, double> cases[] = {{0, 90, 90}, {10, 80, 90}};
    for (const auto &[lateBy, atPause, afterResume] : cases) {
        CountdownLabel label;
        Recorder delegate;
        label.countdownDelegate = &delegate;
        label.setCountDownTime(120);
        kit::Clock::advance(lateBy);
        label.start();
        kit::Clock::advance(30);
        label.pause();
        EXPECT_EQ(label.timeRemaining(), atPause) << lateBy;
        label.pause(); // already paused: nothing at all
        EXPECT_EQ(delegate.events.count("paused"), 1);
        EXPECT_TRUE(label.isPaused());
        EXPECT_FALSE(label.isCounting());
        const int updates = int(delegate.counts.size());
        kit::Clock::advance(70);
        EXPECT_EQ(delegate.counts.size(), updates) << "no updates while paused";
        label.start();
        EXPECT_EQ(label.timeRemaining(), afterResume) << lateBy;
        EXPECT_EQ(label.text(), QStringLiteral("00:01:30"));
        EXPECT_TRUE(label.isCounting());
    }
}

TEST(CountdownLabel, ThenRunsOnceAtItsSecondAndZeroIsIgnored)
{
    CountdownLabel label;
    label.setCountDownTime(15);
    int atTen = 0, atZero = 0, replaced = 0;
    label.then(10, [&] { ++replaced; }).then(10, [&] { ++atTen; }).then(0, [&] { ++atZero; });
    label.start();
    kit::Clock::advance(4);
    EXPECT_EQ(atTen, 0);
    kit::Clock::advance(1);
    EXPECT_EQ(atTen, 1) << "10 whole seconds remain";
    kit::Clock::advance(20);
    EXPECT_EQ(atTen, 1);
    EXPECT_EQ(replaced, 0) << "a second closure for the same time replaces the first";
    EXPECT_EQ(atZero, 0);
}

TEST(CountdownLabel, FinishingCancellingAndAnExpiredStartTellTheDelegateInOrder)
{
    {
        CountdownLabel label(nullptr, 3.0);
        Recorder delegate;
        label.countdownDelegate = &delegate;
        label.start();
        kit::Clock::advance(3);
        EXPECT_EQ(delegate.events, (QStringList{"started", "finished"}));
        EXPECT_EQ(label.text(), QStringLiteral("00:00:00"));
        EXPECT_TRUE(label.isFinished());
        const int updates = int(delegate.counts.size());
        kit::Clock::advance(5);
        EXPECT_EQ(delegate.counts.size(), updates) << "the timer stopped";
    }
    {
        CountdownLabel label(nullptr, 60.0);
        Recorder delegate;
        label.countdownDelegate = &delegate;
        label.start();
        label.cancel([&] { delegate.events << "closure"; });
        EXPECT_EQ(delegate.events, (QStringList{"started", "closure", "cancelled"}));
        EXPECT_EQ(label.text(), QStringLiteral("00:00:00"));
        EXPECT_TRUE(label.isFinished());
        EXPECT_FALSE(label.isCounting());
    }
    {
        CountdownLabel label(nullptr, 5.0);
        Recorder delegate;
        label.countdownDelegate = &delegate;
        kit::Clock::advance(10);
        label.start([&] { delegate.events << "closure"; });
        EXPECT_EQ(delegate.events, (QStringList{"finished", "closure", "started"}));
    }
    {
        CountdownLabel label; // no length at all: over at the first update
        Recorder delegate;
        label.countdownDelegate = &delegate;
        label.start();
        EXPECT_EQ(delegate.events, (QStringList{"finished", "started"}));
    }
}

TEST(CountdownLabel, NothingFiresOnADestroyedLabel)
{
    Recorder delegate;
    auto *label = new CountdownLabel(nullptr, 30.0);
    label->countdownDelegate = &delegate;
    label->then(20, [&] { delegate.events << "then"; });
    label->start();
    delete label;
    kit::Clock::advance(60);
    EXPECT_EQ(delegate.events, QStringList{"started"});

    // A delegate that drops the label when it finishes.
    QPointer<CountdownLabel> dropped = new CountdownLabel(nullptr, 1.0);
    Recorder owner;
    owner.onFinished = [&] { delete dropped.data(); };
    dropped->countdownDelegate = &owner;
    dropped->start();
    kit::Clock::advance(2);
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(owner.events, (QStringList{"started", "finished"}));
}

TEST(CountdownLabel, EffectsAndTheAttributedSentence)
{
    CountdownLabel label;
    EXPECT_FALSE(label.morphingEnabled()) << "a new label does not morph";
    const std::pair<CountdownEffect, int> effects[] = {{CountdownEffect::anvil, 6},    {CountdownEffect::burn, 5},
                                                       {CountdownEffect::evaporate, 1}, {CountdownEffect::fall, 2},
                                                       {CountdownEffect::pixelate, 3},  {CountdownEffect::scale, 0},
                                                       {CountdownEffect::sparkle, 4}};
    for (const auto &[effect, raw] : effects) {
        label.setAnimationType(effect);
        EXPECT_TRUE(label.morphingEnabled());
        EXPECT_EQ(label.morphingEffect(), raw);
    }
    label.setAnimationType(CountdownEffect::none);
    EXPECT_FALSE(label.morphingEnabled());
    EXPECT_EQ(label.morphingEffect(), 4) << "the effect stays as it was";

    label.timeFormat = QStringLiteral("mm:ss");
    label.setCountdownAttributedText(
        CountdownAttributedText(QStringLiteral("Offer ends in {t} min"), QStringLiteral("{t}"), {{"color", QColor(Qt::red)}}));
    ASSERT_TRUE(label.range());
    EXPECT_EQ(*label.range(), std::make_pair(14, 3));
    label.setCountDownTime(90);
    EXPECT_EQ(label.plainText(), QStringLiteral("Offer ends in 01:30 min"));
    EXPECT_TRUE(label.text().contains(QStringLiteral("color:#ffff0000")));

    label.setCountdownAttributedText(CountdownAttributedText(QStringLiteral("No place"), QStringLiteral("{t}")));
    EXPECT_FALSE(label.range());
    label.setCountDownTime(61);
    EXPECT_EQ(label.plainText(), QStringLiteral("01:01")) << "without a place in the sentence the time shows alone";
}

namespace {
struct Card : TimerDelegate {
    QStringList finished;
    void timerFinished(const QString &jobId) override { finished << jobId; }
};

std::unique_ptr<TimerButton> loadTimerButton()
{
    return std::unique_ptr<TimerButton>(kit::Nib::loadFirst<TimerButton>(QStringLiteral("TimerButton")));
}
} // namespace

TEST(TimerButton, NoTimeLeftShowsOnlyTheTitleAndNeverReports)
{
    for (int seconds : {0, -5}) {
        auto button = loadTimerButton();
        ASSERT_TRUE(button);
        Card card;
        button->delegate = &card;
        button->jobId = QStringLiteral("J1");
        button->startCountdown(seconds);
        EXPECT_TRUE(button->timerLabel->isHidden());
        EXPECT_TRUE(button->timerLabel->text().isEmpty());
        EXPECT_EQ(button->trailingConstraint->constant, 0);
        kit::Clock::advance(10);
        EXPECT_TRUE(card.finished.isEmpty()) << seconds;
    }
}

TEST(TimerButton, CountsDownAsMinutesAndSecondsAndReportsTheJobOnce)
{
    auto button = loadTimerButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->timerLabel->timeFormat, QStringLiteral("mm:ss"));
    EXPECT_EQ(button->timerLabel->animationType(), CountdownEffect::evaporate);
    EXPECT_TRUE(button->timerLabel->morphingEnabled());
    EXPECT_EQ(button->timerLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(kit::Fonts::isAvailable(QStringLiteral("BebasNeueRegular")));
    EXPECT_EQ(button->timerLabel->font().family(), kit::Fonts::font(QStringLiteral("BebasNeueRegular"), 18).family())
        << "a face the build does not ship falls back to the default family";

    Card card;
    button->delegate = &card;
    button->jobId = QStringLiteral("J42");
    button->startCountdown(90);
    EXPECT_EQ(button->timerLabel->text(), QStringLiteral("01:30"));
    kit::Clock::advance(1);
    EXPECT_EQ(button->timerLabel->text(), QStringLiteral("01:29"));

    auto quick = loadTimerButton();
    quick->delegate = &card;
    quick->jobId = QStringLiteral("J7");
    quick->startCountdown(1);
    kit::Clock::advance(1);
    EXPECT_EQ(card.finished, QStringList{"J7"});
    kit::Clock::advance(5);
    EXPECT_EQ(card.finished, QStringList{"J7"}) << "once";

    auto alone = loadTimerButton(); // no delegate, no job: nothing reported, nothing fails
    alone->startCountdown(1);
    kit::Clock::advance(2);
    EXPECT_TRUE(alone->timerLabel->isFinished());
    button.reset(); // its timer goes with it
    kit::Clock::advance(100);
    EXPECT_EQ(card.finished, QStringList{"J7"});
}
