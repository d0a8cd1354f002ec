// The earning detail: a week's task with its report asked at every appearance, and the completed
// task's earnings or pricing lines as given.
#include "EarningsFixture.h"

#include "earnings/EarningCell.h"
#include "earnings/EarningDetailController.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/UserDefaults.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>

namespace drovel::test {
namespace {

// Serves both ways into the screen: openTask pushes a week's task, which asks for its report,
// while the completed-task test presents a controller from make() whose lines are already filled
// in.
class EarningDetail : public EarningsFixture {
protected:
    const QString path = QStringLiteral("fetch_fleet_job_report");

    EarningDetailController *make()
    {
        return qobject_cast<EarningDetailController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(EarningDetailController::identifier));
    }
    EarningDetailController *openTask(qint64 id)
    {
        EarningDetailController *detail = make();
        detail->taskJob = WEEK_JOBS::initFromJson({{"job_id", id}, {"total", "12"}, {"date", "2026-12-14"}});
        nav->pushViewController(detail, false);
        // Requests are counted over the whole test, so a second openTask passes this wait at once
        // and relies on settleReplies; a test that needs the second answer waits for its effect as
        // well.
        settle([&] { return !sim.requests(path).isEmpty(); });
        settleReplies();
        return detail;
    }
    static QString title(EarningDetailController *detail) { return detail->navigation->titleLabel->text(); }
    static QString noData(EarningDetailController *detail)
    {
        // An empty result means either no background view or one without the label, so a missing
        // view never dereferences null.
        QWidget *background = detail->earningDetailTable->backgroundView();
        auto *label = background ? background->findChild<QLabel *>("noDataLabel") : nullptr;
        return label ? label->text() : QString();
    }
};

TEST_F(EarningDetail, AWeeksTaskShowsItsRowAndTheReportsLinesOnce)
{
    EarningDetailController *detail = openTask(4411);
    EXPECT_EQ(title(detail), "4411");
    ASSERT_FALSE(asked(path).isEmpty());
    EXPECT_EQ(asked(path).first().value("job_id").toInteger(), 4411);
    ASSERT_EQ(detail->formulaFields.size(), 3);
    EXPECT_EQ(detail->formulaFields[2]->type, 2);
    // The only row of section 0 is the task itself; for a completed task the same section is
    // empty.
    EXPECT_EQ(detail->numberOfRows(*detail->earningDetailTable, 0), 1);
    auto *row = qobject_cast<EarningCell *>(detail->earningDetailTable->cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->dot->isHidden());
    EXPECT_DOUBLE_EQ(row->leadingConstraint, 20);
    EXPECT_TRUE(noData(detail).isEmpty());
    // Shown again: asked again, the lines replaced rather than added.
    nav->pushViewController(new kit::ViewController, false);
    // Popping the blank controller makes the detail appear a second time, which sends request
    // number two. Had the lines been appended, the count below would be 6.
    nav->popViewController(false);
    settle([&] { return sim.requests(path).size() == 2; });
    settleReplies();
    EXPECT_EQ(detail->formulaFields.size(), 3);
}

TEST_F(EarningDetail, RepliesWithoutLinesShowNoData)
{
    // A successful reply whose data is an empty object: no lines come out of it, so the table
    // falls back to its no-data text.
    sim.setReply(path, sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonObject{}}}));
    EarningDetailController *detail = openTask(1);
    EXPECT_EQ(noData(detail), "No data found");
    nav->popViewController(false);
    sim.setFailure(path, sim::Failure::htmlBody);
    detail = openTask(2);
    settle([&] { return messages.contains("Unable to process the request. Please try again"); });
    EXPECT_EQ(messages.last(), "Unable to process the request. Please try again");
    EXPECT_EQ(noData(detail), "No data found");
}

TEST_F(EarningDetail, CompletedTaskTitlesAndHeaders)
{
    struct Case {
        QString language, taskWord, title;
    };
    // The agent's own word for a task is used only when it is not empty and the language is
    // English: "Delivery" gives "Delivery Completed" in en, but "Task Completed" in fr.
    for (const Case &c : QList<Case>{{"en", "Delivery", "Delivery Completed"},
                                     {"en", "", "Task Completed"},
                                     {"fr", "Delivery", "Task Completed"}}) {
        kit::UserDefaults::standard().setString(keys::locale, c.language);
        agent->callTaskAs = c.taskWord;
        // Language and agent are shared state, so both are set before the controller of this pass
        // is made.
        Singleton::shared().fleetDetails = agent;
        EarningDetailController *detail = make();
        detail->forCompletedTask = true;
        detail->forEarningDetails = false;
        detail->formulaFields = {FORMULA_FIELDS::initFromJson({{"display_name", "Fare"}, {"sum", 3}})};
        nav->present(detail, false);
        settle();
        EXPECT_EQ(title(detail), c.title);
        EXPECT_EQ(detail->numberOfRows(*detail->earningDetailTable, 0), 0);
        auto *header = detail->makeSectionHeader(1);
        EXPECT_EQ(header->findChild<QLabel *>("sectionTitle")->text(), "PRICING DETAILS");
        // The header was made directly for the test and never handed to a table, so the test
        // deletes it.
        delete header;
        detail->backAction();
        // The next pass presents on the same navigation controller, so this dismissal has to
        // finish first.
        settle([&] { return !nav->presentedViewController(); });
    }
    EXPECT_TRUE(sim.requests(path).isEmpty());
}

} // namespace
} // namespace drovel::test
