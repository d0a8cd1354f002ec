// The incentive plan: the report's reading rules, the worked examples of reached steps and next
// goals, and the screen's periods, texts and history against the stand-in.
#include "EarningsFixture.h"

#include "earnings/CompletedTaskEarningController.h"
#include "earnings/IncentiveHistoryCell.h"
#include "earnings/IncentiveReport.h"
#include "earnings/IncentivesViewC.h"
#include "state/Singleton.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/AttributedText.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextDocumentFragment>

namespace drovel::test {
namespace {

// Builds one row of a plan's target list. Tasks and incentive are raw JSON values so that a test
// can pass text where a number is expected, and an Undefined id leaves the key out.
QJsonObject target(const QJsonValue &id, const QJsonValue &tasks, const QJsonValue &incentive = 0)
{
    QJsonObject row{{"target_task", tasks}, {"incentive", incentive}};
    if (!id.isUndefined())
        row.insert("id", id);
    return row;
}

// Steps at 5, 10 and 15 tasks paying 1, 20 and 40, used both by the calculation tests and as the
// plan that the screen shows.
const QList<QJsonObject> fiveTenFifteen{target(1, 5, 1), target(2, 10, 20), target(3, 15, 40)};

TEST(IncentiveReport, ReachedStepsAndNextGoals)
{
    // Reached is the zero-based index of the last step passed, and has no value before the first
    // step.
    struct Case {
        qint64 completed;
        std::optional<int> reached;
        qint64 needed;
        qint64 bonus;
        bool hasNext;
    };
    // Meeting a target exactly reaches it, so 10 tasks give index 1. Before the first step, needed
    // counts from the completed tasks: 3 done leaves 5 - 3 = 2. After it, needed is the distance
    // between two targets and ignores progress in between: with 12 done it is still 15 - 10 = 5,
    // and with 7 done 10 - 5 = 5.
    for (const Case &c : QList<Case>{{10, 1, 5, 40, true},
                                     {12, 1, 5, 40, true},
                                     {3, std::nullopt, 2, 1, true},
                                     {7, 0, 5, 20, true},
                                     {20, 2, -20, 0, false},
                                     {0, std::nullopt, 5, 1, true}}) {
        EXPECT_EQ(reachedIncentiveStep(fiveTenFifteen, c.completed), c.reached) << c.completed;
        const IncentiveGoal goal = nextIncentiveGoal(fiveTenFifteen, c.completed);
        EXPECT_EQ(goal.hasNext, c.hasNext) << c.completed;
        // Past the last step there is no next goal, so needed and bonus are not compared for the
        // row with 20 tasks.
        if (c.hasNext) {
            EXPECT_EQ(goal.needed, c.needed) << c.completed;
            EXPECT_EQ(goal.bonus, c.bonus) << c.completed;
        }
    }
    // Rows without ids: needed is measured from the second-to-last row.
    const QList<QJsonObject> noIds{target(QJsonValue::Undefined, 5), target(QJsonValue::Undefined, 10),
                                   target(QJsonValue::Undefined, 15)};
    // With 3 tasks done the next target is 5 and the second-to-last row holds 10, which gives -5.
    EXPECT_EQ(nextIncentiveGoal(noIds, 3).needed, 5 - 10);
    // A target that is not a whole number counts as passed.
    EXPECT_EQ(reachedIncentiveStep({target(1, "5")}, 1), 0);
    EXPECT_EQ(incentiveText::neededTasks(5), "Tasks: 5");
    EXPECT_EQ(incentiveText::neededTasks(1), "Task: 1");
    EXPECT_EQ(incentiveText::bonus("$", 1), "Incentive: $1");
    EXPECT_EQ(incentiveText::bonus("$", 20), "Incentives: $20");
    EXPECT_EQ(incentiveText::historyTasks(1), "Task: 1");
    // Only the number 1 takes the singular; the text "1" is written the same way but counts as
    // plural.
    EXPECT_EQ(incentiveText::historyTasks("1"), "Tasks: 1");
    EXPECT_EQ(incentiveText::historyTasks(3), "Tasks: 3");
}

TEST(IncentiveReport, ReadingRules)
{
    // A report is read only from a data array whose first entry is an object. An empty array, a
    // bare object and an array starting with a number all give no report.
    EXPECT_FALSE(IncentiveReport::read({{"data", QJsonArray{}}}));
    EXPECT_FALSE(IncentiveReport::read({{"data", QJsonObject{}}}));
    EXPECT_FALSE(IncentiveReport::read({{"data", QJsonArray{1}}}));
    // One reply mixes usable fields with fields of the wrong type, to show that a wrong type costs
    // only its own field and not the whole report.
    const auto report = IncentiveReport::read(
        {{"data", QJsonArray{QJsonObject{{"total_tasks", "7"},
                                         {"weekly_report", QJsonArray{QJsonObject{{"incentives", 5}}, QJsonObject{{"incentives", "5"}}}},
                                         {"plan_info", QJsonObject{{"bulk_task_target", QJsonArray{}}, {"pertask_target", QJsonObject{}}}},
                                         {"amount", 30},
                                         {"perTaskAmount", 12}}}}});
    ASSERT_TRUE(report);
    // The count came as the text "7", which is not converted and so reads as 0.
    EXPECT_EQ(report->completed, 0);
    EXPECT_EQ(report->currency, "");
    // Of the two weekly entries only the numeric 5 is added; the text "5" contributes nothing.
    EXPECT_EQ(report->periodTotal, 5);
    EXPECT_TRUE(report->hasPlan);
    // An empty target list counts as no targets, whereas an empty per-task object is still
    // present, just without entries. Callers have to tell these two apart.
    EXPECT_FALSE(report->targets);
    ASSERT_TRUE(report->perTaskTarget);
    EXPECT_TRUE(report->perTaskTarget->isEmpty());
    EXPECT_EQ(report->amount + report->perTaskAmount, 42);
}

// Opens the incentives screen at a fixed moment and reads back what it asked for and what it
// shows. Tests set the reply first and then call open() or again().
class IncentivesScreen : public EarningsFixture {
protected:
    const QString path = QStringLiteral("incentive/getIncentiveFleetReport");

    void SetUp() override
    {
        EarningsFixture::SetUp();
        // Set after the base set-up so that nothing there can replace it. The time of day matters
        // because the first period's request carries it, cut to whole seconds.
        kit::Clock::setNow(QDateTime(QDate(2020, 12, 12), QTime(14, 5, 9, 400), Qt::UTC));
    }
    // Returns null when the pushed controller is not of the expected class, so callers assert on
    // the result before they use the screen.
    IncentivesViewC *open()
    {
        screen = qobject_cast<IncentivesViewC *>(push(IncentivesViewC::identifier));
        settle([&] { return !sim.requests(path).isEmpty(); });
        settleReplies();
        return screen;
    }
    void reply(const QJsonObject &data)
    {
        // The data goes into an array of one entry, the shape the report is read from. The reply
        // stays in force for later requests on the path until it is replaced.
        sim.setReply(path, sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonArray{data}}}));
    }
    // Moves the screen one period forward to make it ask again. The count is taken before the
    // press, so that the wait ends on the new request and not on an earlier one.
    void again()
    {
        const auto before = sim.requests(path).size();
        screen->rightButtonAction();
        settle([&] { return sim.requests(path).size() > before; });
        settleReplies();
    }
    // With nothing asked the index is -1, for which QList::value gives an empty object; a test
    // then fails on its comparison instead of reading out of range.
    QJsonObject lastAsked() const { return asked(path).value(asked(path).size() - 1); }
    QString today() const { return plain(AttributedText::titleLabelOf(screen->navigation->editButton)); }
    // The label holds markup, so it is turned back into plain text, with line breaks kept as
    // newlines.
    static QString plain(const QLabel *label) { return QTextDocumentFragment::fromHtml(label->text()).toPlainText(); }

    QPointer<IncentivesViewC> screen;
};

TEST_F(IncentivesScreen, PeriodsMoveBySevenDays)
{
    ASSERT_TRUE(open());
    // The opening period runs from six days before the set moment up to that moment, and both ends
    // carry the time. Periods reached with the buttons are sent as bare dates.
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2020-12-06 14:05:09");
    EXPECT_EQ(lastAsked().value("end_date").toString(), "2020-12-12 14:05:09");
    EXPECT_EQ(lastAsked().value("fleet_id").toInt(), 77);
    EXPECT_EQ(screen->lblHeaderDate->text(), "06 Dec - 12 Dec");
    screen->leftButtonAction();
    settle([&] { return sim.requests(path).size() == 2; });
    // Both ends move back by seven days, across the month boundary: 6 December becomes 29 November
    // and 12 December becomes 5 December.
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2020-11-29");
    EXPECT_EQ(lastAsked().value("end_date").toString(), "2020-12-05");
    EXPECT_EQ(screen->lblHeaderDate->text(), "29 Nov - 05 Dec");
    screen->rightButtonAction();
    settle([&] { return sim.requests(path).size() == 3; });
    EXPECT_EQ(lastAsked().value("start_date").toString(), "2020-12-06");
    // Stepping back to the opening period writes its title without spaces around the dash, unlike
    // the title shown on opening.
    EXPECT_EQ(screen->lblHeaderDate->text(), "06 Dec-12 Dec");
}

TEST_F(IncentivesScreen, PlanTargetsAndTotals)
{
    QJsonArray targets;
    for (const QJsonObject &row : fiveTenFifteen)
        targets << row;
    // Seven completed tasks pass the step at 5 but not the one at 10, so the next goal reads 10 -
    // 5 = 5 tasks for $20. The week's figure is 5 + 10 = 15 and today's is amount plus
    // perTaskAmount, 30 + 12 = 42.
    reply({{"total_tasks", 7}, {"currency", "$"}, {"amount", 30}, {"perTaskAmount", 12},
           {"weekly_report", QJsonArray{QJsonObject{{"incentives", 5}, {"task_completed_today", 1},
                                                    {"creation_datetime", "2020-12-05T09:30:00.000Z"}},
                                        QJsonObject{{"incentives", 10}, {"task_completed_today", "1"},
                                                    {"creation_datetime", "2020-12-28T23:30:00.000Z"}}}},
           {"plan_info", QJsonObject{{"bulk_task_target", targets},
                                     {"pertask_target", QJsonObject{{"start_from_task", 15}, {"incentive", 10}}}}}});
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->lblCompletedTasks->text(), "Completed Tasks: 7");
    EXPECT_EQ(screen->lblNextGoalTasks->text(), "Tasks: 5");
    EXPECT_EQ(screen->lblNextGoalIncentives->text(), "Incentives: $20");
    EXPECT_EQ(screen->lblAfter->text(), "After 15");
    EXPECT_EQ(screen->lblTaskIncentiveBottom->text(), "$10/Task Incentives");
    EXPECT_EQ(plain(screen->lblThisWeekIncentive), "$15\nThis Week");
    EXPECT_EQ(today(), "$42\nToday");
    ASSERT_TRUE(screen->progressBar);
    EXPECT_EQ(screen->progressBar->numberOfPoints(), 3);
    // The bar counts its points from 0, so index 0 is the step at 5 tasks.
    EXPECT_EQ(screen->progressBar->currentIndex(), 0);
    EXPECT_EQ(screen->progressBarSize().width(), 300);
    EXPECT_FALSE(screen->viewNextGoal->isHidden());
    // The text under a point is the incentive of that target; point 1 is the step at 10 tasks.
    EXPECT_EQ(screen->textAtIndex(*screen->progressBar, 1, FlexibleSteppedProgressBarTextLocation::bottom), "$20");

    // The history: a late-December day keeps its calendar year.
    screen->tapHistory(screen->btnHistory);
    auto *first = qobject_cast<IncentiveHistoryCell *>(screen->tblIncentives->cellForRow({0, 0}));
    auto *second = qobject_cast<IncentiveHistoryCell *>(screen->tblIncentives->cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->lblDate->text(), "05");
    EXPECT_EQ(first->lblMonthYear->text(), "Dec 2020");
    EXPECT_EQ(first->lblTasks->text(), "Task: 1");
    EXPECT_EQ(first->lblDollars->text(), "$5");
    // The week holding 28 December 2020 also holds 1 January 2021, so a format using the year of
    // the week could write 2021 here.
    EXPECT_EQ(second->lblMonthYear->text(), "Dec 2020");
    // This day's count came as text, which takes the plural wording.
    EXPECT_EQ(second->lblTasks->text(), "Tasks: 1");
}

TEST_F(IncentivesScreen, RepliesWithoutCurrencyDataOrTargets)
{
    // The count is text and reads as 0, the currency is absent, the per-task target is empty, and
    // a single bulk target replaces the list of three.
    reply({{"total_tasks", "7"}, {"amount", 30}, {"perTaskAmount", 12},
           {"plan_info", QJsonObject{{"bulk_task_target", QJsonArray{target(1, 5, 3)}}, {"pertask_target", QJsonObject{}}}}});
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->lblCompletedTasks->text(), "Completed Tasks: 0");
    EXPECT_EQ(screen->currency, "");
    // Without a currency the amount stands alone, still 30 + 12.
    EXPECT_TRUE(today().startsWith("42"));
    EXPECT_TRUE(screen->lblAfter->isHidden());
    // A plan with a single target is shown in its own view. The mark stays empty because 0 of the
    // 5 tasks are done.
    EXPECT_FALSE(screen->viewOneTask->isHidden());
    EXPECT_EQ(screen->lblOneTaskImg->text(), "");
    EXPECT_EQ(screen->lblOneTaskLine->text(), "5");

    // One target reached: the check mark.
    reply({{"total_tasks", 5}, {"currency", "$"},
           {"plan_info", QJsonObject{{"bulk_task_target", QJsonArray{target(1, 5, 3)}}}}});
    again();
    EXPECT_EQ(screen->lblOneTaskImg->text(), QString(QChar(0x2713)));
    // Five completed tasks meet the only target exactly, so there is no further goal to show.
    EXPECT_TRUE(screen->viewNextGoal->isHidden());

    // Without data: the history empties and the no-plan view shows.
    sim.setReply(path, sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonArray{}}}));
    again();
    EXPECT_TRUE(screen->arrWeeklyReport.isEmpty());
    EXPECT_FALSE(screen->viewNoPlan->isHidden());
    // With no rows left, the footer carries the no-history text and must have a height of its own
    // to be visible.
    EXPECT_EQ(screen->tblIncentives->tableFooterView(), screen->viewFooter.data());
    EXPECT_EQ(screen->viewFooter->height(), 60);
    EXPECT_FALSE(screen->lblNoHistory->isHidden());

    // A refused request shows its message; 210 only hides the overlay.
    sim.setReply(path, sim::SimReply::json({{"status", 400}, {"message", "No plan here"}}));
    again();
    EXPECT_EQ(messages.last(), "No plan here");
    // The count is compared rather than the last text, because the earlier refusal stays last in
    // the list whether or not status 210 adds a message.
    const int shown = int(messages.size());
    sim.setReply(path, sim::SimReply::json({{"status", 210}, {"message", "later"}}));
    again();
    EXPECT_EQ(messages.size(), shown);
}

// The reply of a period no longer shown is dropped and leaves the overlay to the newer request,
// whose own answer takes it away.
TEST_F(IncentivesScreen, ALateReplyLeavesTheNewerPeriodWaiting)
{
    ASSERT_TRUE(open());
    // With this failure the simulated server holds each request unanswered, so both stay open
    // until the clock carries them past their time limit.
    sim.setFailure(path, sim::Failure::timeout);
    screen->leftButtonAction();
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    advance(10);
    EXPECT_TRUE(ActivityIndicator::shared().isShowing());
    screen->rightButtonAction();
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 2; }));
    const int shown = int(messages.size());
    // The first request is now 21 seconds old by these advances and the second 11, so only the
    // first has run out.
    advance(11); // the first request times out
    // One request is still held on purpose, so the wait is for everything except that one.
    settleRepliesBeside(1);
    EXPECT_TRUE(ActivityIndicator::shared().isShowing());
    EXPECT_EQ(messages.size(), shown);
    advance(10); // and then the second
    EXPECT_TRUE(settle([&] { return !ActivityIndicator::shared().isShowing(); }));
    // Exactly one message appears, from the second request; the first one's failure went
    // unreported because its period was no longer shown.
    EXPECT_EQ(messages.size(), shown + 1);
}

// The progress overlay is the app's: a reply that comes after its screen has gone still takes it
// away.
using EarningsOverlay = EarningsFixture;

TEST_F(EarningsOverlay, ComesDownWhenTheReplyOutlivesTheScreen)
{
    // Each open function returns a screen that has already sent its request, so the loop can treat
    // a pushed and a presented screen alike.
    struct Case {
        const char *name;
        QString path;
        std::function<kit::ViewController *()> open;
    };
    const Case cases[] = {
        {"incentives", "incentive/getIncentiveFleetReport",
         [this] { return push(IncentivesViewC::identifier); }},
        {"rating", "add_ratings",
         [this]() -> kit::ViewController * {
             auto *summary = qobject_cast<CompletedTaskEarningController *>(
                 kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CompletedTaskEarningController::identifier));
             // The job id and the rating are set before finishSummary, the call that sends the
             // rating.
             summary->setProperty("jobId", QStringLiteral("4411"));
             summary->finalRating = 3;
             nav->present(summary, false);
             settle();
             summary->finishSummary();
             return summary;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.setFailure(c.path, sim::Failure::timeout);
        // The pointer clears itself when the screen is destroyed, which lets the test prove
        // further down that the screen is really gone.
        const QPointer<kit::ViewController> screen(c.open());
        ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
        // The overlay comes up only after a delay, so twice that delay is allowed before it is
        // expected.
        advance(ActivityIndicator::showDelay * 2);
        ASSERT_TRUE(ActivityIndicator::shared().isShowing());
        if (nav->presentedViewController())
            nav->dismiss(false);
        else
            nav->popViewController(false);
        settle();
        // Objects released with deleteLater are destroyed only when their deferred delete event is
        // delivered, so it is delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(screen);
        sim.setFailure(c.path, std::nullopt);
        // The held request gets its answer only now, after the screen was destroyed, so taking the
        // overlay down cannot depend on the screen.
        sim.answerHeld(sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonArray{}}}));
        settleReplies();
        advance(ActivityIndicator::showDelay * 2);
        EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); })) << "the overlay is left up";
        // Lets any delayed change of the shared overlay run out before the next case begins.
        advance(ActivityIndicator::showDelay * 2);
    }
}

TEST_F(IncentivesScreen, TheStandInsPlan)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->arrBulkTaskTarget.size(), 3);
    EXPECT_EQ(screen->currency, "$");
    // The number of completed tasks is left open, since this test sets no reply of its own and
    // pins only the plan's shape and currency.
    EXPECT_TRUE(screen->lblCompletedTasks->text().startsWith("Completed Tasks: "));
}

} // namespace
} // namespace drovel::test
