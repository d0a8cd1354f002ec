// The transfer history against the stand-in's ten transfers: pages of seven, the empty state, a
// pull that starts over, and the rows the transfer cell shows.
#include "support/SimScreenFixture.h"

#include "model/TransferHistory.h"
#include "net/APIPaths.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "wallet/TransactionCell.h"
#include "wallet/TransactionHistory.h"
#include "widgets/CopyableLabel.h"
#include "widgets/JobListTable.h"

#include "kit/core/DateFormatter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::test {
namespace {

// Shares the request path and the helpers that open the screen, reach a row and read back the
// offsets asked for. The tests compare those offsets to see which pages were requested and in what
// order.
class TransferHistory : public SimScreenFixture {
protected:
    const QString path = api::readTransferHistoryFleet;

    // Waits for a recorded request and at least one row, then lets outstanding replies finish, so
    // a test starts from a quiet screen. It does not suit an empty or held reply, where no row
    // would come; those tests push the screen themselves.
    TransactionHistory *open()
    {
        auto *screen = qobject_cast<TransactionHistory *>(push(TransactionHistory::identifier));
        settle([&] { return !sim.requests(path).isEmpty() && screen->numberOfRows(*screen->transactionTable, 0) > 0; });
        settleReplies();
        return screen;
    }
    // Scrolls the row into view before asking for its cell. The result is null when there is no
    // cell or it is of another class.
    static TransactionCell *cell(TransactionHistory *screen, int row)
    {
        screen->transactionTable->scrollToRow({0, row}, kit::TableView::ScrollPosition::top);
        return qobject_cast<TransactionCell *>(screen->transactionTable->cellForRow({0, row}));
    }
    QList<int> offsets() const
    {
        QList<int> out;
        // The loop variable has the name of the method it loops over. The range is evaluated
        // before the variable is in scope, so asked(path) still calls the method.
        for (const QJsonObject &asked : asked(path))
            out << asked.value("offset").toInt();
        return out;
    }
};

TEST_F(TransferHistory, PagesOfSevenUntilTheTotalAndAPullStartsOver)
{
    // The list's end is in view at once, so the second page follows the first.
    TransactionHistory *screen = open();
    // Ten rows are the first page of seven plus the remaining three.
    settle([&] { return screen->numberOfRows(*screen->transactionTable, 0) == 10; });
    EXPECT_EQ(asked(path).first().value("limit").toInt(), 7);
    EXPECT_EQ(asked(path).first().value("fleet_id").toInt(), 77);
    // Goes to the end of the full list, the place where a further page would be asked for if the
    // total were not respected.
    screen->transactionTable->scrollToRow({0, 9}, kit::TableView::ScrollPosition::bottom);
    settleReplies();
    EXPECT_EQ(offsets(), (QList<int>{0, 7})) << "no third page";
    EXPECT_DOUBLE_EQ(screen->heightForFooter(*screen->transactionTable, 0), 0.01);

    screen->refreshControl->pull();
    EXPECT_DOUBLE_EQ(screen->heightForFooter(*screen->transactionTable, 0), 0.01) << "a pull hides the footer";
    // Two requests from opening the screen and two more after the pull, which loads both pages
    // again from offset 0.
    settle([&] { return sim.requests(path).size() == 4; });
    settleReplies();
    EXPECT_EQ(offsets(), (QList<int>{0, 7, 0, 7}));
    EXPECT_EQ(screen->numberOfRows(*screen->transactionTable, 0), 10) << "the new pages replace the old rows";
}

// A pull while a page is on its way: that page belongs to the list the pull replaces, so it is
// dropped, and the new list's second page is asked for once and added once.
TEST_F(TransferHistory, APullDuringAPageLoadAddsEveryRowOnce)
{
    // Row names carry the list and the position, so page("A", 7, 3) holds A8, A9 and A10. This
    // lets the final check tell which list each row came from. The total stays 10 whatever the
    // page size, so seven rows leave one more page to ask for.
    const auto page = [](const QString &list, int offset, int rows) {
        QJsonArray history;
        for (int i = 0; i < rows; ++i)
            history.append(QJsonObject{{"job_id", list + QString::number(offset + i + 1)}, {"is_transfered", 1},
                                       {"amount", 1}, {"currency", "usd"}});
        return QJsonObject{{"status", 200}, {"data", QJsonObject{{"total_count", 10}, {"transfer_history", history}}}};
    };
    sim.setReply(path, sim::SimReply::json(page("A", 0, 7)));
    // With this failure set, requests are held until answerHeld gives them a reply. That lets the
    // test decide when each page arrives.
    sim.setFailure(path, sim::Failure::timeout);
    auto *screen = qobject_cast<TransactionHistory *>(push(TransactionHistory::identifier));
    settle([&] { return sim.heldCount() == 1; });
    sim.answerHeld(sim::SimReply::json(page("A", 0, 7)));
    // The end of the seven rows is in view: the second page goes out and is held.
    settle([&] { return sim.heldCount() == 1 && sim.requests(path).size() == 2; });
    ASSERT_EQ(offsets(), (QList<int>{0, 7}));

    // Requests sent from here on are answered again, while the second page of list A stays held.
    // The fixed reply is removed as well, so that the route below can answer by offset.
    sim.setFailure(path, std::nullopt);
    sim.clearReply(path);
    // The handler captures page by reference, which holds because page lives until the end of the
    // test. Offset 0 gets seven rows and a later offset three, ten in all.
    sim.addRoute({path, "POST", {}, true, [&page](const sim::RecordedRequest &request, sim::PlatformSim &) {
                      const int offset = request.parameters.value("offset").toInt();
                      return sim::SimReply::json(page("B", offset, offset == 0 ? 7 : 3));
                  }});
    screen->refreshControl->pull();
    settle([&] { return screen->numberOfRows(*screen->transactionTable, 0) == 10; });
    // The old page is answered only after list B is complete, the latest moment it could do harm.
    // If it were still accepted, A8 to A10 would follow B10.
    sim.answerHeld(sim::SimReply::json(page("A", 7, 3)));
    settleReplies();
    // Two requests belong to each list. A third offset of 7 after the pull would mean that the
    // second page was asked for twice.
    EXPECT_EQ(offsets(), (QList<int>{0, 7, 0, 7}));
    QStringList jobs;
    for (const auto &row : screen->transactionsModel.transactionsArray)
        jobs << row->jobId;
    EXPECT_EQ(jobs, (QStringList{"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10"}));
}

TEST_F(TransferHistory, RowsShowTheJobTimeAmountAndStatus)
{
    // Times are shown in the current zone, so it is fixed here to keep the result independent of
    // the machine. The empty value at the end of the test takes the setting back.
    kit::TimeZones::setCurrentForTests("UTC");
    TransactionHistory *screen = open();
    TransactionCell *first = cell(screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->jobIdLabel->text(), "#880000");
    EXPECT_EQ(first->statusLabel->text(), "Successful");
    // Only the frame of the text is checked, the label in front and the currency in brackets
    // behind; the amount itself is left open.
    EXPECT_TRUE(first->amountLabel->text().startsWith("Amount: ") && first->amountLabel->text().endsWith(" (usd)"));
    EXPECT_TRUE(first->timeLabel->text().contains("2026")) << first->timeLabel->text().toStdString();
    // The labels of row 0 are read before this call, because it scrolls the table and cells can be
    // reused for other rows.
    TransactionCell *failed = cell(screen, 3);
    EXPECT_EQ(failed->jobIdLabel->text(), "#880003") << "a job id sent as a number";
    EXPECT_EQ(failed->statusLabel->text(), "Failed");
    EXPECT_EQ(kit::View::backgroundColor(failed->statusOuterView), TransactionCell::failureColor);
    EXPECT_EQ(failed->reasonForFailed->text(), "Reason: Insufficient platform balance");
    kit::TimeZones::setCurrentForTests({});
}

TEST_F(TransferHistory, AnEmptyHistoryAndAnEndedSession)
{
    // A total of 0 with an empty list is a successful reply, and it leads to the empty view, not
    // to an error.
    sim.setReply(path, sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"total_count", 0}, {"transfer_history", QJsonArray()}}}}));
    auto *screen = qobject_cast<TransactionHistory *>(push(TransactionHistory::identifier));
    settle([&] { return bool(screen->runningJobsView); });
    // The cast brings both sides to QWidget pointers, so the comparison asks whether they are the
    // same widget.
    EXPECT_EQ(screen->transactionTable->backgroundView(), static_cast<QWidget *>(screen->runningJobsView.data()));
    EXPECT_DOUBLE_EQ(screen->heightForFooter(*screen->transactionTable, 0), 0.01);
    EXPECT_TRUE(screen->navigation->editButton->isHidden()) << "no verified payout account";

    // Status 101 in the body marks the session as ended. The pull then has to bring up an alert on
    // the navigation controller.
    sim.setReply(path, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    Singleton::shared().appWindow = window.get();
    screen->refreshControl->pull();
    settle([&] { return qobject_cast<kit::AlertController *>(nav->presentedViewController()); });
    ASSERT_TRUE(qobject_cast<kit::AlertController *>(nav->presentedViewController()));

    // Signed in again: a failed pull tells the agent.
    SessionEpoch::begin();
    // The token and the agent's details are put back before the next pull, so that it runs as a
    // signed-in request and its failure is not taken for another ended session.
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    Singleton::shared().fleetDetails = agent;
    // The 101 reply set above is still in place, but this failure decides the answer: a body that
    // is HTML, not JSON, ends in the general message.
    sim.setFailure(path, sim::Failure::htmlBody);
    screen->refreshControl->pull();
    // The result of the wait is not used, so the check after it is what fails the test if the
    // message never comes.
    settle([&] { return messages.contains("Unable to process the request. Please try again"); });
    EXPECT_TRUE(messages.contains("Unable to process the request. Please try again"));
}

TEST_F(TransferHistory, TheEditButtonShowsForAVerifiedAccount)
{
    // Both values are set before the screen opens. Status 1 is the verified state; the test above
    // sees the button hidden without such an account.
    agent->bankInfoRequired = 0;
    agent->stripeDetails = std::make_shared<StripeDetails>();
    agent->stripeDetails->status = 1;
    TransactionHistory *screen = open();
    EXPECT_FALSE(screen->navigation->editButton->isHidden());
}

TEST(TransferRecords, ValuesInEveryFormTheyCome)
{
    struct Case {
        const char *json;
        bool transferred;
        const char *jobId;
        const char *amount;
    };
    // Numbers and texts follow different rules for is_transfered. As a number 1 counts and 2 does
    // not, but as text anything counts except 0, blank text and false in any case, so "2" and
    // "pending" are true. Amounts show at least one decimal and at most two here: 150 gives 150.0
    // and 12.346 gives 12.35. An amount that cannot be read gives 0.0, and a null job id gives
    // empty text.
    const Case cases[] = {
        {R"({"is_transfered":"0","job_id":1234,"amount":150})", false, "1234", "150.0"},
        {R"({"is_transfered":"1","job_id":"77","amount":"12.346"})", true, "77", "12.35"},
        {R"({"is_transfered":true,"amount":"x"})", true, "", "0.0"},
        {R"({"is_transfered":2})", false, "", "0.0"},
        {R"({"is_transfered":1,"job_id":null})", true, "", "0.0"},
        {R"({"is_transfered":"false"})", false, "", "0.0"},
        {R"({"is_transfered":""})", false, "", "0.0"},
        {R"({"is_transfered":"FALSE"})", false, "", "0.0"},
        {R"({"is_transfered":"true"})", true, "", "0.0"},
        {R"({"is_transfered":"False"})", false, "", "0.0"},
        {R"({"is_transfered":" "})", false, "", "0.0"},
        {R"({"is_transfered":"2"})", true, "", "0.0"},
        {R"({"is_transfered":"yes"})", true, "", "0.0"},
        {R"({"is_transfered":"pending"})", true, "", "0.0"},
    };
    for (const Case &c : cases) {
        const TransactionsHistory record(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(record.isTransferred, c.transferred) << c.json;
        EXPECT_EQ(record.jobId, c.jobId) << c.json;
        EXPECT_EQ(record.amount.displayText(), c.amount) << c.json;
    }
    // The total is read from text as well as from a number. The entry 5 is not an object and is
    // skipped, while the two empty objects still become records, so three entries give two.
    const FleetTransactions page(QJsonDocument::fromJson(R"({"total_count":"10","transfer_history":[{},5,{}]})").object());
    EXPECT_EQ(page.totalCount, 10);
    EXPECT_EQ(page.transactionsArray.size(), 2);
}

TEST(TransactionCellRows, AReusedRowKeepsNothingOfItsLastPayout)
{
    // One cell is filled three times in a row, as a table does with a reused row, so each call
    // must set or clear what the one before left.
    TransactionCell cell;
    cell.configurePayout("", "10:00", "", false, true, "");
    EXPECT_EQ(cell.jobIdLabel->text(), "#");
    EXPECT_EQ(cell.amountLabel->text(), "");
    EXPECT_EQ(cell.statusLabel->text(), "Pending");
    EXPECT_EQ(kit::View::backgroundColor(cell.statusOuterView), TransactionCell::pendingColor);
    EXPECT_EQ(cell.reasonForFailed->text(), "Reason: ");
    // Both flags are true and a reason is passed. Success decides the text and the colour, and the
    // reason label is emptied although "late" was given.
    cell.configurePayout("9", "10:00", "150.0", true, true, "late");
    EXPECT_EQ(cell.amountLabel->text(), "Amount: 150.0");
    EXPECT_EQ(cell.statusLabel->text(), "Successful") << "successful wins over pending";
    EXPECT_EQ(kit::View::backgroundColor(cell.statusOuterView), TransactionCell::successColor);
    EXPECT_EQ(cell.reasonForFailed->text(), "");
    // A transfer has no pending flag, so a false success can only mean Failed.
    cell.configureTransfer("9", "", "1.0", false, "");
    EXPECT_EQ(cell.statusLabel->text(), "Failed");
}

} // namespace
} // namespace drovel::test
