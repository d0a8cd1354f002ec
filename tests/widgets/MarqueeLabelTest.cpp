/*
 * Exercises a scrolling text label in two layers. The geometry tests feed plain numbers to
 * MarqueeGeometry and check the frames, offsets, durations and fade keyframes it computes, with no
 * widget involved. The label tests put a MarqueeLabel on a shown screen and move the manual
 * kit::Clock, then read the presented position of the sublabel layer and the presented colours of
 * its fade mask. A cycle is a rest at home followed by a scroll, so the amounts of time advanced
 * are chosen to land before, inside or after those phases. The last test renders a label in
 * mid-scroll and measures its pixels.
 */
#include "widgets/MarqueeGeometry.h"
#include "widgets/MarqueeLabel.h"

#include "util/NotificationNames.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Stop colours of the fade mask, where only the alpha counts: the text shows through where the
// mask is opaque and vanishes where it is clear.
const QColor O(0, 0, 0, 255);
const QColor T(0, 0, 0, 0);

// The label is fixed at 100 by 20, so expected offsets can be worked out from 100 and the text
// width alone. The speed is left at its default.
MarqueeGeometry sized(MarqueeType type, double textWidth, double trailing = 0)
{
    MarqueeGeometry g;
    g.type = type;
    g.bounds = QSizeF(100, 20);
    g.hasText = true;
    g.textWidth = textWidth;
    g.trailingBuffer = trailing;
    return g;
}

void expectTimes(const QList<float> &actual, const QList<double> &expected)
{
    // A fatal assertion leaves only this helper. It stops the loop from indexing past the shorter
    // list, but the calling test continues.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "key time " << i;
}

// A shown screen holding a label whose text is much wider than the label.
struct Shown {
    Shown()
    {
        screen.view()->resize(300, 100);
        label = new MarqueeLabel(screen.view());
        label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14));
        label->setText(QStringLiteral("Deliver to 221B Baker Street, second floor, before noon"));
        label->setGeometry(10, 10, 100, 20);
        // With the default delay of 1 s a cycle lasts 3 s: rest until 1 s, scroll until 3 s. The
        // times advanced in the tests below rely on this.
        label->setScrollDuration(2);
        screen.view()->show();
    }
    ~Shown() { screen.view()->hide(); }
    kit::ViewController screen;
    // Owned by the screen's view as its parent. A test may delete it early, because a Qt child
    // removes itself from its parent and the fixture does not touch the pointer again.
    MarqueeLabel *label;
};
} // namespace

TEST(MarqueeGeometry, HomeAwayCopiesAndDurations)
{
    struct Case {
        MarqueeType type;
        double trailing;
        double homeX, away, shift;
        int copies;
    };
    // With 250 of text in 100 of room, the back-and-forth types travel the difference, 150, using
    // one copy. The continuous types travel the text width plus the trailing buffer, 250 + 20 =
    // 270 in the second case, so that the second copy ends exactly where the first began. The
    // reversed types start with the end of the text visible, at 100 - 250 = -150, and move right;
    // for the continuous one the copy stands to the left, hence the negative shift.
    for (const Case &c : {Case{MarqueeType::continuous, 0, 0, -250, 250, 2}, Case{MarqueeType::continuous, 20, 0, -270, 270, 2},
                          Case{MarqueeType::leftRight, 0, 0, -150, 0, 1}, Case{MarqueeType::rightLeft, 0, -150, 150, 0, 1},
                          Case{MarqueeType::continuousReverse, 0, -150, 250, -250, 2}}) {
        const auto layout = sized(c.type, 250, c.trailing).layout();
        EXPECT_TRUE(layout.scrolls);
        EXPECT_EQ(layout.homeLabelFrame, QRectF(c.homeX, 0, 250, 20)) << int(c.type);
        EXPECT_EQ(layout.awayOffset, c.away) << int(c.type);
        EXPECT_EQ(layout.instanceShift, c.shift) << int(c.type);
        EXPECT_EQ(layout.instanceCount, c.copies) << int(c.type);
        EXPECT_EQ(layout.animationDuration, 7.0) << "a duration holds whatever the offset";
    }
    auto byRate = sized(MarqueeType::continuous, 250);
    // A rate is turned into a time by the distance: 250 at 50 per second takes 5 s.
    byRate.speed = SpeedLimit::rate(50);
    EXPECT_DOUBLE_EQ(byRate.layout().animationDuration, 5.0);

    // Still: exactly as wide as the room (the comparison is strict, FLT_EPSILON on the bounds), no
    // text, labelized, or no speed. A still text fills the room after the leading buffer.
    auto exact = sized(MarqueeType::continuous, 90);
    // The leading buffer leaves 100 - 10 = 90 of room, exactly the width of the text.
    exact.leadingBuffer = 10;
    EXPECT_FALSE(exact.labelShouldScroll());
    EXPECT_EQ(exact.layout().homeLabelFrame, QRectF(10, 0, 90, 20));
    exact.textWidth = 90 + 2 * FLT_EPSILON;
    EXPECT_FALSE(exact.labelShouldScroll()) << "within the epsilon: still";
    exact.textWidth = 90.001;
    EXPECT_TRUE(exact.labelShouldScroll());
    auto none = sized(MarqueeType::continuous, 250);
    none.hasText = false;
    EXPECT_FALSE(none.labelShouldScroll());
    auto labelized = sized(MarqueeType::continuous, 250);
    labelized.labelize = true;
    EXPECT_FALSE(labelized.labelShouldScroll());
    auto stopped = sized(MarqueeType::continuous, 250);
    stopped.speed = SpeedLimit::rate(0);
    EXPECT_FALSE(stopped.labelShouldScroll());
    // The layout caps the width of the home frame, so a text 9000 wide gets a frame of 5461.
    EXPECT_EQ(sized(MarqueeType::continuous, 9000).layout().homeLabelFrame.width(), 5461);
    auto reverse = sized(MarqueeType::rightLeft, 50);
    reverse.leadingBuffer = 10;
    // For a type that scrolls the other way the leading buffer lies on the right: the frame starts
    // at 0 and ends at 90.
    EXPECT_EQ(reverse.layout().homeLabelFrame, QRectF(0, 0, 90, 20));
}

TEST(MarqueeGeometry, MaskStopsRestColoursAndKeyTimes)
{
    auto g = sized(MarqueeType::continuous, 250);
    g.fadeLength = 10;
    // A fade of 10 on a width of 100 puts the inner stops at 0.1 and 0.9.
    EXPECT_EQ(g.maskLocations(), (QList<float>{0, 0.1f, 0.9f, 1}));
    // The four colours belong to the four stops. A text that scrolls is cut off at one edge while
    // at rest, so only that edge is clear: the right one here, the left one for rightLeft. A text
    // that does not scroll has no clear edge.
    EXPECT_EQ(g.restColors(true), (QList<QColor>{O, O, O, T}));
    EXPECT_EQ(g.restColors(false), (QList<QColor>{O, O, O, O}));
    EXPECT_EQ(sized(MarqueeType::rightLeft, 250).restColors(true), (QList<QColor>{T, O, O, O}));

    // A continuous cycle is 1 s of rest and 5 s of scroll, so movement starts at 1/6.
    expectTimes(g.positionKeyTimes(5, 1), {0, 1.0 / 6, 1});
    auto lr = sized(MarqueeType::leftRight, 250);
    // Going back and forth takes rest, out, rest, back: 1 + 5 + 1 + 5 = 12 s, with the turns at 1,
    // 6 and 7 s.
    expectTimes(lr.positionKeyTimes(5, 1), {0, 1.0 / 12, 0.5, 7.0 / 12, 1});
    EXPECT_EQ(lr.cycleDuration(5, 1), 12);
    const auto fade = lr.gradientKeyframes(5, 1, 250, -150, std::nullopt);
    // Each change of the fade takes a thirtieth of the 12 s cycle, or 0.4 s. The first runs from 1
    // s (0.0833) to 1.4 s (0.1167), and the one before the far end from 5.6 s to 6 s.
    expectTimes(fade.keyTimes, {0, 0.0833, 0.1167, 0.4667, 0.5, 0.5833, 0.6167, 0.9667, 1});
    // At home the right edge is clear, during the movement both are, and at the far end only the
    // left one is, since the end of the text is then in full view.
    EXPECT_EQ(fade.colors.first(), (QList<QColor>{O, O, O, T}));
    EXPECT_EQ(fade.colors[2], (QList<QColor>{T, O, O, T}));
    EXPECT_EQ(fade.colors[4], (QList<QColor>{T, O, O, O}));
    // The presented colours, when there are some, open the fade.
    EXPECT_EQ(lr.gradientKeyframes(5, 1, 250, -150, QList<QColor>{T, T, T, T}).colors.first(), (QList<QColor>{T, T, T, T}));
}

TEST(MarqueeGeometry, TheSolverPlacesTheEndOfTheLeadingFade)
{
    const auto linear = MarqueeGeometry::controlPoints(kit::TimingFunction(kit::TimingFunction::Name::linear));
    EXPECT_EQ(linear[1], QPointF(0, 0));
    EXPECT_EQ(linear[2], QPointF(1, 1));
    // The text is 250 wide and the whole travel is 300, so after 250/300 of the distance the tail
    // has passed the left edge and only the gap lies there.
    const double p = 250.0 / 300.0;
    const double t = MarqueeGeometry::solveCurveParameter(linear, p, 1.0 / 600);
    // The result is the Bezier parameter and not a fraction of time. With inner points (0,0) and
    // (1,1) each coordinate is 3t² - 2t³, which at 0.7405 gives about 0.833, within the tolerance
    // of 1/600.
    EXPECT_NEAR(t, 0.7405, 5e-4);
    EXPECT_EQ(MarqueeGeometry::solveCurveParameter(linear, 0, 1.0 / 600), 0) << "already there";

    struct Case {
        kit::AnimationCurve curve;
        double tEnd;
        QList<double> keyTimes;
    };
    for (const Case &c : {Case{kit::AnimationCurve::linear, 5.164, {0, 0.1667, 0.2, 0.8607, 0.8774, 1}},
                          Case{kit::AnimationCurve::easeInOut, 4.582, {0, 0.1667, 0.2, 0.7637, 0.7804, 1}}}) {
        auto g = sized(MarqueeType::continuous, 250, 50);
        g.animationCurve = c.curve;
        const auto layout = g.layout();
        ASSERT_EQ(layout.awayOffset, -300);
        const auto tf = kit::TimingFunction::forCurve(c.curve);
        // Both curves have inner points at heights 0 and 1, so the same parameter reaches the same
        // distance. Only the time differs: at that parameter easeInOut is at about 0.716 of its 5
        // s, giving 1 + 3.58 = 4.58 s, while linear is at 0.833, giving 5.16 s.
        EXPECT_EQ(MarqueeGeometry::solveCurveParameter(MarqueeGeometry::controlPoints(tf), p, 1.0 / 600), t);
        EXPECT_NEAR(MarqueeGeometry::fadeOffTime(tf, p, 5, 1), c.tEnd, 1e-3);
        const auto fade = g.gradientKeyframes(5, 1, 250, layout.awayOffset, std::nullopt);
        expectTimes(fade.keyTimes, c.keyTimes);
        EXPECT_EQ(fade.colors[3], (QList<QColor>{T, O, O, T}));
        // Once the tail has left, the left edge turns opaque before the cycle ends, ready for the
        // copy that arrives at home.
        EXPECT_EQ(fade.colors[4], (QList<QColor>{O, O, O, T}));
    }
}

TEST(MarqueeLabel, InitialisersAndOneLine)
{
    MarqueeLabel byRate(QRect(0, 0, 100, 20), SpeedLimit::rate(30), 80);
    // The requested fade of 80 is limited to half of the 100 wide label, since the two fades would
    // otherwise overlap.
    EXPECT_EQ(byRate.fadeLength(), 50);
    EXPECT_EQ(byRate.scrollRate(), 30);
    EXPECT_EQ(byRate.scrollDuration(), 0);
    MarqueeLabel plain;
    EXPECT_EQ(plain.speed(), SpeedLimit::duration(7));
    EXPECT_EQ(plain.type(), MarqueeType::continuous);
    EXPECT_EQ(plain.animationDelay(), 1.0);
    // The label is bound to one line at its full font size, so both setters leave the values
    // unchanged.
    plain.setNumberOfLines(3);
    plain.setAdjustsFontSizeToFitWidth(true);
    EXPECT_EQ(plain.numberOfLines(), 1);
    EXPECT_FALSE(plain.adjustsFontSizeToFitWidth());
}

TEST(MarqueeLabel, ScrollsInCyclesFromHomeToAwayAndBack)
{
    Shown s;
    MarqueeLabel &l = *s.label;
    const double textWidth = l.sublabel()->sizeHint().width();
    ASSERT_GT(textWidth, 200);
    EXPECT_EQ(l.homeLabelFrame().x(), 0);
    // Without a trailing buffer the travel equals the width of one copy, which is why the jump
    // back at the end of a cycle cannot be seen.
    EXPECT_EQ(l.awayOffset(), -l.homeLabelFrame().width());
    EXPECT_EQ(l.instanceShift(), l.homeLabelFrame().width());
    EXPECT_EQ(l.animationDuration(), 2);
    EXPECT_FALSE(l.awayFromHome());
    kit::Clock::advance(0.9);
    EXPECT_FALSE(l.awayFromHome()) << "rests for the delay";
    kit::Clock::advance(1.1); // 1 s into the 2 s scroll
    EXPECT_NEAR(l.sublabelLayer().presentedPosition().x(), l.awayOffset() / 2, 3);
    // Only the presented position moves. Since the model value stays at home, removing the
    // animation is enough to put the text back.
    EXPECT_EQ(l.sublabelLayer().position(), l.homeLabelFrame().topLeft()) << "the model stays home";
    // 0.9 + 1.1 + 1.05 = 3.05 s, just past the end of the first cycle and inside the rest of the
    // second.
    kit::Clock::advance(1.05);
    // The cycle ended at home (the copy stood there) and the next one rests again.
    EXPECT_FALSE(l.awayFromHome());
    EXPECT_TRUE(l.sublabelLayer().animation("position"));
    kit::Clock::advance(1.5);
    EXPECT_TRUE(l.awayFromHome());

    // Pause holds the presented place; resume goes on from it.
    l.pauseLabel();
    EXPECT_TRUE(l.isPaused());
    const double paused = l.sublabelLayer().presentedPosition().x();
    // Longer than a whole cycle, so a pause that merely delayed the movement would show as a
    // changed position.
    kit::Clock::advance(5);
    EXPECT_EQ(l.sublabelLayer().presentedPosition().x(), paused);
    l.unpauseLabel();
    EXPECT_FALSE(l.isPaused());
    EXPECT_DOUBLE_EQ(l.sublabelLayer().presentedPosition().x(), paused);
    kit::Clock::advance(0.2);
    EXPECT_LT(l.sublabelLayer().presentedPosition().x(), paused);
    l.unpauseLabel(); // not paused: nothing

    // The text fits: it stands still, with no mask.
    l.setFadeLength(10);
    // The mask has to exist before the text is shortened, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(l.mask());
    l.setText("Short");
    EXPECT_FALSE(l.labelShouldScroll());
    EXPECT_FALSE(l.mask());
    EXPECT_TRUE(l.sublabelLayer().animationKeys().isEmpty());
    l.pauseLabel();
    EXPECT_FALSE(l.isPaused()) << "only a moving text pauses";
}

TEST(MarqueeLabel, TheFadeFollowsTheCycleAndItsPause)
{
    Shown s;
    MarqueeLabel &l = *s.label;
    l.setFadeLength(10);
    ASSERT_TRUE(l.mask());
    const QVariantList stops = l.mask()->value("locations").toList();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_NEAR(stops[1].toDouble(), 0.1, 1e-6);
    EXPECT_TRUE(l.mask()->animation("gradient"));
    const auto colours = [&] {
        QList<QColor> out;
        for (const QVariant &v : l.mask()->presentedValue("colors").toList())
            out.append(v.value<QColor>());
        return out;
    };
    EXPECT_EQ(colours(), (QList<QColor>{O, O, O, T})) << "at rest only the cut-off edge fades";
    // At 1.6 s the rest is over and the change to two clear edges has finished.
    kit::Clock::advance(1.6);
    EXPECT_EQ(colours().first().alpha(), 0) << "both edges fade while moving";
    l.pauseLabel();
    kit::Clock::advance(3);
    EXPECT_EQ(colours().first().alpha(), 0) << "the fade pauses with the text";
    // The mask has an animation of its own, so pausing must stop its layer as well; a speed of 0
    // freezes it and 1 lets it run on.
    EXPECT_EQ(l.mask()->speed(), 0);
    l.unpauseLabel();
    EXPECT_EQ(l.mask()->speed(), 1);

    // Shut down (the background) and still: an all-opaque mask.
    l.shutdownLabel();
    EXPECT_EQ(l.mask()->value("colors").toList().size(), 4);
    EXPECT_FALSE(l.mask()->animation("gradient"));
}

TEST(MarqueeLabel, TapToScrollAndHold)
{
    Shown s;
    MarqueeLabel &l = *s.label;
    l.setTapToScroll(true);
    // The fixture has already started a cycle, so a restart is needed to bring the label home
    // under the new setting.
    l.restartLabel();
    kit::Clock::advance(5);
    EXPECT_FALSE(l.sublabelLayer().animation("position")) << "waits at home for a tap";
    kit::Touch::tap(&l);
    EXPECT_TRUE(l.sublabelLayer().animation("position"));
    kit::Clock::advance(1.5);
    ASSERT_TRUE(l.awayFromHome());
    // Keeping the animation object allows an identity check: a tap that restarted the scroll would
    // put a different object in its place.
    const auto running = l.sublabelLayer().animation("position");
    kit::Touch::tap(&l);
    EXPECT_EQ(l.sublabelLayer().animation("position"), running) << "a tap while away does nothing";
    kit::Clock::advance(2);
    EXPECT_FALSE(l.sublabelLayer().animation("position")) << "one tap, one cycle";

    l.setTapToScroll(false);
    l.restartLabel();
    kit::Clock::advance(1.5);
    ASSERT_TRUE(l.awayFromHome());
    // The hold is set while the text is away. It does not cut the cycle short: the text still
    // travels home, at 3 s, within the 2 s advanced next.
    l.setHoldScrolling(true);
    kit::Clock::advance(2);
    EXPECT_FALSE(l.awayFromHome());
    EXPECT_FALSE(l.sublabelLayer().animation("position")) << "the cycle finished; none follows";
    // Releasing the hold starts the next cycle at once, without any time passing.
    l.setHoldScrolling(false);
    EXPECT_TRUE(l.sublabelLayer().animation("position"));
    kit::Clock::advance(0.9);
    EXPECT_FALSE(l.awayFromHome()) << "a new cycle rests first";
}

TEST(MarqueeLabel, LeavingAndReenteringTheWindowAndTheApplicationsState)
{
    Shown s;
    MarqueeLabel &l = *s.label;
    QWidget *screen = l.parentWidget();
    kit::Clock::advance(1.5);
    // Without a parent the label is out of the window and no widget owns it until it is put back
    // below.
    l.setParent(nullptr);
    EXPECT_TRUE(l.sublabelLayer().animationKeys().isEmpty());
    EXPECT_FALSE(l.awayFromHome());
    kit::Clock::advance(5);
    // Work queued on the main queue runs here, so a cycle that schedules its successor late would
    // also be caught.
    kit::Dispatch::drainMain();
    EXPECT_TRUE(l.sublabelLayer().animationKeys().isEmpty()) << "no cycle out of a window";
    l.setParent(screen);
    EXPECT_TRUE(l.sublabelLayer().animation("position"));

    // Going to the background removes the animations, and becoming active has to start a cycle
    // again by itself.
    kit::Application::setApplicationState(kit::Application::State::background);
    EXPECT_TRUE(l.sublabelLayer().animationKeys().isEmpty());
    kit::Application::setApplicationState(kit::Application::State::active);
    EXPECT_TRUE(l.sublabelLayer().animation("position"));

    // The screen notifications reach only the labels of the screen they name.
    kit::ViewController other;
    auto &center = kit::NotificationCenter::defaultCenter();
    // Neither a notification for another screen nor one without a controller may reach this label.
    center.post(notificationName::marqueeShouldLabelize, {{"controller", QVariant::fromValue<QObject *>(&other)}});
    center.post(notificationName::marqueeShouldLabelize);
    EXPECT_FALSE(l.labelize());
    center.post(notificationName::marqueeShouldLabelize, {{"controller", QVariant::fromValue<QObject *>(&s.screen)}});
    EXPECT_TRUE(l.labelize());
    EXPECT_TRUE(l.sublabelLayer().animationKeys().isEmpty());
    center.post(notificationName::marqueeShouldAnimate, {{"controller", QVariant::fromValue<QObject *>(&s.screen)}});
    EXPECT_FALSE(l.labelize());
    EXPECT_TRUE(l.sublabelLayer().animation("position"));
}

TEST(MarqueeLabel, NothingFiresOnADestroyedLabel)
{
    Shown s;
    s.label->setFadeLength(12);
    kit::Clock::advance(1.5);
    // Deleted in mid-scroll with a mask in place, so both animations are still running. The clock,
    // the main queue and the application state are then driven on, and a callback or observer left
    // behind would use the freed label. The test passes by getting to its end.
    delete s.label;
    kit::Clock::advance(10);
    kit::Dispatch::drainMain();
    kit::Application::setApplicationState(kit::Application::State::background);
    kit::Application::setApplicationState(kit::Application::State::active);
    SUCCEED();
}

TEST(Screens, ScreenshotOfAMarqueeMidScroll)
{
    QWidget window;
    window.resize(260, 60);
    kit::View::setBackgroundColor(&window, QColor(34, 50, 72));
    auto *label = new MarqueeLabel(QRect(20, 18, 220, 24), SpeedLimit::rate(40), 24, &window);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 16));
    QPalette palette = label->palette();
    // White text on a dark background lets the brightness of a pixel stand for the amount of text
    // visible there.
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setText(QStringLiteral("Pickup: 14 Harbour Road, Unit 3 — call on arrival"));
    window.show();
    kit::Clock::advance(3.0);
    ASSERT_TRUE(label->awayFromHome());
    const QImage shot = kit::Screenshot::grab(&window);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    ASSERT_TRUE(kit::Screenshot::save(shot, dir + "/marquee-mid-scroll.png"));
    // Text shows inside the label, and fades out towards both edges while it moves.
    const auto brightest = [&](int x0, int x1) {
        int best = 0;
        // Rows 18 to 41 are the height of the label, which is 24 tall and starts at 18.
        for (int y = 18; y < 42; ++y)
            for (int x = x0; x < x1; ++x)
                best = std::max(best, qGray(shot.pixel(x, y)));
        return best;
    };
    EXPECT_GT(brightest(100, 160), 200);
    // Columns 20 and 21 are the outermost of the label, where a fade of 24 leaves the text almost
    // invisible. The test compares with the middle so that it does not depend on an exact shade.
    EXPECT_LT(brightest(20, 22), brightest(100, 160));
}
