/*
 * Runs the animation classes on the manual clock, so that each position can be checked at an exact
 * moment. Clock::advance moves Qt animations, display links and layer animations alike. A layer
 * shows a presented value computed from its animations beside a model value that they leave alone.
 * Animations that run out report during the advance, while removed or replaced ones report only
 * once the main queue is drained. Timing curves are compared with a separate Bézier solution
 * worked out here.
 */
#include "kit/ui/AnimationDriver.h"
#include "kit/ui/BasicAnimation.h"
#include "kit/core/Clock.h"
#include "kit/ui/DisplayLink.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/KeyframeAnimation.h"
#include "kit/ui/Layer.h"
#include "kit/ui/TimingFunction.h"
#include "kit/ui/Transaction.h"

#include <QCoreApplication>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace kit;

namespace {
// Where a cubic Bézier timing curve stands at a time fraction, found by bisection on x.
double bezierAt(QPointF c1, QPointF c2, double x)
{
    // One coordinate of a cubic Bézier whose end points are fixed at 0 and 1, so the term for the
    // first point drops out.
    const auto at = [](double a, double b, double t) { return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t; };
    double lo = 0, hi = 1;
    // With control points between 0 and 1 in x, x never falls as t grows, so halving closes in on
    // the right t. Sixty halvings go beyond the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (at(c1.x(), c2.x(), mid) < x ? lo : hi) = mid;
    }
    // The t found from x is put into the y curve. Using x directly as t would be right only for
    // some curves.
    return at(c1.y(), c2.y(), (lo + hi) / 2);
}

// The first two keyframes are equal, so the first half of the duration is a rest and the whole
// move of -100 falls in the second half.
std::shared_ptr<KeyframeAnimation> slide(double duration)
{
    auto a = std::make_shared<KeyframeAnimation>(QStringLiteral("position"));
    a->values = {QPointF(0, 0), QPointF(0, 0), QPointF(-100, 0)};
    a->keyTimes = {0, 0.5f, 1};
    a->duration = duration;
    return a;
}

// Records the finished flag of each watched animation in the order they report. The callback keeps
// a pointer to this object, and context ties the callback to its lifetime.
struct Stops {
    QObject context;
    QList<bool> flags;
    void watch(LayerAnimation &a)
    {
        a.setCompletion(&context, [this](bool finished) { flags.append(finished); });
    }
};
} // namespace

TEST(AnimationDriver, StepsQtAnimationsAndFramesOnTheManualClock)
{
    // Called for its effect alone, so that the driver is there before the Qt animation starts.
    AnimationDriver::shared();
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    animation.setDuration(1000);
    bool finished = false;
    QObject::connect(&animation, &QAbstractAnimation::finished, [&] { finished = true; });
    animation.start();
    // Qt takes a started animation in through two queued steps, as the event loop next turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Half of 1000 ms on a linear run from 0 to 100 gives 50; the tolerance of 2 stands for 20 ms.
    // The next step brings the total to 1.1 s, past the end.
    Clock::advance(0.5);
    EXPECT_NEAR(animation.currentValue().toDouble(), 50, 2);
    Clock::advance(0.6);
    EXPECT_TRUE(finished) << animation.currentTime() << " " << animation.state();

    int ticks = 0;
    {
        DisplayLink link([&] { ++ticks; });
        EXPECT_TRUE(link.isPaused());
        link.setPaused(false);
        EXPECT_DOUBLE_EQ(link.duration(), 1.0 / 60);
        Clock::advance(1.0);
        EXPECT_EQ(ticks, 60) << "whole sixtieths, however the milliseconds round";
        link.setPaused(true);
        Clock::advance(1.0);
        EXPECT_EQ(ticks, 60);
        // Set running again just before it is destroyed, so that the silence afterwards comes from
        // the destruction and not from the pause.
        link.setPaused(false);
    }
    Clock::advance(1.0);
    EXPECT_EQ(ticks, 60) << "a destroyed link never ticks";
}

TEST(TimingFunction, ReportsItsControlPointsAndFollowsItsCurve)
{
    const TimingFunction linear(TimingFunction::Name::linear);
    EXPECT_EQ(linear.controlPoint(1), QPointF(0, 0));
    EXPECT_EQ(linear.controlPoint(2), QPointF(1, 1));
    EXPECT_DOUBLE_EQ(linear.valueForProgress(0.3), 0.3);

    const TimingFunction easeInOut(TimingFunction::Name::easeInEaseOut);
    EXPECT_EQ(easeInOut.controlPoint(0), QPointF(0, 0));
    EXPECT_EQ(easeInOut.controlPoint(1), QPointF(0.42f, 0));
    EXPECT_EQ(easeInOut.controlPoint(2), QPointF(0.58f, 1));
    EXPECT_EQ(easeInOut.controlPoint(3), QPointF(1, 1));
    EXPECT_EQ(TimingFunction::forCurve(AnimationCurve::easeIn).controlPoint(1), QPointF(0.42f, 0));
    EXPECT_EQ(TimingFunction::forCurve(AnimationCurve::easeOut).controlPoint(2), QPointF(0.58f, 1));

    const TimingFunction custom(0.25f, 0.1f, 0.25f, 1);
    for (const auto &[curve, c1, c2] : {std::tuple{easeInOut, QPointF(0.42f, 0), QPointF(0.58f, 1)},
                                        std::tuple{custom, QPointF(0.25f, 0.1f), QPointF(0.25f, 1)}})
        for (double x : {0.1, 0.25, 0.5, 0.8, 0.95})
            EXPECT_NEAR(curve.valueForProgress(x), bezierAt(c1, c2, x), 1e-3) << x;
    // The ends must be exact, not merely close as in between, so that an eased animation starts
    // and lands on its own values.
    EXPECT_DOUBLE_EQ(easeInOut.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(easeInOut.valueForProgress(1), 1);
}

TEST(Layer, PresentsKeyframesBesideTheModelAndReportsTheEnd)
{
    Layer layer;
    // The model's x of 7 lies outside the keyframes' range of 0 to -100, so a reading shows which
    // of the two it came from.
    layer.setPosition(QPointF(7, 0));
    auto a = slide(2);
    // Three keyframes make two segments, each with its own timing function.
    a->timingFunctions = {TimingFunction(), TimingFunction(TimingFunction::Name::easeInEaseOut)};
    Stops stops;
    stops.watch(*a);
    layer.addAnimation(a, QStringLiteral("position"));

    EXPECT_EQ(layer.presentedPosition(), QPointF(0, 0)) << "the first keyframe, not the model";
    Clock::advance(0.5);
    EXPECT_EQ(layer.presentedPosition(), QPointF(0, 0)) << "resting between equal keyframes";
    // 1.5 s of 2 s is 0.75, which is half of the segment from 0.5 to 1. Ease-in-ease-out is
    // symmetric and gives 0.5 there, hence -50.
    Clock::advance(1.0); // 1.5 s: half way through the eased second segment
    EXPECT_NEAR(layer.presentedPosition().x(), -50, 0.5);
    EXPECT_EQ(layer.position(), QPointF(7, 0)) << "the model does not move";
    EXPECT_TRUE(stops.flags.isEmpty());
    Clock::advance(0.52);
    EXPECT_EQ(stops.flags, QList<bool>{true});
    EXPECT_FALSE(layer.animation(QStringLiteral("position"))) << "removed on completion";
    EXPECT_EQ(layer.presentedPosition(), QPointF(7, 0));
}

TEST(Layer, BasicAnimationsFillForwardsAndTakeTheTransactionsDuration)
{
    Layer layer;
    layer.setValue(QStringLiteral("opacity"), 0.0);
    auto fade = std::make_shared<BasicAnimation>(QStringLiteral("opacity"));
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    // Both settings are needed for the value to stay at 1 after the end: the animation must remain
    // on the layer and go on filling. The model still says 0.
    fade->fillMode = LayerAnimation::FillMode::forwards;
    fade->removedOnCompletion = false;
    Stops stops;
    stops.watch(*fade);

    // The fade has no duration of its own, so it has to be added between begin and commit to take
    // the 4 s. After 1 s it stands at 1 / 4 = 0.25.
    Transaction::begin();
    Transaction::setAnimationDuration(4);
    layer.addAnimation(fade, QStringLiteral("fade"));
    Transaction::commit();
    Clock::advance(1);
    EXPECT_NEAR(layer.presentedValue(QStringLiteral("opacity")).toDouble(), 0.25, 0.01);
    Clock::advance(3.1);
    EXPECT_EQ(stops.flags, QList<bool>{true});
    EXPECT_TRUE(layer.animation(QStringLiteral("fade"))) << "kept after completion";
    EXPECT_DOUBLE_EQ(layer.presentedValue(QStringLiteral("opacity")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(layer.value(QStringLiteral("opacity")).toDouble(), 0.0);

    // Outside a transaction an animation without a duration runs the default quarter second.
    Layer other;
    auto quick = std::make_shared<BasicAnimation>(QStringLiteral("opacity"));
    quick->fromValue = 0.0;
    quick->toValue = 1.0;
    // The same recorder already holds the fade's flag, so the size goes from 1 to 2. The checks at
    // 0.2 s and 0.27 s enclose the quarter second.
    stops.watch(*quick);
    other.addAnimation(quick, QStringLiteral("q"));
    Clock::advance(0.2);
    EXPECT_EQ(stops.flags.size(), 1);
    Clock::advance(0.07);
    EXPECT_EQ(stops.flags.size(), 2);
}

TEST(Layer, PauseAndResumeKeepThePlace)
{
    Layer layer;
    auto a = slide(2); // rests 1 s, then moves 100 points in 1 s
    Stops stops;
    stops.watch(*a);
    layer.addAnimation(a, QStringLiteral("position"));
    Clock::advance(1.5);
    const double before = layer.presentedPosition().x();
    EXPECT_NEAR(before, -50, 1);

    // Pause: freeze the layer's time where it is.
    const double t = layer.localTime();
    // The local time was read first, while the layer still ran. At speed 0 the clock adds nothing
    // more, and the offset alone holds the time.
    layer.setSpeed(0);
    layer.setTimeOffset(t);
    Clock::advance(10);
    EXPECT_DOUBLE_EQ(layer.presentedPosition().x(), before);
    EXPECT_TRUE(stops.flags.isEmpty());

    // Resume: run from the frozen time.
    const double p = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    // The local time must be read at speed 1 with offset and begin time back at 0; only then is
    // its distance from p the length of the pause. Paused at T for 10 s, it reads T + 10, so the
    // begin time becomes 10 and the layer goes on from T.
    layer.setBeginTime(layer.localTime() - p);
    EXPECT_DOUBLE_EQ(layer.presentedPosition().x(), before);
    Clock::advance(0.25);
    EXPECT_NEAR(layer.presentedPosition().x(), -75, 1);
    // 1.5 + 0.25 + 0.3 = 2.05 s of running time, past the 2 s duration; the 10 s of the pause do
    // not count.
    Clock::advance(0.3);
    EXPECT_EQ(stops.flags, QList<bool>{true});
}

TEST(Layer, RemovedAnimationsReportNotFinishedLaterAndNeverToAGoneContext)
{
    Layer layer;
    auto a = slide(2);
    Stops stops;
    stops.watch(*a);
    layer.addAnimation(a, QStringLiteral("position"));
    // The report is queued on the main queue, so a completion cannot run in the middle of the code
    // that removes the animation.
    layer.removeAllAnimations();
    EXPECT_TRUE(stops.flags.isEmpty()) << "after the call returns";
    Dispatch::drainMain();
    EXPECT_EQ(stops.flags, QList<bool>{false});

    // Replacing under the same key reports the replaced one.
    layer.addAnimation(a, QStringLiteral("position"));
    // The new animation has no completion, so the second false can only come from the replaced
    // one.
    layer.addAnimation(slide(1), QStringLiteral("position"));
    Dispatch::drainMain();
    EXPECT_EQ(stops.flags, (QList<bool>{false, false}));

    // A context gone first hears nothing, and a layer gone first reports nothing.
    int heard = 0;
    {
        // Held by pointer so that it can be destroyed in the middle of the block, while the
        // animation is still on a living layer.
        auto context = std::make_unique<QObject>();
        auto b = slide(1);
        b->setCompletion(context.get(), [&](bool) { ++heard; });
        {
            Layer shortLived;
            shortLived.addAnimation(b, QStringLiteral("position"));
        }
        // Twice the animation's 1 s, so a layer that still reported after its end would be heard
        // here.
        Clock::advance(2);
        layer.addAnimation(b, QStringLiteral("position"));
        context.reset();
        Clock::advance(2);
        // Drains the queue as well, since a report may be waiting there and would otherwise go
        // unnoticed.
        Dispatch::drainMain();
    }
    EXPECT_EQ(heard, 0);
}
