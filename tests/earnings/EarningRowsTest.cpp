// The earning rows' texts, the time line of a day's tasks, and the bar cell's drawing.
#include "earnings/BarGraphCell.h"
#include "earnings/EarningCell.h"
#include "earnings/EarningModel.h"
#include "state/Constants.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Layer.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Builds a task from a full set of fields; keys in extra replace the defaults, because
// QJsonObject::insert overwrites. With {"job_status", 7} only the status differs from the default
// task.
WEEK_JOBS job(const QJsonObject &extra = {})
{
    QJsonObject json{{"job_id", 4411}, {"job_type", "Pickup"}, {"job_status", 2}, {"time", "09:15"},
                     {"distance", "3 km"}, {"duration", "12 min"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return WEEK_JOBS::initFromJson(json);
}

TEST(EarningTexts, TaskTextHasAnOrderLineOnlyWithAnOrderId)
{
    const EarningModel model;
    EXPECT_EQ(model.taskEarningText(job()).string(), "09:15 - Pickup  Successful\nID: 4411\n3 km - 12 min");
    EXPECT_EQ(model.taskEarningText(job({{"order_id", "A-9"}})).string(),
              "09:15 - Pickup  Successful\nID: 4411\nOrder ID: A-9\n3 km - 12 min");
    EXPECT_TRUE(model.taskEarningText(job({{"job_status", 7}})).string().contains("  Acknowledged\n"));
    // A status without a known word drops the word and also the two spaces before it, so the first
    // line ends right after the job type.
    EXPECT_EQ(model.taskEarningText(job({{"job_status", 42}})).string(), "09:15 - Pickup\nID: 4411\n3 km - 12 min");
    // Platform texts stay text: markup shows as written.
    EXPECT_TRUE(model.taskEarningText(job({{"job_type", "<b>x</b>"}})).toHtml().contains("&lt;b&gt;"));
}

TEST(EarningTexts, BreakdownValuesAndThePayoutTitle)
{
    const EarningModel model;
    struct Case {
        QJsonValue sum;
        qint64 type;
        QString shown;
    };
    // An absent or empty sum shows a dash, while text that does not parse as a number shows 0.0.
    // The leading space in " 12" is enough to make it unparsable. A numeric text and a JSON number
    // are both written as floats, so "12" becomes 12.0.
    for (const Case &c : QList<Case>{{"", 0, "-"},
                                     {QJsonValue(QJsonValue::Undefined), 0, "-"},
                                     {"12", 0, "12.0"},
                                     {12.5, 2, "12.5"},
                                     {"abc", 0, "0.0"},
                                     {" 12", 0, "0.0"}}) {
        QJsonObject json{{"display_name", "Base"}, {"type", c.type}};
        // Undefined stands for a missing key, so the key is left out altogether rather than
        // inserted with a null.
        if (!c.sum.isUndefined())
            json.insert("sum", c.sum);
        const AttributedText text = model.formulaFieldText(*FORMULA_FIELDS::initFromJson(json));
        EXPECT_EQ(text.string(), "Base\n" + c.shown);
        // The text is the name, a line break and the value, so the format of the last character is
        // the format of the value. Type 2 colours it blue; type 0 leaves it black.
        const QColor value = text.formatAt(text.string().size() - 1).foreground().color();
        EXPECT_EQ(value, c.type == 2 ? QColor(70, 149, 246) : QColor(Qt::black));
    }
    const AttributedText title = model.totalPayoutTitle("120.50");
    EXPECT_EQ(title.string(), "Total Payout  120.50");
    // A QFont reports -1 for whichever of point size and pixel size was not set, so the larger of
    // the two is the one in use.
    const auto size = [&](int at) { return std::max(title.formatAt(at).font().pointSizeF(), double(title.formatAt(at).font().pixelSize())); };
    // "Total Payout" and its two spaces take positions 0 to 13, so position 14 is the first digit
    // of the amount, which must be larger than the title.
    EXPECT_GT(size(14), size(0));
}

TEST(EarningTexts, FloatTexts)
{
    EXPECT_EQ(shortestFloatText(12), "12.0");
    EXPECT_EQ(shortestFloatText(12.5f), "12.5");
    // The text is the shortest that reads back as the same float. Widened to double, 0.1f would
    // print further digits.
    EXPECT_EQ(shortestFloatText(0.1f), "0.1");
    EXPECT_FALSE(decimalFloat("1 2"));
    // Exact comparison works here because -3.25 has an exact binary form.
    EXPECT_EQ(decimalFloat("-3.25"), -3.25f);
}

TEST(EarningCells, TheTimeLineJoinsADaysTasks)
{
    EarningCell cell;
    struct Case {
        int row, rows;
        bool top, bottom, date;
    };
    // The top line joins a row to the one before it and the bottom line to the one after, so a
    // lone row (0 of 1) has neither, and row 1 of 3 has both. The date line belongs to the first
    // row only.
    for (const Case &c : QList<Case>{{0, 1, false, false, true},
                                     {0, 3, false, true, true},
                                     {1, 3, true, true, false},
                                     {2, 3, true, false, false}}) {
        cell.configureTimeline({0, c.row}, c.rows);
        EXPECT_EQ(!cell.topLine->isHidden(), c.top) << c.row << "/" << c.rows;
        EXPECT_EQ(!cell.bottomLine->isHidden(), c.bottom) << c.row << "/" << c.rows;
        EXPECT_EQ(!cell.firstLine->isHidden(), c.date) << c.row << "/" << c.rows;
    }
}

// Holds a cell 53 wide and 233 high, reset so that each test starts with no bar. The expected
// geometry below is written as fractions of these two numbers.
class BarCell : public testing::Test {
protected:
    void SetUp() override
    {
        cell.resize(53, 233);
        cell.widthOfCell = 53;
        cell.resetBar();
    }
    BarGraphCell cell;
};

TEST_F(BarCell, ABarStandsOnTheBaselineAndGrows)
{
    // Two thirds of the height are for a full bar (155.33) and a sixth for the space below it
    // (38.83), which leaves another sixth above.
    const double full = 233.0 * 2 / 3, bottom = 233.0 / 6;
    // Index -1 means that no bar is chosen, which is the case that animates. The bar takes three
    // quarters of the width, 39.75 of 53, with 6.625 free on either side.
    cell.drawBar(Qt::blue, Qt::blue, -1, 1.0, full, bottom);
    const QRectF bar = cell.drawPath.boundingRect();
    EXPECT_NEAR(bar.left(), 53.0 / 8, 1e-9);
    EXPECT_NEAR(bar.width(), 53.0 * 3 / 4, 1e-9);
    EXPECT_NEAR(bar.height(), 155.33333333333334, 1e-9);
    EXPECT_NEAR(bar.bottom(), 233 - bottom - constants::scaledToScreenWidth(10) / 2, 1e-9);
    // Shown afresh, the bar grows under its mask and its value shows once it is up.
    EXPECT_TRUE(cell.outlineShape->animation(QStringLiteral("bounds.size.height")));
    EXPECT_TRUE(cell.shadowShape->animation(QStringLiteral("bounds.size.height")));
    // Hidden by hand so that the check after the animation proves the label was shown by the cell
    // and not left visible from before.
    cell.valueLabel->hide();
    const auto mask = cell.presentedMask(*cell.outlineShape);
    ASSERT_TRUE(mask);
    EXPECT_NEAR(mask->top(), bar.top() + bar.height(), 1e-6) << "hidden below the baseline at the start";
    kit::Clock::advance(0.36);
    // Moving the clock only makes the delayed work due; draining the main queue is what runs it.
    kit::Dispatch::drainMain();
    EXPECT_FALSE(cell.valueLabel->isHidden());
    EXPECT_NEAR(cell.presentedMask(*cell.outlineShape)->top(), bar.top(), 1e-6);

    // With a chosen bar, drawn at once.
    cell.resetBar();
    cell.drawBar(Qt::gray, Qt::gray, 3, 0.5, full, bottom);
    EXPECT_FALSE(cell.outlineShape->animation(QStringLiteral("bounds.size.height")));
    EXPECT_FALSE(cell.presentedMask(*cell.outlineShape));
}

TEST_F(BarCell, GridLinesStopShortAtTheWeeksEnds)
{
    struct Case {
        int index;
        double from, to;
    };
    // The first day's lines start a quarter in, at 13.25, and the last day's end at 39.75; days
    // between them span the whole cell so that the lines join up across cells.
    for (const Case &c : QList<Case>{{0, 53.0 / 4, 53}, {3, 0, 53}, {6, 0, 53.0 * 3 / 4}}) {
        cell.resetBar();
        cell.drawGridLines(c.index, 155.33333333333334);
        const QRectF lines = cell.linePath.boundingRect();
        EXPECT_NEAR(lines.left(), c.from, 1e-9) << c.index;
        EXPECT_NEAR(lines.right(), c.to, 1e-9) << c.index;
        // Five lines, each a move and a line-to, make ten path elements.
        EXPECT_EQ(cell.linePath.elementCount(), 10);
    }
    // The fifth line meets the top of a bar of the maximum's value.
    cell.drawBar(Qt::blue, Qt::blue, 0, 1.0, 155.33333333333334, 38.833333333333336);
    EXPECT_NEAR(cell.linePath.boundingRect().top(), cell.drawPath.boundingRect().top(), 1e-6);
}

TEST_F(BarCell, ValuesShowAsShortestFloats)
{
    cell.showValue(12, 10);
    EXPECT_EQ(cell.valueLabel->text(), "12.0");
    cell.showValue(12.5f, 10);
    EXPECT_EQ(cell.valueLabel->text(), "12.5");
    // Zero gives an empty text rather than "0.0", so a day without earnings carries no number.
    cell.showValue(0, 10);
    EXPECT_EQ(cell.valueLabel->text(), "");
}

} // namespace
} // namespace drovel::test
