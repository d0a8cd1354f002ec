// The create-task screen's list: how many rows follow the points and what the point rows say.
#include "create/CreateNewOrder.h"

#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// These tests cover the static helpers behind the create screen's list, so no screen is built. One
// feeds lists of points to pointRows and checks the row count with the add rows it reports; the
// other reads the title and detail texts of a single point.
std::shared_ptr<CreateTaskModel> made(qint64 jobType)
{
    auto p = std::make_shared<CreateTaskModel>();
    p->jobType = jobType;
    p->has_pickup = jobType == 0;
    p->has_delivery = jobType == 1;
    return p;
}

TEST(CreateNewOrderRows, AddAnotherRowsFollowTheLastPoint)
{
    struct Case {
        QList<qint64> types;
        int rows, addRows;
    };
    // The row count is the points plus the add rows: one pickup gives 1 + 2 = 3, and one pickup
    // with two deliveries gives 3 + 1 = 4.
    for (const Case &c : QList<Case>{{{}, 0, 0},
                                     {{0}, 3, 2},
                                     {{0, 1}, 3, 1},
                                     {{0, 0, 1}, 3, 0},
                                     {{0, 1, 1}, 4, 1},
                                     {{2}, 2, 1}}) {
        QList<std::shared_ptr<CreateTaskModel>> points;
        for (qint64 type : c.types)
            points << made(type);
        // Starting at -1 makes a result that was not written fail even where 0 is expected.
        int addRows = -1;
        EXPECT_EQ(CreateNewOrder::pointRows(points, addRows), c.rows) << c.types.size();
        EXPECT_EQ(addRows, c.addRows) << c.types.size();
    }
}

TEST(CreateNewOrderRows, PointTexts)
{
    CreateTaskModel point;
    point.jobType = 1;
    // A time that cannot be parsed goes into the title unchanged.
    point.startTime = QStringLiteral("not a time");
    point.address = QStringLiteral("301 Collins Street");
    EXPECT_EQ(CreateNewOrder::pointTitleText(point), QStringLiteral("not a time - Delivery"));
    EXPECT_EQ(CreateNewOrder::pointDetailText(point), QStringLiteral("301 Collins Street"));
    point.name = QStringLiteral("Ana");
    EXPECT_EQ(CreateNewOrder::pointDetailText(point), QStringLiteral("Ana, 301 Collins Street"));
}

} // namespace
} // namespace drovel::test
