/*
 * Drives the stepped progress bar through its setters and reads back what a drawing pass leaves:
 * effective sizes, centre points, text and shape layers, and the animated mask. Setters ask for a
 * pass, displayIfNeeded() or grab() runs it, and the kit clock then moves the mask animation, so
 * the tests keep to that order. The mask has two faces: maskPath() is the final state at once,
 * while presentedMaskPath() is what shows at the current clock time. A recording delegate supplies
 * texts and can change the bar in the middle of a pass.
 */
#include "widgets/FlexibleSteppedProgressBar.h"

#include "kit/core/Clock.h"
#include "kit/ui/Screenshot.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace drovel;
using Layer = FlexibleSteppedProgressBar::Layer;

namespace {
// Notes the index the bar still holds at the moment it is told of a selection, which lets a test
// prove that the call comes before the change. whileDrawing runs inside each text request, so it
// acts in the middle of a drawing pass.
struct Targets : FlexibleSteppedProgressBarDelegate {
    QList<std::pair<int, int>> willSelect; // (index asked, index held when asked)
    std::function<void(FlexibleSteppedProgressBar &)> whileDrawing;
    void willSelectItemAtIndex(FlexibleSteppedProgressBar &bar, int index) override
    {
        willSelect.append({index, bar.currentIndex()});
    }
    std::optional<QString> textAtIndex(FlexibleSteppedProgressBar &bar, int index,
                                       FlexibleSteppedProgressBarTextLocation where) override
    {
        if (whileDrawing)
            whileDrawing(bar);
        // For index 2 the top text is "10 tasks" and the other one "$20".
        return where == FlexibleSteppedProgressBarTextLocation::top ? QStringLiteral("%1 tasks").arg(index * 5)
                                                                    : QStringLiteral("$%1").arg(index * 10);
    }
};

// Allows a difference of 3 on each of red, green and blue, so slight blending in a screenshot does
// not fail the test; alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

QString savedShotPath(const QString &name)
{
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    return dir + QLatin1Char('/') + name;
}
} // namespace

TEST(SteppedProgressBar, SizesFollowTheBoundsAndThePointsSpanTheWidth)
{
    FlexibleSteppedProgressBar bar;
    bar.resize(300, 40);
    bar.displayIfNeeded();
    EXPECT_EQ(bar.effectiveRadius(), 20);
    EXPECT_EQ(bar.effectiveProgressRadius(), 20);
    // 0.4 of the height: 40 * 0.4 = 16, with no line height set.
    EXPECT_EQ(bar.effectiveLineHeight(), 16);
    EXPECT_EQ(bar.effectiveProgressLineHeight(), 16);
    // The outer points lie one radius in from the edges, at 20 and 300 - 20 = 280; the rest share
    // the span evenly, here 130 apart.
    EXPECT_EQ(bar.centerPoints(), (std::vector<QPointF>{{20, 20}, {150, 20}, {280, 20}}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar.topTextLayer(i)->text, QString::number(i)) << "no delegate: the index";
        EXPECT_EQ(bar.bottomTextLayer(i)->text, QString::number(i));
    }
    const auto top = *bar.topTextLayer(1);
    EXPECT_EQ(top.frame.center().x(), 150);
    EXPECT_EQ(top.frame.center().y(), 20 - 20 - 15) << "above the progress circle by textDistance";
    EXPECT_EQ(top.font.pixelSize(), 14) << "HelveticaNeue-Medium is not shipped: its size stays";
    EXPECT_EQ(bar.bottomTextLayer(1)->frame.center().y(), 20 + 20 + 15);

    // (height, radius, lineHeight, progressLineHeight) -> (radius, lineHeight, progressLineHeight) in effect
    struct Case {
        int height;
        double radius, line, progressLine;
        double wantRadius, wantLine, wantProgressLine;
    };
    // A radius of 0 or above half the height becomes half the height, 15. A line height above the
    // height becomes 0.4 of it: 40 gives 12, while 20 is kept. A progress line of 0 or thicker
    // than the line takes the line's height: 10 over a line of 8 gives 8, while 6 under 20 is
    // kept.
    const Case cases[] = {{30, 20, 40, 0, 15, 12, 12}, {30, 10, 8, 10, 10, 8, 8}, {30, 0, 20, 6, 15, 20, 6}};
    for (const Case &c : cases) {
        FlexibleSteppedProgressBar sized;
        sized.resize(200, c.height);
        sized.setRadius(c.radius);
        sized.setLineHeight(c.line);
        sized.setProgressLineHeight(c.progressLine);
        EXPECT_EQ(sized.effectiveRadius(), c.wantRadius);
        EXPECT_EQ(sized.effectiveLineHeight(), c.wantLine);
        EXPECT_EQ(sized.effectiveProgressLineHeight(), c.wantProgressLine);
    }
}

TEST(SteppedProgressBar, TaskBarsTickThePointsUpToTheCurrentOne)
{
    FlexibleSteppedProgressBar bar;
    bar.resize(300, 40);
    bar.isTask = true;
    bar.setCurrentIndex(1);
    bar.displayIfNeeded();
    for (int i : {0, 1}) {
        EXPECT_EQ(bar.centerTextLayer(i)->text, QStringLiteral("✓"));
        EXPECT_EQ(bar.centerTextLayer(i)->color, QColor(Qt::white));
        EXPECT_GT(bar.centerTextLayer(i)->frame.width(), 0);
    }
    EXPECT_EQ(bar.centerTextLayer(2)->color.alpha(), 0) << "point 2 shows nothing";
}

TEST(SteppedProgressBar, TheProgressMaskMovesStepByStepOnTheClock)
{
    FlexibleSteppedProgressBar bar;
    Targets targets;
    bar.delegate = &targets;
    bar.resize(400, 40);
    bar.setNumberOfPoints(5);
    bar.displayIfNeeded();
    // With a radius of 20 in 400 the centres are 20, 110, 200, 290 and 380. The mask reaches one
    // radius past its last point, so it ends at 40 for point 0 and at 310 for point 3.
    const auto &c = bar.centerPoints();
    EXPECT_EQ(bar.completedTillIndex(), 0);
    EXPECT_NEAR(bar.presentedMaskPath().boundingRect().right(), c[0].x() + 20, 0.5);

    bar.setCurrentIndex(3);
    // The repeated value is still announced, but by then the bar already holds 3.
    bar.setCurrentIndex(3);
    EXPECT_EQ(targets.willSelect, (QList<std::pair<int, int>>{{3, 0}, {3, 3}})) << "told before the change, also for the same value";
    bar.displayIfNeeded();
    ASSERT_TRUE(bar.maskAnimation());
    EXPECT_DOUBLE_EQ(bar.maskAnimation()->duration, 1.2) << "3 steps of 0.4 s";
    EXPECT_EQ(bar.previousIndex(), 3);
    EXPECT_EQ(bar.completedTillIndex(), 3);
    EXPECT_NEAR(bar.maskPath().boundingRect().right(), c[3].x() + 20, 0.5) << "the model path is the end at once";
    kit::Clock::advance(0.6);
    // Half-way between the two ends: (20 + 290) / 2 + 20 = 175.
    EXPECT_NEAR(bar.presentedMaskPath().boundingRect().right(), (c[0].x() + c[3].x()) / 2 + 20, 0.5) << "eased: half-way at half time";
    kit::Clock::advance(0.6);
    EXPECT_NEAR(bar.presentedMaskPath().boundingRect().right(), c[3].x() + 20, 0.5);
    EXPECT_EQ(bar.topTextLayer(2)->text, QStringLiteral("10 tasks"));
    EXPECT_EQ(bar.bottomTextLayer(2)->text, QStringLiteral("$20"));

    // Stored values wait for the next pass.
    bar.viewBackgroundColor = Qt::red;
    bar.selectedOuterCircleStrokeColor = Qt::green;
    EXPECT_FALSE(bar.needsDisplay());
    EXPECT_NE(bar.layer(Layer::clearCenters).fill, QColor(Qt::red));
    // Unlike the plain fields above, this setter asks for a pass, and that pass picks up the
    // stored colour too.
    bar.setTextDistance(10);
    bar.displayIfNeeded();
    EXPECT_EQ(bar.layer(Layer::clearCenters).fill, QColor(Qt::red));
}

TEST(SteppedProgressBar, LastStateWithoutACompletedPointShowsNoFill)
{
    FlexibleSteppedProgressBar bar;
    bar.resize(300, 40);
    bar.setUseLastState(true);
    bar.setCurrentIndex(2);
    bar.displayIfNeeded();
    // Outside last-state mode the completed index follows the current one; here it stays at -1
    // although the current index is 2.
    EXPECT_EQ(bar.completedTillIndex(), -1) << "kept in last-state mode";
    EXPECT_TRUE(bar.presentedMaskPath().isEmpty());
    EXPECT_TRUE(bar.layer(Layer::lastState).path.isEmpty());
    EXPECT_TRUE(bar.layer(Layer::lastStateCenter).path.isEmpty());
    EXPECT_FALSE(bar.layer(Layer::roadToSelection).path.isEmpty());

    bar.setCompletedTillIndex(1);
    bar.displayIfNeeded();
    // A circle of radius 20 with 5 more on each side: 50 across.
    EXPECT_NEAR(bar.layer(Layer::lastState).path.boundingRect().width(), 2 * (20 + 5), 0.5);
    EXPECT_EQ(bar.layer(Layer::lastStateCenter).fill, QColor(Qt::black));
}

TEST(SteppedProgressBar, BrokenLimitsNeverCrashAndDrawingNeverLoops)
{
    struct Case {
        int points, current, completed;
        QSize size;
    };
    // Indexes past either end, zero, negative and single point counts, completed indexes out of
    // range, and a bar without any area.
    const Case cases[] = {{3, 7, -1, {300, 40}}, {3, -4, -1, {300, 40}}, {0, 0, -1, {300, 40}}, {-2, 0, -1, {300, 40}},
                          {1, 0, -1, {300, 40}}, {3, 1, 9, {300, 40}},   {3, 1, -6, {300, 40}}, {4, 2, 1, {0, 0}}};
    for (const Case &c : cases) {
        FlexibleSteppedProgressBar bar;
        bar.resize(c.size);
        bar.setNumberOfPoints(c.points);
        bar.setCurrentIndex(c.current);
        // Last-state mode is switched on for the rows that give a completed index, since it is the
        // mode in which that index is kept apart from the current one.
        bar.setUseLastState(c.completed != -1);
        bar.setCompletedTillIndex(c.completed);
        bar.setStepTextFont(std::nullopt);
        bar.setCenterLayerTextFont(std::nullopt);
        bar.selectedOuterCircleStrokeColor.reset();
        bar.lastStateOuterCircleStrokeColor.reset();
        bar.lastStateCenterColor.reset();
        bar.isTask = true;
        bar.grab(); // a bar with no area is not painted: the pass runs when asked
        bar.displayIfNeeded();
        EXPECT_FALSE(bar.needsDisplay()) << c.points << " " << c.current;
        // Runs any animation the pass has started, while the bar is still alive.
        kit::Clock::advance(2);
    }

    // A delegate that changes the bar while it draws: stored for that pass, no further pass asked.
    FlexibleSteppedProgressBar bar;
    Targets targets;
    // Called once for each text, so the completed index climbs several times within one pass. If
    // these setters asked for a new pass while drawing, each pass would cause the next.
    targets.whileDrawing = [](FlexibleSteppedProgressBar &b) {
        b.setCompletedTillIndex(b.completedTillIndex() + 1);
        b.setRadius(12);
    };
    bar.delegate = &targets;
    bar.resize(300, 40);
    bar.grab();
    EXPECT_FALSE(bar.needsDisplay());
    // A second grab shows that the values changed during the first one do not set off a chain
    // either.
    bar.grab();
    EXPECT_FALSE(bar.needsDisplay());
}

TEST(SteppedProgressBar, Screenshot)
{
    QWidget canvas;
    canvas.resize(375, 120);
    canvas.setStyleSheet(QStringLiteral("background:white"));
    auto *bar = new FlexibleSteppedProgressBar(&canvas);
    bar->setGeometry(20, 10, 335, 100); // room for the texts: the view clips what lies outside it
    bar->setNumberOfPoints(5);
    bar->setLineHeight(6);
    bar->setRadius(10);
    bar->setProgressRadius(10);
    bar->setBackgroundShapeColor(QColor(220, 224, 230));
    bar->isTask = true;
    bar->setCurrentIndex(2);
    canvas.show();
    // The grab runs the pass that starts the animation; the clock has to move after it. Two steps
    // of 0.4 s take 0.8 s, so one second finishes the mask.
    bar->grab();
    kit::Clock::advance(1);
    const QImage shot = kit::Screenshot::grab(&canvas);
    ASSERT_TRUE(kit::Screenshot::save(shot, savedShotPath(QStringLiteral("stepped-progress-bar.png"))));
    // The bar sits at (20, 10) on the canvas, so its own coordinates are shifted by that much to
    // find the pixel in the shot.
    const QPointF second = bar->centerPoints()[1] + QPointF(20, 10);
    // Seven pixels above the centre is inside the circle of radius 10 but clear of the line, which
    // reaches 3 pixels up.
    EXPECT_TRUE(near(shot.pixelColor(second.toPoint() + QPoint(0, -7)), QColor(70, 149, 246))) << "filled up to the current point";
    const QPointF last = bar->centerPoints()[4] + QPointF(20, 10);
    EXPECT_TRUE(near(shot.pixelColor(last.toPoint() + QPoint(0, -7)), QColor(220, 224, 230))) << "not beyond it";
}
