/*
 * Checks three small status widgets by their numbers: the check button's mark and colours, the
 * loader's spinner placement, and the shimmer over a loading placeholder. Geometry and properties
 * are read directly, the button is also checked in grabbed pixels, and the shimmer is stepped by
 * hand on the kit clock, so no test waits for real time.
 */
#include "state/Constants.h"
#include "widgets/CheckButton.h"
#include "widgets/LoaderView.h"
#include "widgets/LoadingTaskView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/ShimmeringView.h"

#include <gtest/gtest.h>

using namespace drovel;

TEST(CheckButton, TheMarkKeepsFixedDropsWhateverTheSize)
{
    using Points = std::array<QPointF, 3>;
    // Across, the points sit at 0.25, 0.4 and 0.75 of the width plus 0.5; down, they start at half
    // the height plus 0.5 and move by a fixed +15 and -13. At 60 x 100 the middle point is 60 *
    // 0.4 + 0.5 = 24.5 and 50 + 15.5 = 65.5.
    const std::pair<QSizeF, Points> cases[] = {
        {{80, 80}, {QPointF(20.5, 40.5), QPointF(32.5, 55.5), QPointF(60.5, 27.5)}},
        {{60, 100}, {QPointF(15.5, 50.5), QPointF(24.5, 65.5), QPointF(45.5, 37.5)}},
    };
    for (const auto &[size, points] : cases)
        EXPECT_EQ(CheckButton::checkMarkPoints(size), points) << size.width() << "x" << size.height();

    CheckButton button;
    button.resize(80, 80);
    const QImage drawn = button.grab().toImage();
    // The mark spans y from 27.5 to 55.5 at this size, so a pixel at y 10 shows the fill alone.
    EXPECT_EQ(drawn.pixelColor(40, 10), QColor(108, 198, 77));
    EXPECT_EQ(drawn.pixelColor(32, 54), QColor(Qt::white)) << "on the mark's stroke";
}

TEST(LoaderView, PlacesTheSpinnerFromTheScreenSizeAndLeavesItStill)
{
    struct Case {
        kit::Device::Idiom idiom;
        QSize screen;
        QPointF centre;
    };
    // The centres are half the screen less an offset: the phone gives 375 / 2 = 187.5 and 667 / 2
    // - 100 = 233.5, the pad 768 / 2 - 80 = 304 and 1024 / 2 - 100 = 412.
    const Case cases[] = {{kit::Device::Idiom::Phone, {375, 667}, {187.5, 233.5}},
                          {kit::Device::Idiom::Pad, {768, 1024}, {304, 412}}};
    for (const Case &c : cases) {
        kit::Device::setIdiom(c.idiom);
        kit::Device::setScreenSize(c.screen);
        constants::resetForTests();
        std::unique_ptr<LoaderView> loader(kit::Nib::loadFirst<LoaderView>(QStringLiteral("LoaderView")));
        ASSERT_TRUE(loader);
        EXPECT_EQ(loader->spinnerCenter(), c.centre);
        ASSERT_TRUE(loader->activityIndicator);
        EXPECT_EQ(loader->activityIndicator->parentWidget(), loader.get());
        EXPECT_EQ(loader->activityIndicator->size(), QSize(60, 60));
        EXPECT_EQ(loader->activityIndicator->color(), QColor(85, 85, 85));
        EXPECT_EQ(loader->activityIndicator->spinnerSize(), 40);
        EXPECT_FALSE(loader->activityIndicator->isAnimating()) << "its owner starts it";
        ASSERT_TRUE(loader->loaderText);
    }
    constants::resetForTests();
}

TEST(LoadingTaskView, ShimmersOverThePictureOnTheClockUntilItGoes)
{
    auto *placeholder = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
    ASSERT_TRUE(placeholder);
    kit::ShimmeringView *shimmer = placeholder->shimmerView;
    ASSERT_TRUE(shimmer);
    EXPECT_EQ(shimmer->contentView(), placeholder->imageView.data());
    EXPECT_TRUE(shimmer->isShimmering());
    EXPECT_EQ(shimmer->shimmeringPauseDuration, 0.1);
    EXPECT_EQ(shimmer->shimmeringAnimationOpacity, 0.5);
    EXPECT_EQ(shimmer->shimmeringOpacity, 1.0);
    EXPECT_EQ(shimmer->shimmeringSpeed, 300);
    EXPECT_EQ(shimmer->shimmeringHighlightLength, 0.5);
    EXPECT_EQ(shimmer->shimmeringDirection, kit::ShimmeringView::Direction::right);
    EXPECT_EQ(shimmer->shimmeringBeginFadeDuration, 0.1);
    EXPECT_EQ(shimmer->shimmeringEndFadeDuration, 0.3);
    EXPECT_FALSE(placeholder->imageView->image().isNull());

    placeholder->resize(375, 600);
    const QImage drawn = placeholder->grab().toImage(); // laid out as when shown
    EXPECT_FALSE(drawn.isNull());
    // Fatal on failure, because the timings below are worked out for this width.
    ASSERT_EQ(shimmer->width(), 375);
    // A band half the view long: a pass takes 375 * 1.5 / 300 = 1.875 s, then 0.1 s of rest.
    const double start = shimmer->bandPosition();
    kit::Clock::advance(0.5);
    EXPECT_NEAR(shimmer->bandPosition() - start, 0.5 * 300 / 375, 1e-6) << "the band moves at its speed";
    // Now 1.9 s in: past the 1.875 s pass, inside the rest that lasts until 1.975 s.
    kit::Clock::advance(1.4);
    EXPECT_LT(shimmer->bandPosition(), 0) << "resting between passes";
    // At 2.0 s the second pass is 0.025 s old, which is 0.02 of the width.
    kit::Clock::advance(0.1);
    EXPECT_NEAR(shimmer->bandPosition(), start + 0.025 * 300 / 375, 1e-6) << "and round again";

    delete placeholder;
    kit::Clock::advance(5); // its frames end with it
}
