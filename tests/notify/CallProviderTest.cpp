/*
 * Drives a ProviderDelegate through its call provider: each test rings, answers, ends or resets
 * calls, then checks the action's outcome, the call's state, the reports that reach the simulated
 * platform and the screen on top of the window. The delegate takes the call's identity from the
 * session record in Singleton, which is set before each test and dropped after it. Provider
 * callbacks show their effect after settle(), while reports travel over the network and need
 * waitForReports().
 */
#include "notify/CallFixture.h"

#include "notify/OpenTokVideoModel.h"
#include "notify/OpenTokViewController.h"
#include "notify/ProviderDelegate.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {

class IncomingCall : public test::CallFixture {
protected:
    void SetUp() override
    {
        CallFixture::SetUp();
        Singleton::shared().openTok = std::make_shared<OpenTokVideoModel>(
            "Nina Alvarez", "4711", "session-9002", "token-9002", 9002, "cl-77", 1);
    }
    void TearDown() override
    {
        // Singleton outlives the test, so a record left here would still be there for the next
        // one. Resetting twice does no harm, which matters because one test drops the record
        // itself.
        Singleton::shared().openTok.reset();
        CallFixture::TearDown();
    }
    QUuid ring()
    {
        const QUuid uuid = QUuid::createUuid();
        // Starts as a text so that a callback that never ran fails the check below just as a
        // refusal does; only a callback without an error leaves nullopt.
        std::optional<QString> refused = QString("no answer");
        delegate.reportIncomingCall(uuid, "cust559", [&](const std::optional<QString> &error) { refused = error; });
        settle();
        EXPECT_EQ(refused, std::nullopt);
        return uuid;
    }
    OpenTokViewController *shownCall() const
    {
        // The cast gives null for a controller of another type, so with only the fixture's root
        // showing this reads as "no call screen".
        return qobject_cast<OpenTokViewController *>(window.topViewController());
    }

    ProviderDelegate delegate{std::make_shared<CallManager>()};
};

} // namespace

TEST_F(IncomingCall, AnsweringAWaitingCallAcceptsItAndOpensTheCallScreen)
{
    const QUuid uuid = ring();
    const auto answer = delegate.provider().answer(uuid);
    ASSERT_TRUE(answer);
    settle();
    // Confirmed at once, before the platform has answered.
    EXPECT_EQ(answer->outcome(), kit::CallProviderAction::Outcome::fulfilled);
    EXPECT_EQ(delegate.provider().call(uuid)->state, kit::CallProvider::CallState::active);

    // The accept report follows the call log lookup, so once it has arrived the lookup can be
    // checked without a wait of its own.
    ASSERT_TRUE(waitForReports(1));
    const auto asked = sim.requests("get_call_log_data");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().parameters.value("call_log_id"), "cl-77");
    EXPECT_EQ(asked.first().parameters.value("user_id"), "77");
    const QJsonObject accepted = reports().first();
    EXPECT_EQ(accepted.value("opentok_status").toInt(), 4);
    EXPECT_EQ(accepted.value("job_id").toInt(), 9002);
    EXPECT_EQ(accepted.value("call_duration"), "00:00:00");

    // settle() without seconds does not move the kit clock, so the screen is still held back here.
    // It appears once presentDelay has passed on that clock.
    EXPECT_EQ(shownCall(), nullptr);
    settle(ProviderDelegate::presentDelay);
    // A QPointer turns null if the screen is deleted, which the polling condition below checks
    // before it reads the publisher.
    QPointer<OpenTokViewController> screen = shownCall();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->callDelegate, &delegate);
    // No calling overlay: the credentials come from the incoming call's record.
    EXPECT_FALSE(screen->callView);
    EXPECT_EQ(screen->kSessionId, "session-9002");

    ASSERT_TRUE(pollUntil([&] { return screen && screen->publisher; }));
    screen->disconnectBtn->click();
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports().last().value("call_log_id"), "cl-77");
    EXPECT_EQ(reports().last().value("job_id").toInt(), 9002);
}

TEST_F(IncomingCall, ACallNoLongerWaitingOpensNothing)
{
    for (const int status : {1, 5}) {
        sim.setReply("get_call_log_data",
                     sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"call_status", status}}}}));
        const QUuid uuid = ring();
        delegate.provider().answer(uuid);
        settle();
        ASSERT_TRUE(test::waitUntil([&] { return !sim.requests("get_call_log_data").isEmpty(); }, 3000));
        settle(ProviderDelegate::presentDelay);
        // The condition never holds, so this is a plain wait of 200 ms. It gives a wrongly sent
        // report time to arrive before the list is expected to be empty.
        test::waitUntil([] { return false; }, 200);
        EXPECT_TRUE(reports().isEmpty()) << status;
        EXPECT_EQ(shownCall(), nullptr) << status;
        delegate.provider().reset();
        settle();
        // Without this the second round's wait for get_call_log_data would be met at once by the
        // first round's request.
        sim.clearRequests();
    }
}

TEST_F(IncomingCall, EndingReportsSevenThenLetsTheCallGo)
{
    const QUuid uuid = ring();
    const auto end = delegate.provider().end(uuid);
    settle();
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(end->outcome(), kit::CallProviderAction::Outcome::fulfilled);
    EXPECT_EQ(delegate.provider().call(uuid)->state, kit::CallProvider::CallState::ended);
    QJsonObject report = reports().first();
    EXPECT_EQ(report.value("opentok_status").toInt(), 7);
    EXPECT_EQ(report.value("call_log_id"), "cl-77");

    // Without a session record the report names no call and no task.
    Singleton::shared().openTok.reset();
    delegate.provider().end(ring());
    settle();
    // Reports add up over the test, so the second call's report makes two.
    ASSERT_TRUE(waitForReports(2));
    report = reports().last();
    EXPECT_FALSE(report.contains("job_id"));
    EXPECT_FALSE(report.contains("call_log_id"));
    EXPECT_EQ(report.value("call_duration"), "00:00:00");
}

TEST_F(IncomingCall, AResetEndsEveryCallInOrderThenEmptiesTheList)
{
    delegate.callManager->add(std::make_shared<Call>(QUuid::createUuid(), false, "cust559"));
    delegate.callManager->add(std::make_shared<Call>(QUuid::createUuid(), false, "cust560"));
    QStringList heard;
    for (const auto &call : delegate.callManager->calls())
        call->stateChanged = [&heard, weak = std::weak_ptr<Call>(call)] {
            // The handler is stored in the call itself, so a strong pointer in it would form a
            // cycle and keep the call alive. A change to a state other than ended would add the
            // bare handle and fail the comparison.
            if (const auto call = weak.lock())
                heard << call->handle + (call->state() == CallState::ended ? " ended" : "");
        };
    // Set after both calls were added, so the additions are not heard.
    delegate.callManager->callsChangedHandler = [&heard, this] {
        heard << QString("list of %1").arg(delegate.callManager->calls().size());
    };
    delegate.provider().reset();
    settle();
    // Both calls end in the order they were added, and the list reports once, already empty.
    EXPECT_EQ(heard, QStringList({"cust559 ended", "cust560 ended", "list of 0"}));
}
