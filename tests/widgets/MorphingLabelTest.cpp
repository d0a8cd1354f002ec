/*
 * Verifies a label that morphs from one text to the next, from the character comparison up to the
 * drawn frame. diffWith classifies what happens to each character, VzEasing shapes the movement,
 * and VzMorphingLabel combines the two into a list of character states for the current frame. A
 * display link driven by the manual clock counts the frames, so the tests set a text, step a
 * Frames helper and read the label's public state or the counts in a Recorder delegate. A Frames
 * object takes the moment of its creation as frame zero and therefore has to be made right after
 * the text that starts the morph.
 */
#include "widgets/CharacterDiff.h"
#include "widgets/VzEasing.h"
#include "widgets/VzEmitterView.h"
#include "widgets/VzMorphingEffect.h"
#include "widgets/VzMorphingLabel.h"

#include "kit/core/Clock.h"
#include "kit/ui/DisplayLink.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Screenshot.h"

#include "support/TestEnvironment.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace drovel;
using Kind = VzCharacterDiffResult::Kind;

namespace {
using R = VzCharacterDiffResult;

// Advances the manual clock by whole frames of the 60 Hz tick that starts now.
struct Frames {
    qint64 base = kit::Clock::nowMSecs();
    int done = 0;
    void step(int count = 1)
    {
        done += count;
        // The target is worked out from the start and not added up frame by frame. A frame lasts
        // 16.67 ms but the clock is stepped in whole milliseconds: frames 1, 2 and 3 fall at 17,
        // 33 and 50 ms, whereas adding 17 each time would be 1 ms late after three frames.
        const qint64 target = base + std::llround(done * 1000.0 / 60.0);
        kit::Clock::advance((target - kit::Clock::nowMSecs()) / 1000.0);
    }
};

// Counts over the whole life of a label, so a test with several morphs has to compare differences
// or running totals.
struct Recorder : VzMorphingLabelDelegate {
    int starts = 0, progresses = 0, completions = 0;
    void morphingDidStart(VzMorphingLabel *) override { ++starts; }
    void morphingOnProgress(VzMorphingLabel *, float) override { ++progresses; }
    void morphingDidComplete(VzMorphingLabel *) override { ++completions; }
};

struct Morph {
    Morph()
    {
        label.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 20));
        label.resize(120, 40);
        label.delegate = &recorder;
    }
    // Declared before the label and so destroyed after it: the label holds a bare pointer to the
    // recorder, which must outlive it.
    Recorder recorder;
    VzMorphingLabel label;
};
} // namespace

TEST(CharacterDiff, PositionalGreedyTable)
{
    // The same visible letter written in two ways, as a letter with a combining accent and as a
    // single code point.
    const QString e = QStringLiteral("e\u0301"), precomposed = QStringLiteral("\u00e9");
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    struct Case {
        QString from;
        std::optional<QString> to;
        // One result for each old character, followed by the additions for a longer new text. The
        // number is an offset, not a target index: in "abc" to "xab" the a goes from 0 to 1, hence
        // moveAndAdd(1).
        QList<R> results;
        // True at a position of the new text that a moved character will fill, which must not be
        // drawn a second time as a newcomer. In "abc" to "xab" only the x at position 0 is drawn
        // as new.
        QList<bool> skip;
    };
    // An unmatched old character is replaced when the new text goes on beyond its position and
    // deleted otherwise. In "abcd" to "xyz" the a and b are replaced, while c, at the last
    // position of the new text, and d, past its end, are deleted.
    const QList<Case> cases{
        {"12", QString("13"), {R::same(), R::deleted()}, {false, false}},
        {"ab", QString("ba"), {R::moveAndAdd(1), R::moveAndAdd(-1)}, {true, true}},
        {"aa", QString("a"), {R::same(), R::deleted()}, {false, false}},
        {"59", QString("5"), {R::same(), R::deleted()}, {false, false}},
        {"5", QString("59"), {R::same(), R::add()}, {false, false}},
        {"", QString("5"), {R::add()}, {false}},
        {"", QString(""), {}, {}},
        {"abc", std::nullopt, {R::deleted(), R::deleted(), R::deleted()}, {false, false, false}},
        {"abc", QString("xab"), {R::moveAndAdd(1), R::moveAndAdd(1), R::deleted()}, {false, true, true}},
        {"abcd", QString("xyz"), {R::replace(), R::replace(), R::deleted(), R::deleted()}, {false, false, false, false}},
        {"abc", QString("c"), {R::deleted(), R::deleted(), R::move(-2)}, {true, false, false}},
        // Characters of several code points are one position each, and canonically equal forms match.
        {e + "x", "x" + precomposed, {R::moveAndAdd(1), R::moveAndAdd(-1)}, {true, true}},
        {flag + "1", "1" + flag, {R::moveAndAdd(1), R::moveAndAdd(-1)}, {true, true}},
    };
    for (const Case &c : cases) {
        const CharacterDiff diff = diffWith(c.from, c.to);
        EXPECT_EQ(diff.results, c.results) << c.from.toStdString() << " -> " << c.to.value_or("(none)").toStdString();
        EXPECT_EQ(diff.skipDrawingResults, c.skip) << c.from.toStdString();
    }
    EXPECT_EQ(graphemes(flag + e).size(), 2);
    EXPECT_EQ(graphemes(QString::fromUtf8("👍🇯🇵")).size(), 2);
    EXPECT_EQ(R::moveAndAdd(-1).debugDescription(), "The character is MOVED to -1 and a new character is ADDED.");
    EXPECT_EQ(R::move(2).debugDescription(), "The character is MOVED to 2.");
    EXPECT_EQ(R::replace().debugDescription(), "The character is REPLACED with a new character.");
    // The same offset with a different kind is a different result.
    EXPECT_NE(R::move(1), R::moveAndAdd(1));
    const VzCharacterLimbo limbo{"3", QRectF(12, 4.5, 10, 24), 1, 20, 0};
    EXPECT_EQ(limbo.debugDescription(), "Character: '3'drawIn (12.0, 4.5, 10.0x24.0 with alpha 1.0 and 20.0pt font.");
}

TEST(MorphingEffects, EasingEndsConstantsAndEffectNames)
{
    // The arguments are time, start, change and duration. Starting at 3 with a change of 4, the
    // value must be 3 at time 0 and 7 when the time equals the duration.
    for (auto f : {&VzEasing::easeOutQuint, &VzEasing::easeInQuint, &VzEasing::easeOutBack, &VzEasing::easeOutBounce}) {
        EXPECT_FLOAT_EQ(f(0, 3, 4, 1), 3);
        EXPECT_FLOAT_EQ(f(2, 3, 4, 2), 7);
    }
    EXPECT_FLOAT_EQ(VzEasing::easeOutBounce(1, 0, 1, 1), 1);
    // The overshoot constant 2.70158 peaks about 21 % past the end near x = -0.49.
    EXPECT_NEAR(VzEasing::easeOutBack(0.51f, 0, 1, 1), 1.21, 0.01);
    // Each branch of the bounce meets the next one's boundary.
    EXPECT_NEAR(VzEasing::easeOutBounce(0.36363637f, 0, 1, 1), 1.0, 1e-5);
    // 6/11 and 9/11 are the low points of the second and third bounce, where the value dips to 1 -
    // 1/4 and 1 - 1/16.
    EXPECT_NEAR(VzEasing::easeOutBounce(0.54545456f, 0, 1, 1), 0.75, 1e-6);
    EXPECT_NEAR(VzEasing::easeOutBounce(0.8181818f, 0, 1, 1), 0.9375, 1e-6);

    // The valid raw values are 0 to 6; a number on either side gives no effect instead of the
    // nearest one.
    EXPECT_FALSE(VzMorphingEffect::fromRawValue(7));
    EXPECT_FALSE(VzMorphingEffect::fromRawValue(-1));
    EXPECT_EQ(VzMorphingEffect::fromRawValue(6)->description(), "Anvil");
    EXPECT_EQ(VzMorphingEffect::allValues().size(), 7);
    EXPECT_EQ(VzMorphingEffect::allValues().first(), "Scale");
    // The effect's name and the phase are joined without a separator, so code that looks up a
    // closure has to build the key through this function.
    EXPECT_EQ(VzMorphingLabel::closureKey(VzMorphingEffect::evaporate, VzMorphingPhases::disappear), "Evaporatedisappear");
}

TEST(MorphingEffects, EmittersAreMadeOnceAndPlayOnce)
{
    VzEmitterView view;
    auto first = view.createEmitter("spark", "no-such-particle", 0.5f);
    // The name is the key. A second request returns the existing layer, even though the particle
    // and the duration differ.
    auto again = view.createEmitter("spark", "other", 2.0f);
    EXPECT_EQ(first.layer, again.layer);
    EXPECT_EQ(view.sublayers().size(), 1);
    EXPECT_TRUE(first.cell.contents.isNull()) << "missing artwork: no contents, no failure";
    first.play();
    first.play();
    // Playing twice must not add the cell twice, which would double the number of particles.
    EXPECT_EQ(first.layer->emitterCells.size(), 1);
    // This is the emitter's whole duration of 0.5 s, after which no new particles are born. The
    // layer itself stays until stop() removes it.
    kit::Clock::advance(0.5);
    EXPECT_EQ(first.layer->birthRate, 0);
    first.stop();
    EXPECT_TRUE(view.sublayers().isEmpty());
    view.removeAllEmitters();
    EXPECT_FALSE(view.emitterByName("spark"));
}

TEST(MorphingLabel, FrameCountsFromTheTickEndAtFrame49)
{
    Morph m;
    m.label.setText("00000");
    Frames frames;
    // Runs the first morph to its end, so the next one starts from a paused display link.
    frames.step(60);
    const int earlierProgress = m.recorder.progresses;

    m.label.setText("12345");
    Frames morph;
    EXPECT_EQ(m.label.totalFrames, 0) << "worked out on the first tick";
    morph.step();
    EXPECT_EQ(m.label.totalFrames, 36);
    EXPECT_EQ(m.label.totalDelayFrames, 8);
    morph.step(47);
    EXPECT_EQ(m.label.currentFrame, 48);
    EXPECT_FALSE(m.label.displayLink().isPaused());
    EXPECT_EQ(m.recorder.completions, 1) << "only the first morph so far";
    morph.step();
    // The end comes five frames after the 36 morph frames and 8 delay frames: 36 + 8 + 5 = 49. The
    // extra frames let the delayed characters finish.
    EXPECT_EQ(m.label.currentFrame, 49);
    EXPECT_TRUE(m.label.displayLink().isPaused());
    EXPECT_EQ(m.recorder.completions, 2);
    // The 49th tick reports completion instead of progress, so 49 ticks make 48 progress calls.
    EXPECT_EQ(m.recorder.progresses - earlierProgress, 48);
    // The label's progress is not held at 1. Its last value comes from frame 48, and 48/36 is
    // 1.33, so the per-character values have to be limited where they are used.
    EXPECT_NEAR(m.label.morphingProgress, 48.0 / 36, 1e-4);
    morph.step(10);
    EXPECT_EQ(m.label.currentFrame, 49) << "paused between morphs";
}

TEST(MorphingLabel, NoMorphForTheSameTextNoTextOrWhenDisabled)
{
    Morph m;
    m.label.setText(QString(""));
    EXPECT_FALSE(m.label.hasDisplayLink()) << "none to empty starts nothing";
    m.label.setText("7");
    EXPECT_EQ(m.recorder.starts, 1);
    Frames().step(60);
    m.label.setText("7");
    EXPECT_EQ(m.recorder.starts, 1);
    EXPECT_TRUE(m.label.displayLink().isPaused());

    m.label.morphingEnabled = false;
    m.label.setText("8");
    EXPECT_EQ(m.recorder.starts, 1);
    EXPECT_TRUE(m.label.displayLink().isPaused());
    // The qualified call reads the text stored in QLabel, not the one kept by the morphing label.
    EXPECT_EQ(m.label.QLabel::text(), "8") << "the base label shows it at once";
}

TEST(MorphingLabel, StatesOfTwelveToThirteenAndAbToBa)
{
    Morph m;
    // Switching morphing off for the first text gives a known starting point without a morph to
    // wait for.
    m.label.morphingEnabled = false;
    m.label.setText("12");
    m.label.morphingEnabled = true;
    m.label.setText("13");
    const float size = 20;
    Frames frames;
    frames.step(10);
    QList<VzCharacterLimbo> states = m.label.allCharacterLimbos();
    // Two states for the old characters and one for the new 3. The 1 matches in place, so it is
    // not listed again as a newcomer.
    ASSERT_EQ(states.size(), 3);
    const float p = m.label.morphingProgress;
    EXPECT_EQ(states[0].character, "1");
    EXPECT_EQ(states[0].rect, m.label.previousRects[0]) << "stays in place";
    EXPECT_EQ(states[0].alpha, 1);
    EXPECT_EQ(states[0].size, size);
    EXPECT_EQ(states[1].character, "2");
    // Each position is shifted by 0.026 of progress, here times index 1. A leaving character runs
    // ahead of the label and an arriving one behind it.
    const float oldP = p + 0.026f;
    // Size follows the quintic ease. After 10 of 36 frames p is about 0.278 and oldP about 0.304,
    // so 20 × 0.696⁵ leaves a size of about 3.3.
    const double leaving = size * std::pow(1 - oldP, 5);
    EXPECT_NEAR(states[1].size, leaving, 1e-3) << "shrinks";
    EXPECT_NEAR(states[1].rect.y(), m.label.previousRects[1].y() + size - leaving, 1e-3) << "sinks";
    EXPECT_NEAR(states[1].alpha, 1 - oldP, 1e-5) << "fades";
    EXPECT_EQ(states[2].character, "3");
    const float newP = p - 0.026f;
    EXPECT_NEAR(states[2].size, size * (1 - std::pow(1 - newP, 5)), 1e-3) << "grows";
    EXPECT_EQ(states[2].rect.x(), m.label.newRects[1].x());
    EXPECT_FLOAT_EQ(float(states[2].alpha), p) << "the label's progress, not the character's";
    frames.step(60);
    states = m.label.allCharacterLimbos();
    EXPECT_EQ(states[1].alpha, 0);
    // The size stops just above zero, so the character never gets a font of size 0.
    EXPECT_NEAR(states[1].size, 0.0001, 1e-6) << "the floor";
    EXPECT_EQ(states[2].size, size);

    m.label.setText("ab");
    Frames().step(60);
    m.label.setText("ba");
    const double aFrom = m.label.previousRects[0].x(), aTo = m.label.newRects[1].x();
    Frames travel;
    travel.step(3);
    states = m.label.allCharacterLimbos();
    // Both characters only change places, so both positions of the new text are skipped and no
    // newcomer is listed.
    ASSERT_EQ(states.size(), 2) << "nothing comes or goes";
    EXPECT_GT(states[0].rect.x(), aFrom);
    EXPECT_LT(states[0].rect.x(), aTo);
    travel.step(60);
    states = m.label.allCharacterLimbos();
    EXPECT_DOUBLE_EQ(states[0].rect.x(), aTo);
    EXPECT_DOUBLE_EQ(states[1].rect.x(), m.label.newRects[0].x());
    EXPECT_EQ(states[0].alpha, 1);
}

TEST(MorphingLabel, AlignmentOffsetsBothRectListsAndAnEmptyStartDrawsOnlyTheComer)
{
    Morph m;
    m.label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m.label.setText(QString(""));
    m.label.setText("5");
    // The fixture's label is 120 wide, so right-aligned text must end at 120.
    EXPECT_NEAR(m.label.newRects.last().right(), 120, 1e-6);
    ASSERT_EQ(m.label.allCharacterLimbos().size(), 1);
    EXPECT_EQ(m.label.allCharacterLimbos()[0].character, "5");
    m.label.setAlignment(Qt::AlignCenter);
    m.label.setText("56");
    EXPECT_NEAR(m.label.newRects.first().left() + m.label.totalWidth / 2, 60, 1e-3);
    // The old text's rectangles are worked out again with the new alignment. Otherwise the 5 would
    // start its move from the right edge, where it stood before.
    EXPECT_NEAR(m.label.previousRects.first().left() + m.label.previousRects.first().width() / 2, 60, 1e-3);
}

TEST(MorphingLabel, NothingReachesADestroyedLabel)
{
    Recorder recorder;
    auto label = std::make_unique<VzMorphingLabel>();
    label->delegate = &recorder;
    label->setText("1");
    // Set with no time in between, so the label is destroyed before any morph could finish and the
    // count of completions must stay at 0.
    label->setText("2");
    Frames frames;
    frames.step(5);
    const int progresses = recorder.progresses;
    label.reset();
    // Far longer than a morph, so a display link that outlived the label would tick and call the
    // recorder.
    frames.step(100);
    EXPECT_EQ(recorder.progresses, progresses);
    EXPECT_EQ(recorder.completions, 0);
}

TEST(Screens, ScreenshotOfAMorphMidFrame)
{
    QWidget window;
    window.resize(220, 80);
    // A white background makes the grey value of a pixel a measure of how opaque the ink is.
    window.setStyleSheet("background: white");
    auto *label = new VzMorphingLabel(&window);
    label->setGeometry(20, 20, 180, 40);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 28));
    label->setAlignment(Qt::AlignCenter);
    label->morphingEnabled = false;
    label->setText("01:29");
    label->morphingEnabled = true;
    label->setText("01:30");
    window.show();
    // Nine of 36 frames is a quarter of the way: the last two digits are changing while "01:"
    // stands still.
    Frames().step(9);
    const QImage shot = kit::Screenshot::grab(&window);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    ASSERT_TRUE(kit::Screenshot::save(shot, dir + "/morphing-label-mid-frame.png"));
    // Some ink is partly transparent: a character is on its way in or out.
    int partial = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 200; ++x) {
            const int g = qGray(shot.pixel(x, y));
            // Counts mid-grey pixels inside the label's rectangle, leaving out solid ink and plain
            // background.
            partial += g > 60 && g < 200;
        }
    EXPECT_GT(partial, 20);
}
