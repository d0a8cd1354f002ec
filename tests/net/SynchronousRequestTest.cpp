/*
 * Tests the blocking calls of NSURLSession, which return a body or parsed JSON to the caller, or
 * no value on failure. They refuse the main thread, so the tests call them from a worker while the
 * main thread drives the sim and the clock. Two tests hold a call open and end it from outside,
 * one by the time-out and one by the cancel at log-out.
 */
#include "support/NetTest.h"

#include "net/NSURLSession.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"

#include <QJsonArray>

using namespace drovel;
using drovel::sim::Failure;
using drovel::test::onWorker;
using drovel::test::waitUntil;

namespace {

class SynchronousRequest : public test::SimTest {
protected:
    QString url(const QString &path) const { return sim.baseUrl() + path; }
};

} // namespace

TEST_F(SynchronousRequest, RefusesTheMainThreadInsteadOfFreezingIt)
{
    // The test body runs on the main thread, so both calls must return at once with nothing.
    EXPECT_FALSE(NSURLSession::requestSynchronousDataWithURLString(url("ostrel/get_languages")));
    EXPECT_FALSE(NSURLSession::requestSynchronousJSONWithURLString(url("ostrel/get_languages")));
    // Lets anything queued for the main thread run first, so that a request sent late would still
    // be seen.
    kit::Dispatch::drainMain();
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(SynchronousRequest, ReturnsTheBodyWhateverTheHttpStatus)
{
    sim.setReply("error", {500, R"({"status":500})"});
    sim.setReply("empty", {200, ""});
    sim.setReply("number", {200, "42"});
    // Filled on the worker through references and checked after onWorker has returned.
    std::optional<QJsonDocument> error, empty, number, languages;
    std::optional<QByteArray> emptyData, invalid;
    onWorker([&] {
        error = NSURLSession::requestSynchronousJSONWithURLString(url("error"));
        emptyData = NSURLSession::requestSynchronousDataWithURLString(url("empty"));
        empty = NSURLSession::requestSynchronousJSONWithURLString(url("empty"));
        number = NSURLSession::requestSynchronousJSONWithURLString(url("number"));
        languages = NSURLSession::requestSynchronousJSONWithURLString(url("ostrel/get_languages"));
        invalid = NSURLSession::requestSynchronousDataWithURLString(QString());
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->object().value("status").toInt(), 500);
    ASSERT_TRUE(emptyData);
    EXPECT_TRUE(emptyData->isEmpty()) << "an empty body is present data";
    // The same empty body that counts as data above is no JSON document, and neither is a bare 42.
    EXPECT_FALSE(empty);
    EXPECT_FALSE(number);
    ASSERT_TRUE(languages);
    EXPECT_TRUE(languages->object().value("data").toObject().value("languages").isArray());
    EXPECT_FALSE(invalid);
    // Six calls were made, with "empty" fetched twice; the one with an empty address never reached
    // the network.
    EXPECT_EQ(sim.requests().size(), 5) << "an empty address sends nothing";

    const auto r = sim.requests("error").value(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_FALSE(r.hasHeader("version"));
    EXPECT_FALSE(r.hasHeader("Accept"));
}

TEST_F(SynchronousRequest, ASilentServerHoldsTheCallerForSixtySeconds)
{
    sim.setFailure("silent", Failure::timeout);
    test::Worker worker;
    // Starts with a value, so that losing it shows the call has returned without data.
    std::optional<QByteArray> data{QByteArray("untouched")};
    worker.run([&] { data = NSURLSession::requestSynchronousDataWithURLString(url("silent")); });
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    kit::Dispatch::drainMain();
    // 59.5 seconds keep the caller waiting, and the 0.5 below completes the 60.
    kit::Clock::advance(59.5);
    EXPECT_FALSE(waitUntil([&] { return !data.has_value(); }, 200));
    kit::Clock::advance(0.5);
    ASSERT_TRUE(worker.wait());
    EXPECT_FALSE(data);
}

TEST_F(SynchronousRequest, LogOutCancelsAWaitingCallButSparesLocationUploads)
{
    // The wildcard holds both requests below, whatever their paths.
    sim.setFailure("*", Failure::timeout);
    test::Worker worker;
    std::optional<QByteArray> data{QByteArray("untouched")};
    worker.run([&] { data = NSURLSession::requestSynchronousDataWithURLString(url("view_tasks_for_date")); });
    test::Outcome location;
    sendJSONRequest("update_fleet_location", withToken(), "POST", location.completion());
    // Both must be under way before the cancel, or it would not show which of them it spares.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 2; }));

    Singleton::shared().cancelRunningRequests();
    ASSERT_TRUE(worker.wait());
    EXPECT_FALSE(data);
    EXPECT_FALSE(waitUntil([&] { return location.calls > 0; }, 200)) << "the location upload keeps running";
    // Stopping the sim ends the spared upload as a failure, so its completion has run before
    // location goes out of scope.
    sim.stop();
    ASSERT_TRUE(location.wait());
    EXPECT_FALSE(location.success);
}
