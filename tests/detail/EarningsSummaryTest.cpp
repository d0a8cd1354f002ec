// The task's earnings summary: opened at once without totals, after the report otherwise, with
// the report's lines and totals, and not at all for another agent's task without earnings.
#include "DetailScreenFixture.h"

#include "model/FORMULA_FIELDS.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QEvent>

namespace drovel::test {
namespace {

// Opens the detail screen and reads what it hands to the summary. The scene is a plain view
// controller, so the values are read back through Qt properties by name, and one that was never
// set comes back invalid.
class EarningsSummary : public DetailScreenFixture {
protected:
    void SetUp() override
    {
        DetailScreenFixture::SetUp();
        // The earnings feature's screen, as far as the detail needs it: a screen by that name.
        kit::Storyboard::registerScene<kit::ViewController>(QStringLiteral("Home"), QStringLiteral("CompletedTaskEarningController"));
    }
    void TearDown() override
    {
        // The scene is registered globally, so it is taken out again before the base fixture
        // cleans up.
        kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("CompletedTaskEarningController"));
        DetailScreenFixture::TearDown();
    }
    // Null both when nothing is presented and when the detail screen itself is gone.
    kit::ViewController *summary() const { return detail ? detail->presentedViewController() : nullptr; }
};

TEST_F(EarningsSummary, WithoutTotalsTheSummaryOpensAtOnceWithPlaceholders)
{
    TaskPtr task = showcase(2);
    // Both totals are present but blank, which opens the summary without a report; a missing
    // total, as in the next test, has the report fetched.
    task->driverJobTotal = QString();
    task->customerJobTotal = QString();
    task->customerRating = 4;
    ASSERT_TRUE(open(task));
    // Drops the requests made while opening, so the last check sees only what the summary asks
    // for.
    sim.clearRequests();
    detail->showTaskEarnings();
    ASSERT_TRUE(settle([&] { return summary(); }));
    EXPECT_EQ(summary()->property("totalDistance").toString(), "-");
    EXPECT_EQ(summary()->property("totalDuration").toString(), "-");
    EXPECT_FALSE(summary()->property("isEarningsAvailable").toBool());
    EXPECT_EQ(summary()->property("filledStars").toLongLong(), 4);
    EXPECT_FALSE(summary()->property("dismissCallback").isValid());
    EXPECT_TRUE(sim.requests(QStringLiteral("fetch_fleet_job_report")).isEmpty());
}

TEST_F(EarningsSummary, WithTotalsTheReportIsFetchedAndHandedOver)
{
    TaskPtr task = showcase(2);
    task->driverJobTotal.reset();
    ASSERT_TRUE(open(task));
    detail->showTaskEarnings();
    ASSERT_TRUE(settle([&] { return summary(); }));
    EXPECT_EQ(summary()->property("totalDistance").toString(), "12.5");
    EXPECT_EQ(summary()->property("totalDuration").toString(), "25 min");
    EXPECT_TRUE(summary()->property("isEarningsAvailable").toBool());
    EXPECT_FALSE(summary()->property("isPricingAvailable").toBool());
    // The property must hold exactly this list type; with another type value() would return an
    // empty list and the count would fail.
    EXPECT_EQ(summary()->property("earningsFormulaFields").value<QList<FormulaFieldsPtr>>().size(), 3);
    EXPECT_EQ(summary()->property("jobId").toString(), "990001");
}

TEST_F(EarningsSummary, AnotherAgentsTaskShowsOnlyWithEarningsAndHidesRates)
{
    TaskPtr task = showcase(2);
    // A user id other than the agent's marks the task as someone else's.
    task->userId = 999;
    ASSERT_TRUE(open(task));
    detail->presentCompletedTaskEarnings({}, {}, "-", "-", true, 0);
    // Pending work is finished first, so a summary that opened late would still be caught.
    settleReplies();
    EXPECT_FALSE(summary());
    detail->presentCompletedTaskEarnings({FORMULA_FIELDS::initFromJson({{"display_name", "Base"}})}, {}, "1", "2", false, 1);
    ASSERT_TRUE(settle([&] { return summary(); }));
    EXPECT_TRUE(summary()->property("isHideRateDetailForMerchant").toBool());
    EXPECT_TRUE(summary()->property("dismissCallback").isValid());
}

TEST_F(EarningsSummary, AReportAnsweredAfterTheScreenHasGoneShowsNothing)
{
    TaskPtr task = showcase(2);
    task->driverJobTotal.reset();
    ASSERT_TRUE(open(task));
    sim.clearRequests();
    detail->showTaskEarnings();
    home->dismiss(false);
    // The dismissed screen is deleted through a posted event. Delivering it here destroys the
    // screen while the report is still on its way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(detail);
    settleReplies();
    // The request did go out, so the empty home below shows that its late answer was dropped.
    EXPECT_EQ(sim.requests(QStringLiteral("fetch_fleet_job_report")).size(), 1);
    EXPECT_FALSE(home->presentedViewController());
}

} // namespace
} // namespace drovel::test
