// The payout-method screen and its three forms against the stand-in: periods of six days, the paged
// log with its guard, the registered method's rows, deletion, and what each form checks and sends.
#include "support/SimScreenFixture.h"

#include "model/PaytmModel.h"
#include "net/APIPaths.h"
#include "net/RequestRegistry.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "wallet/PaymentTypeViewController.h"
#include "wallet/PayoutForms.h"
#include "wallet/TransactionCell.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/View.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

namespace drovel::test {
namespace {

// The amount is a raw JSON value so that a test can send it as a number or as text;
// LogRowsAndTheEmptyState sends both. The job id is 42 for each row, so a test that must tell rows
// apart replaces it, as periodPage does.
QJsonObject logEntry(int status, const QJsonValue &amount = 150)
{
    return {{"job_id", 42}, {"status", status}, {"amount", amount}, {"statusMessage", "Bank busy"},
            {"creation_datetime", "2026-12-10T10:00:00.000Z"}};
}

// The total and the row count are independent, so a reply can announce more than it carries:
// logReply(45, 20) is a first page with 25 rows still to ask for, and logReply(0, 0) is an empty
// period.
QJsonObject logReply(int total, int rows)
{
    QJsonArray history;
    for (int i = 0; i < rows; ++i)
        history.append(logEntry(1));
    return {{"status", 200}, {"data", QJsonObject{{"total_count", total}, {"transaction_history", history}}}};
}

QJsonObject detailsReply(const QJsonObject &method) { return {{"status", 200}, {"message", "ok"}, {"data", method}}; }

class PayoutMethods : public SimScreenFixture {
protected:
    const QString logPath = api::getPaytmTransactionLogs;
    const QString detailsPath = api::getPaytmDetails;

    // The zone and the clock are fixed after the base set-up and before a screen opens, because
    // the tests compare whole date strings. With now at 12 December 2026, 10:00 UTC, the opening
    // period runs from 6 December 10:00 to that moment.
    void SetUp() override
    {
        SimScreenFixture::SetUp();
        kit::TimeZones::setCurrentForTests("UTC");
        kit::Clock::setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
    }
    // The stored method lives in a singleton that outlives the test; left there, it could prefill
    // a form in the next one. The zone override is process-wide too. The base tear-down runs last,
    // in the reverse order of SetUp.
    void TearDown() override
    {
        Singleton::shared().paytmDataModel.reset();
        kit::TimeZones::setCurrentForTests({});
        SimScreenFixture::TearDown();
    }
    // Returns once the log and the registered method have both been asked for, the method list is
    // filled and the replies are handled. The log's guard may still be running then, so a test
    // that wants its next step to send at once calls afterGuard() first.
    PaymentTypeViewController *open()
    {
        auto *screen = qobject_cast<PaymentTypeViewController *>(push(PaymentTypeViewController::identifier));
        settle([&] { return !sim.requests(logPath).isEmpty() && !sim.requests(detailsPath).isEmpty() && !screen->arrBankDetails.isEmpty(); });
        settleReplies();
        return screen;
    }
    // Lets the log's guard lapse.
    static void afterGuard() { advance(PaymentTypeViewController::pagingGuard + 0.1); }
    // Asks the screen for its cells as the table would and gives one string per row. A row whose
    // change and delete strip is visible gets a suffix, so a single list comparison covers the
    // titles, their order and where the buttons are. A cell of another class shows as "?" instead
    // of crashing the test.
    QStringList sectionTitles(PaymentTypeViewController *screen, int section)
    {
        QStringList out;
        for (int row = 0; row < screen->numberOfRows(*screen->selectionItemTableView, section); ++row) {
            auto *cell = qobject_cast<SelectionPatymMeathTableViewCell *>(
                screen->cellForRow(*screen->selectionItemTableView, {section, row}));
            out << (cell ? cell->titlelabel->text() + (cell->viewChgDelBtn->isHidden() ? "" : " [change|delete]") : "?");
        }
        return out;
    }
    // Null while nothing is presented or when the presented controller is not an alert, which lets
    // the tests wait on it both for an alert to appear and for it to go.
    kit::AlertController *alert() const
    {
        return qobject_cast<kit::AlertController *>(nav->presentedViewController());
    }
};

TEST_F(PayoutMethods, PeriodsOfSixDaysStepBothWays)
{
    // Whole periods in one page, longer than the table: every request here is a period's first.
    sim.setReply(logPath, sim::SimReply::json(logReply(20, 20)));
    PaymentTypeViewController *screen = open();
    // The local variable hides the fixture's asked() from here on, hence the this-> in the rest of
    // this test.
    QJsonObject asked = this->asked(logPath).last();
    EXPECT_EQ(asked.value("starting_datetime").toString(), "2026-12-06 10:00:00");
    EXPECT_EQ(asked.value("ending_datetime").toString(), "2026-12-12 10:00:00");
    EXPECT_EQ(asked.value("offset").toInt(), 0);
    EXPECT_EQ(asked.value("limit").toInt(), 20);
    // The label has the day of each end but only the month and year of the later one. A period
    // from 30 November to 6 December therefore reads "30-06 December 2026".
    EXPECT_EQ(screen->lblCenterDate->text(), "06-12 December 2026");
    // Each reply handled, then the guard let lapse.
    const auto answered = [&](int requests) {
        settle([&] { return sim.requests(logPath).size() == requests; });
        settleReplies();
        afterGuard();
    };
    answered(1);
    screen->tapLeftDate();
    EXPECT_EQ(screen->lblCenterDate->text(), "30-06 December 2026");
    answered(2);
    EXPECT_EQ(this->asked(logPath).last().value("starting_datetime").toString().toStdString(), "2026-11-30 10:00:00");
    screen->tapLeftDate();
    EXPECT_EQ(screen->lblCenterDate->text(), "24-30 November 2026");
    answered(3);
    // A second step while the first period's request is out: that reply fills nothing, and the
    // chosen period is asked for once the guard lifts.
    answered(int(sim.requests(logPath).size()));
    settleReplies();
    afterGuard();
    // Counts first-page requests for the opening period. The one sent when the screen opened is
    // already among them, so the checks below compare with the count taken before the steps and
    // not with zero.
    const auto chosenAsked = [&] {
        int n = 0;
        for (const QJsonObject &a : this->asked(logPath))
            n += a.value("starting_datetime").toString() == "2026-12-06 10:00:00" && a.value("offset").toInt() == 0;
        return n;
    };
    const int before = chosenAsked();
    // Also the index of the next request to be sent, which is how the first step's request is
    // picked out below even if others follow it.
    const auto sent = sim.requests(logPath).size();
    // From 24-30 November the first step goes to 30-06 December and sends its request at once. The
    // second reaches 06-12 December while that request is still out, so it can only change the
    // choice and the label.
    screen->tapRightDate();
    screen->tapRightDate();
    EXPECT_EQ(screen->lblCenterDate->text(), "06-12 December 2026");
    settle([&] { return sim.requests(logPath).size() > sent; });
    settleReplies();
    EXPECT_EQ(this->asked(logPath).value(int(sent)).value("starting_datetime").toString().toStdString(), "2026-11-30 10:00:00");
    // The reply that has arrived belongs to the period starting on 30 November. Putting its 20
    // rows in the table would show them under the label of 06-12 December.
    EXPECT_EQ(screen->numberOfRows(*screen->selectionItemTableView, 0), 0) << "another period's reply";
    EXPECT_EQ(chosenAsked(), before) << "nothing is sent within the guard";
    afterGuard();
    settle([&] { return chosenAsked() == before + 1; });
    EXPECT_EQ(chosenAsked(), before + 1);
    EXPECT_EQ(this->asked(logPath).last().value("ending_datetime").toString().toStdString(), "2026-12-12 10:00:00");
    settle([&] { return screen->numberOfRows(*screen->selectionItemTableView, 0) == 20; });
    EXPECT_EQ(screen->numberOfRows(*screen->selectionItemTableView, 0), 20);
    settleReplies();
    afterGuard();
    EXPECT_EQ(chosenAsked(), before + 1) << "asked once";

    // Without a connection a step is refused as a whole: the label must not move to a period that
    // could not be asked for. Reachability is shared, so it is forced back on before the last
    // step.
    kit::Reachability::shared().force(false);
    screen->tapRightDate();
    EXPECT_EQ(screen->lblCenterDate->text(), "06-12 December 2026");
    EXPECT_TRUE(messages.contains("Unable to connect with the server. Check your internet connection and try again."));
    kit::Reachability::shared().force(true);
    screen->tapRightDate();
    EXPECT_EQ(screen->lblCenterDate->text(), "12-18 December 2026") << "periods after today may be chosen";
}

TEST_F(PayoutMethods, PeriodsKeepTheirClockTimeAcrossTheSpringChange)
{
    // 1 April 2026, 10:00 in London (summer time); the clocks went forward on 29 March.
    kit::TimeZones::setCurrentForTests("Europe/London");
    // 09:00 UTC is 10:00 in London on this date.
    kit::Clock::setNow(QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC));
    PaymentTypeViewController *screen = open();
    // The six days are calendar days, not 144 hours. The end is 09:00 UTC; taking 144 hours off
    // gives 26 March 09:00 UTC, which is 09:00 in London because the clocks had not yet changed.
    // The start must still read 10:00.
    EXPECT_EQ(asked(logPath).last().value("starting_datetime").toString().toStdString(), "2026-03-26 10:00:00");
    EXPECT_EQ(asked(logPath).last().value("ending_datetime").toString().toStdString(), "2026-04-01 10:00:00");
    settleReplies();
    afterGuard();
    screen->tapLeftDate();
    settle([&] { return sim.requests(logPath).size() == 2; });
    // The new period ends where the last one began, and both of its ends lie before the change.
    // The clock time must survive a step as well as the opening calculation.
    EXPECT_EQ(asked(logPath).last().value("starting_datetime").toString().toStdString(), "2026-03-20 10:00:00");
    EXPECT_EQ(screen->lblCenterDate->text(), "20-26 March 2026");
}

// The request's period is written for the platform, whatever the device's digits and calendar; the
// label stays in the device's language.
TEST_F(PayoutMethods, PeriodsAreSentInAsciiDigitsAndTheGregorianCalendar)
{
    // These locales differ from the platform's format in their digits, and the Thai and Persian
    // ones also in their usual calendar. A formatter that followed the device would send a
    // different year or digits the platform does not expect.
    const kit::Device::Language languages[] = {{"mr", "", "IN"}, {"th", "", "TH"}, {"ar", "", "EG"}, {"fa", "", "IR"}};
    for (const kit::Device::Language &language : languages) {
        SCOPED_TRACE(language.language.toStdString());
        // Set again for each language, so that each pass opens its screen at exactly 10:00:00, the
        // time the expected strings contain.
        kit::Clock::setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
        kit::Device::setPreferredLanguage(language);
        // Requests from earlier languages stay in the list, so this pass reads only those from
        // this index on.
        const auto before = sim.requests(logPath).size();
        auto *screen = qobject_cast<PaymentTypeViewController *>(push(PaymentTypeViewController::identifier));
        settle([&] { return sim.requests(logPath).size() > before; });
        EXPECT_NE(screen->lblCenterDate->text(), "06-12 December 2026") << "the label is the device's";
        settleReplies();
        afterGuard();
        screen->tapLeftDate();
        settleReplies();
        afterGuard();
        settleReplies();
        afterGuard();
        // A set, because a period may be asked for more than once while the replies settle. What
        // counts is that the opening period and the one before it appear, and no third spelling of
        // either.
        QSet<QString> periods;
        for (const QJsonObject &a : asked(logPath).mid(before))
            periods << a.value("starting_datetime").toString() + " to " + a.value("ending_datetime").toString();
        EXPECT_EQ(periods, (QSet<QString>{"2026-12-06 10:00:00 to 2026-12-12 10:00:00", "2026-11-30 10:00:00 to 2026-12-06 10:00:00"}));
        nav->popViewController(false);
        settle();
    }
    // The preferred language is device-wide state; without this it would carry over into later
    // tests.
    kit::Device::setPreferredLanguage(std::nullopt);
}

// The "All clear" notice belongs to the history tab, but a log request can end while the other tab
// is showing. Both ways of failing must leave the notice hidden there and have it appear on the
// return to the history tab.
TEST_F(PayoutMethods, AFailedLogLeavesThePayoutMethodTabUncovered)
{
    PaymentTypeViewController *screen = open();
    settleReplies();
    afterGuard();
    struct Case {
        const char *road;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"a failed request", [&] { sim.setFailure(logPath, sim::Failure::dropConnection); }},
        {"a refusal", [&] { sim.setReply(logPath, sim::SimReply::json({{"status", 210}, {"message", "Try later"}})); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        // The history tab asks again on any scroll of a log that fits the table; away from it, once
        // that request is answered and its guard has lapsed, the next period is asked at once.
        screen->saveBtnAction(screen->saveBtn);
        settleReplies();
        afterGuard();
        c.fail();
        // Taken after the switch of tab and its leftover request have settled, so exactly one more
        // request means the one sent by the date step.
        const auto before = sim.requests(logPath).size();
        screen->tapLeftDate();
        ASSERT_TRUE(settle([&] { return sim.requests(logPath).size() == before + 1; }));
        settleReplies();
        EXPECT_TRUE(screen->viewNoTask->isHidden()) << "\"All clear\" is the log's, not the methods'";
        screen->historyBtnAction(screen->historyBtn);
        EXPECT_FALSE(screen->viewNoTask->isHidden());
        sim.setFailure(logPath, std::nullopt);
        sim.clearReply(logPath);
        afterGuard();
    }
}

// A total of 45 is fetched as 20, 20 and 5 rows at offsets 0, 20 and 40: the offset is the number
// of rows already held. The footer is 30 high while rows are missing and shrinks to 0.01 once all
// 45 are there.
TEST_F(PayoutMethods, TheLogPagesByTwentyBehindItsGuard)
{
    sim.setReply(logPath, sim::SimReply::json(logReply(45, 20)));
    PaymentTypeViewController *screen = open();
    kit::TableView &table = *screen->selectionItemTableView;
    settle([&] { return screen->numberOfRows(table, 0) == 20; });
    EXPECT_EQ(screen->heightForFooter(table, 0), 30);
    // Building the footer view is what asks for the next page, so this call stands for scrolling
    // to the end of the table. The view is handed to the caller, who deletes it here since no
    // table takes it over.
    delete screen->viewForFooter(table, 0);
    settleReplies();
    EXPECT_EQ(sim.requests(logPath).size(), 1) << "within 0.6 s of the reply nothing is asked";
    afterGuard();
    delete screen->viewForFooter(table, 0);
    settle([&] { return screen->numberOfRows(table, 0) == 40; });
    EXPECT_EQ(asked(logPath).last().value("offset").toInt(), 20);

    sim.setReply(logPath, sim::SimReply::json(logReply(45, 5)));
    afterGuard();
    delete screen->viewForFooter(table, 0);
    settle([&] { return screen->numberOfRows(table, 0) == 45; });
    EXPECT_EQ(asked(logPath).last().value("offset").toInt(), 40);
    EXPECT_DOUBLE_EQ(screen->heightForFooter(table, 0), 0.01);
    afterGuard();
    delete screen->viewForFooter(table, 0);
    settleReplies();
    EXPECT_EQ(sim.requests(logPath).size(), 3) << "all rows held: the footer asks nothing";
}

// A log page of the period starting on `start`: its rows named by job id, 1000 apart per period
// (the 6 December period 0, the one before it 1000, ...) and by their place in the period.
QJsonObject periodPage(const QString &start, int offset, int total)
{
    // Turns the start day into a block of job ids. For "2026-11-30 10:00:00" the first ten
    // characters give the day, 6 days before 6 December, so 6 / 6 * 1000 = 1000 and its rows are
    // 1000, 1001 and so on. Later periods give negative bases.
    const qint64 base = QDate::fromString(start.left(10), "yyyy-MM-dd").daysTo(QDate(2026, 12, 6)) / 6 * 1000;
    QJsonArray history;
    // The last page is short: offset 40 of 45 gives rows 40 to 44. An offset at or past the total
    // gives an empty page.
    for (int i = offset; i < std::min(total, offset + 20); ++i) {
        QJsonObject entry = logEntry(1);
        entry.insert("job_id", base + i);
        history.append(entry);
    }
    return {{"status", 200}, {"data", QJsonObject{{"total_count", total}, {"transaction_history", history}}}};
}

// The log's requests overlap the agent's steps: each reply fills only the list it was asked for,
// and each period is asked for once from its start.
TEST_F(PayoutMethods, ALogReplyFillsOnlyTheListItWasAskedFor)
{
    struct Case {
        const char *overlap;
        std::function<void(PaymentTypeViewController *)> act; // with the first page of 45 held
        QStringList asked;                                    // "start day@offset", after the first page
        QList<int> rows;                                      // the rows held at the end: first, last, count
    };
    // Asks for the next page in the way the table does when its end comes into view.
    const auto footer = [](PaymentTypeViewController *screen) {
        delete screen->viewForFooter(*screen->selectionItemTableView, 0);
    };
    // In the first case page 2 is still out when the agent leaves the period and returns. Its
    // reply belongs to the earlier list and is dropped, and the period is loaded again from offset
    // 0, leaving rows 0 to 19. The period passed through on the way is not asked for. In the
    // second case the 20 rows held must be replaced, not added to.
    const Case cases[] = {
        {"page 2 out, then a period away and back",
         [&](PaymentTypeViewController *screen) {
             footer(screen);
             screen->tapLeftDate();
             screen->tapRightDate();
         },
         {"12-06@20", "12-06@0"}, {0, 19, 20}},
        {"a period step with rows held", [&](PaymentTypeViewController *screen) { screen->tapLeftDate(); },
         {"11-30@0"}, {1000, 1019, 20}},
    };
    sim.setReply(logPath, sim::SimReply::json(periodPage("2026-12-06", 0, 45)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overlap);
        kit::Clock::setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
        PaymentTypeViewController *screen = open();
        settleReplies();
        afterGuard();
        ASSERT_EQ(screen->transactionsModel.transactionsArray.size(), 20);
        // Drops the opening request from the record, so the list compared below starts with what
        // the overlap itself sent.
        sim.clearRequests();
        // From here the log's requests are held instead of answered, which keeps one outstanding
        // while the agent steps. It has to follow open(), which needs its first page.
        sim.setFailure(logPath, sim::Failure::timeout);
        c.act(screen);
        // Each request the screen sends is answered with the page it asked for, one at a time, each
        // after the guard of the one before has lapsed.
        for (int round = 0; round < 6; ++round) {
            ASSERT_TRUE(settleRepliesBeside(1));
            if (!settle([&] { return sim.heldCount() == RequestRegistry::shared().runningCount(); }) || sim.heldCount() == 0)
                break;
            // The screen has one log request out at a time, so the last one recorded is the one
            // held. The page is built from that request's own start and offset, so a reply put in
            // the wrong list shows up in the job ids.
            const QJsonObject a = asked(logPath).last();
            sim.answerHeld(sim::SimReply::json(periodPage(a.value("starting_datetime").toString(), a.value("offset").toInt(), 45)));
            settleReplies();
            afterGuard();
        }
        // Shortens each request to its start day and offset: characters 5 to 9 of "2026-12-06
        // 10:00:00" are "12-06", which with offset 20 gives "12-06@20".
        QStringList asks;
        for (const QJsonObject &a : asked(logPath))
            asks << a.value("starting_datetime").toString().mid(5, 5) + "@" + QString::number(a.value("offset").toInt());
        EXPECT_EQ(asks, c.asked);
        const auto &rows = screen->transactionsModel.transactionsArray;
        ASSERT_FALSE(rows.isEmpty());
        // First, last and count together reveal a mixed list. If the late page 2 had been added to
        // the reloaded first page, this would read 0, 39, 40 instead of 0, 19, 20.
        EXPECT_EQ((QList<int>{rows.first()->jobId.toInt(), rows.last()->jobId.toInt(), int(rows.size())}), c.rows);
        EXPECT_EQ(screen->numberOfRows(*screen->selectionItemTableView, 0), rows.size());
        sim.setFailure(logPath, std::nullopt);
        nav->popViewController(false);
        settle();
    }
}

TEST_F(PayoutMethods, LogRowsAndTheEmptyState)
{
    sim.setReply(logPath, sim::SimReply::json({{"status", 200},
                                               {"data", QJsonObject{{"total_count", 3},
                                                                    {"transaction_history", QJsonArray{logEntry(2, "12.345"), logEntry(5, 99.999), logEntry(1)}}}}}));
    PaymentTypeViewController *screen = open();
    kit::TableView &table = *screen->selectionItemTableView;
    settle([&] { return screen->numberOfRows(table, 0) == 3; });
    auto *pending = qobject_cast<TransactionCell *>(screen->cellForRow(table, {0, 0}));
    ASSERT_TRUE(pending);
    // Status 2 reads as pending and 5, further down, as failed.
    EXPECT_EQ(pending->statusLabel->text(), "Pending");
    EXPECT_EQ(pending->reasonForFailed->text(), "Reason: Bank busy");
    // Amounts are rounded to two decimals, whether sent as text or as a number. Trailing zeros are
    // cut back to one, so 99.999 becomes 100.0 and not 100.00.
    EXPECT_EQ(pending->amountLabel->text(), "Amount: 12.35");
    EXPECT_EQ(pending->jobIdLabel->text(), "#42");
    auto *failed = qobject_cast<TransactionCell *>(screen->cellForRow(table, {0, 1}));
    EXPECT_EQ(failed->statusLabel->text(), "Failed");
    EXPECT_EQ(failed->amountLabel->text(), "Amount: 100.0");
    EXPECT_TRUE(screen->viewNoTask->isHidden());

    sim.setReply(logPath, sim::SimReply::json(logReply(0, 0)));
    // Without this the step could fall within the guard, and the request for the empty period
    // would be put off.
    afterGuard();
    screen->tapLeftDate();
    settle([&] { return !screen->viewNoTask->isHidden(); });
    EXPECT_FALSE(screen->viewNoTask->isHidden());
    EXPECT_TRUE(screen->lblAllClear->text().contains("All clear"));
    EXPECT_TRUE(screen->lblAllClear->text().contains("Looks like you have no transactions for this period"));
}

TEST_F(PayoutMethods, TheRegisteredMethodShowsItsDetailsWithChangeAndDelete)
{
    // Transfer mode 2 is the bank account, which is section 1 of the table: the section is the
    // mode less one. The empty IFSC gets no row, so the section has its title, the account, the
    // phone number and the buttons, which puts the buttons at row 3.
    sim.setReply(detailsPath, sim::SimReply::json(detailsReply({{"transferMode", 2}, {"beneficiaryAccount", "000123456789"},
                                                                {"beneficiaryIFSC", ""}, {"beneficiaryPhoneNo", "9876543210"}})));
    PaymentTypeViewController *screen = open();
    screen->saveBtnAction(screen->saveBtn);
    EXPECT_FALSE(screen->isHistory);
    EXPECT_EQ(screen->headingLabel->text(), "Select Payment Reception Method:");
    EXPECT_EQ(screen->selectedCheckBox, 1);
    EXPECT_EQ(Singleton::shared().fleetDetails->paytm_transfer_mode, 2);
    EXPECT_EQ(sectionTitles(screen, 0), QStringList{"UPI"});
    EXPECT_EQ(sectionTitles(screen, 1),
              (QStringList{"Bank Details", "000123456789", "9876543210", "Chg Del [change|delete]"}));
    EXPECT_EQ(sectionTitles(screen, 2), QStringList{"Paytm"});

    // Delete: Cancel sends nothing; OK clears the method.
    screen->didTapDelete({1, 3});
    settle([&] { return alert(); });
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Are you sure you want to delete this?");
    // Cancelling must dismiss the alert and leave the platform untouched, so the replies are
    // settled before checking that no deletion was sent.
    alert()->triggerAction("Cancel");
    settle([&] { return !alert(); });
    settleReplies();
    EXPECT_TRUE(sim.requests(api::deletePaytmAccount).isEmpty());
    screen->didTapDelete({1, 3});
    settle([&] { return alert(); });
    alert()->triggerAction("OK");
    // The success message marks the point where the reply has been handled; the state below is not
    // settled before it.
    settle([&] { return messages.contains("Sucessfull"); });
    EXPECT_EQ(screen->selectedCheckBox, -1);
    EXPECT_EQ(screen->paytmMethod, -1);
    EXPECT_EQ(sectionTitles(screen, 1), QStringList{"Bank Details"});
    EXPECT_EQ(Singleton::shared().fleetDetails->paytm_transfer_mode, -1);
    // Deletion empties the texts of the stored model but leaves its numbers, so the model's
    // transfer mode still says 2. Whether a method is registered has to be read from the agent's
    // record, which is -1 by now.
    EXPECT_TRUE(Singleton::shared().paytmDataModel->beneficiaryAccount.isEmpty());
    EXPECT_EQ(Singleton::shared().paytmDataModel->transferMode, 2) << "the whole numbers stay";
}

// Mode 0 means no method: nothing is selected and each of the three sections shrinks to its title
// row.
TEST_F(PayoutMethods, ATransferModeOfNoneSelectsNothingAndACheckBoxOpensItsForm)
{
    sim.setReply(detailsPath, sim::SimReply::json(detailsReply({{"transferMode", 0}})));
    PaymentTypeViewController *screen = open();
    screen->saveBtnAction(screen->saveBtn);
    EXPECT_EQ(screen->selectedCheckBox, -1);
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(sectionTitles(screen, section).size(), 1);
    auto *row = qobject_cast<SelectionPatymMeathTableViewCell *>(screen->cellForRow(*screen->selectionItemTableView, {0, 0}));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->checkBoxBtn->isChecked());
    row->checkBoxBtn->click();
    settle([&] { return qobject_cast<UPIDETAILVC *>(nav->topViewController()); });
    ASSERT_TRUE(qobject_cast<UPIDETAILVC *>(nav->topViewController()));
}

TEST_F(PayoutMethods, TheRowReportsOnlyOnceConfiguredWithADelegate)
{
    // Declared before the cell, so it is destroyed after it and the cell's delegate pointer does
    // not outlive its target.
    struct Recorder : ProtocolCellDelChgAction {
        QStringList taps;
        void didTapChange(const kit::IndexPath &p) override { taps << QString("change %1").arg(p.row); }
        void didTapDelete(const kit::IndexPath &p) override { taps << QString("delete %1").arg(p.row); }
    } recorder;
    SelectionPatymMeathTableViewCell cell;
    cell.delegate = &recorder;
    // The cell has no index path yet, so this tap must go unreported even though a delegate is
    // set.
    cell.btnChange->click();
    cell.configure({1, 2});
    EXPECT_TRUE(cell.viewChgDelBtn->isHidden());
    cell.btnChange->click();
    cell.btnDel->click();
    // With the delegate gone the tap is dropped without a crash. Of the four taps in this test,
    // the two between configure() and this line are reported.
    cell.delegate = nullptr;
    cell.btnDel->click();
    EXPECT_EQ(recorder.taps, (QStringList{"change 2", "delete 2"}));
}

// ---- The forms ----

class PayoutForm : public PayoutMethods {
protected:
    // The callback is set after the push, so it serves what the form does later, such as a save,
    // and not its opening.
    template <typename Form> Form *openForm(std::function<void()> *refreshed = nullptr)
    {
        auto *form = qobject_cast<Form *>(push(Form::identifier));
        if (refreshed)
            form->refreshData = *refreshed;
        return form;
    }
    // Reads the fields through the form's cells, in row order, so it checks what the agent would
    // see and not just the model behind it.
    static QStringList fieldTexts(PayoutFormController *form)
    {
        QStringList out;
        for (int row = 0; row < form->rowCount(); ++row) {
            auto *cell = qobject_cast<PaytmDetailTableViewCell *>(form->cellForRow(*form->detailTableView, {0, row}));
            out << (cell ? cell->paytmField->text() : "?");
        }
        return out;
    }
    // Must come before openForm(), since a form takes its prefill from the stored model on
    // opening. Each call puts in a whole new model, so no field of an earlier method is left over.
    void storeMethod(const QJsonObject &method) { Singleton::shared().paytmDataModel = std::make_shared<PaytmModel>(method); }
};

// The forms are never pushed: each case fills a form's model directly and calls its check, which
// reports through the recorded messages.
TEST_F(PayoutForm, EachFormChecksItsRowsInOrder)
{
    struct Case {
        const char *name;
        std::function<bool(QString &)> check;
        QString failure;
    };
    BankDetailViewController bank;
    PaytmDetailViewController paytm;
    UPIDETAILVC upi;
    const auto bankCase = [&bank](QString account, QString phone, QString ifsc) {
        // The model's order is account, phone, IFSC, while the table shows the IFSC before the
        // phone number.
        bank.bankVCModel = {account, phone, ifsc};
        return bank.validateFields();
    };
    const auto paytmCase = [&paytm](QString name, QString number, QString email) {
        paytm.paytmVCModel = {name, number, email};
        return paytm.validateFields();
    };
    const auto upiCase = [&upi](QString phone, QString vpa) {
        upi.upiVCModel = {phone, vpa};
        return upi.validateFields();
    };
    const QString phone = "Please enter a valid Phone Number";
    const QString email = "Please enter a valid Email";
    // Checks stop at the first failure, so a missing account hides a bad phone number. Phone
    // numbers may have 8 to 16 characters: 7 and 17 fail. For Paytm an e-mail alone is enough, but
    // one that is given must be valid even beside a good name and number. Account numbers may
    // contain letters, and a VPA only has to be present.
    const std::vector<std::tuple<const char *, std::function<bool()>, QString>> cases{
        {"bank, phone of 7", [&] { return bankCase("1", "5550100", "I"); }, phone},
        {"bank, phone of 17", [&] { return bankCase("1", QString(17, '5'), "I"); }, phone},
        {"bank, phone of 8 and 16", [&] { return bankCase("1", "55501000", "I") && bankCase("1", QString(16, '5'), "I"); }, ""},
        {"bank, no account and a bad phone", [&] { return bankCase("", "1", ""); }, "Please enter valid Account Number"},
        {"bank, no IFSC", [&] { return bankCase("12", "55501000", ""); }, "Please enter valid IFSC CODE"},
        {"bank, letters in the account", [&] { return bankCase("AB12", "55501000", "X"); }, ""},
        {"paytm, e-mail alone", [&] { return paytmCase("", "", "asha.rao+pay@mail.example.com"); }, ""},
        {"paytm, one-letter ending", [&] { return paytmCase("Asha", "55501000", "a@b.c"); }, email},
        {"paytm, seven-letter ending", [&] { return paytmCase("Asha", "55501000", "a@b.abcdefg"); }, email},
        {"paytm, leading blank", [&] { return paytmCase("Asha", "55501000", " a@b.com"); }, email},
        {"paytm, no name", [&] { return paytmCase("", "55501000", ""); }, "Please enter name"},
        {"paytm, short number", [&] { return paytmCase("Asha", "5550100", ""); }, phone},
        {"upi, no VPA and a bad phone", [&] { return upiCase("1", ""); }, "Please enter valid VPA"},
        {"upi, VPA without an at sign", [&] { return upiCase("55501000", "ashaupi"); }, ""},
    };
    for (const auto &[name, check, failure] : cases) {
        // Emptied for each case, so that comparing the whole list also proves that a failure shows
        // exactly one message and a success none.
        messages.clear();
        EXPECT_EQ(check(), failure.isEmpty()) << name;
        EXPECT_EQ(messages, failure.isEmpty() ? QStringList() : QStringList{failure}) << name;
    }
}

// The stored transfer mode decides which form takes the details. A phone number means different
// things to different methods, so sharing the field is not enough.
TEST_F(PayoutForm, ARegisteredMethodPrefillsOnlyItsOwnForm)
{
    storeMethod({{"transferMode", 2}, {"beneficiaryAccount", "000123456789"}, {"beneficiaryIFSC", "HDFC0001234"},
                 {"beneficiaryPhoneNo", "9876543210"}});
    auto *bank = openForm<BankDetailViewController>();
    EXPECT_TRUE(bank->detailTableView->cellForRow({0, 2})) << "the table shows its rows";
    EXPECT_EQ(fieldTexts(bank), (QStringList{"000123456789", "HDFC0001234", "9876543210"}));
    // The model must be filled along with the fields, since validation and saving work from it.
    EXPECT_EQ(bank->bankVCModel.ifsc_code, "HDFC0001234");
    nav->popViewController(false);
    auto *upi = openForm<UPIDETAILVC>();
    EXPECT_EQ(fieldTexts(upi), (QStringList{"", ""})) << "another method's phone number stays out";
    nav->popViewController(false);

    storeMethod({{"transferMode", 3}, {"beneficiaryName", "Asha"}, {"beneficiaryEmail", "asha@mail.example.com"}});
    auto *paytm = openForm<PaytmDetailViewController>();
    EXPECT_EQ(fieldTexts(paytm), (QStringList{"", "", "asha@mail.example.com"})) << "the name comes with a phone number only";
    nav->popViewController(false);
    storeMethod({{"transferMode", 3}, {"beneficiaryName", "Asha"}, {"beneficiaryPhoneNo", "55501000"}});
    paytm = openForm<PaytmDetailViewController>();
    EXPECT_EQ(fieldTexts(paytm), (QStringList{"Asha", "55501000", ""}));
    // Saving without touching a field sends what was prefilled. The blank e-mail is left out of
    // the request altogether, not sent as an empty string.
    paytm->saveBtnAction();
    settle([&] { return !sim.requests(api::registerPaytmAccount).isEmpty(); });
    const QJsonObject sent = asked(api::registerPaytmAccount).last();
    EXPECT_EQ(sent.value("transferMode").toInt(), 3);
    EXPECT_EQ(sent.value("beneficiaryName").toString(), "Asha");
    EXPECT_EQ(sent.value("beneficiaryPhoneNo").toString(), "55501000");
    EXPECT_FALSE(sent.contains("beneficiaryEmail"));
}

TEST_F(PayoutForm, ASavedMethodRefreshesThePayoutScreenAndIsTheAgents)
{
    int refreshed = 0;
    std::function<void()> refresh = [&] { ++refreshed; };
    auto *form = openForm<PaytmDetailViewController>(&refresh);
    auto *cell = qobject_cast<PaytmDetailTableViewCell *>(form->cellForRow(*form->detailTableView, {0, 2}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->diffLabel->text(), "OR Email");
    EXPECT_EQ(cell->paytmField->placeholderText(), "Email");
    cell->paytmField->setFocus();
    // Typed into the field itself, so the test covers the way from the widget to the model that
    // saving relies on.
    QTest::keyClicks(cell->paytmField, "asha@mail.example.com");
    EXPECT_EQ(form->paytmVCModel.useremail, "asha@mail.example.com");
    form->saveBtnAction();
    settle([&] { return refreshed == 1; });
    const QJsonObject sent = asked(api::registerPaytmAccount).last();
    // The keys of a JSON object come back sorted, hence the alphabetical list. Comparing all of
    // them shows that the blank name and phone number were not sent.
    EXPECT_EQ(sent.keys(), (QStringList{"access_token", "beneficiaryEmail", "transferMode"}));
    EXPECT_TRUE(messages.contains("Sucessfull"));
    settle([&] { return nav->topViewController() != form; });
    EXPECT_EQ(Singleton::shared().fleetDetails->paytm_transfer_mode, 3);

    // The refusal is in the body's status; its message is shown to the agent as it came.
    sim.setReply(api::registerPaytmAccount, sim::SimReply::json({{"status", 400}, {"message", "VPA not found"}}));
    auto *upi = openForm<UPIDETAILVC>();
    upi->upiVCModel = {"55501000", "asha@upi"};
    upi->saveBtnAction();
    settle([&] { return messages.contains("VPA not found"); });
    EXPECT_EQ(nav->topViewController(), upi) << "a refused registration keeps the form open";
}

// The transfer mode is the agent's record: a registration the platform took after the form had gone
// still sets it, and the overlay comes down.
TEST_F(PayoutForm, ARegistrationTakenAfterTheFormHasGoneIsKept)
{
    // A guarded pointer turns null when the form is destroyed, so the form's end can be observed
    // without touching freed memory.
    QPointer<PaytmDetailViewController> form(openForm<PaytmDetailViewController>());
    form->paytmVCModel.useremail = "asha@mail.example.com";
    // Sends the registration, then pops the form while the request is still held, so the answer
    // arrives with no form left to receive it.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, api::registerPaytmAccount, [&] { form->saveBtnAction(); }, [&] { nav->popViewController(false); }, form));
    // Makes sure the mode was not already 3; otherwise the wait below would pass without the late
    // reply having done anything.
    ASSERT_NE(Singleton::shared().fleetDetails->paytm_transfer_mode, 3);
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] { return Singleton::shared().fleetDetails->paytm_transfer_mode == 3; }));
    // The overlay appears only after a delay. Moving past twice that delay first means one still
    // waiting to show would be up by now, so its absence is not just a matter of checking too
    // early.
    advance(ActivityIndicator::showDelay * 2);
    EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); }));
}

} // namespace
} // namespace drovel::test
