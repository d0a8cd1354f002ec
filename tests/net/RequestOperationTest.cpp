/*
 * Checks the layer above the request builder: NetworkingHelper::sendRequest and sendBodyRequest,
 * which judge a reply by the status in its JSON and answer on the main thread. The tests set a
 * reply or failure in the sim, send, wait for the completion and compare the outcome. Further
 * tests cover the query of a GET, being offline, and requests dropped because their screen closed
 * or RequestRegistry cancelled them. A reply with status 101 ends the session, so loops that may
 * receive one begin a new SessionEpoch before sending again.
 */
#include "support/NetTest.h"

#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "net/NSURLSession.h"
#include "net/RequestBuilder.h"
#include "net/RequestRegistry.h"
#include "state/SessionEpoch.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Reachability.h"

#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>

using namespace drovel;
using drovel::sim::Failure;
using drovel::sim::SimReply;
using drovel::test::Outcome;
using drovel::test::waitUntil;

namespace {

// Expected wherever a failed reply brings no message that can be used, and for transfers that fail
// altogether.
const QString kGeneric = QStringLiteral("Unable to process the request. Please try again");
const QString kPath = QStringLiteral("view_tasks_for_date");

class RequestOperation : public test::SimTest {
protected:
    // Sends and waits, so the caller gets a finished outcome. The check before the wait holds
    // because the answer is delivered through the main thread, which is still busy in this
    // function.
    Outcome send(const QString &path, const QJsonObject &parameters, const QString &method = QStringLiteral("POST"))
    {
        Outcome out;
        NetworkingHelper::shared().sendRequest(path, parameters, method, out.completion());
        EXPECT_EQ(out.calls, 0) << "online, the completion never runs before the call returns";
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_TRUE(out.wait());
        return out;
    }

    // Clearing first makes entry 0 the request sent here. Other methods can be passed as well, to
    // show that their parameters stay out of the target.
    QByteArray targetOfGet(const QJsonObject &parameters, const QString &method = QStringLiteral("GET"))
    {
        sim.clearRequests();
        send(QStringLiteral("ostrel/get_languages"), parameters, method);
        return sim.requests().value(0).target;
    }
};

// Text that does not parse gives an empty object, not an error, so a typing mistake in an expected
// reply shows up as a failed comparison.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST_F(RequestOperation, JudgesEveryReplyByItsStatus)
{
    struct Case {
        const char *body;
        bool success;
        const char *expected; // nullptr: the reply unchanged
    };
    // 200 and 210 pass the reply on whole. 101 also counts as success but is cut to data, status
    // and message, with {} and "Invalid Access Token" put in where data is no object or message no
    // string. Anything else fails and keeps status and message alone. A status that is no whole
    // number, such as "200", 200.5 or null, is reported as 0.
    const Case cases[] = {
        {R"({"status":200,"message":"ok","data":{"tasks":[1]},"extra":"kept"})", true, nullptr},
        {R"({"status":210})", true, nullptr},
        {R"({"status":101})", true, R"({"data":{},"status":101,"message":"Invalid Access Token"})"},
        {R"({"status":101,"message":"Session over","data":{"a":1},"more":2})", true,
         R"({"data":{"a":1},"status":101,"message":"Session over"})"},
        {R"({"status":101,"message":7,"data":[1]})", true,
         R"({"data":{},"status":101,"message":"Invalid Access Token"})"},
        {R"({"status":201,"message":"Task taken"})", false, R"({"status":201,"message":"Task taken"})"},
        {R"({"status":404})", false, R"({"status":404,"message":"Unable to process the request. Please try again"})"},
        {R"({"status":"200","message":"x"})", false, R"({"status":0,"message":"Unable to process the request. Please try again"})"},
        {R"({"status":200.5})", false, R"({"status":0,"message":"Unable to process the request. Please try again"})"},
        {R"({"status":null})", false, R"({"status":0,"message":"Unable to process the request. Please try again"})"},
        {R"({})", false, R"({"status":0,"message":"Unable to process the request. Please try again"})"},
    };
    for (const Case &c : cases) {
        // A 101 ended the session before: each reply is judged in a session of its own.
        SessionEpoch::begin();
        sim.setReply(kPath, {200, c.body});
        const Outcome out = send(kPath, withToken());
        EXPECT_EQ(out.calls, 1) << c.body;
        EXPECT_TRUE(out.onMain) << c.body;
        EXPECT_EQ(out.success, c.success) << c.body;
        // QJsonObject compares by content, so the order of keys in the expected text does not
        // matter.
        EXPECT_EQ(out.reply, c.expected ? object(c.expected) : object(c.body)) << c.body;
    }
}

TEST_F(RequestOperation, FailedTransfersBecomeStatusZeroOnTheMainThread)
{
    // Status 0 marks a failure for which no status could be read from a reply.
    const QJsonObject expected{{"status", 0}, {"message", kGeneric}};
    for (const Failure failure : {Failure::htmlBody, Failure::serverError, Failure::dropConnection}) {
        sim.setFailure(kPath, failure);
        const Outcome out = send(kPath, withToken());
        EXPECT_EQ(out.calls, 1);
        EXPECT_TRUE(out.onMain);
        EXPECT_FALSE(out.success);
        EXPECT_EQ(out.reply, expected);
    }
    // The failure set in the loop has to be lifted, or the reply set next would not be played.
    sim.setFailure(kPath, std::nullopt);
    // An array is no reply object, even when the object inside it says 200.
    sim.setReply(kPath, {200, "[{\"status\":200}]"});
    EXPECT_EQ(send(kPath, withToken()).reply, expected);
}

TEST_F(RequestOperation, TimeOutIsAFailedTransfer)
{
    sim.setFailure(kPath, Failure::timeout);
    Outcome out;
    NetworkingHelper::shared().sendRequest(kPath, withToken(), QStringLiteral("POST"), out.completion());
    // As soon as the sim holds the request, the clock can jump the full 20 seconds without waiting
    // for them.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    kit::Dispatch::drainMain();
    kit::Clock::advance(20);
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
    EXPECT_EQ(out.reply, (QJsonObject{{"status", 0}, {"message", kGeneric}}));
}

TEST_F(RequestOperation, ASessionTheStandInNoLongerKnowsGetsStatus101)
{
    sim.addRoute({kPath, "POST", {"date"}, true, sim.fixture("ok.json")});
    // The token is one the sim does not know, so the answer is the 101 of a lost session and not
    // the route's fixture.
    const Outcome out = send(kPath, {{"access_token", "stale"}, {"date", "2024-01-01"}});
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.reply.value("status").toInt(), 101);
    // keys() returns them sorted, so this compares the exact set: nothing beyond the three
    // survives a 101.
    EXPECT_EQ(out.reply.keys(), (QStringList{"data", "message", "status"}));
}

TEST_F(RequestOperation, OfflineAnswersLaterOnTheMainThreadAndSendsNothing)
{
    kit::Reachability::shared().force(false);
    for (const QString method : {"POST", "GET"}) {
        Outcome out;
        NetworkingHelper::shared().sendRequest(kPath, withToken(), method, out.completion());
        EXPECT_EQ(out.calls, 0) << "never answered before the call returns";
        // Draining once is enough here: no network is involved, and the answer is already queued
        // for the main thread.
        kit::Dispatch::drainMain();
        EXPECT_EQ(out.calls, 1);
        EXPECT_TRUE(out.onMain);
        EXPECT_FALSE(out.success);
        EXPECT_EQ(out.reply, (QJsonObject{{"status", 0},
                                          {"message", "Unable to connect with the server. Check your internet "
                                                      "connection and try again."}}));
    }
    // The connection is checked before anything is built or counted, so neither a request nor an
    // analytics event may appear.
    EXPECT_TRUE(sim.requests().isEmpty());
    EXPECT_TRUE(kit::Analytics::events().isEmpty());
}

TEST_F(RequestOperation, GetPutsTheParametersInTheQuery)
{
    EXPECT_EQ(targetOfGet({{"offering", 1}}), "/ostrel/get_languages?offering=1");
    // Parameters follow the sorted order of the object's keys, lang, offering, on, and true is
    // written as 1.
    EXPECT_EQ(targetOfGet({{"lang", "en"}, {"offering", 1}, {"on", true}}),
              "/ostrel/get_languages?lang=en&offering=1&on=1");
    EXPECT_EQ(targetOfGet({}), "/ostrel/get_languages");
    EXPECT_EQ(targetOfGet({{"offering", 1}}, "get"), "/ostrel/get_languages") << "only \"GET\" exactly is a GET";
    EXPECT_EQ(targetOfGet({{"offering", 1}}, "POST"), "/ostrel/get_languages");
}

TEST_F(RequestOperation, TypedTextCannotAddOrOverrideAQueryParameter)
{
    // Holds the characters that would end a value or start another parameter. Each has to be
    // encoded inside the value, & as %26 and = as %3D, or the typed offering=2 would compete with
    // the real offering=1.
    const QString typed = QStringLiteral("a b&offering=2+x?y/z#w%");
    EXPECT_EQ(targetOfGet({{"lang", typed}, {"offering", 1}}),
              "/ostrel/get_languages?lang=a%20b%26offering%3D2%2Bx%3Fy%2Fz%23w%25&offering=1");
    const auto received = sim.requests().value(0).parameters;
    EXPECT_EQ(received.value("lang").toString(), typed);
    EXPECT_EQ(received.value("offering").toString(), "1");
    // Two parameters received, not three: the typed text arrived as one value and decoded back to
    // itself.
    EXPECT_EQ(received.size(), 2);
}

TEST_F(RequestOperation, AnalyticsNameThePathWithoutTheQuery)
{
    // withToken puts the access token among the parameters, and a GET carries those in its query,
    // so naming the full target in analytics would leak it.
    targetOfGet(withToken({{"lang", "en"}}));
    const auto events = kit::Analytics::events();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().parameters.value("API").toString(), "ostrel/get_languages")
        << "the access token in the query stays out of the analytics";
}

namespace {

// What sendBodyRequest answered.
struct BodyOutcome {
    // A count and not a flag, so that a second answer is noticed.
    int calls = 0;
    bool onMain = false;
    bool success = false;
    QJsonObject head;
    QByteArray body;

    // The lambda writes through this, so the BodyOutcome must stay in place, neither moved nor
    // destroyed, until the answer has come or can no longer come.
    BodyCompletion completion()
    {
        return [this](bool ok, const QJsonObject &h, const QByteArray &b) {
            ++calls;
            onMain = kit::Dispatch::isMainThread();
            success = ok;
            head = h;
            body = b;
        };
    }
};

// Takes the reply by value, so removing the key leaves the caller's object as it was.
QJsonObject withoutData(QJsonObject reply)
{
    reply.remove(QStringLiteral("data"));
    return reply;
}

// A reply of about the size given, its records in "data".
QByteArray paddedReply(int records)
{
    // A record takes about 225 bytes, so 2000 of them make some 450,000. The message comes again
    // after data: a reader that stopped at the first one would report "ok" where the full parse
    // gives "last wins".
    QByteArray body = R"({"status":200,"message":"ok","data":[)";
    for (int i = 0; i < records; ++i)
        body += (i ? "," : "") + QByteArray(R"({"job_id":)") + QByteArray::number(i) + R"(,"note":")"
            + QByteArray(200, 'x') + "\"}";
    return body + R"(],"message":"last wins"})";
}

} // namespace

TEST_F(RequestOperation, ABodyRequestIsJudgedAsSendRequestAndHandsTheBytesOnSuccess)
{
    // Covers success, the 101, failures with and without a usable status, and bodies that are no
    // object.
    const QByteArray cases[] = {
        R"({"status":200,"message":"ok","data":{"tasks":[1]},"extra":"kept"})",
        R"({"status":101,"message":"Session over","data":{"a":1},"more":2})",
        R"({"status":201,"message":"Task taken"})",
        R"({"status":"200","message":"x"})",
        R"({"status":200,"data":[1,)", // cut short: no object at all
        R"([{"status":200}])",
        R"({"status":200,"status":404})", // the last of a key given twice
        paddedReply(2000), // read off the main thread
    };
    for (const QByteArray &c : cases) {
        // A 101 ends the session: each request is sent in a session of its own.
        SessionEpoch::begin();
        sim.setReply(kPath, {200, c});
        // sendRequest serves as the yardstick: the same reply goes through both calls, and success
        // and head must agree whatever the rules are.
        const Outcome expected = send(kPath, withToken());
        SessionEpoch::begin();
        BodyOutcome out;
        sendBodyRequest(kPath, withToken(), QStringLiteral("POST"), out.completion());
        EXPECT_EQ(out.calls, 0) << "never before the call returns";
        ASSERT_TRUE(waitUntil([&] { return out.calls > 0; })) << c.left(60).constData();
        // Gives a second answer the chance to run before the count is checked.
        kit::Dispatch::drainMain();
        EXPECT_EQ(out.calls, 1) << c.left(60).constData();
        EXPECT_TRUE(out.onMain);
        EXPECT_EQ(out.success, expected.success) << c.left(60).constData();
        // The head is sendRequest's reply without data, so a caller that wants the records has to
        // take them from the body.
        EXPECT_EQ(out.head, withoutData(expected.reply)) << c.left(60).constData();
        // On success the bytes are handed over untouched, for a 101 too, although its head has
        // been cut down. On failure there are none.
        EXPECT_EQ(out.body, expected.success ? c : QByteArray()) << c.left(60).constData();
    }
}

TEST_F(RequestOperation, AnAnswerOnTheMainThreadSkipsAClosedScreenAndEndsOnceWhenCancelled)
{
    sim.setReply(kPath, {200, paddedReply(2000)});
    for (const bool large : {false, true}) {
        if (!large)
            sim.setReply(kPath, {200, R"({"status":200})"});
        // Any QObject can stand for the screen; its lifetime decides whether the answer is still
        // delivered.
        auto *screen = new QObject;
        Outcome closed;
        BodyOutcome closedBody;
        NetworkingHelper::shared().sendRequest(kPath, withToken(), QStringLiteral("POST"), closed.completion(), screen);
        sendBodyRequest(kPath, withToken(), QStringLiteral("POST"), closedBody.completion(), screen);
        // Deleted before control returns to the event loop, so no answer can have been delivered
        // yet.
        delete screen;
        // Sent after, answered after: once this one is in, so would the others be.
        Outcome last;
        NetworkingHelper::shared().sendRequest(kPath, withToken(), QStringLiteral("POST"), last.completion());
        ASSERT_TRUE(last.wait());
        // The later answer alone does not prove that the others have finished. With nothing
        // running and the main queue drained, a completion that has not run will not run any more.
        ASSERT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        EXPECT_EQ(closed.calls, 0) << large;
        EXPECT_EQ(closedBody.calls, 0) << large;
    }

    // Keeps both transfers open in the sim, so that the cancel meets them under way.
    sim.setFailure(kPath, Failure::timeout);
    Outcome cancelled;
    BodyOutcome cancelledBody;
    NetworkingHelper::shared().sendRequest(kPath, withToken(), QStringLiteral("POST"), cancelled.completion());
    sendBodyRequest(kPath, withToken(), QStringLiteral("POST"), cancelledBody.completion());
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 2; }));
    // An empty list of paths to keep spares nothing.
    RequestRegistry::shared().cancelAllExcept({});
    ASSERT_TRUE(cancelled.wait());
    ASSERT_TRUE(waitUntil([&] { return cancelledBody.calls > 0; }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_FALSE(cancelled.success);
    // A cancelled request looks to its caller like any failed transfer.
    EXPECT_EQ(cancelled.reply, (QJsonObject{{"status", 0}, {"message", kGeneric}}));
    EXPECT_EQ(cancelledBody.calls, 1);
    EXPECT_FALSE(cancelledBody.success);
    EXPECT_TRUE(cancelledBody.body.isEmpty());
}

TEST_F(RequestOperation, ARequestTakenBeforeALogOutsCancelAndSentAfterItNeverLeaves)
{
    // The session's thread is busy while the request is taken and the cancel runs: the request
    // reaches that thread only after the cancel.
    struct Case {
        QString path;
        bool download;
        bool goes; // a path the cancel keeps
    };
    const QList<Case> cases{{kPath, false, false}, {kPath, true, false}, {QStringLiteral("update_fleet_location"), false, true}};
    for (const Case &c : cases) {
        sim.setReply(c.path, {200, R"({"status":200})"});
        // The first two cases share a path and the record is not cleared between them, so the
        // difference is what counts.
        const qsizetype before = sim.requests(c.path).size();
        // busy reports that the session's thread is inside the block below, and free lets it go
        // on. Together they fix the order: request taken, cancel run, request handled.
        QSemaphore busy, free;
        NSURLSession::shared().perform([&] {
            busy.release();
            free.acquire();
        });
        busy.acquire();
        URLRequest request;
        request.url = *platformURL(c.path);
        request.method = "POST";
        // Set last in the completion and read first here, so error is complete by the time done is
        // seen as true.
        std::atomic<bool> done{false};
        std::optional<QString> error;
        if (c.download) {
            NSURLSession::shared().downloadTask(request, 1 << 20, [&](const DownloadTaskResult &r) {
                error = r.error;
                if (r.filePath)
                    QFile::remove(*r.filePath);
                done = true;
            });
        } else {
            NSURLSession::shared().dataTask(request, [&](const DataTaskResult &r) {
                error = r.error;
                done = true;
            });
        }
        // Runs while the session's thread is still held, so the cancel must also reach requests
        // that have been taken but not started.
        RequestRegistry::shared().cancelAllExcept({QStringLiteral("update_fleet_location")});
        free.release();
        ASSERT_TRUE(waitUntil([&] { return done.load(); })) << c.path.toStdString();
        // A cancelled request still answers, with an error. The kept path has none and shows up
        // once in the sim's record.
        EXPECT_EQ(error.has_value(), !c.goes) << c.path.toStdString() << " download " << c.download;
        EXPECT_EQ(sim.requests(c.path).size() - before, c.goes ? 1 : 0) << c.path.toStdString() << " download " << c.download;
    }
}
