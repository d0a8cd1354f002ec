// The weekly earnings screen against the stand-in: the week it opens on, the reply's steps, weeks and
// days asked for, tabs, paging, the no-data view and replies that come too late.
#include "EarningsFixture.h"

#include "earnings/BarGraphCell.h"
#include "earnings/EarningCell.h"
#include "earnings/EarningController.h"
#include "earnings/EarningDetailController.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "widgets/AttributedText.h"
#include "widgets/LoadingTaskView.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace drovel::test {
namespace {

// One bar of the graph. The total drives the task tab, and the nested hourly value drives the
// hourly tab. Both are raw JSON so that tests can send numbers or numeric text.
QJsonObject day(const QString &date, const QJsonValue &total, const QJsonValue &hourly = 0)
{
    return {{"date", date}, {"day", "Mon"}, {"total", total}, {"hourly_earnings_data", QJsonObject{{"earnings", hourly}}}};
}

QJsonObject job(qint64 id, const QString &date = QStringLiteral("2026-12-14"))
{
    return {{"job_id", id}, {"job_type", "Delivery"}, {"job_status", 2}, {"time", "10:00"}, {"date", date},
            {"total", "12"}, {"distance", "3 km"}, {"duration", "10 min"}};
}

// Here data is an object, whereas the incentive report wraps its data in an array.
sim::SimReply week(const QJsonObject &data)
{
    return sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", data}});
}

// Opens the weekly screen and drives it through its own methods. Most tests set the next reply,
// call a method, wait with answered() and then read the last request and the screen's fields.
class WeeklyEarnings : public EarningsFixture {
protected:
    const QString path = QStringLiteral("fetch_fleet_weekly_job_report");

    EarningController *open()
    {
        screen = qobject_cast<EarningController *>(push(EarningController::identifier));
        if (!screen)
            return nullptr;
        // Moves the clock on before waiting, so that work the screen has put off for a moment is
        // due.
        advance(0.5);
        settle([&] { return !sim.requests(path).isEmpty(); });
        settleReplies();
        return screen;
    }
    QJsonObject lastAsked() const { return asked(path).value(asked(path).size() - 1); }
    // Waits for a total of requests since the test began, not for a number of new ones, so each
    // test passes a running count: 2, 3, 4 and so on.
    void answered(int requests)
    {
        settle([&] { return sim.requests(path).size() >= requests; });
        settleReplies();
    }

    QPointer<EarningController> screen;
};

TEST_F(WeeklyEarnings, OpensOnTheWeekHoldingTodayAndReadsTheReply)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-14");
    EXPECT_EQ(lastAsked().value("offset").toInt(), 0);
    EXPECT_EQ(lastAsked().value("num_of_days").toInt(), 7);
    EXPECT_EQ(screen->weekReport.size(), 7);
    ASSERT_TRUE(screen->headerView);
    EXPECT_TRUE(screen->headerView->centerLabel->text().endsWith(" December 2026"));
    // The title runs from the asked start date to six days later, 14 to 20.
    EXPECT_TRUE(screen->headerView->centerLabel->text().startsWith("14-20 "));
    EXPECT_TRUE(screen->weekTotal.size() > 0);
    EXPECT_EQ(screen->headerView->rupeesScaleCollectionView->numberOfItems(0), 6);
    EXPECT_EQ(screen->earningTable->tableHeaderView(), screen->headerView.data());
}

// On a Sunday, with a calendar whose weeks start on Sunday, the screen still opens on the week that
// ends that day.
TEST_F(WeeklyEarnings, ASundayInASundayFirstLocaleOpensItsOwnWeek)
{
    // In this locale 20 December, a Sunday, would begin a new week; the expected start is still
    // the Monday before it.
    kit::Device::setPreferredLanguage(kit::Device::Language{QStringLiteral("en"), {}, QStringLiteral("US")});
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC));
    ASSERT_TRUE(open());
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-14");
    // The preferred language is held for the whole process, so it is given back for the tests that
    // follow.
    kit::Device::setPreferredLanguage(std::nullopt);
}

TEST_F(WeeklyEarnings, MaximaFromTheWeekReport)
{
    struct Case {
        QJsonValue report;
        float maximum;
    };
    // The numbers fit one rule: the largest day is raised by what its whole part lacks to the next
    // hundred. So 120 gives 200, 210 gives 300, a round 300 goes on to 400, and 250.5 gains 50 and
    // keeps its fraction. An empty list gives 200, while a reply without the list leaves the
    // maximum at 0.
    const QList<Case> cases{{QJsonArray{day("14", 120), day("15", 80), day("16", 0)}, 200},
                            {QJsonArray{}, 200},
                            {QJsonValue(QJsonValue::Undefined), 0},
                            {QJsonArray{day("14", 300)}, 400},
                            {QJsonArray{day("14", 150), day("15", 210)}, 300},
                            {QJsonArray{day("14", "250.5")}, 300.5f}};
    for (const Case &c : cases) {
        QJsonObject data{{"week_total", 10}, {"offset", -1}};
        if (!c.report.isUndefined())
            data.insert("week_report", c.report);
        sim.setReply(path, week(data));
        screen = qobject_cast<EarningController *>(push(EarningController::identifier));
        advance(0.5);
        // The header view appears once the reply has been handled, so its presence marks the
        // moment when the maximum can be read.
        settle([&] { return screen->headerView; });
        EXPECT_FLOAT_EQ(screen->maxPriceValue, c.maximum) << QJsonDocument(QJsonObject{{"r", c.report}}).toJson().constData();
        nav->popViewController(false);
        settle();
    }
}

TEST_F(WeeklyEarnings, BarsAreDrawnAgainstTheTabsMaximum)
{
    sim.setReply(path, week({{"week_total", 200}, {"offset", -1},
                             {"week_report", QJsonArray{day("14", 120, 0), day("15", 80, 0), day("16", 0, 0)}}}));
    ASSERT_TRUE(open());
    auto bar = [&](int item) {
        return qobject_cast<BarGraphCell *>(screen->headerView->barGraphCollectionView->cellForItem({0, item}));
    };
    ASSERT_TRUE(bar(0) && bar(2));
    // The largest day, 120, sets the maximum to 200, so the bars take 120/200 and 80/200 of the
    // full 155.33: about 93.2 and 62.1.
    EXPECT_NEAR(bar(0)->drawPath.boundingRect().height(), 120.0 / 200 * 155.33333333333334, 1e-3);
    EXPECT_NEAR(bar(1)->drawPath.boundingRect().height(), 80.0 / 200 * 155.33333333333334, 1e-3);
    EXPECT_TRUE(bar(2)->drawPath.isEmpty());
    EXPECT_EQ(bar(2)->valueLabel->text(), "");
    // A day without earnings has no bar and no value but still draws its part of the grid, which
    // would otherwise show a gap.
    EXPECT_FALSE(bar(2)->linePath.isEmpty());
    // The hourly maximum stays 0: no bar, rather than a division by it.
    screen->selectHourlyEarnings();
    EXPECT_FLOAT_EQ(screen->maxPriceValueHourly, 0);
    EXPECT_TRUE(bar(0)->drawPath.isEmpty());
}

// Day totals past what the graph can hold: the maximum and the scale stay numbers, and no bar
// reaches past the graph's height.
TEST_F(WeeklyEarnings, TotalsPastWhatTheGraphHolds)
{
    sim.setReply(path, week({{"week_total", "1e39"}, {"offset", -1},
                             {"week_report", QJsonArray{day("14", "1e39"), day("15", 1e30), day("16", 120)}}}));
    ASSERT_TRUE(open());
    // 1e39 lies beyond the largest float, about 3.4e38, so the maximum stops at that limit instead
    // of becoming infinite.
    EXPECT_FLOAT_EQ(screen->maxPriceValue, std::numeric_limits<float>::max());
    for (int item = 0; item < 3; ++item) {
        auto *bar = qobject_cast<BarGraphCell *>(screen->headerView->barGraphCollectionView->cellForItem({0, item}));
        ASSERT_TRUE(bar);
        const double height = bar->heightOfBar.value_or(0);
        // Comparisons with NaN are false, so this range check also fails for a height that is not
        // a number.
        EXPECT_TRUE(height >= 0 && height <= 155.33333333333334 + 1e-6) << item << ": " << height;
    }
    auto *top = qobject_cast<rupeesScaleCollectionCell *>(screen->headerView->rupeesScaleCollectionView->cellForItem({0, 0}));
    ASSERT_TRUE(top);
    // The scale is capped at two to the power of 63, written out in full.
    EXPECT_EQ(top->rupeeLabel->text(), "9223372036854775808");
}

// The scale's marks and the bars follow one maximum, also for totals past a 64-bit whole number:
// the top mark is what a full bar stands for, the marks go evenly down to 0, and a day of half the
// maximum reaches half way up, beside the middle mark that writes its value.
TEST_F(WeeklyEarnings, MarksAndBarsScaleByOneValue)
{
    struct Case {
        QJsonValue top;
        QJsonValue half;
        QStringList marks;
        // Stays 1 for the capped cases, where the top day fills the graph; only 150 of 200
        // differs, with 0.75.
        double topShare = 1; // of a full bar, for the top day
    };
    // Two to the power of 63 and its three quarters, half, quarter and zero. Each is a power of
    // two or three times one, so a float holds it exactly and no digit is rounded.
    const QStringList past64Bits{"9223372036854775808", "6917529027641081856", "4611686018427387904",
                                 "2305843009213693952", "0"};
    // The second day is always half of the scale's top: 100 of 200, or 4611686018427387904, which
    // is half of the cap. In the last three cases the first day exceeds the cap, as a number or as
    // text, and is drawn as a full bar.
    const QList<Case> cases{{150, 100, {"200", "150", "100", "50", "0"}, 0.75},
                            {1e30, 4611686018427387904.0, past64Bits},
                            {"1e39", 4611686018427387904.0, past64Bits},
                            {"9300000000000000000", "4611686018427387904", past64Bits}};
    for (const Case &c : cases) {
        const std::string name = QJsonDocument(QJsonArray{c.top}).toJson(QJsonDocument::Compact).toStdString();
        sim.setReply(path, week({{"week_total", 1}, {"offset", -1},
                                 {"week_report", QJsonArray{day("14", c.top), day("15", c.half), day("16", 120)}}}));
        ASSERT_TRUE(open()) << name;
        auto bar = [&](int item) {
            return qobject_cast<BarGraphCell *>(screen->headerView->barGraphCollectionView->cellForItem({0, item}));
        };
        QStringList marks;
        for (int item = 0; item < 5; ++item) {
            auto *cell = qobject_cast<rupeesScaleCollectionCell *>(
                screen->headerView->rupeesScaleCollectionView->cellForItem({0, item}));
            // A missing cell adds an empty text, so the list comparison reports it instead of the
            // test crashing.
            marks << (cell ? cell->rupeeLabel->text() : QString());
        }
        EXPECT_EQ(marks, c.marks) << name;
        ASSERT_TRUE(bar(1)) << name;
        EXPECT_NEAR(bar(1)->heightOfBar.value_or(0), 155.33333333333334 / 2, 1e-3) << name;
        ASSERT_TRUE(bar(0)) << name;
        EXPECT_NEAR(bar(0)->heightOfBar.value_or(0), 155.33333333333334 * c.topShare, 1e-3) << name;
        // Each case opens a new screen, so the old one leaves the stack first.
        nav->popViewController(false);
        settle();
    }
}

TEST_F(WeeklyEarnings, ScaleMarksAndTheMonthsOfTheWeek)
{
    struct Case {
        float maximum;
        QStringList marks;
    };
    // Mark 0 is the maximum and mark 4 is zero, with equal quarters between them. Fractions are
    // cut, not rounded: 250 gives 187.5 and 62.5, written as 187 and 62, and 300.5 gives 300 at
    // the top.
    for (const Case &c : QList<Case>{{200, {"200", "150", "100", "50", "0"}},
                                     {300.5f, {"300", "225", "150", "75", "0"}},
                                     {0, {"0", "0", "0", "0", "0"}},
                                     // Evenly down to 0 when the quarter is no whole number.
                                     {250, {"250", "187", "125", "62", "0"}},
                                     {9223372036854775808.0f,
                                      {"9223372036854775808", "6917529027641081856", "4611686018427387904",
                                       "2305843009213693952", "0"}}}) {
        QStringList marks;
        for (int i = 0; i < 5; ++i)
            marks << EarningController::scaleMark(c.maximum, i);
        EXPECT_EQ(marks, c.marks);
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->weekMonthsText(), "Dec");
    screen->showNextWeek();
    screen->showNextWeek();
    EXPECT_EQ(screen->weekStartDateStr, "2026-12-28");
    // Two weeks on from 14 December the week runs from 28 December to 3 January, so both months
    // are named, on separate lines.
    EXPECT_EQ(screen->weekMonthsText(), "Dec/\nJan");
}

TEST_F(WeeklyEarnings, WeeksAndDaysAreAskedForByDate)
{
    ASSERT_TRUE(open());
    screen->showPreviousWeek();
    answered(2);
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-07");
    EXPECT_EQ(lastAsked().value("offset").toInt(), 0);
    EXPECT_EQ(lastAsked().value("num_of_days").toInt(), 7);
    // The index counts days from the opening week, so one week back is -7.
    EXPECT_EQ(screen->currentDateIndex, -7);
    screen->showNextWeek();
    answered(3);
    // Waits for the header as well as the reply, because the graph used next belongs to it.
    ASSERT_TRUE(settle([&] { return screen->headerView; }));

    // Wednesday of the shown week, then again for the whole week.
    screen->selectGraphDay(2);
    // The bars refuse touches while the day's request is open, and take them again once it is
    // answered.
    EXPECT_FALSE(screen->headerView->barGraphCollectionView->isEnabled());
    answered(4);
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-16");
    EXPECT_EQ(lastAsked().value("num_of_days").toInt(), 1);
    EXPECT_TRUE(screen->headerView->barGraphCollectionView->isEnabled());
    EXPECT_EQ(screen->weekReport.size(), 7) << "a day keeps the week's bars";
    // Choosing the selected day a second time clears the choice and asks for the full seven days.
    screen->selectGraphDay(2);
    answered(5);
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-14");
    EXPECT_EQ(lastAsked().value("num_of_days").toInt(), 7);
}

TEST_F(WeeklyEarnings, FurtherPagesFollowTheCursorAndTheSelectedDay)
{
    // The offset in a reply is the cursor for the next request; -1 means there are no further
    // pages.
    sim.setReply(path, week({{"week_total", 50}, {"offset", 2}, {"week_report", QJsonArray{day("14", 50)}},
                             {"week_tasks", QJsonArray{QJsonArray{job(1), job(2)}}}}));
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->offset, 2);
    // A further page: the totals and bars stay, its day lists are appended.
    sim.setReply(path, week({{"week_total", 999}, {"week_report", QJsonArray{day("15", 900)}},
                             {"week_hourly_earnings", QJsonObject{{"earnings", 7}}},
                             {"week_tasks", QJsonArray{QJsonArray{job(3)}}}}));
    // Section 0 holds two tasks, so row 1 is the last one, the point at which the next page is
    // asked for.
    screen->loadNextPageIfNeeded({0, 1});
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    advance(1);
    answered(2);
    EXPECT_EQ(lastAsked().value("offset").toInt(), 2);
    EXPECT_EQ(screen->weekTotal, "50");
    EXPECT_EQ(screen->weekReport.size(), 1);
    EXPECT_EQ(screen->earningsTotal, "7");
    // The page's list of one day is added after the first, which makes two sections.
    EXPECT_EQ(screen->weekTasks.size(), 2);
    EXPECT_EQ(screen->offset, 2) << "a missing offset keeps the cursor";
    EXPECT_FALSE(screen->activityIndicator->isAnimating());

    // A selected day pages through that day.
    sim.setReply(path, week({{"offset", 1}, {"week_tasks", QJsonArray{QJsonArray{job(4)}}}}));
    screen->selectGraphDay(0);
    answered(3);
    // The day's reply replaced the lists with a single one-task list, so row 0 is now its last
    // row.
    screen->loadNextPageIfNeeded({0, 0});
    advance(1);
    answered(4);
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2026-12-14");
    // The next page keeps the chosen day's date and its one-day span, and uses the offset that the
    // day's own reply gave.
    EXPECT_EQ(lastAsked().value("num_of_days").toInt(), 1);
    EXPECT_EQ(lastAsked().value("offset").toInt(), 1);

    // The end of the pages: no further page starts.
    sim.setReply(path, week({{"offset", -1}}));
    // Asks for pages until the end marker has arrived, with a limit on the tries so that a lost
    // reply fails the assertion below instead of looping forever.
    for (int tries = 0; tries < 10 && screen->offset != -1; ++tries) {
        screen->loadNextPageIfNeeded({int(screen->weekTasks.size()) - 1, 0});
        advance(1);
        settleReplies();
    }
    ASSERT_EQ(screen->offset, -1);
    // With the cursor at -1, reaching the last row starts neither a request nor the spinner.
    screen->loadNextPageIfNeeded({int(screen->weekTasks.size()) - 1, 0});
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
}

TEST_F(WeeklyEarnings, TaskEarningsOffOpensOnTheHourlyTab)
{
    // The setting is read from the shared agent, so it is changed and stored before the screen
    // opens.
    agent->isEarning = 0;
    Singleton::shared().fleetDetails = agent;
    ASSERT_TRUE(open());
    EXPECT_FALSE(screen->isTaskEarning);
    EXPECT_DOUBLE_EQ(screen->headerHeight, 353);
    EXPECT_TRUE(screen->headerView->btnTaskEarning->isHidden());
    EXPECT_EQ(screen->numberOfSections(*screen->earningTable), 1);
    // The hourly tab has one section with a row for each day of the week, instead of a section for
    // each day's tasks.
    EXPECT_EQ(screen->numberOfRows(*screen->earningTable, 0), 7);
    // Rows of the hourly tab open nothing.
    screen->openEarningDetail({0, 0});
    // The stack still holds the root and this screen, so nothing was pushed.
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

TEST_F(WeeklyEarnings, NoDataViewWhenNothingWasEarned)
{
    // The list does contain a task; the no-data view shows all the same because the week's total
    // and the hourly earnings are both zero.
    sim.setReply(path, week({{"week_total", 0}, {"offset", -1}, {"week_report", QJsonArray{}},
                             {"week_hourly_earnings", QJsonObject{{"earnings", "0"}}},
                             {"week_tasks", QJsonArray{QJsonArray{job(1)}}}}));
    ASSERT_TRUE(open());
    ASSERT_TRUE(screen->earningTable->backgroundView());
    auto *label = screen->earningTable->backgroundView()->findChild<QLabel *>("noDataLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "No data found");
    EXPECT_EQ(screen->headerView->centerLabel->text(), "") << "no days, no week title";
}

TEST_F(WeeklyEarnings, FailuresEndTheSpinnerAndGiveTheBarsBack)
{
    ASSERT_TRUE(open());
    for (const auto failure : {sim::Failure::htmlBody, sim::Failure::dropConnection}) {
        sim.setFailure(path, failure);
        screen->selectGraphDay(3);
        answered(int(sim.requests(path).size()));
        // A failed day request returns the screen to the whole week, so the span of seven days and
        // the cleared selection show that the failure was handled.
        ASSERT_TRUE(settle([&] { return screen->headerView && screen->numberOfDays == 7; }));
        EXPECT_TRUE(screen->headerView->barGraphCollectionView->isEnabled());
        EXPECT_EQ(screen->headerView->selectedGraphIndex, -1);
    }
    sim.setFailure(path, std::nullopt);
    const int shown = int(messages.size());
    // Each of the two failures reported at least one message.
    EXPECT_GE(shown, 2);

    // Offline: nothing is sent, and the bars take touches again.
    kit::Reachability::shared().force(false);
    const auto requests = sim.requests(path).size();
    screen->selectGraphDay(1);
    // The number is compared straight after the call, with no wait, since offline the request must
    // not leave at all.
    EXPECT_EQ(sim.requests(path).size(), requests);
    EXPECT_TRUE(screen->headerView->barGraphCollectionView->isEnabled());
    kit::Reachability::shared().force(true);

    // A reply for a week no longer shown is dropped.
    sim.setFailure(path, sim::Failure::timeout);
    screen->showPreviousWeek();
    settle([&] { return sim.heldCount() == 1; });
    sim.setFailure(path, std::nullopt);
    screen->showNextWeek();
    settleRepliesBeside(1); // the dropped week's request stays held until the stand-in stops
    ASSERT_TRUE(settle([&] { return screen->headerView; }));
    const int before = int(messages.size());
    // Stopping the server ends the held request, whose result now arrives for a week that is no
    // longer shown. It must add no message and leave the week and its bars alone.
    sim.stop();
    settleReplies();
    EXPECT_EQ(messages.size(), before);
    EXPECT_EQ(screen->weekStartDateStr, "2026-12-14");
    EXPECT_FALSE(screen->weekReport.isEmpty());
}

// A reply dropped for coming too late leaves the newer request waiting: its loading view stays and
// the bars stay off until its own answer.
TEST_F(WeeklyEarnings, ALateReplyLeavesTheNewerRequestWaiting)
{
    sim.setReply(path, week({{"week_total", 50}, {"offset", -1}, {"week_report", QJsonArray{day("14", 50)}},
                             {"week_tasks", QJsonArray{QJsonArray{job(1)}}}}));
    ASSERT_TRUE(open());
    // From here on requests are held until they time out. The first is for a day, and the second,
    // sent ten seconds later, is for the whole week.
    sim.setFailure(path, sim::Failure::timeout);
    screen->selectGraphDay(3);
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    advance(10);
    screen->selectGraphDay(3); // the week again
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 2; }));
    const int shown = int(messages.size());
    // By these advances the day's request is 21 seconds old and the week's 11, so only the first
    // has timed out.
    advance(11); // the day's request times out
    settleRepliesBeside(1);
    EXPECT_FALSE(screen->headerView->barGraphCollectionView->isEnabled());
    // The loading view is the table's background for as long as the newer request is open.
    EXPECT_TRUE(qobject_cast<LoadingTaskView *>(screen->earningTable->backgroundView()));
    EXPECT_EQ(messages.size(), shown);
    advance(10); // and then the week's
    EXPECT_TRUE(settle([&] { return screen->headerView->barGraphCollectionView->isEnabled(); }));
    // One message in all: the week's timeout is reported, the day's is not.
    EXPECT_EQ(messages.size(), shown + 1);
    EXPECT_FALSE(qobject_cast<LoadingTaskView *>(screen->earningTable->backgroundView()));
}

// Each reply the request layer lets through ends in its own branch: 210 and a reply without data
// change nothing, a reply of no status is a failure, an ended session asks to sign in again.
TEST_F(WeeklyEarnings, EveryReplyShapeHasItsBranch)
{
    ASSERT_TRUE(open());
    const QString total = screen->weekTotal;
    struct Case {
        QJsonObject reply;
        bool message;
    };
    // Status 210 and a success whose data is not an object pass silently. A status sent as the
    // text "200", or none at all, counts as a failure and shows a message. An offset given as text
    // such as "2.5" brings no message either.
    for (const Case &c : QList<Case>{{{{"status", 210}, {"message", "later"}}, false},
                                     {{{"status", 200}, {"data", QJsonArray{}}}, false},
                                     {{{"status", "200"}, {"data", QJsonObject{{"week_total", 1}}}}, true},
                                     {{}, true},
                                     {{{"status", 200}, {"data", QJsonObject{{"offset", "2.5"}}}}, false}}) {
        sim.setReply(path, sim::SimReply::json(c.reply));
        const int shown = int(messages.size());
        const int sent = int(sim.requests(path).size());
        // Each case moves one week on, so that every reply answers a request of its own.
        screen->showNextWeek();
        answered(sent + 1);
        EXPECT_EQ(messages.size() > shown, c.message) << QJsonDocument(c.reply).toJson().constData();
        // The total is either cleared or the one from opening, so the week_total of 1 in the
        // failing reply never reaches the screen.
        EXPECT_TRUE(screen->weekTotal.isEmpty() || screen->weekTotal == total);
    }
    // The fixed reply has to go first, as it would otherwise answer in place of the server's own
    // check of the revoked token.
    sim.clearReply(path);
    sim.revokeToken(sim::PlatformSim::defaultAccessToken);
    screen->showNextWeek();
    // The alert may be presented by the screen or by the navigation controller, so both are looked
    // at.
    ASSERT_TRUE(settle([&] { return qobject_cast<kit::AlertController *>(screen->presentedViewController()) ||
                                    qobject_cast<kit::AlertController *>(nav->presentedViewController()); }));
}

TEST_F(WeeklyEarnings, ATaskRowOpensItsDetail)
{
    // Two day lists, the second one empty: it still gets a section, with no rows.
    sim.setReply(path, week({{"week_total", 50}, {"offset", -1}, {"week_report", QJsonArray{day("14", 50)}},
                             {"week_hourly_earnings", QJsonObject{{"earnings", 7}}},
                             {"week_tasks", QJsonArray{QJsonArray{job(1), job(2), job(3)}, QJsonArray{}}}}));
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->numberOfSections(*screen->earningTable), 2);
    EXPECT_EQ(screen->numberOfRows(*screen->earningTable, 1), 0);
    // Row 2 is the last of three tasks, so it has neither the date line of a first row nor a line
    // leading on to a next one.
    auto *row = qobject_cast<EarningCell *>(screen->earningTable->cellForRow({0, 2}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->firstLine->isHidden());
    EXPECT_TRUE(row->bottomLine->isHidden());
    EXPECT_DOUBLE_EQ(row->separatorInset, 40);
    screen->openEarningDetail({0, 1});
    ASSERT_EQ(nav->viewControllers().size(), 3);
    auto *detail = qobject_cast<EarningDetailController *>(nav->viewControllers().last());
    ASSERT_TRUE(detail && detail->taskJob);
    // Row 1 of the first day is the task with id 2, so the detail got the tapped task and not
    // merely the first.
    EXPECT_EQ(detail->taskJob->job_id, 2);
}

} // namespace
} // namespace drovel::test
