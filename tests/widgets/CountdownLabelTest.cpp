/*
 * Checks the countdown label, its morphing digits and the timer button built around it. Time
 * passes through kit::Clock::advance, so each test sets a length, starts the label, advances the
 * clock and compares the text, the time left and the events recorded by its delegates. The length
 * begins to run when it is set, not at start(), which is why some tests advance the clock in
 * between. Two delegates are involved: one hears about the countdown, the other about the morph
 * that a tick may set off. Several tests also destroy a label or button while it is running, to
 * see that nothing more arrives.
 */
#include "widgets/CountdownLabel.h"
#include "widgets/TimerButton.h"

#include "kit/core/Clock.h"
#include "kit/ui/DisplayLink.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"

#include <QPointer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Records what the label tells its delegate, in order.
struct Recorder : CountdownLabelDelegate {
    QStringList events;
    // Pairs of seconds counted and seconds remaining. The tests compare the size of this list
    // before and after a wait to see whether the timer is still running.
    QList<std::pair<double, double>> counts;
    // Optional hook that runs inside countdownFinished(), so a test can act, even delete the
    // label, while the label is still in the call.
    std::function<void()> onFinished;
    void countdownStarted() override { events << "started"; }
    void countdownPaused() override { events << "paused"; }
    void countdownFinished() override
    {
        // Recorded before the hook runs, so the event is in the list even if the hook deletes the
        // label.
        events << "finished";
        if (onFinished)
            onFinished();
    }
    void countdownCancelled() override { events << "cancelled"; }
    void countingAtTimeCounted(double counted, double remaining) override { counts.append({counted, remaining}); }
};

// Counts the morph's start, frames and completion separately, so a morph cut off midway shows up
// as a start without a completion.
struct MorphRecorder : VzMorphingLabelDelegate {
    int starts = 0, progresses = 0, completions = 0;
    void morphingDidStart(VzMorphingLabel *) override { ++starts; }
    void morphingOnProgress(VzMorphingLabel *, float) override { ++progresses; }
    void morphingDidComplete(VzMorphingLabel *) override { ++completions; }
};
} // namespace

// The remaining seconds are shown as a clock time: 25 hours wrap past midnight to 01:00:00, and 61
// minutes shown as "mm:ss" lose the hour and read 01:00.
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
        // Set before the length, since the text is read straight after setCountDownTime() without
        // a tick in between.
        label.timeFormat = c.format;
        label.setCountDownTime(c.seconds);
        EXPECT_EQ(label.text(), c.shown) << c.seconds << " " << c.format.toStdString();
    }
    // A length given to the constructor works like one set later, and the default format shows
    // hours, minutes and seconds.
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
        // These 70 seconds must neither produce updates nor be taken off the time left after the
        // resume.
        kit::Clock::advance(70);
        EXPECT_EQ(delegate.counts.size(), updates) << "no updates while paused";
        // The same start() call resumes a paused label.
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
    // Closures are keyed by the seconds remaining: the second one for 10 takes the place of the
    // first, and the one for 0 is dropped. The calls can be chained.
    label.then(10, [&] { ++replaced; }).then(10, [&] { ++atTen; }).then(0, [&] { ++atZero; });
    label.start();
    // 15 - 4 leaves 11, one second short of the mark; the next second reaches 10.
    kit::Clock::advance(4);
    EXPECT_EQ(atTen, 0);
    kit::Clock::advance(1);
    EXPECT_EQ(atTen, 1) << "10 whole seconds remain";
    // Runs well past the end of the 15 seconds, so atZero staying at 0 shows that reaching zero
    // does not run that closure.
    kit::Clock::advance(20);
    EXPECT_EQ(atTen, 1);
    EXPECT_EQ(replaced, 0) << "a second closure for the same time replaces the first";
    EXPECT_EQ(atZero, 0);
}

// Four endings, each in its own scope with a fresh label and recorder: running out, being
// cancelled, starting too late and having no length.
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
        // The closure runs before the delegate hears of the cancel, and no "finished" is sent
        // although isFinished() is true afterwards.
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
        // The 5 seconds given to the constructor are used up before start(). The first update
        // therefore finishes inside start(), ahead of the closure and of "started".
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
    // Neither the timer nor, with an effect, the morph's frames reach a deleted label.
    using Effect = std::optional<CountdownEffect>;
    // Runs once without an effect, where just the timer could reach the label, and once with
    // scale, where the morph's frames could too.
    for (const Effect type : {Effect(), Effect(CountdownEffect::scale)}) {
        Recorder delegate;
        MorphRecorder morph;
        auto *label = new CountdownLabel(nullptr, 30.0);
        label->setAnimationType(type);
        label->delegate = &morph;
        label->countdownDelegate = &delegate;
        label->then(20, [&] { delegate.events << "then"; });
        label->start();
        // One second brings the first tick, and five frames at 60 a second leave its morph under
        // way when the label is deleted.
        kit::Clock::advance(1 + 5 / 60.0);
        const int frames = morph.progresses;
        EXPECT_EQ(frames > 0, type.has_value()) << "mid-morph";
        delete label;
        // Long enough to pass both the 20-second closure and the end of the 30 seconds, had the
        // timer survived.
        kit::Clock::advance(60);
        EXPECT_EQ(delegate.events, QStringList{"started"});
        EXPECT_EQ(morph.progresses, frames);
        EXPECT_EQ(morph.completions, 0);

        // A delegate that drops the label when it finishes, as the zero time's morph begins.
        QPointer<CountdownLabel> dropped = new CountdownLabel(nullptr, 1.0);
        dropped->setAnimationType(type);
        MorphRecorder zero;
        dropped->delegate = &zero;
        Recorder owner;
        // Deletes the label from inside its own callback, so the label must not touch its members
        // once countdownFinished() returns.
        owner.onFinished = [&] { delete dropped.data(); };
        dropped->countdownDelegate = &owner;
        dropped->start();
        kit::Clock::advance(2);
        EXPECT_TRUE(dropped.isNull());
        EXPECT_EQ(owner.events, (QStringList{"started", "finished"}));
        // With an effect, the morph to zero has begun by the time the label is dropped, but no
        // frame or completion may follow.
        EXPECT_EQ(zero.starts, type ? 1 : 0);
        EXPECT_EQ(zero.progresses + zero.completions, 0);
    }
}

TEST(CountdownLabel, EffectsAndTheAttributedSentence)
{
    CountdownLabel label;
    EXPECT_FALSE(label.morphingEnabled) << "a new label does not morph";
    // Pairs each effect with the raw value that the morphing label should then hold. Sparkle has
    // to stay last, because the check after the loop expects its 4 to remain.
    const std::pair<CountdownEffect, int> effects[] = {{CountdownEffect::anvil, 6},    {CountdownEffect::burn, 5},
                                                       {CountdownEffect::evaporate, 1}, {CountdownEffect::fall, 2},
                                                       {CountdownEffect::pixelate, 3},  {CountdownEffect::scale, 0},
                                                       {CountdownEffect::sparkle, 4}};
    for (const auto &[effect, raw] : effects) {
        label.setAnimationType(effect);
        EXPECT_TRUE(label.morphingEnabled);
        EXPECT_EQ(label.morphingEffect.rawValue(), raw);
    }
    // Turns morphing off without choosing another effect.
    label.setAnimationType(CountdownEffect::none);
    EXPECT_FALSE(label.morphingEnabled);
    EXPECT_EQ(label.morphingEffect.rawValue(), 4) << "the effect stays as it was";

    label.timeFormat = QStringLiteral("mm:ss");
    label.setCountdownAttributedText(
        CountdownAttributedText(QStringLiteral("Offer ends in {t} min"), QStringLiteral("{t}"), {{"color", QColor(Qt::red)}}));
    ASSERT_TRUE(label.range());
    // Start and length of the placeholder: "Offer ends in " is 14 characters long and "{t}" is 3.
    EXPECT_EQ(*label.range(), std::make_pair(14, 3));
    label.setCountDownTime(90);
    EXPECT_EQ(label.text(), QStringLiteral("Offer ends in 01:30 min"));
    // The label's own text() returns the plain sentence, while QLabel::text() holds the rich text
    // with the colour written as alpha, red, green and blue.
    EXPECT_TRUE(label.QLabel::text().contains(QStringLiteral("color:#ffff0000"))) << "the base label shows the attributes";

    label.setCountdownAttributedText(CountdownAttributedText(QStringLiteral("No place"), QStringLiteral("{t}")));
    // The sentence does not contain "{t}", so there is no range to put the time in.
    EXPECT_FALSE(label.range());
    label.setCountDownTime(61);
    EXPECT_EQ(label.text(), QStringLiteral("01:01")) << "without a place in the sentence the time shows alone";
    EXPECT_EQ(label.QLabel::text(), QStringLiteral("01:01")) << "and the base label drops the sentence";
}

TEST(CountdownLabel, ATickMorphsTheDigitsOnlyWithAnAnimationType)
{
    // (animation type, whether a tick morphs)
    const std::pair<std::optional<CountdownEffect>, bool> cases[] = {
        {CountdownEffect::evaporate, true}, {CountdownEffect::none, false}, {std::nullopt, false}};
    for (const auto &[type, morphs] : cases) {
        CountdownLabel label(nullptr, 90.0);
        label.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 20));
        label.resize(120, 40);
        label.setAnimationType(type);
        MorphRecorder recorder;
        label.delegate = &recorder;
        label.start();
        kit::Clock::advance(1);
        ASSERT_EQ(label.text(), QStringLiteral("00:01:29"));
        // The morph runs from this text to the new one, and it is kept even when nothing is
        // animated.
        EXPECT_EQ(label.previousText, QStringLiteral("00:01:30"));
        // Ten frames into the morph, so its frame count and progress are above zero but it has not
        // finished.
        kit::Clock::advance(10 / 60.0);
        EXPECT_EQ(recorder.starts, morphs ? 1 : 0);
        EXPECT_EQ(label.hasDisplayLink(), morphs);
        EXPECT_EQ(label.currentFrame > 0, morphs);
        EXPECT_EQ(label.morphingProgress > 0, morphs);
        // The font size is 20, so a character strictly between 0.001 and 19.999 is caught while it
        // is shrinking or growing.
        if (morphs) {
            const QList<VzCharacterLimbo> states = label.allCharacterLimbos();
            EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                                    [](const VzCharacterLimbo &s) { return s.size > 0.001 && s.size < 19.999; }))
                << "a digit is on its way in or out";
            // Together with the ten frames before, this reaches frame 58, which lies after the end
            // at 54 and before the next tick at 60.
            kit::Clock::advance(0.8); // eight characters end at frame 54, before the next tick at 60
            EXPECT_TRUE(label.displayLink().isPaused());
            EXPECT_EQ(recorder.completions, 1);
        }
    }

    // A sentence around the time reaches the base label whole, with its attributes: it does not morph.
    CountdownLabel sentence;
    sentence.setAnimationType(CountdownEffect::evaporate);
    sentence.setCountdownAttributedText(CountdownAttributedText(QStringLiteral("Ends in {t}"), QStringLiteral("{t}")));
    sentence.setCountDownTime(90);
    sentence.start();
    kit::Clock::advance(1);
    EXPECT_EQ(sentence.text(), QStringLiteral("Ends in 00:01:29"));
    // The effect is set, yet no display link is made, because the text is a sentence and not the
    // bare time.
    EXPECT_FALSE(sentence.hasDisplayLink());
}

namespace {
// Stores the job ids reported, so that two buttons sharing one card can be told apart.
struct Card : TimerDelegate {
    QStringList finished;
    void timerFinished(const QString &jobId) override { finished << jobId; }
};

// Hands the loaded button to a unique_ptr, so a test can end its life early with reset().
std::unique_ptr<TimerButton> loadTimerButton()
{
    return std::unique_ptr<TimerButton>(kit::Nib::loadFirst<TimerButton>(QStringLiteral("TimerButton")));
}
} // namespace

// A bare label without a length finishes at its first update, so the button has to keep that from
// becoming a report. Zero and negative seconds are treated alike: the label is hidden and empty,
// and its trailing space shrinks to 0.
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

// Follows three buttons through one test. The first has 90 seconds and is destroyed before they
// run out, the second reports its job, and the third has nobody to report to.
TEST(TimerButton, CountsDownAsMinutesAndSecondsAndReportsTheJobOnce)
{
    auto button = loadTimerButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->timerLabel->timeFormat, QStringLiteral("mm:ss"));
    EXPECT_EQ(button->timerLabel->animationType(), CountdownEffect::evaporate);
    EXPECT_TRUE(button->timerLabel->morphingEnabled);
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

    // The 90-second button is still running on the same card, but far from its end, so only J7 can
    // appear here.
    auto quick = loadTimerButton();
    quick->delegate = &card;
    quick->jobId = QStringLiteral("J7");
    quick->startCountdown(1);
    kit::Clock::advance(1);
    EXPECT_EQ(card.finished, QStringList{"J7"});
    kit::Clock::advance(5);
    // Five more seconds after the end must not add a second report.
    EXPECT_EQ(card.finished, QStringList{"J7"}) << "once";

    auto alone = loadTimerButton(); // no delegate, no job: nothing reported, nothing fails
    alone->startCountdown(1);
    kit::Clock::advance(2);
    EXPECT_TRUE(alone->timerLabel->isFinished());
    button.reset(); // its timer goes with it
    // Well past the moment J42 would have run out, so its absence from the card shows that the
    // destroyed button's timer stopped.
    kit::Clock::advance(100);
    EXPECT_EQ(card.finished, QStringList{"J7"});
}
