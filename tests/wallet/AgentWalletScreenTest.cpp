// The wallet screen against the stand-in: what it asks, the balances and rows it shows, the search,
// the empty state, and the wallet state it clears.
#include "support/SimScreenFixture.h"

#include "availability/CalendarViewController.h"
#include "model/AgentWalletModel.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "wallet/AgentWalletCells.h"
#include "wallet/AgentWalletController.h"
#include "widgets/CopyableLabel.h"
#include "widgets/JobListTable.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"

#include <QJsonArray>

namespace drovel::test {
namespace {

// Builds one entry of the reply's history. The amount is a raw JSON value so that a test can send
// a number or a text such as "12.346". The creation time is fixed at 23:30 UTC on 16 December, so
// a zone east of UTC by half an hour or more must show the 17th.
QJsonObject transaction(const QString &reference, int type, const QJsonValue &amount, const QString &description = {},
                        const QString &remarks = {})
{
    return {{"reference_id", reference}, {"transaction_type", type}, {"amount", amount},
            {"description", description}, {"remarks", remarks}, {"creation_datetime", "2026-12-16T23:30:00.000Z"}};
}

// Wraps transactions and balances in the shape of a successful reply. The default balances mix a
// number (25) with a text ("12.346") and hold no hourly balance. Passing an explicit {} for the
// balances gives an empty array and does not bring the default back.
QJsonObject walletReply(const QJsonArray &transactions, const QJsonArray &balances = {
    QJsonObject{{"wallet_type", 1}, {"wallet_balance", 25}, {"wallet_name", "WALLET"}},
    QJsonObject{{"wallet_type", 2}, {"wallet_balance", "12.346"}, {"wallet_name", "CREDITS"}}})
{
    return {{"status", 200}, {"message", "ok"},
            {"data", QJsonObject{{"wallet_balance", balances}, {"transaction_history", transactions}}}};
}

// The filter, the search text and the chosen day live in shared objects that outlast a screen, so
// the fixture sets the day before a test opens the wallet and resets the wallet state afterwards.
class AgentWallet : public SimScreenFixture {
protected:
    const QString path = api::agentWallet;

    // The base set-up comes first because agent is changed in place here. The name "Driver" comes
    // back in capitals in the screen's title, and the fixed day is the one a first request is
    // expected to carry.
    void SetUp() override
    {
        SimScreenFixture::SetUp();
        agent->callFleetAs = "Driver";
        NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2026-12-16");
    }
    // The wallet state and the zone are process-wide, so leaving either set would change what the
    // next test asks for. Both are put back before the base fixture is taken down.
    void TearDown() override
    {
        AgentWalletController::resetWalletState();
        kit::TimeZones::setCurrentForTests({});
        SimScreenFixture::TearDown();
    }
    // Pushes the screen and waits for its first reply to be drawn, not just for the request: the
    // loading view has to be gone from the table's background. The argument is the total number of
    // requests seen on the path so far, counted from the start of the test.
    AgentWalletController *open(int requests = 1)
    {
        auto *screen = qobject_cast<AgentWalletController *>(push(AgentWalletController::identifier));
        settle([&] { return sim.requests(path).size() == requests && !screen->walletTable->backgroundView()->inherits("drovel::LoadingTaskView"); });
        settleReplies();
        return screen;
    }
    // Reads the table as text, one line for each row, for comparison with a whole expected list. A
    // row whose cell is missing or of another kind becomes "?", so the list keeps its length and
    // the mismatch shows at its own position.
    QStringList rows(AgentWalletController *screen) const
    {
        QStringList out;
        for (int row = 0; row < screen->numberOfRows(*screen->walletTable, 0); ++row) {
            auto *cell = this->cell(screen, row);
            out << (cell ? cell->orderID->text() + " | " + cell->debitLabel->text() : "?");
        }
        return out;
    }
    // Scrolls the row to the top before asking for its cell, so that the cell is laid out when it
    // is read. Scrolling on may hand the cell to another row, so use the pointer before asking for
    // the next one.
    static DebitAndCreditTypeTransactionCell *cell(AgentWalletController *screen, int row)
    {
        screen->walletTable->scrollToRow({0, row}, kit::TableView::ScrollPosition::top);
        return qobject_cast<DebitAndCreditTypeTransactionCell *>(screen->walletTable->cellForRow({0, row}));
    }
    // The view has to exist as well as be the background. Without the first check, a table with no
    // background and a screen with no empty view would compare equal as two nulls and count as
    // shown.
    bool emptyStateShown(AgentWalletController *screen) const
    {
        return screen->runningJobsView && screen->walletTable->backgroundView() == screen->runningJobsView.data();
    }
};

TEST_F(AgentWallet, AsksForTheDayWithTheChosenTypesAndTheZoneAsMinutesWest)
{
    // India is 5 h 30 min ahead of UTC, and the request counts minutes west, so the expected value
    // is -(5 * 60 + 30) = -330.
    kit::TimeZones::setCurrentForTests("Asia/Kolkata");
    Singleton::shared().walletType = WalletType::other;
    AgentWalletController *screen = open();
    QJsonObject asked = this->asked(path).last();
    EXPECT_EQ(asked.value("timezone").toInt(), -330);
    EXPECT_EQ(asked.value("starting_date").toString(), "2026-12-16");
    EXPECT_EQ(asked.value("ending_date").toString(), "2026-12-16");
    EXPECT_EQ(asked.value("limit").toInteger(), 999999999);
    EXPECT_EQ(asked.value("fleet_id").toInteger(), 77);
    // With the type set to other, and no transaction type chosen, both keys are left out of the
    // request altogether; they are not sent as zero.
    EXPECT_FALSE(asked.contains("wallet_type"));
    EXPECT_FALSE(asked.contains("transaction_type"));
    // The title is rich text with non-breaking spaces, so the words have to be matched with &nbsp;
    // between them. A plain space would not be found.
    EXPECT_TRUE(screen->navigation->titleLabel->text().contains("DRIVER&nbsp;WALLET"));
    EXPECT_TRUE(screen->navigation->titleLabel->text().contains("December&nbsp;16"));

    // In December New York is five hours behind UTC, which gives 5 * 60 = 300. Summer time would
    // give 240.
    kit::TimeZones::setCurrentForTests("America/New_York");
    Singleton::shared().walletType = WalletType::hourly;
    Singleton::shared().transactionType = TransactionType::debit;
    // The notification is posted with its name alone, so the new day has to be stored before it.
    // The screen picks the day up from here when it hears the post.
    NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2026-12-17");
    kit::NotificationCenter::defaultCenter().post(notificationName::dateSelectedForAgentWallet);
    settle([&] { return sim.requests(path).size() == 2; });
    asked = this->asked(path).last();
    EXPECT_EQ(asked.value("timezone").toInt(), 300);
    // The chosen types travel as numbers: hourly as 4 and debit as 1.
    EXPECT_EQ(asked.value("wallet_type").toInt(), 4);
    EXPECT_EQ(asked.value("transaction_type").toInt(), 1);
    EXPECT_EQ(asked.value("starting_date").toString(), "2026-12-17");
    EXPECT_TRUE(screen->navigation->titleLabel->text().contains("December&nbsp;17"));

    // Covered by another screen, it no longer hears the calendar or the filter sheet.
    nav->pushViewController(new kit::ViewController, false);
    kit::NotificationCenter::defaultCenter().post(notificationName::dateSelectedForAgentWallet);
    kit::NotificationCenter::defaultCenter().post(notificationName::filterForAgentWallet);
    // Nothing is expected to arrive, so there is no condition to wait for. Letting replies settle
    // gives a wrongly sent request time to be counted before the total is compared.
    settleReplies();
    EXPECT_EQ(sim.requests(path).size(), 2);
}

// The zone's name stays the same while the clock moves from July to January, so an offset worked
// out once and kept would still read -60 at the second request.
TEST_F(AgentWallet, TheZoneIsTakenAtEachRequestAcrossSummerTime)
{
    kit::TimeZones::setCurrentForTests("Europe/London");
    kit::Clock::setNow(QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC));
    AgentWalletController *screen = open();
    EXPECT_EQ(asked(path).last().value("timezone").toInt(), -60) << "British summer time";
    kit::Clock::setNow(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
    screen->refreshControl->pull();
    // A pull while the last one is still refreshing asks nothing: the next waits for its reply.
    ASSERT_TRUE(settle([&] { return sim.requests(path).size() == 2 && !screen->refreshControl->isRefreshing(); }));
    EXPECT_EQ(asked(path).last().value("timezone").toInt(), 0) << "winter";
    // UTC has no summer time. A July day here tells an offset taken from the zone's own rules from
    // one that merely adds an hour in summer.
    kit::TimeZones::setCurrentForTests("UTC");
    kit::Clock::setNow(QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC));
    screen->refreshControl->pull();
    ASSERT_TRUE(settle([&] { return sim.requests(path).size() == 3; }));
    EXPECT_EQ(asked(path).last().value("timezone").toInt(), 0) << "a summer day in UTC";
}

TEST_F(AgentWallet, ShowsTheBalancesAndRowsWithExactAmounts)
{
    kit::TimeZones::setCurrentForTests("Asia/Kolkata");
    // The four rows cover an empty reference, a negative number, a whole number, an amount sent as
    // text, and a type (7) that has no word of its own.
    sim.setReply(path, sim::SimReply::json(walletReply({
        transaction("", 1, -7.256, "Fuel"), transaction("AB12", 2, 10, "", "Weekly"), transaction("X9", 0, "12.346"),
        transaction("Q", 7, 1)})));
    AgentWalletController *screen = open();
    // Amounts show at least one decimal and at most two, rounded: -7.256 gives -7.26, 10 gives
    // 10.0 and "12.346" gives 12.35. The unknown type 7 leaves its word empty, hence the two
    // spaces before the dash in the last row.
    EXPECT_EQ(rows(screen), (QStringList{"ORDER ID - N/A | DEBIT - -7.26", "ORDER ID - AB12 | CREDIT - 10.0",
                                         "ORDER ID - X9 | OTHER - 12.35", "ORDER ID - Q |  - 1.0"}));
    auto *first = cell(screen, 0);
    EXPECT_EQ(first->descriptionLabel->text(), "Description: Fuel");
    EXPECT_TRUE(first->remarkLabel->isHidden());
    auto *second = cell(screen, 1);
    EXPECT_TRUE(second->descriptionLabel->isHidden());
    EXPECT_EQ(second->remarkLabel->text(), "Remarks: Weekly");
    // 23:30 UTC plus 5 h 30 min is 05:00 on 17 December in India.
    EXPECT_TRUE(second->dateLabel->text().startsWith("17")) << "23:30 UTC is the next day east of UTC: "
                                                            << second->dateLabel->text().toStdString();
    EXPECT_TRUE(second->dateLabel->text().contains('\n'));

    // The hourly row: kept while hourly earnings are on, gone when they are off.
    EXPECT_EQ(screen->heightForHeader(*screen->walletTable, 0), 190);
    // The header is asked for directly, outside the table's own layout, so the test owns what it
    // gets and deletes it after reading.
    auto *header = qobject_cast<AgentWalletTransactionCell *>(screen->viewForHeader(*screen->walletTable, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->agentWalletValue->text(), "25.0");
    EXPECT_EQ(header->agentCreditValueLabel->text(), "12.35");
    EXPECT_EQ(header->agentHourylyLabel->text(), "HOURLY EARNINGS");
    // The reply carried no hourly balance, so the row stands at 0.0 and is not hidden: the agent's
    // setting decides whether it shows, not the presence of a balance.
    EXPECT_EQ(header->agentHourlyValLabel->text(), "0.0");
    EXPECT_FALSE(header->agentHourlyValLabel->isHidden());
    delete header;
    // No request or reload follows this change. The next call for the height already gives 133,
    // which is 57 less than before, so the setting is read at the time of the call.
    agent->agent_hourly_earnings = 0;
    EXPECT_EQ(screen->heightForHeader(*screen->walletTable, 0), 133);
    header = qobject_cast<AgentWalletTransactionCell *>(screen->viewForHeader(*screen->walletTable, 0));
    EXPECT_TRUE(header->agentHourlyValLabel->isHidden());
    EXPECT_TRUE(header->horizontalLine2->isHidden());
    EXPECT_EQ(header->heightConstraintViewHour, 0);
    delete header;

    // A later balance of the same type wins; no balances: a header of no height.
    Singleton::shared().agentWalletModel = AgentWalletModel::initWithJSON(
        walletReply({}, {QJsonObject{{"wallet_type", 1}, {"wallet_balance", 1}, {"wallet_name", "A"}},
                         QJsonObject{{"wallet_type", 1}, {"wallet_balance", 2}, {"wallet_name", "B"}}})
            .value("data").toObject());
    header = qobject_cast<AgentWalletTransactionCell *>(screen->viewForHeader(*screen->walletTable, 0));
    EXPECT_EQ(header->agentWalletLabel->text(), "B");
    EXPECT_EQ(header->agentWalletValue->text(), "2.0");
    delete header;
    // The explicit empty array stands for a reply without balances. The model is swapped in the
    // shared state, and the header follows it without a new request.
    Singleton::shared().agentWalletModel = AgentWalletModel::initWithJSON(walletReply({}, {}).value("data").toObject());
    EXPECT_DOUBLE_EQ(screen->heightForHeader(*screen->walletTable, 0), 0.01);
}

TEST_F(AgentWallet, TheSearchMatchesReferenceIdsAndTheEmptyStateComesAndGoes)
{
    // The ids are chosen for the search "ab": "AB12" and "xaBx" contain it in another case, "a-b"
    // has the letters but not side by side, and the second "AB12" shares its id with the first.
    sim.setReply(path, sim::SimReply::json(walletReply({transaction("AB12", 1, 1), transaction("xaBx", 1, 2),
                                                         transaction("a-b", 1, 3), transaction("AB12", 2, 4)})));
    AgentWalletController *screen = open();
    auto &session = Singleton::shared();
    // The flag makes the filter notification narrow the rows already held, where it would
    // otherwise ask again. The main queue is drained before the rows are read, so that work the
    // post put there has run.
    const auto search = [&](const QString &text) {
        session.searchedTextForWallet = text;
        session.onlySearchFromWalletId = true;
        kit::NotificationCenter::defaultCenter().post(notificationName::filterForAgentWallet);
        kit::Dispatch::drainMain();
        return rows(screen);
    };
    // The blanks and the line break around the text are dropped and case is ignored, so "  ab \n"
    // searches for "ab".
    EXPECT_EQ(search("  ab \n"), (QStringList{"ORDER ID - AB12 | DEBIT - 1.0", "ORDER ID - xaBx | DEBIT - 2.0",
                                              "ORDER ID - AB12 | CREDIT - 4.0"}))
        << "each matching transaction once, in reply order, also when its id is shared";
    EXPECT_EQ(sim.requests(path).size(), 1) << "a search asks nothing";
    EXPECT_EQ(search("zz"), QStringList());
    EXPECT_TRUE(emptyStateShown(screen));
    EXPECT_EQ(search("  ").size(), 4) << "a blank search shows every transaction";
    EXPECT_FALSE(screen->runningJobsView) << "results remove the empty state";

    // A changed filter asks again, and the filter icon follows.
    session.onlySearchFromWalletId = false;
    session.isFilterOfAgentWalletApplied = true;
    sim.setReply(path, sim::SimReply::json(walletReply({})));
    kit::NotificationCenter::defaultCenter().post(notificationName::filterForAgentWallet);
    settle([&] { return sim.requests(path).size() == 2 && emptyStateShown(screen); });
    EXPECT_TRUE(emptyStateShown(screen));
}

// The day goes through the calendar screen itself, opened from the title, as the agent chooses it.
TEST_F(AgentWallet, TheCalendarsDayReachesTheWallet)
{
    // The starting day differs from both days chosen below, so a request or title that stayed on
    // the old day cannot pass.
    NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2026-12-10");
    AgentWalletController *screen = open();
    // The calendar's 0.3 s exit runs on the clock, as on a device.
    kit::Animation::setEnabled(true);
    // One way of choosing a day in the calendar, with the day the request must then carry and the
    // text the title must show.
    struct Case {
        const char *road;
        std::function<void(CalendarViewController *)> choose;
        QString day;
        QString title;
    };
    // 1 December 2026 is a Tuesday: the 3rd is grid entry 4, item 11.
    const Case cases[] = {
        {"a chosen day", [](CalendarViewController *c) { c->didSelectItem(*c->collectionView2, {0, 11}); c->viewTaskAction(); },
         "2026-12-03", "December&nbsp;3"},
        {"today", [](CalendarViewController *c) { c->todayButtonTapped(); }, "2026-12-16", "December&nbsp;16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        // Both roads run on the same screen, so requests are counted from here and not from zero.
        const auto before = sim.requests(path).size();
        screen->gotoCalendar();
        // Looks the calendar up afresh at each call, since it is there only once the presentation
        // has happened and is gone again after the choice.
        auto calendar = [&] { return qobject_cast<CalendarViewController *>(nav->presentedViewController()); };
        ASSERT_TRUE(settle([&] { return calendar() && calendar()->collectionView2; }));
        c.choose(calendar());
        // Half a second of clock time outlasts the calendar's 0.3 s exit.
        advance(0.5);
        ASSERT_TRUE(settle([&] { return !nav->presentedViewController() && sim.requests(path).size() == before + 1; }));
        EXPECT_EQ(asked(path).last().value("starting_date").toString(), c.day);
        EXPECT_TRUE(screen->navigation->titleLabel->text().contains(c.title)) << screen->navigation->titleLabel->text().toStdString();
        // A further second gives a late second request the chance to arrive before the count is
        // checked.
        advance(1);
        settleReplies();
        EXPECT_EQ(sim.requests(path).size(), before + 1) << "asked once";
    }
}

TEST_F(AgentWallet, FailuresKeepTheListAndAnEndedSessionClearsTheWalletState)
{
    AgentWalletController *screen = open();
    const int shown = screen->numberOfRows(*screen->walletTable, 0);
    // The dropped connection stands for a pull that gets no reply at all. The refresh indicator
    // must still stop, or the agent could not pull again.
    sim.setFailure(path, sim::Failure::dropConnection);
    screen->refreshControl->pull();
    settle([&] { return !screen->refreshControl->isRefreshing(); });
    EXPECT_FALSE(screen->refreshControl->isRefreshing());
    EXPECT_EQ(screen->numberOfRows(*screen->walletTable, 0), shown) << "a pull keeps the rows it had";

    // The dropped connection has to be lifted before the canned refusal can reach the screen.
    sim.setFailure(path, std::nullopt);
    sim.setReply(path, sim::SimReply::json({{"status", 400}, {"message", "Bad day"}}));
    kit::NotificationCenter::defaultCenter().post(notificationName::dateSelectedForAgentWallet);
    settle([&] { return messages.contains("Bad day"); });
    // A refused day change empties the list, unlike the failed pull above: the rows held belonged
    // to the day before the change. The empty state stays away, as it would say that the day has
    // no transactions.
    EXPECT_EQ(screen->numberOfRows(*screen->walletTable, 0), 0);
    EXPECT_FALSE(emptyStateShown(screen));

    auto &session = Singleton::shared();
    // Each value is moved off its default first, so the checks below can tell a cleared field from
    // one that was not touched.
    session.searchedTextForWallet = "AB";
    session.walletType = WalletType::credit;
    session.isFilterOfAgentWalletApplied = true;
    Singleton::shared().appWindow = window.get();
    sim.setReply(path, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    screen->refreshControl->pull();
    settle([&] { return qobject_cast<kit::AlertController *>(nav->presentedViewController()); });
    auto *alert = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Session expired");
    // The alert is still open at this point and none of its actions has been triggered, so the
    // state is cleared without waiting for the agent to dismiss it.
    EXPECT_EQ(session.walletType, WalletType::none);
    EXPECT_TRUE(session.searchedTextForWallet.isEmpty());
    EXPECT_FALSE(session.isFilterOfAgentWalletApplied);
    EXPECT_FALSE(session.agentWalletModel);
}

TEST_F(AgentWallet, BackClearsTheFilterAndSearch)
{
    AgentWalletController *screen = open();
    auto &session = Singleton::shared();
    session.searchedTextForWallet = "AB";
    session.transactionType = TransactionType::credit;
    session.walletDict = {{"wallet", true}};
    session.onlySearchFromWalletId = true;
    screen->backAction();
    settle([&] { return nav->viewControllers().size() == 1; });
    EXPECT_EQ(session.transactionType, TransactionType::none);
    EXPECT_TRUE(session.searchedTextForWallet.isEmpty());
    EXPECT_FALSE(session.onlySearchFromWalletId);
    // The dictionaries are not emptied: each known key comes back as false, also "credit", which
    // was missing from the one set above.
    EXPECT_EQ(session.walletDict, (QMap<QString, bool>{{"credit", false}, {"wallet", false}}));
    EXPECT_EQ(session.transactionDict, (QMap<QString, bool>{{"credit", false}, {"debit", false}}));
    EXPECT_FALSE(session.agentWalletModel);
}

} // namespace
} // namespace drovel::test
