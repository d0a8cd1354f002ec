/*
 * Checks how requests answer: later than the call, once, on the main thread, and not for a screen
 * that has been deleted. The first tests keep the device offline or the request unsent, so
 * draining the main queue is enough to bring the answer. The LateReplies tests let a request reach
 * the simulated platform and change screen, list or session while the reply is outstanding. They
 * share process-wide state, namely the session clearer, the session epoch, the overlay count and
 * the registry of running requests, so each case brings its own conditions and waits for its
 * request to end before the next.
 */
#include "support/ServiceTest.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/MainThreadRequests.h"
#include "net/RequestOverlay.h"
#include "net/RequestRegistry.h"
#include "state/PagedList.h"
#include "state/SessionEpoch.h"
#include "net/NetworkingHelper.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "util/DefaultsKeys.h"
#include "state/Singleton.h"

#include <QObject>

using namespace drovel;
using drovel::test::Outcome;
using drovel::test::waitUntil;

namespace {

using H = NetworkingHelper;

// How often an answer ran, and whether always on the main thread.
struct Heard {
    int calls = 0;
    bool onMain = true;
    void operator()()
    {
        // Keeps the verdict of earlier calls: one call off the main thread leaves this false for
        // good.
        onMain = onMain && kit::Dispatch::isMainThread();
        ++calls;
    }
};

} // namespace

TEST(AnswerOnMain, RunsLaterOnTheMainThreadOnceAndNeverForAContextThatIsGone)
{
    Heard free, kept, dropped, fromWorker;
    QObject keptContext;
    // Allocated by hand so that it can be deleted while its answer is still queued.
    auto *closed = new QObject;
    // An empty context means that there is no screen to wait for, and the answer runs regardless.
    answerOnMain({}, [&] { free(); });
    answerOnMain(&keptContext, [&] { kept(); });
    answerOnMain(closed, [&] { dropped(); });
    // The main thread waits without running its loop, as it would while a transport thread works.
    kit::SerialQueue(QStringLiteral("transport")).sync([&] { answerOnMain(&keptContext, [&] { fromWorker(); }); });
    // All the calls have returned by now, but the main queue has not been drained, so an answer
    // counted here must have run inside its call.
    EXPECT_EQ(free.calls + kept.calls + fromWorker.calls, 0) << "never before the call returns, even on the main thread";
    // The deletion has to come before the drain: the answer is already queued, and what is tested
    // is that it is dropped when its turn comes.
    delete closed;
    kit::Dispatch::drainMain();
    EXPECT_EQ(free.calls, 1);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(fromWorker.calls, 1);
    EXPECT_TRUE(free.onMain && kept.onMain && fromWorker.onMain);
    EXPECT_EQ(dropped.calls, 0);
}

namespace {

// Holds the list of requests that can answer without a reply from the platform, so that one test
// can put the same demands on each of them.
class CompletionContract : public test::SimTest {
protected:
    // Each asynchronous request, made so that it answers without reaching the platform.
    using Request = std::function<void(const std::function<void()> &answered, QObject *context)>;
    // The request gets the callback and the context separately, since the same request is made
    // with an open screen, with none and with one that closes.
    struct Case {
        const char *name;
        Request request;
    };

    // Each entry wraps one request of the helper. A new asynchronous request has to be added here
    // by hand to come under the contract.
    QList<Case> requestsThatAnswerUnsent()
    {
        auto &h = H::shared();
        const QString reverseAddress = sim.baseUrl() + "maps/search_reverse?lat=1";
        // Fits a plain callback to the signature the requests expect and ignores the reply. The
        // callback is captured by value because the answer comes after the wrapper has returned.
        const auto reply = [](const std::function<void()> &answered) {
            return [answered](bool, const QJsonObject &) { answered(); };
        };
        const auto object = [](const std::function<void()> &answered) {
            return [answered](const QJsonObject &) { answered(); };
        };
        // The entries are called after this function has returned, so they copy the adapters and
        // the address. Only the helper is held by reference, and it is the shared instance, not a
        // local.
        return {
            {"sendRequest", [=, &h](auto a, QObject *c) { h.sendRequest("view_tasks_for_date", {}, "POST", reply(a), c); }},
            {"updateCustomField",
             [=, &h](auto a, QObject *c) { h.updateCustomField("L", 42, "v", {}, {}, 0, {}, reply(a), c); }},
            {"updateCustomFieldUpload",
             [=, &h](auto a, QObject *c) { h.updateCustomFieldUpload("t", "L", 42, "v", {}, {}, 0, "i", {}, {}, reply(a), c); }},
            {"updateCustomFieldAttachment",
             [=, &h](auto a, QObject *c) { h.updateCustomFieldAttachment(0, 42, false, "x", {}, reply(a), c); }},
            {"addTaskDetails",
             [=, &h](auto a, QObject *c) { h.addTaskDetails("t", "n", "text_added", 42, {}, "ts", {}, {}, reply(a), c); }},
            {"deleteTaskDetail", [=, &h](auto a, QObject *c) { h.deleteTaskDetail("image_deleted", 1, 42, {}, reply(a), c); }},
            {"updateFleetLocation", [=, &h](auto a, QObject *c) { h.updateFleetLocation("[]", reply(a), c); }},
            {"requestDirections (throttled)",
             [=, &h](auto a, QObject *c) {
                 // Setting the last call to the present moment makes the request fall within its
                 // throttle, so it answers without being sent. It is set anew on every call,
                 // because the test makes each request three times.
                 kit::UserDefaults::standard().setDate(QStringLiteral("lastTimeDirectionAPICalled"), kit::Clock::now());
                 h.requestDirections(30, 76, 31, 77, object(a), c);
             }},
            {"fetchGoogleDirections (no address)", [=, &h](auto a, QObject *c) { h.fetchGoogleDirections(30, 76, 31, 77, object(a), c); }},
            {"reverseGeocode",
             [=, &h](auto a, QObject *c) { h.reverseGeocode(reverseAddress, [a](bool, const QString &) { a(); }, c); }},
            {"searchAddress", [=, &h](auto a, QObject *c) { h.searchAddress("x", reply(a), c); }},
            {"geocodePlace", [=, &h](auto a, QObject *c) { h.geocodePlace({}, reply(a), c); }},
        };
    }
};

} // namespace

TEST_F(CompletionContract, EveryRequestAnswersAfterReturningOnMainOnceAndNotForAClosedScreen)
{
    // With the device reported offline the requests have to answer by themselves, which makes the
    // drain below sufficient.
    kit::Reachability::shared().force(false);
    for (const Case &c : requestsThatAnswerUnsent()) {
        // Declared inside the loop, so each request has a screen of its own, which outlives the
        // first answer.
        QObject screen;
        Heard open;
        c.request([&] { open(); }, &screen);
        // The main queue has not run since the call, so a count of 1 here would mean that the
        // callback ran inside the request, before the caller could finish its own setup.
        EXPECT_EQ(open.calls, 0) << c.name << ": never before the call returns";
        kit::Dispatch::drainMain();
        EXPECT_EQ(open.calls, 1) << c.name;
        EXPECT_TRUE(open.onMain) << c.name;

        Heard none;
        c.request([&] { none(); }, nullptr);
        kit::Dispatch::drainMain();
        EXPECT_EQ(none.calls, 1) << c.name << ": without a context it always answers";

        auto *closing = new QObject;
        Heard closed;
        c.request([&] { closed(); }, closing);
        // Deleted between the call and the drain, so the answer is pending at the moment its
        // context goes.
        delete closing;
        kit::Dispatch::drainMain();
        EXPECT_EQ(closed.calls, 0) << c.name << ": the screen closed before the answer";
    }
    // Confirms the premise of the list: throughout the loop no request reached the simulated
    // platform.
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(CompletionContract, ARequestMadeOnAWorkerAnswersOnTheMainThread)
{
    kit::Reachability::shared().force(false);
    Outcome out;
    // Makes the request away from the main thread. The thread the answer runs on must not follow
    // from the thread the request was made on.
    test::onWorker([&] { H::shared().sendRequest("view_tasks_for_date", {}, "POST", out.completion()); });
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
}

namespace {
// Unlike the tests above, these let requests reach the simulated platform, so replies come in over
// time and have to be waited for.
class LateReplies : public test::ServiceSimTest {};
} // namespace

// Two callbacks hang on this upload and only one of them belongs to the screen. Dropping the
// refused file must still happen, or the field would keep an image that the platform did not take.
TEST_F(LateReplies, AScreenClosedBeforeTheReplyHearsNothingButTheFieldStillDropsARefusedImage)
{
    // The reply has to be a refusal, as the removal callback is what a refused upload sets off.
    sim.setReply("update_custom_fields", sim::SimReply::json({{"status", 500}}));
    QStringList removed;
    Outcome out;
    auto *screen = new QObject;
    H::shared().updateCustomFieldUpload(sim::PlatformSim::defaultAccessToken, "Photos", 42, "v", {}, {}, 1, "a.jpg",
                                        [&](const QString &path) { removed << path; }, {}, out.completion(), screen);
    delete screen;
    // The removal runs on the main thread just before the completion would.
    ASSERT_TRUE(waitUntil([&] { return !removed.isEmpty(); }));
    // The removal has been seen, so this runs whatever was queued with it. Without the drain, a
    // completion wrongly queued for the closed screen would go unnoticed by the count of 0.
    kit::Dispatch::drainMain();
    EXPECT_EQ(removed, QStringList{"a.jpg"});
    EXPECT_EQ(out.calls, 0);
    // One request shows that the upload did reach the platform and was not sent again after the
    // refusal.
    EXPECT_EQ(sim.requests("update_custom_fields").size(), 1);
}

// The indicator belongs to the application and not to the screen, so it must go off even though
// the answer has nobody left to hear it.
TEST_F(LateReplies, DirectionsForAClosedScreenAreDroppedAndTheIndicatorStillGoesOff)
{
    test::signInAgent();
    int calls = 0;
    auto *screen = new QObject;
    H::shared().requestDirections(30, 76.5, 30.25, 76, [&](const QJsonObject &) { ++calls; }, screen);
    delete screen;
    // The indicator goes on before the reply can be answered, and off in the same step as the answer.
    kit::Dispatch::drainMain();
    // The indicator is the sign to wait for, since the callback itself is expected not to run.
    ASSERT_TRUE(waitUntil([] { return !H::shared().isNetworkActivityIndicatorVisible(); }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(calls, 0);
    // Rules out that the callback stayed silent simply because no directions were requested.
    EXPECT_EQ(sim.requests("maps/directions").size(), 1);
}

// A screen closed before its reply hears nothing of it, but a lost session is the agent's: every
// road of a platform's reply judged whole still ends it, and nothing else a late reply says.
TEST_F(LateReplies, AClosedScreensReplyStillEndsALostSessionAndNothingElse)
{
    auto &h = H::shared();
    using Heard = std::shared_ptr<int>;
    using Send = std::function<void(QObject *context, const Heard &heard)>;
    // The counter is shared with the callback, so a reply that comes late still writes to living
    // memory, whatever became of the loop turn that sent it.
    const auto reply = [](const Heard &heard) { return [heard](bool, const QJsonObject &) { ++*heard; }; };
    // Each road names the path it calls, because the simulator holds back and answers replies by
    // path.
    const struct Road {
        const char *name;
        QString path;
        Send send;
    } roads[] = {
        {"sendRequest", api::viewTasksForDate,
         [&](QObject *c, const Heard &heard) { h.sendRequest(api::viewTasksForDate, {}, "POST", reply(heard), c); }},
        {"sendRequest from a worker", api::viewTasksForDate,
         [&](QObject *c, const Heard &heard) {
             test::onWorker([&] { h.sendRequest(api::viewTasksForDate, {}, "POST", reply(heard), c); });
         }},
        {"sendBodyRequest", api::viewTasksForDate,
         [](QObject *c, const Heard &heard) {
             sendBodyRequest(api::viewTasksForDate, {}, "POST",
                             [heard](bool, const QJsonObject &, const QByteArray &) { ++*heard; }, c);
         }},
        {"sendTasksRequest", api::viewTaskViaId,
         [](QObject *c, const Heard &heard) {
             sendTasksRequest(api::viewTaskViaId, {}, "POST",
                              [heard](bool, const QJsonObject &, const std::optional<QList<TaskPtr>> &) { ++*heard; }, c);
         }},
    };
    int ended = 0;
    // Replaces the real ending of a session with a counter, so the test can see that it was asked
    // for.
    Singleton::setUserSessionClearer([&] { ++ended; });
    for (const Road &road : roads) {
        // 101 is the lost session; 200 and 201 stand beside it to show that other statuses end
        // nothing.
        for (const qint64 status : {101, 200, 201}) {
            SCOPED_TRACE(std::string(road.name) + ", status " + std::to_string(status));
            ended = 0;
            const Heard heard = std::make_shared<int>(0);
            auto *screen = new QObject;
            sim.setFailure(road.path, sim::Failure::timeout); // held until the screen has gone
            road.send(screen, heard);
            // The screen may go only once the request has arrived, otherwise this would test a
            // request whose screen closed before it was sent.
            ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
            delete screen;
            // The hold is lifted before the answer is given, so that it does not outlast this
            // turn; the next turn sets it again for its own road.
            sim.setFailure(road.path, std::nullopt);
            sim.answerHeld(sim::SimReply::json({{"status", status}, {"message", "m"}, {"data", QJsonObject()}}));
            ASSERT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
            // A request sent once that reply has landed answers after it.
            sim.setReply(QStringLiteral("sentinel"), sim::SimReply::json({{"status", 200}}));
            const Heard sentinel = std::make_shared<int>(0);
            // Sent without a context, so its answer does run and can be waited for. Once it has,
            // the earlier reply has had its turn, and a count of 0 below means dropped and not
            // merely late.
            h.sendRequest(QStringLiteral("sentinel"), {}, "POST", reply(sentinel));
            ASSERT_TRUE(waitUntil([&] { return *sentinel == 1; }));
            EXPECT_EQ(*heard, 0);
            EXPECT_EQ(ended, status == 101 ? 1 : 0);
            // Empties the simulator's record so that requests do not pile up from one turn to the
            // next.
            sim.clearRequests();
        }
    }
    Singleton::setUserSessionClearer({});
}

// Reads the mark from the stored defaults, where it would outlive the request if nobody cleared
// it.
bool uploadInFlight()
{
    return kit::UserDefaults::standard().boolValue(keys::isHitInProgress);
}

// The rules every answer shares are kept by the net layer's one door, for every road and whatever
// the completion: a lost session ends as the reply lands (even for a gone screen or a superseded
// list), a reply of an ended session or for a superseded list (reset, or moved past the page's
// offset) applies nothing, one sent with no session applies and ends nothing, a gone screen hears nothing, and the overlay a request raised comes
// down, and what waits for its end runs once, however it ends (what waits for a drop, only when
// the completion did not run). A location upload counts as in flight exactly as long as it is.
TEST_F(LateReplies, EveryRoadKeepsTheSharedRulesWhateverTheReplyAndTheScreen)
{
    auto &h = H::shared();
    using Heard = std::shared_ptr<int>;
    using Send = std::function<void(const Ask &ask, const Heard &heard)>;
    const auto reply = [](const Heard &heard) { return [heard](bool, const QJsonObject &) { ++*heard; }; };
    // Each road takes the whole Ask, not only a screen, so the list, overlay and ending callbacks
    // travel with the request by every road.
    const struct Road {
        const char *name;
        QString path;
        Send send;
    } roads[] = {
        {"sendRequest", api::viewTasksForDate,
         [&](const Ask &a, const Heard &heard) { h.sendRequest(api::viewTasksForDate, {}, "POST", reply(heard), a); }},
        {"sendRequest from a worker", api::viewTasksForDate,
         [&](const Ask &a, const Heard &heard) {
             test::onWorker([&] { h.sendRequest(api::viewTasksForDate, {}, "POST", reply(heard), a); });
         }},
        {"sendBodyRequest", api::viewTasksForDate,
         [](const Ask &a, const Heard &heard) {
             sendBodyRequest(api::viewTasksForDate, {}, "POST",
                             [heard](bool, const QJsonObject &, const QByteArray &) { ++*heard; }, a);
         }},
        {"sendTasksRequest", api::viewTaskViaId,
         [](const Ask &a, const Heard &heard) {
             sendTasksRequest(api::viewTaskViaId, {}, "POST",
                              [heard](bool, const QJsonObject &, const std::optional<QList<TaskPtr>> &) { ++*heard; }, a);
         }},
        {"a field's value", api::updateCustomFields,
         [&](const Ask &a, const Heard &heard) { h.updateCustomField("Notes", 42, "v", {}, {}, -1, {}, reply(heard), a); }},
        {"a field's file (form)", api::updateCustomFields,
         [&](const Ask &a, const Heard &heard) {
             h.updateCustomFieldUpload(sim::PlatformSim::defaultAccessToken, "Photos", 42, "v", {}, {}, 1, "a.jpg",
                                       [](const QString &) {}, {}, reply(heard), a);
         }},
        {"a task's note (form)", api::addTaskDetails,
         [&](const Ask &a, const Heard &heard) {
             h.addTaskDetails(sim::PlatformSim::defaultAccessToken, "t", "text", 42, {}, "ts", {}, {}, reply(heard), a);
         }},
        {"a task's detail removal", api::deleteTaskDetail,
         [&](const Ask &a, const Heard &heard) { h.deleteTaskDetail("image", 7, 42, "a.jpg", reply(heard), a); }},
        {"the location upload", api::updateFleetLocation,
         [&](const Ask &a, const Heard &heard) { h.updateFleetLocation("[]", reply(heard), a); }},
    };
    // The first four differ in the reply alone. The others change something around the request:
    // the list is reset or moves on, the session ends while the reply is out, or there was no
    // session when the request was sent.
    enum class Outcome { accepted, refused, lost, transport, superseded, supersededLost, movedPast, sessionEnded, sentWithNone };
    const struct Case {
        const char *name;
        Outcome outcome;
    } cases[] = {{"accepted", Outcome::accepted},       {"refused", Outcome::refused},
                 {"101", Outcome::lost},                {"transport failure", Outcome::transport},
                 {"superseded", Outcome::superseded},   {"superseded, 101", Outcome::supersededLost},
                 {"a page the list moved past", Outcome::movedPast}, {"session ended", Outcome::sessionEnded},
                 {"sent with no session, 101", Outcome::sentWithNone}};
    int ended = 0;
    // Counts the endings and also moves the epoch on, so that after a lost session later work sees
    // the old session as over.
    Singleton::setUserSessionClearer([&] {
        ++ended;
        SessionEpoch::advance();
    });
    // Takes the clearer away on every way out of the test, including a failed ASSERT, because it
    // refers to a local counter. The pointer only has to be non-null for the deleter to run.
    const std::unique_ptr<void, void (*)(void *)> restoreClearer(&ended, [](void *) { Singleton::setUserSessionClearer({}); });
    test::signInAgent();
    for (const Road &road : roads) {
        for (const Case &c : cases) {
            // Nine roads, nine outcomes and two states of the screen make 162 requests, each with
            // its own trace text, as they all share the checks below.
            for (const bool screenGone : {false, true}) {
                SCOPED_TRACE(std::string(road.name) + ", " + c.name + (screenGone ? ", screen gone" : ", screen open"));
                // Each case is sent in a session of its own (a lost one ended the one before), but
                // for the one sent after an end, before the next sign-in.
                SessionEpoch::begin();
                // Ends the session just begun, before the request is made, so the request goes out
                // with none.
                if (c.outcome == Outcome::sentWithNone)
                    SessionEpoch::advance();
                ended = 0;
                const Heard heard = std::make_shared<int>(0);
                auto *screen = new QObject;
                // The list reads this number through the callback, so the test can move it later.
                // The request asks for the page at offset 10.
                qint64 held = 10;
                PagedList list([&held] { return held; });
                int endings = 0;
                int drops = 0;
                sim.setFailure(road.path, sim::Failure::timeout); // held while the case unfolds
                // The Ask carries everything the request has to honour: the screen, the list and
                // its offset, the overlay, and the two callbacks for its end and its drop.
                road.send(Ask(screen)
                              .forList(list.ask(held))
                              .showingOverlay()
                              .whenEnded([&endings] { ++endings; })
                              .whenDropped([&drops] { ++drops; }),
                          heard);
                // From here the request is known to be outstanding. The checks of overlay and
                // upload mark need that, and so does each change made below.
                ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
                EXPECT_EQ(requestOverlay::held(), 1);
                const bool locations = road.path == api::updateFleetLocation;
                // Only the location upload sets the mark. Any other road setting it would fail
                // here just as a missing mark would.
                EXPECT_EQ(uploadInFlight(), locations);
                if (screenGone)
                    delete screen;
                // The list starts over while its page is still on the way, so that page must no
                // longer be applied.
                if (c.outcome == Outcome::superseded || c.outcome == Outcome::supersededLost)
                    list.reset();
                // The page was asked for at offset 10 and the list now holds 20, so the late page
                // no longer fits the end of the list.
                if (c.outcome == Outcome::movedPast)
                    held = 20;
                // Moves the epoch directly and not through the clearer, so the count of endings
                // stays at 0 for this case.
                if (c.outcome == Outcome::sessionEnded)
                    SessionEpoch::advance();
                sim.setFailure(road.path, std::nullopt);
                // The cases with an ended or missing session also get 101. It is the harshest
                // reply for them: a reader that did not look at the session would end it, and the
                // count of endings would show it.
                const qint64 status = c.outcome == Outcome::refused ? 201
                                      : (c.outcome == Outcome::lost || c.outcome == Outcome::supersededLost
                                         || c.outcome == Outcome::sessionEnded || c.outcome == Outcome::sentWithNone)
                                          ? 101
                                          : 200;
                // A gateway's HTML page in place of JSON, so there is no status to judge. The
                // completion must still run, as this is an answer the screen has to hear of.
                if (c.outcome == Outcome::transport)
                    sim.answerHeld(sim::SimReply{502, "<html>bad gateway</html>", "text/html"});
                else
                    sim.answerHeld(sim::SimReply::json({{"status", status}, {"message", "m"}, {"data", QJsonObject()}}));
                // A refusal, a lost session and a transport failure still count as applying: the
                // completion runs and is told. Only a gone screen, an outdated list or a session
                // that is over keeps it silent.
                const bool applies = !screenGone && c.outcome != Outcome::superseded && c.outcome != Outcome::supersededLost
                                     && c.outcome != Outcome::movedPast && c.outcome != Outcome::sessionEnded
                                     && c.outcome != Outcome::sentWithNone;
                // Does not look at the screen or the list: a superseded reply with 101, or one for
                // a deleted screen, ends the session all the same.
                const bool lost = c.outcome == Outcome::lost || c.outcome == Outcome::supersededLost;
                // The reply may land on the URL session's thread first: wait for what it must do, then
                // give a straggler the time to do more.
                EXPECT_TRUE(waitUntil([&] {
                    // Waits for all effects together, because they may arrive one after another
                    // and a single one would not show that the request is done.
                    return RequestRegistry::shared().runningCount() == 0 && *heard == (applies ? 1 : 0)
                           && ended == (lost ? 1 : 0) && requestOverlay::held() == 0 && endings == 1;
                }));
                // The condition is never true, so this simply lets time pass. The counts are then
                // compared again, which catches a callback that runs a second time.
                waitUntil([] { return false; }, 50);
                kit::Dispatch::drainMain();
                EXPECT_EQ(*heard, applies ? 1 : 0);
                EXPECT_EQ(ended, lost ? 1 : 0);
                EXPECT_EQ(requestOverlay::held(), 0);
                // The ending is expected once in every case, whereas the drop is the complement of
                // the completion: one of the two runs and never both.
                EXPECT_EQ(endings, 1);
                EXPECT_EQ(drops, applies ? 0 : 1);
                EXPECT_FALSE(uploadInFlight()) << "the location upload's in-flight mark outlived its request";
                // An open screen is deleted only after the checks, so that its deletion cannot
                // hide an answer.
                if (!screenGone)
                    delete screen;
                sim.clearRequests();
            }
        }
    }
}

// The overlay a request raised comes down when the request ends, also when it never answers: an
// offline answer, and a request whose every holder is let go without an answer.
TEST(RequestOverlay, ComesDownWhenTheRequestEndsHoweverItEnds)
{
    // Offline, the request answers from the main queue without a reply from the platform, so one
    // drain takes it from start to end.
    kit::Reachability::shared().force(false);
    int heard = 0;
    H::shared().sendRequest(api::viewTasksForDate, {}, "POST", [&](bool, const QJsonObject &) { ++heard; },
                            Ask().showingOverlay());
    // The overlay is already up when the call returns, before the queued answer has run.
    EXPECT_EQ(requestOverlay::held(), 1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(requestOverlay::held(), 0);
    {
        // This Ask is never given to a request. The overlay goes up as soon as it is asked for,
        // and leaving the scope destroys the only holder, which has to bring it down without an
        // answer.
        Ask dropped = Ask().showingOverlay();
        EXPECT_EQ(requestOverlay::held(), 1);
    }
    EXPECT_EQ(requestOverlay::held(), 0);
    // The forced state belongs to the whole process, so it is set back to online for whatever runs
    // next.
    kit::Reachability::shared().force(true);
}
