#pragma once
#include "support/NetTest.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/VideoSession.h"
#include "kit/ui/ViewController.h"

#include <QStringList>

namespace drovel::test {

// A signed-in agent, the stand-in as platform and video service, and a window to present calls on.
class CallFixture : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(
            QJsonObject{{"fleet_id", 4242}, {"user_id", 77}, {"name", "Dana Reyes"}});
        ASSERT_TRUE(kit::VideoSession::setServiceAddress(QUrl(sim.baseUrl())));
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
    }
    void TearDown() override
    {
        Singleton::setMessagePresenter(&MessageBanner::show);
        SimTest::TearDown();
    }

    // Lets queued main-thread work and timers due within the seconds run.
    static void settle(double seconds = 0)
    {
        kit::Dispatch::drainMain();
        if (seconds > 0)
            kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    // The customer's side of the call, as the host would drive it.
    void signal(const QString &sessionId, const QString &event)
    {
        Outcome done;
        NetworkingHelper::shared().sendRequest("video/signal", {{"session_id", sessionId}, {"event", event}, {"name", "Nina Alvarez"}},
                                               "POST", done.completion());
        ASSERT_TRUE(done.wait());
        ASSERT_TRUE(done.success);
    }
    // Polls once a second of the kit clock until the condition holds (the reply travels for real).
    static bool pollUntil(const std::function<bool()> &condition)
    {
        for (int i = 0; i < 20 && !condition(); ++i) {
            settle(1);
            waitUntil(condition, 500);
        }
        return condition();
    }
    QList<QJsonObject> reports() const
    {
        QList<QJsonObject> sent;
        for (const auto &r : sim.requests("change_opentok_status"))
            sent << r.parameters;
        return sent;
    }
    // Waits until n reports have arrived at the stand-in.
    bool waitForReports(int n)
    {
        return waitUntil([&] { return sim.requests("change_opentok_status").size() >= n; }, 5000);
    }

    QStringList messages;
    kit::Window window;
    kit::ViewController *root = new kit::ViewController;
};

} // namespace drovel::test
