// The weekly report: what its reply is read into, the graph's maxima, and the stand-in's made-up
// weeks, paged to the end.
#include "PlatformSim.h"

#include "earnings/WeeklyReportReply.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include "kit/core/Reachability.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace drovel::test {
namespace {

// Each case folds its totals through raisedMaximum, starting at 0 and passing every result back in
// as the next maximum. So "120" lifts 0 to 200, and "80" and "0" then leave it there. "300" gives
// 400, because a total on an exact hundred still moves up to the next one. "250.5" gives 300.5, so
// the fraction is carried over rather than rounded off.
TEST(WeeklyReport, MaximaRiseToTheNextHundred)
{
    struct Case {
        QStringList totals;
        float maximum;
    };
    // The totals are text, so unreadable and negative entries belong in the table: "abc" and "-20"
    // must leave the maximum at 0. The empty list never enters the loop and only shows the
    // starting value.
    for (const Case &c : QList<Case>{{{"120", "80", "0"}, 200},
                                     {{"300"}, 400},
                                     {{"150", "180"}, 200},
                                     {{"150", "210"}, 300},
                                     {{"250.5"}, 300.5f},
                                     {{"abc", "-20"}, 0},
                                     {{}, 0},
                                     // Past a 64-bit whole part the fraction of the hundred is lost in
                                     // the float; past a float the maximum is held at its end.
                                     {{"1e30"}, 1e30f},
                                     {{"1e39", "5"}, std::numeric_limits<float>::max()},
                                     {{"-1e39"}, 0}}) {
        float maximum = 0;
        for (const QString &total : c.totals)
            maximum = raisedMaximum(maximum, total);
        EXPECT_FLOAT_EQ(maximum, c.maximum) << c.totals.join(',').toStdString();
        // The finiteness check is needed beside the float comparison. EXPECT_FLOAT_EQ accepts
        // values a few representable steps apart, and infinity is one step above the largest
        // float, so an overflow of "1e39" to infinity would pass the line above.
        EXPECT_TRUE(std::isfinite(maximum)) << c.totals.join(',').toStdString();
    }
}

// A reply is read only when "data" is an object: a missing "data" and an array in its place both
// give nothing. An empty object does give a reply, with its optional fields unset.
TEST(WeeklyReport, RepliesAreReadWholeOrNotAtAll)
{
    EXPECT_FALSE(WeeklyReportReply::read({{"status", 200}}));
    EXPECT_FALSE(WeeklyReportReply::read({{"data", QJsonArray{}}}));
    const auto empty = WeeklyReportReply::read({{"data", QJsonObject{}}});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->earningsTotal.isEmpty());
    // These are optionals, so the test is for presence and not for value; an offset of 0 would
    // count as set here.
    EXPECT_FALSE(empty->weekTotal || empty->weekReport || empty->offset || empty->weekTasks);

    const QJsonObject job{{"job_id", 5}, {"total", 12}};
    // Numbers and text are mixed on purpose. Totals given as JSON numbers must come out as text,
    // 80.5 as "80.5", and the numeric offset 3.9 must be cut to 3.
    const auto full = WeeklyReportReply::read(
        {{"data", QJsonObject{{"week_total", 80.5},
                              {"week_duration", "3h"},
                              {"week_hourly_earnings", QJsonObject{{"earnings", 40}}},
                              {"week_report", QJsonArray{QJsonObject{{"total", 120}}, QJsonObject{}}},
                              {"offset", 3.9},
                              {"week_tasks", QJsonArray{QJsonArray{job, job}, QJsonArray{}}}}}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->weekTotal, QStringLiteral("80.5"));
    EXPECT_EQ(full->weekDuration, QStringLiteral("3h"));
    EXPECT_FALSE(full->weekDistance);
    EXPECT_EQ(full->earningsTotal, QStringLiteral("40"));
    ASSERT_TRUE(full->weekReport);
    // The empty object still counts as a day, so positions in the list keep matching the days of
    // the week.
    EXPECT_EQ(full->weekReport->size(), 2);
    EXPECT_EQ(full->offset, 3);
    ASSERT_TRUE(full->weekTasks);
    EXPECT_EQ(full->weekTasks->size(), 2);
    EXPECT_EQ(full->weekTasks->first().last().total, QStringLiteral("12"));
    EXPECT_TRUE(full->weekTasks->last().isEmpty());

    // A list of the wrong shape is skipped whole; an offset that is no whole number keeps the cursor.
    const auto odd = WeeklyReportReply::read({{"data", QJsonObject{{"week_report", QJsonArray{QJsonObject{}, 3}},
                                                                   {"week_tasks", QJsonArray{QJsonArray{job}, job}},
                                                                   {"offset", "2.5"}}}});
    ASSERT_TRUE(odd);
    // The text "2.5" leaves the offset unset although the number 3.9 above was cut to 3. One bad
    // element, the 3 among the days or the bare job among the lists, is enough to drop its whole
    // list.
    EXPECT_FALSE(odd->weekReport || odd->weekTasks || odd->offset);
    EXPECT_EQ(WeeklyReportReply::read({{"data", QJsonObject{{"offset", "-1"}}}})->offset, -1);
}

class WeeklyReportStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        kit::Reachability::shared().force(true);
    }
    void TearDown() override { kit::Reachability::shared().force(std::nullopt); }
    // Turns the asynchronous request into a plain call by waiting until the handler has stored the
    // reply. The handler's success flag is ignored; only the body is read. A timeout is recorded
    // with EXPECT, since ASSERT cannot be used in a function that returns a value, and the caller
    // then gets nullopt.
    std::optional<WeeklyReportReply> ask(const QString &start, qint64 offset, qint64 days)
    {
        std::optional<QJsonObject> answer;
        NetworkingHelper::shared().sendRequest(
            QStringLiteral("fetch_fleet_weekly_job_report"),
            {{"access_token", Singleton::shared().getAccessToken()}, {"start_date", start}, {"offset", offset}, {"num_of_days", days}},
            QStringLiteral("POST"), [&](bool, const QJsonObject &reply) { answer = reply; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer ? WeeklyReportReply::read(*answer) : std::nullopt;
    }
    sim::PlatformSim sim;
};

// Three sums must agree: the week's total, the seven day totals and the job totals gathered over
// all pages.
TEST_F(WeeklyReportStandIn, AWeekPagesToItsEndAndAddsUp)
{
    const auto first = ask(QStringLiteral("2026-12-14"), 0, 7);
    ASSERT_TRUE(first && first->weekReport);
    ASSERT_EQ(first->weekReport->size(), 7);
    double days = 0;
    for (const WEEK_REPORT &day : *first->weekReport)
        days += day.total.toDouble();
    EXPECT_NEAR(first->weekTotal->toDouble(), days, 0.01);

    double tasks = 0;
    std::optional<WeeklyReportReply> page = first;
    // The first page is already loaded, so the loop adds up a page before asking for the next. The
    // guard ends the loop after ten rounds if the offset never reaches -1, and the check after the
    // loop then fails.
    for (int guard = 0; page && guard < 10; ++guard) {
        for (const QList<WEEK_JOBS> &day : page->weekTasks.value_or(QList<QList<WEEK_JOBS>>()))
            for (const WEEK_JOBS &job : day)
                tasks += job.total.toDouble();
        // A missing offset also stops the paging, but only a real -1 passes the check after the
        // loop, because an unset optional does not equal -1.
        if (page->offset.value_or(-1) == -1)
            break;
        // Only the offset changes between pages; the start date and the number of days must stay
        // the same for the cursor to refer to the same week.
        page = ask(QStringLiteral("2026-12-14"), *page->offset, 7);
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->weekReport->isEmpty());
    }
    EXPECT_NEAR(tasks, days, 0.05);
    EXPECT_EQ(page->offset, -1);

    // The same week gives the same numbers; one day comes without the week's days.
    EXPECT_EQ(ask(QStringLiteral("2026-12-14"), 0, 7)->weekTotal, first->weekTotal);
    const auto wednesday = ask(QStringLiteral("2026-12-16"), 0, 1);
    ASSERT_TRUE(wednesday);
    EXPECT_FALSE(wednesday->weekReport);
    // The week's list starts at the 14th, so the 16th is at index 2.
    EXPECT_NEAR(wednesday->weekTotal->toDouble(), first->weekReport->at(2).total.toDouble(), 0.01);
}

} // namespace
} // namespace drovel::test
