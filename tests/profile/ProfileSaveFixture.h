#pragma once
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "profile/ProfileViewController.h"
#include "net/RequestRegistry.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace drovel::test {

// The sign-up template screen of a later issue; what the profile sets on it stays as its QObject
// properties.
class SignupTemplateRecorder : public kit::ViewController {
public:
    using kit::ViewController::ViewController;
};

// A signed-in agent (fleet 77, "Ana Lopez" of team North) on the profile screen, pushed over a
// first screen in the window's stack, with the stand-in on loopback, the message banner recorded and
// the camera played by the kit's stand-in device.
class ProfileSaveFixture : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        agent = std::make_shared<FleetInfoDetails>(QJsonObject{
            {"fleet_id", 77}, {"name", "Ana Lopez"}, {"phone", "+34600111222"}, {"email", "ana@example.com"},
            {"tags", "night"}, {"call_tasks_as", "Delivery"},
            {"teams", QJsonArray{QJsonObject{{"team_id", 5}, {"team_name", "North"}}}}});
        Singleton::shared().fleetDetails = agent;
        Singleton::shared().appWindow = &window;
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        camera = std::make_shared<kit::ImagePickerProvider>();
        camera->image = QImage(QSize(320, 240), QImage::Format_RGB32);
        camera->image.fill(QColor(40, 120, 200));
        kit::ImagePicker::setProvider(camera);

        first = new kit::ViewController;
        stack = new kit::NavigationController(first);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        screen = new ProfileViewController;
        stack->pushViewController(screen, false);
        settle();
    }
    void TearDown() override
    {
        Singleton::setMessagePresenter(&MessageBanner::show);
        ServiceSimTest::TearDown();
    }

    // Lets replies land, queued steps run and the clock move on.
    void settle(double seconds = 0)
    {
        EXPECT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    // Lets the network, queued steps and the clock run until pred holds.
    bool settleUntil(const std::function<bool()> &pred, int rounds = 200)
    {
        for (int i = 0; i < rounds; ++i) {
            if (pred())
                return true;
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.5);
            waitUntil(pred, 25);
        }
        return pred();
    }
    bool waitForRequest(const QString &path, qsizetype count = 1)
    {
        const bool sent = waitUntil([&] { return sim.requests(path).size() >= count; });
        settle(1);
        return sent;
    }
    kit::AlertController *alert() { return kit::AlertController::presentedAlert(&window); }
    // Taps the action of the alert on top; false when there is none.
    bool tap(const QString &title)
    {
        kit::AlertController *shown = alert();
        const bool tapped = shown && shown->triggerAction(title);
        settle(1);
        return tapped;
    }
    std::shared_ptr<const FleetInfoDetails> session() const { return Singleton::shared().fleetDetails.load(); }

    kit::Window window;
    kit::ViewController *first = nullptr;
    kit::NavigationController *stack = nullptr;
    QPointer<ProfileViewController> screen;
    std::shared_ptr<FleetInfoDetails> agent;
    std::shared_ptr<kit::ImagePickerProvider> camera;
    QStringList messages;
};

} // namespace drovel::test
