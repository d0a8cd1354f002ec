// The task-completed summary: what continue does in each case, the rating sent, the back button's
// answers, and the sections shown.
#include "EarningsFixture.h"

#include "earnings/CompletedTaskEarningController.h"
#include "earnings/EarningDetailController.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"
#include "kit/ui/Storyboard.h"

namespace drovel::test {
namespace {

// Presents the summary over nav with its inputs set as properties, runs continue or back, and
// checks the rating request, the messages, the visible sections and the flags given to
// dismissCallback. The callback appends to answers, so an empty list means it was not called,
// which is a different outcome from a single false. Since answers outlives a screen, a test that
// presents again clears it first.
class CompletedSummary : public EarningsFixture {
protected:
    const QString path = QStringLiteral("add_ratings");

    // Sets the defaults, then runs fill just before presenting, so a test can override them or add
    // further properties.
    CompletedTaskEarningController *present(const std::function<void(CompletedTaskEarningController &)> &fill = {})
    {
        summary = qobject_cast<CompletedTaskEarningController *>(kit::Storyboard(QStringLiteral("Home"))
                                                                     .instantiateViewController(CompletedTaskEarningController::identifier));
        summary->setProperty("jobId", QStringLiteral("4411"));
        summary->setProperty("totalDistance", QStringLiteral("3 km"));
        summary->setProperty("totalDuration", QStringLiteral("12 min"));
        // Wrapped as this exact std::function type because a QVariant carries a concrete type, and
        // a bare lambda would not convert to the property's.
        summary->setProperty("dismissCallback", QVariant::fromValue(std::function<void(bool)>([this](bool flag) { answers.push_back(flag); })));
        if (fill)
            fill(*summary);
        nav->present(summary, false);
        settle();
        return summary;
    }
    bool closed() const { return !nav->presentedViewController(); }

    // Turns null once the screen is destroyed, so closed() asks nav instead of this pointer.
    QPointer<CompletedTaskEarningController> summary;
    std::vector<bool> answers;
};

TEST_F(CompletedSummary, AFreshCompletionAsksForARatingAndSendsIt)
{
    present();
    // No rating has been chosen yet: continue only prompts, sends nothing and stays open.
    summary->finishSummary();
    settleReplies();
    EXPECT_EQ(messages.last(), "Please rate to continue");
    EXPECT_TRUE(sim.requests(path).isEmpty());
    EXPECT_FALSE(closed());

    // Goes through the rating view's delegate instead of setting finalRating, so the link between
    // the view and the screen is tested too.
    summary->ratingView->delegate->finalRatingsWithRating(1);
    summary->finishSummary();
    ASSERT_TRUE(settle([&] { return closed(); }));
    ASSERT_FALSE(asked(path).isEmpty());
    const QJsonObject body = asked(path).first();
    EXPECT_EQ(body.value("rating").toDouble(), 1.0);
    EXPECT_EQ(body.value("comment").toString(), "");
    // toString() gives an empty string for a JSON number, so this also requires the id to be sent
    // as text.
    EXPECT_EQ(body.value("job_id").toString(), "4411");
    EXPECT_EQ(messages.last(), "Thank you for rating");
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(CompletedSummary, ContinueDecisions)
{
    struct Case {
        bool merchant, completed, rating;
        bool closes;
        std::vector<bool> answers;
    };
    // The answer follows completed alone: false gives one false, true gives no call, whatever
    // merchant and rating say. None of these cases chooses a rating, yet each must close.
    for (const Case &c : QList<Case>{{true, false, true, true, {false}},
                                     {true, true, true, true, {}},
                                     {false, false, false, true, {false}},
                                     {false, true, true, true, {}},
                                     {false, true, false, true, {}}}) {
        answers.clear();
        present([&](CompletedTaskEarningController &s) {
            s.setProperty("isHideRateDetailForMerchant", c.merchant);
            s.setProperty("completedTask", c.completed);
            s.setProperty("isRatingAvailable", c.rating);
        });
        // Checked before continue, while the screen is still there.
        if (c.merchant) {
            EXPECT_TRUE(summary->centreView->isHidden());
            EXPECT_TRUE(summary->ratingView->isHidden());
        }
        summary->finishSummary();
        EXPECT_TRUE(settle([&] { return closed(); })) << c.merchant << c.completed << c.rating;
        EXPECT_EQ(answers, c.answers) << c.merchant << c.completed << c.rating;
    }
    // One check covers all five runs, since nothing clears the recorded requests between them.
    EXPECT_TRUE(sim.requests(path).isEmpty());
}

TEST_F(CompletedSummary, RatingFailuresKeepTheScreen)
{
    // With a rating already set, continue goes past the prompt and sends the request.
    present([](CompletedTaskEarningController &s) { s.finalRating = 3; });
    sim.setFailure(path, sim::Failure::dropConnection);
    summary->finishSummary();
    ASSERT_TRUE(settle([&] { return sim.requests(path).size() == 1; }));
    ASSERT_TRUE(settleReplies());
    EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
    EXPECT_FALSE(closed());
    // Lifts the dropped connection so that the second try gets the canned answer below.
    sim.setFailure(path, std::nullopt);
    sim.setReply(path, sim::SimReply::json({{"status", 210}, {"message", "later"}}));
    const int shown = int(messages.size());
    summary->finishSummary();
    settle([&] { return sim.requests(path).size() == 2; });
    settleReplies();
    // Unlike the lost connection, status 210 adds no message, not even the "later" it carries.
    EXPECT_EQ(messages.size(), shown);
    EXPECT_FALSE(closed());
    EXPECT_TRUE(answers.empty());
}

TEST_F(CompletedSummary, BackAnswersByTaskAndSetting)
{
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject());
    task->vertical = 1;
    Singleton::shared().selectedTaskDetails = task;
    Singleton::shared().isTaxiTask = true;
    present();
    summary->backAction();
    EXPECT_FALSE(Singleton::shared().isTaxiTask);
    // Read without settling, so backAction must give its answer before it returns.
    EXPECT_EQ(answers, std::vector<bool>{false});
    ASSERT_TRUE(settle([&] { return closed(); }));

    // Singleton holds this same task object, so changing it here is enough. With vertical 0 the
    // answer depends on activeTasks: 1 gives true, 0 gives no call.
    task->vertical = 0;
    agent->activeTasks = 1;
    Singleton::shared().fleetDetails = agent;
    answers.clear();
    present();
    summary->backAction();
    EXPECT_EQ(answers, std::vector<bool>{true});
    ASSERT_TRUE(settle([&] { return closed(); }));

    agent->activeTasks = 0;
    answers.clear();
    present();
    summary->backAction();
    ASSERT_TRUE(settle([&] { return closed(); }));
    // Read after the close, so a callback that came late would be caught as well.
    EXPECT_TRUE(answers.empty());
}

TEST_F(CompletedSummary, SectionsTextsAndBreakdowns)
{
    agent->callTaskAs = "Delivery";
    Singleton::shared().fleetDetails = agent;
    const QList<FormulaFieldsPtr> earnings{FORMULA_FIELDS::initFromJson({{"display_name", "Base"}, {"sum", 4}})};
    present([&](CompletedTaskEarningController &s) {
        s.setProperty("earningsFormulaFields", QVariant::fromValue(earnings));
        // Pricing is switched off while one earnings field is given, so the two detail buttons
        // must differ: pricing hidden and disabled, earnings shown.
        s.setProperty("isPricingAvailable", false);
        s.setProperty("completedTask", true);
        s.setProperty("filledStars", 4);
    });
    EXPECT_EQ(summary->completedLabel->text(), "You have Completed Delivery 4411");
    EXPECT_TRUE(summary->pricingDetailsButton->isHidden());
    EXPECT_FALSE(summary->pricingDetailsButton->isEnabled());
    EXPECT_FALSE(summary->earningsDetailsButton->isHidden());
    EXPECT_EQ(summary->ratingView->filledStars, 4);
    // With this attribute Qt passes mouse events by the widget, so the four stars are shown but
    // cannot be changed by a tap.
    EXPECT_TRUE(summary->ratingView->testAttribute(Qt::WA_TransparentForMouseEvents));
    summary->showEarningsDetail();
    // Read straight after the call, so the breakdown must be presented before showEarningsDetail
    // returns.
    auto *detail = qobject_cast<EarningDetailController *>(summary->presentedViewController());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->forCompletedTask);
    EXPECT_TRUE(detail->forEarningDetails);
    EXPECT_EQ(detail->formulaFields.size(), 1);

    kit::UserDefaults::standard().setString(keys::locale, "fr");
    // With fr the agent's own "Delivery" gives way to "Task". The text is asked for afresh,
    // because the label was filled under the earlier language.
    EXPECT_EQ(summary->completedLineText(), "You have Completed Task 4411");
    // The defaults are shared by the whole process, so fr would otherwise reach the tests that
    // follow.
    kit::UserDefaults::standard().setString(keys::locale, "en");
}

} // namespace
} // namespace drovel::test
