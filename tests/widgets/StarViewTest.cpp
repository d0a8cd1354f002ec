/*
 * Checks a row of rating stars: how many fit and where they sit, how a horizontal position becomes
 * a rating, and how that rating reaches the fill colours and the delegate. A view is given its
 * size and style first, then configure() builds the stars from them. Clicks and updateRating()
 * afterwards change the number of filled stars without a new layout. The last test renders the row
 * and reads pixels back from the picture.
 */
#include "widgets/StarView.h"

#include "kit/ui/Screenshot.h"

#include "support/TestEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

using namespace drovel;

namespace {
// Keeps the reported ratings in order, so a test can check both their values and how many reports
// were made.
struct Ratings : RatingDelegate {
    QList<int> received;
    void finalRatingsWithRating(int rating) override { received << rating; }
};

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// A row of five stars of 37 with spacing 15 and line width 2, as the summary screen lays it out.
struct StarRow : testing::Test {
    StarView view;
    void SetUp() override
    {
        // Size and line width come before configure(), which lays the stars out from them.
        view.resize(300, 60);
        view.lineWidth = 2;
        view.configure(37, 15);
    }
};
} // namespace

TEST_F(StarRow, LaysOutCentredStarsOfTheGivenSize)
{
    // Five stars and the four gaps between them: 5 * 37 + 4 * 15 = 245.
    EXPECT_EQ(*view.totalWidthOfStarAndSpacing, 245);
    ASSERT_EQ(view.starsArray.size(), 5);
    // The row is centred both ways: (300 - 245) / 2 = 27.5 and (60 - 37) / 2 = 11.5. Each star
    // starts 37 + 15 = 52 after the one before.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view.starsArray[i]->frame(), QRectF(27.5 + 52 * i, 11.5, 37, 37)) << i;
    const QPainterPath path = *view.starsArray[0]->path;
    ASSERT_EQ(path.elementCount(), 11); // ten vertices and back to the first
    const QPointF centre(16.5, 16.5);   // from the inset rectangle's size: lineWidth up and left
    EXPECT_NEAR(distance(path.elementAt(0), centre), 16.5, 1e-9);
    // Vertices alternate between an outer radius of (37 - 2 * 2) / 2 = 16.5 and an inner one of 37
    // / 5 = 7.4.
    EXPECT_NEAR(distance(path.elementAt(1), centre), 7.4, 1e-9);
    EXPECT_NEAR(path.elementAt(0).x, 16.5, 1e-9) << "the first point is at the top";
    EXPECT_NEAR(path.elementAt(0).y, 0, 1e-9);
    EXPECT_EQ(view.starsArray[0]->shapeLayer.miterLimit, 5);

    view.configure(37, 15); // again: the earlier stars go
    EXPECT_EQ(view.starsArray.size(), 5);
    // Counts the child widgets too, since an old star could leave the list and still be a child of
    // the view.
    EXPECT_EQ(view.findChildren<Star *>().size(), 5);
}

TEST_F(StarRow, RatesByTheLeftEdgesAtOrLeftOfTheTouch)
{
    Ratings ratings;
    view.delegate = &ratings;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(view.filledStars, 0) << "before the first star";
    // This is x = 175. The left edges 27.5, 79.5 and 131.5 lie before it and 183.5 does not, so
    // the rating is 3.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(27 + 52 * 2 + 37 + 7, 30)); // in the gap after the third star
    EXPECT_EQ(view.filledStars, 3);
    EXPECT_EQ(ratings.received, (QList<int>{0, 3}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view.starsArray[i]->shapeLayer.fill, i < 3 ? QColor(Qt::yellow) : QColor(Qt::white)) << i;

    view.delegate = nullptr; // no delegate: the stars still follow, nothing is reported
    // The last star ends at 272.5; a touch beyond it still gives the full rating.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(290, 30));
    EXPECT_EQ(view.filledStars, 5);
    EXPECT_EQ(ratings.received.size(), 2);
}

TEST(StarView, ComputesTheSpacingCutsWhatDoesNotFitAndShowsTheStoredRating)
{
    StarView computed;
    computed.resize(300, 50);
    computed.configure(40);
    // Without a given spacing, the 300 - 5 * 40 = 100 left over is split into six: four gaps and
    // two margins.
    EXPECT_NEAR(*computed.starSpacings, 100.0 / 6, 1e-9);
    EXPECT_NEAR(computed.starsArray[0]->frame().x(), 100.0 / 6, 1e-9) << "margins equal the spacing";

    StarView narrow;
    narrow.resize(200, 50);
    narrow.filledStars = 3;
    // Five stars would need 245 of the 200 available; four need 4 * 37 + 3 * 15 = 193. The rating
    // stored beforehand colours the first three.
    narrow.configure(37, 15);
    EXPECT_EQ(narrow.totalStars, 4);
    EXPECT_EQ(*narrow.totalWidthOfStarAndSpacing, 193);
    ASSERT_EQ(narrow.starsArray.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(narrow.starsArray[i]->shapeLayer.fill, i < 3 ? QColor(Qt::yellow) : QColor(Qt::white)) << i;

    StarView none;
    none.resize(20, 20);
    none.configure(37, 15);
    EXPECT_EQ(none.totalStars, 0);
    EXPECT_TRUE(none.starsArray.isEmpty());
    // There is no star to compare with; the call only has to return.
    none.updateRating(10);

    StarView half;
    half.resize(300, 50);
    half.starFillingStyle = STAR_FILLING::half;
    half.configure(37, 15);
    EXPECT_TRUE(half.starsArray.isEmpty()) << "only full stars are laid out";
    EXPECT_EQ(starFillingFromRaw(2), STAR_FILLING::partial);
    EXPECT_FALSE(starFillingFromRaw(3));
}

TEST_F(StarRow, Screenshot)
{
    view.fillColor = QColor(248, 231, 28);
    view.strokeColor = QColor(230, 200, 20);
    view.emptyColor = QColor(235, 235, 235);
    view.filledStars = 0;
    view.configure(37, 15);
    // Exactly the fourth star's left edge, 183.5, which counts as reached.
    view.updateRating(27.5 + 52 * 3);
    view.setStyleSheet(QStringLiteral("background:white"));
    view.show();
    const QImage shot = kit::Screenshot::grab(&view);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    ASSERT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/star-rating.png")));
    // x = 199 and y = 30 lie near the middle of the fourth star, whose box runs from 183.5 to
    // 220.5; the next check is one step of 52 further on.
    EXPECT_EQ(shot.pixelColor(27 + 52 * 3 + 16, 30), QColor(248, 231, 28)) << "the fourth star is filled";
    EXPECT_EQ(shot.pixelColor(27 + 52 * 4 + 16, 30), QColor(235, 235, 235)) << "the fifth is not";
}
