#include "support/ServiceTest.h"

#include "net/Completion.h"
#include "net/NetworkingHelper.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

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
        onMain = onMain && kit::Dispatch::isMainThread();
        ++calls;
    }
};

} // namespace

TEST(AnswerOnMain, RunsLaterOnTheMainThreadOnceAndNeverForAContextThatIsGone)
{
    Heard free, kept, dropped, fromWorker;
    QObject keptContext;
    auto *closed = new QObject;
    answerOnMain({}, [&] { free(); });
    answerOnMain(&keptContext, [&] { kept(); });
    answerOnMain(closed, [&] { dropped(); });
    // The main thread waits without running its loop, as it would while a transport thread works.
    kit::SerialQueue(QStringLiteral("transport")).sync([&] { answerOnMain(&keptContext, [&] { fromWorker(); }); });
    EXPECT_EQ(free.calls + kept.calls + fromWorker.calls, 0) << "never before the call returns, even on the main thread";
    delete closed;
    kit::Dispatch::drainMain();
    EXPECT_EQ(free.calls, 1);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(fromWorker.calls, 1);
    EXPECT_TRUE(free.onMain && kept.onMain && fromWorker.onMain);
    EXPECT_EQ(dropped.calls, 0);
}

namespace {

class CompletionContract : public test::SimTest {
protected:
    // Each asynchronous request, made so that it answers without reaching the platform.
    using Request = std::function<void(const std::function<void()> &answered, QObject *context)>;
    struct Case {
        const char *name;
        Request request;
    };

    QList<Case> requestsThatAnswerUnsent()
    {
        auto &h = H::shared();
        const QString reverseAddress = sim.baseUrl() + "maps/search_reverse?lat=1";
        const auto reply = [](const std::function<void()> &answered) {
            return [answered](bool, const QJsonObject &) { answered(); };
        };
        const auto object = [](const std::function<void()> &answered) {
            return [answered](const QJsonObject &) { answered(); };
        };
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
    kit::Reachability::shared().force(false);
    for (const Case &c : requestsThatAnswerUnsent()) {
        QObject screen;
        Heard open;
        c.request([&] { open(); }, &screen);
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
        delete closing;
        kit::Dispatch::drainMain();
        EXPECT_EQ(closed.calls, 0) << c.name << ": the screen closed before the answer";
    }
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(CompletionContract, ARequestMadeOnAWorkerAnswersOnTheMainThread)
{
    kit::Reachability::shared().force(false);
    Outcome out;
    test::onWorker([&] { H::shared().sendRequest("view_tasks_for_date", {}, "POST", out.completion()); });
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
}

namespace {
class LateReplies : public test::ServiceSimTest {};
} // namespace

TEST_F(LateReplies, AScreenClosedBeforeTheReplyHearsNothingButTheFieldStillDropsARefusedImage)
{
    sim.setReply("update_custom_fields", sim::SimReply::json({{"status", 500}}));
    QStringList removed;
    Outcome out;
    auto *screen = new QObject;
    H::shared().updateCustomFieldUpload(sim::PlatformSim::defaultAccessToken, "Photos", 42, "v", {}, {}, 1, "a.jpg",
                                        [&](const QString &path) { removed << path; }, {}, out.completion(), screen);
    delete screen;
    // The removal runs on the main thread just before the completion would.
    ASSERT_TRUE(waitUntil([&] { return !removed.isEmpty(); }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(removed, QStringList{"a.jpg"});
    EXPECT_EQ(out.calls, 0);
    EXPECT_EQ(sim.requests("update_custom_fields").size(), 1);
}

TEST_F(LateReplies, DirectionsForAClosedScreenAreDroppedAndTheIndicatorStillGoesOff)
{
    test::signInAgent();
    int calls = 0;
    auto *screen = new QObject;
    H::shared().requestDirections(30, 76.5, 30.25, 76, [&](const QJsonObject &) { ++calls; }, screen);
    delete screen;
    // The indicator goes on before the reply can be answered, and off in the same step as the answer.
    kit::Dispatch::drainMain();
    ASSERT_TRUE(waitUntil([] { return !H::shared().isNetworkActivityIndicatorVisible(); }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sim.requests("maps/directions").size(), 1);
}
