/*
 * Pins the layout sizes, bar heights, enum conversions and colours that callers read as constants.
 * The sizes are derived from simulated screen and window state, which the tests set before
 * reading. Scaled sizes are then kept until resetForTests, while the bar height follows the
 * window's current inset.
 */
#include "state/Constants.h"

#include "kit/core/Device.h"
#include "kit/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace drovel;

TEST(Constants, ScaledSizesFollowTheFirstScreenWidth)
{
    struct Case { kit::Device::Idiom idiom; int width; double size16; double topWarning; };
    const Case cases[] = {
        {kit::Device::Idiom::Phone, 375, 16, 40},
        {kit::Device::Idiom::Phone, 414, 17.664, 44.16},
        {kit::Device::Idiom::Pad, 1024, 21.333333333333332, 109.22666666666667},
        {kit::Device::Idiom::Pad, 768, 16, 81.92},
    };
    for (const auto &c : cases) {
        // Drops the sizes kept from the case before, so the reads below scale from this width. A
        // phone at 414 gives 16 * 414 / 375 = 17.664, and a pad at 1024 gives 16 * 1024 / 768 =
        // 21.33.
        constants::resetForTests();
        kit::Device::setIdiom(c.idiom);
        kit::Device::setScreenSize(QSize(c.width, 1000));
        EXPECT_NEAR(constants::scaledSize16(), c.size16, 1e-9) << c.width;
        EXPECT_NEAR(constants::topWarningHeight(), c.topWarning, 1e-9) << c.width;
    }
    // Fixed at first read: a later screen change does not move them.
    kit::Device::setScreenSize(QSize(320, 600));
    EXPECT_NEAR(constants::scaledSize16(), 16, 1e-9);
}

TEST(Constants, NavigationBarHeightFromTheTopInset)
{
    EXPECT_EQ(constants::navigationBarHeight(), 70) << "no window yet";
    kit::Window window;
    // The height is the inset plus 50: 44 gives 94 and 20 gives 70. An inset of 0 counts as 20,
    // which matches the result without a window.
    for (auto [inset, expected] : {std::pair{44, 94.0}, {20, 70.0}, {0, 70.0}}) {
        window.setSafeAreaInsets(QMargins(0, inset, 0, 0));
        EXPECT_EQ(constants::navigationBarHeight(), expected) << inset;
    }
    window.setSafeAreaInsets(QMargins(0, 44, 0, 0));
    EXPECT_EQ(constants::safeAreaTopInset(), 24);
}

TEST(Constants, RawValues)
{
    // Raw values outside an enum come back empty instead of being forced into a case.
    EXPECT_FALSE(driverStateFromRaw(0));
    EXPECT_FALSE(driverStateFromRaw(8));
    EXPECT_EQ(driverStateFromRaw(1), DRIVER_STATE::acknowledged);
    EXPECT_EQ(driverStateFromRaw(6), DRIVER_STATE::resubmit_verificaton);
    EXPECT_FALSE(sortingTypeFromRaw(3));
    EXPECT_FALSE(transactionTypeFromRaw(3));
    EXPECT_FALSE(walletTypeFromRaw(5));
    EXPECT_EQ(walletTypeFromRaw(4), WalletType::hourly);
    EXPECT_EQ(rawValue(ADDED_DETAILS_TYPE::custom_signature_image_added), "custom_signature_image_added");
    EXPECT_EQ(addedDetailsTypeFromRaw("barcode_deleted"), ADDED_DETAILS_TYPE::barcode_deleted);
    EXPECT_FALSE(addedDetailsTypeFromRaw("nope"));
    EXPECT_EQ(colors::failedStatusColor(), colors::cancelledStatusColor());
    EXPECT_NE(&colors::failedStatusColor(), &colors::cancelledStatusColor());
    EXPECT_EQ(colors::themeColor(), QColor(70, 149, 246));
}
