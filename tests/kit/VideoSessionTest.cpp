/*
 * Drives a video session against a simulated service, and a publisher and a call provider within
 * the process. The session learns who joined or left by polling on the kit clock, so a signal sent
 * to the service is heard only after a test advances that clock and the network reply arrives.
 * Other answers come through the main queue and appear once it is drained. Delegates write each
 * callback into a list of strings, and comparing the whole list at the end checks the order as
 * well as the absence of extra callbacks.
 */
#include "support/NetTest.h"

#include "kit/media/CallProvider.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/VideoSession.h"
#include "kit/media/VideoSessionPublisher.h"
#include "kit/media/VideoSessionSubscriber.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Records what the session tells it.
struct Events : kit::VideoSessionDelegate, kit::VideoSessionSubscriberDelegate {
    // Entries stay in the order of the callbacks; contains() matches a whole entry, so "left" is
    // not found inside longer text.
    QStringList heard;
    void sessionDidConnect(kit::VideoSession &) override { heard << "connected"; }
    void sessionDidDisconnect(kit::VideoSession &) override { heard << "disconnected"; }
    void sessionDidFail(kit::VideoSession &, const kit::VideoSessionError &e) override { heard << "failed: " + e.description; }
    void streamCreated(kit::VideoSession &, const kit::VideoSessionStream &s) override { heard << "joined " + s.name; }
    void streamDestroyed(kit::VideoSession &, const kit::VideoSessionStream &) override { heard << "left"; }
    void subscriberDidConnect(kit::VideoSessionSubscriber &) override { heard << "subscribed"; }
    void subscriberDidFail(kit::VideoSessionSubscriber &, const kit::VideoSessionError &) override { heard << "subscriber failed"; }
};

class VideoSessionSignalling : public test::SimTest {
protected:
    // Tells the simulated service that something happened in session "s-1", the id the test's
    // session is made with. The ASSERT leaves only this helper when it fails, not the calling
    // test.
    void signal(const QString &event)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(sim.baseUrl() + "video/signal"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(request, QJsonDocument(QJsonObject{{"session_id", "s-1"}, {"event", event}, {"name", "Nina"}}).toJson());
        ASSERT_TRUE(test::waitUntil([reply] { return reply->isFinished(); }));
        reply->deleteLater();
    }
    // One poll on the kit clock, and its reply.
    bool heardAfterPolling(const QString &what)
    {
        // Tries up to ten polls and stops at the first that brings the entry, so an event missed
        // by one poll can still be caught by the next.
        for (int i = 0; i < 10 && !events.heard.contains(what); ++i) {
            kit::Clock::advance(kit::VideoSession::pollInterval);
            test::waitUntil([&] { return events.heard.contains(what); }, 500);
        }
        return events.heard.contains(what);
    }
    // Belongs to the fixture, so it outlives the session and subscribers that a test body creates
    // with its address.
    Events events;
};

} // namespace

TEST_F(VideoSessionSignalling, TheCustomerJoinsAndLeavesThroughTheService)
{
    EXPECT_EQ(kit::VideoSession::make("", "s-1", &events), nullptr);
    auto session = kit::VideoSession::make("key", "s-1", &events);
    kit::VideoSessionError error;
    // The service address is shared by all sessions, so this refusal can be seen only before an
    // address is accepted below.
    EXPECT_FALSE(session->connectWithToken("t-1", &error));
    EXPECT_TRUE(error.description.contains("unavailable"));

    EXPECT_FALSE(kit::VideoSession::setServiceAddress(QUrl("http://example.com/")));
    ASSERT_TRUE(kit::VideoSession::setServiceAddress(QUrl(sim.baseUrl())));
    ASSERT_TRUE(session->connectWithToken("t-1", &error));
    // A true result from connectWithToken() does not mean connected yet, so the state has to be
    // waited for.
    ASSERT_TRUE(test::waitUntil([&] { return session->isConnected(); }));

    // The session has announced no stream "nobody", so subscribing is refused by the return value
    // alone; the final list shows no "subscriber failed" entry.
    kit::VideoSessionSubscriber stranger({"nobody", "?"}, &events);
    EXPECT_FALSE(session->subscribe(&stranger));

    signal("customer_joined");
    ASSERT_TRUE(heardAfterPolling("joined Nina"));
    kit::VideoSessionSubscriber customer({"customer-1", "Nina"}, &events);
    EXPECT_TRUE(session->subscribe(&customer));
    kit::Dispatch::drainMain();
    EXPECT_TRUE(events.heard.contains("subscribed"));

    signal("customer_left");
    ASSERT_TRUE(heardAfterPolling("left"));
    session->disconnect();
    kit::Dispatch::drainMain();
    EXPECT_EQ(events.heard, QStringList({"connected", "joined Nina", "subscribed", "left", "disconnected"}));
    // Leaving is told to the service even when the session goes at once.
    session.reset();
    // The session object is already gone, so the request has to complete without it.
    EXPECT_TRUE(test::waitUntil([&] { return !sim.requests("video/disconnect").isEmpty(); }, 3000));
}

TEST(VideoSessionPublisher, WithoutACameraSaysSoAndStillKeepsItsSwitches)
{
    // Gives the same result on a machine that does have a camera.
    kit::VideoSessionPublisher::setCamerasIgnored(true);
    kit::VideoSessionPublisher publisher(nullptr, {.name = "Dana Reyes"});
    EXPECT_FALSE(publisher.hasCamera());
    ASSERT_TRUE(publisher.view());
    EXPECT_TRUE(publisher.view()->property("kitNoCamera").toBool());
    publisher.setCameraPosition(kit::CapturePosition::back);
    EXPECT_EQ(publisher.cameraPosition(), kit::CapturePosition::back);
    publisher.setPublishAudio(false);
    EXPECT_FALSE(publisher.publishAudio());
    // Only the name was given above, so 30 is the default frame rate.
    EXPECT_EQ(publisher.settings().cameraFrameRate, 30);
}

namespace {
struct ProviderAnswers : kit::CallProviderDelegate {
    QStringList heard;
    // Chooses whether the next end action is refused, to show what a refusal does to the call.
    bool failEnds = false;
    void providerDidReset(kit::CallProvider &) override { heard << "reset"; }
    void performAnswerCallAction(kit::CallProvider &, kit::CallProviderAction &a) override
    {
        heard << "answer";
        a.fulfill();
    }
    void performEndCallAction(kit::CallProvider &, kit::CallProviderAction &a) override
    {
        heard << "end";
        failEnds ? a.fail() : a.fulfill();
    }
};
} // namespace

TEST(CallProvider, RingsAnswersEndsAndResets)
{
    kit::CallProvider provider({"Drovel"});
    ProviderAnswers app;
    provider.setDelegate(&app);
    const QUuid first = QUuid::createUuid();
    QStringList reports;
    // Keeps each completion as text: no error becomes "ok", otherwise the error itself is stored.
    const auto report = [&](const QUuid &uuid) {
        provider.reportNewIncomingCall(uuid, kit::CallUpdate{"cust559", "Nina", true}, [&](const std::optional<QString> &e) { reports << e.value_or("ok"); });
    };
    // The three reports cover a new call, the same id again, and a second id while the first call
    // still rings.
    report(first);
    report(first);
    report(QUuid::createUuid());
    EXPECT_TRUE(reports.isEmpty()) << "answers come after the call returns";
    kit::Dispatch::drainMain();
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0], "ok");
    EXPECT_TRUE(reports[1].contains("already known"));
    EXPECT_TRUE(reports[2].contains("busy"));

    EXPECT_EQ(provider.end(QUuid::createUuid()), nullptr);
    // The action is returned before the delegate has seen it; its outcome and the call's state are
    // settled when the main queue is drained.
    const auto answer = provider.answer(first);
    kit::Dispatch::drainMain();
    EXPECT_EQ(answer->outcome(), kit::CallProviderAction::Outcome::fulfilled);
    EXPECT_EQ(provider.call(first)->state, kit::CallProvider::CallState::active);
    EXPECT_EQ(provider.answer(first), nullptr) << "only a ringing call can be answered";

    app.failEnds = true;
    auto end = provider.end(first);
    kit::Dispatch::drainMain();
    EXPECT_EQ(end->outcome(), kit::CallProviderAction::Outcome::failed);
    // A refused end leaves the call active, so it can be ended again.
    EXPECT_EQ(provider.call(first)->state, kit::CallProvider::CallState::active);
    app.failEnds = false;
    end = provider.end(first);
    kit::Dispatch::drainMain();
    // An ended call can still be looked up; it is reset() that empties the list.
    EXPECT_EQ(provider.call(first)->state, kit::CallProvider::CallState::ended);

    provider.reset();
    kit::Dispatch::drainMain();
    EXPECT_TRUE(provider.calls().isEmpty());
    // The second answer and the end of an unknown id returned null and never reached the delegate.
    // The two "end" entries are the refused attempt and the one that succeeded.
    EXPECT_EQ(app.heard, QStringList({"answer", "end", "end", "reset"}));
}
