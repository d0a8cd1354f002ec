/*
 * Feeds pan events straight into a slider and checks which delegate call comes out, where the
 * thumb rests and how the track is filled. The fixture publishes an agent and a task in the shared
 * Singleton, hooks up a counting owner and sets up thumb, titles and colours. Drag lengths are
 * worked out from the slider's current geometry, not from fixed pixel positions. Location and
 * reachability outlive a test, so the test that switches them off switches them on again.
 */
#include "widgets/CustomSlider.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using State = kit::GestureRecognizer::State;

// The signed-in agent (user 7) and an open task of theirs at the status.
void signInAgent()
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
    agent->userId = 7;
    agent->fleetId = 55;
    Singleton::shared().fleetDetails = agent;
}

void openTask(qint64 status)
{
    // The task's user matches the agent's 7, which makes it the agent's own; the offline test
    // later sets 8 to break that match.
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 4101}, {"user_id", 7}});
    task->jobStatus = status;
    task->jobType = 1;
    task->jobId = 4101;
    task->userId = 7;
    Singleton::shared().selectedTaskDetails = task;
}

// The agent's profile is replaced as a whole, as the app does.
template <typename Change>
void changeAgent(Change change)
{
    // Copies the current profile and publishes the copy, so a holder of the old pointer keeps the
    // old values. An agent must already be signed in, as the loaded pointer is dereferenced.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    change(*agent);
    Singleton::shared().fleetDetails = agent;
}

// The counts run on through a whole test; restoreIdleState() does not reset them.
struct FakeOwner : CustomSliderDelegate {
    int positive = 0;
    int negative = 0;
    int permission = 0;
    void sliderDidSwipePositive() override { ++positive; }
    void sliderDidSwipeNegative() override { ++negative; }
    void sliderNeedsLocationPermission() override { ++permission; }
};

class CustomSliderTest : public testing::Test {
protected:
    void SetUp() override
    {
        signInAgent();
        openTask(1);
        slider.delegate = &owner;
        slider.setUpThumb();
        slider.setTitles(QStringLiteral("FAIL"), QStringLiteral("ARRIVED"), QStringLiteral("Arrived"),
                         QStringLiteral("Updating..."));
        // Colour parts are fractions from 0 to 1; 44 / 255.0 comes back as exactly 44 in the fill
        // checks.
        slider.positiveRed = 44 / 255.0;
        slider.positiveGreen = 159 / 255.0;
        slider.positiveBlue = 44 / 255.0;
        slider.negativeRed = 229 / 255.0;
        slider.negativeGreen = 57 / 255.0;
        slider.negativeBlue = 53 / 255.0;
    }

    // One drag is three pan events at the same offset, so a refusal reported per event counts
    // three times.
    void drag(double x)
    {
        slider.valueChangedWithPan(State::began, x);
        slider.valueChangedWithPan(State::changed, x);
        slider.valueChangedWithPan(State::ended, x);
    }

    // The drag that leaves the thumb's right edge `gap` points short of the positive title.
    double rightDragLeaving(double gap) const
    {
        // Measured from where the thumb is now: with the title at 300, the thumb's right edge at
        // 200 and a gap of 30, the drag is 70.
        return slider.startLabel->geometry().left() - gap - slider.thumbFrame().right();
    }
    double leftDragLeaving(double gap) const
    {
        // Left plus width is used because QRect::right() lies one less than that. The result is
        // negative for a leftward drag: 10 + 60 + 30 - 150 = -50.
        const QRect cancel = slider.cancelLabel->geometry();
        return cancel.left() + cancel.width() + gap - slider.thumbFrame().left();
    }

    CustomSlider slider;
    FakeOwner owner;
};

TEST_F(CustomSliderTest, ReleaseThresholds)
{
    // The two sides treat the margin differently: the positive action needs a gap below 30, while
    // the negative one already starts at exactly 30.
    drag(rightDragLeaving(CustomSlider::releaseMargin));
    EXPECT_EQ(owner.positive, 0) << "30 points short stays idle";
    EXPECT_EQ(slider.thumbTranslation(), 0);
    EXPECT_EQ(slider.fillColor(), QColor(Qt::white));

    drag(rightDragLeaving(CustomSlider::releaseMargin - 1));
    EXPECT_EQ(owner.positive, 1) << "one point further starts the positive action";
    EXPECT_EQ(slider.direction, PAN_GESTURE_DIRECTION::right);
    EXPECT_EQ(slider.centerLabel->text(), QStringLiteral("Updating..."));
    EXPECT_EQ(slider.fillColor(), QColor(44, 159, 44));

    // An accepted drag leaves the thumb away from its start; without this reset the next drag
    // length would be measured from there.
    slider.restoreIdleState();
    drag(leftDragLeaving(CustomSlider::releaseMargin + 1));
    EXPECT_EQ(owner.negative, 0) << "one point further right than 30 stays idle";
    drag(leftDragLeaving(CustomSlider::releaseMargin));
    EXPECT_EQ(owner.negative, 1);
    EXPECT_EQ(slider.fillColor(), QColor(229, 57, 53));
}

TEST_F(CustomSliderTest, TrackLimitsAndFillByLayout)
{
    // This is the thumb's whole free travel. Centred, it has t / 2 on either side, so t / 4 is
    // half the way and gives alpha 0.5; starting at the left end, the same alpha takes t / 2.
    const double t = slider.width() - CustomSlider::thumbWidth;
    slider.valueChangedWithPan(State::changed, t / 4);
    EXPECT_NEAR(slider.fillColor().alphaF(), 0.5, 0.01) << "a centred thumb fills at twice the pace";
    slider.valueChangedWithPan(State::changed, slider.maxSlidingLimit - 1);
    // A move beyond the limit is dropped, not clamped: the thumb keeps the last accepted offset,
    // one point short.
    slider.valueChangedWithPan(State::changed, slider.maxSlidingLimit + 20);
    EXPECT_EQ(slider.thumbTranslation(), slider.maxSlidingLimit - 1) << "the thumb stops at the end of its travel";

    slider.hideLeftButton = true;
    slider.setUpThumb();
    slider.restoreIdleState();
    EXPECT_NEAR(slider.thumbFrame().left(), 20, 1) << "no negative action: the thumb starts at the left end";
    slider.valueChangedWithPan(State::changed, t / 2);
    EXPECT_NEAR(slider.fillColor().alphaF(), 0.5, 0.01);
    drag(-40);
    EXPECT_EQ(owner.negative, 0);
    EXPECT_EQ(slider.thumbTranslation(), 0);
}

TEST_F(CustomSliderTest, RefusedDragsAndTheNegativeTap)
{
    Singleton::shared().isLocationEnabled = false;
    drag(200);
    EXPECT_EQ(owner.permission, 3);
    EXPECT_EQ(owner.positive, 0);
    slider.negativeTapActionWithTap();
    // The tap's action is not expected inside the call itself, so the clock moves on and the main
    // queue is drained before counting.
    kit::Clock::advance(0.25);
    kit::Dispatch::drainMain();
    EXPECT_EQ(owner.negative, 1) << "the tap needs no location";
    Singleton::shared().isLocationEnabled = true;

    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    slider.restoreIdleState();
    drag(rightDragLeaving(0));
    EXPECT_EQ(owner.positive, 1) << "offline with caching for the agent's own task";
    EXPECT_FALSE(slider.internetToast);

    // Changed in place through the shared pointer. The task now belongs to someone else, so
    // caching no longer lets the offline drag through and the banner appears.
    Singleton::shared().selectedTaskDetails->userId = 8;
    drag(rightDragLeaving(0));
    EXPECT_EQ(owner.positive, 1);
    // A QPointer turns null when its widget is deleted, so a banner that was torn down and rebuilt
    // would fail the comparison below.
    QPointer<NoInternetConnectionView> first = slider.internetToast;
    EXPECT_TRUE(first);
    drag(rightDragLeaving(0));
    EXPECT_EQ(slider.internetToast, first) << "one banner at a time";
    kit::Reachability::shared().force(true);
}

TEST_F(CustomSliderTest, IncompleteTaskAlertHidesTheControls)
{
    changeAgent([](FleetInfoDetails &a) { a.callTaskAs = QStringLiteral("delivery"); });
    slider.showIncompleteTaskAlert();
    EXPECT_FALSE(slider.alertForInCompletedFirstTask->isHidden());
    EXPECT_TRUE(slider.slidingImage->isHidden());
    // The spaces on both sides show that the agent's own word for a task stands as a separate word
    // in the text.
    EXPECT_TRUE(slider.alertLabel->text().contains(QStringLiteral(" delivery ")));
}

} // namespace
} // namespace drovel::test
