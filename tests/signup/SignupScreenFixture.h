/*
 * Gives a sign-up test a running app around its screen, with sim as the server the settings point
 * to. SetUp starts sim first, because its address and token feed the later steps, then replaces
 * the process-wide presenter and animation setting. A test pushes its screen on nav and reads
 * messages. TearDown puts the shared settings back.
 */
#pragma once
// A sign-up screen's world: the stand-in on loopback with the session's token, a key window whose
// stack starts with a blank screen, no animations, and the banner's messages recorded.
#include "PlatformSim.h"

#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/ViewController.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {

// Base is the gtest class to build on, so a test with parameters can pass its own.
template <class Base = testing::Test>
class SignupScreenFixture : public Base {
public:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        kit::Animation::setEnabled(false);
        window = std::make_unique<kit::Window>();
        Singleton::shared().appWindow = window.get();
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        sim.stop();
        window.reset();
        kit::Dispatch::drainMain();
        kit::Animation::setEnabled(true);
        // Replaced after the drain, so late messages still reach the list; the recording lambda
        // holds this and must not outlive the fixture.
        Singleton::setMessagePresenter(&MessageBanner::show);
        kit::UserDefaults::standard().remove(keys::appVersion);
    }

    sim::PlatformSim sim;
    std::unique_ptr<kit::Window> window;
    kit::NavigationController *nav = nullptr;
    QStringList messages;
};

} // namespace drovel::test
