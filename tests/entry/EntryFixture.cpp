#include "EntryFixture.h"

#include "home/Scenes.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/location/LocationManager.h"
#include "kit/ui/Storyboard.h"

namespace drovel::test {
namespace {
const QList<QPair<QString, QString>> kLaterScreens{
    {QStringLiteral("Home"), QStringLiteral("HomeNavigation")},
    {QStringLiteral("Main"), QStringLiteral("OTPController")},
    {QStringLiteral("Main"), QStringLiteral("VerificationStateController")},
    {QStringLiteral("Main"), QStringLiteral("CheckrTNCVC")},
};
} // namespace

void EntryTest::SetUp()
{
    SimTest::SetUp();
    for (const auto &[storyboard, identifier] : kLaterScreens)
        kit::Storyboard::registerScene<kit::ViewController>(storyboard, identifier);
    window = std::make_unique<kit::Window>();
    // Made without the storyboard, this root has an empty identifier, so rootStack() gives one
    // empty string until something routes.
    window->setRootViewController(new kit::ViewController);
    window->makeKeyAndVisible();
    Singleton::shared().appWindow = window.get();
    kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
    kit::Device::setBatteryLevel(0.8);
}

void EntryTest::TearDown()
{
    // Null when the scene has already gone, and then the delete does nothing.
    delete scene.data();
    for (const auto &[storyboard, identifier] : kLaterScreens)
        kit::Storyboard::unregisterScene(storyboard, identifier);
    // The real home screen stands again for the tests that follow.
    home::registerScenes();
    window.reset();
    SimTest::TearDown();
}

SplashViewController *EntryTest::makeScene(int silentType)
{
    auto *made = kit::Storyboard(SplashViewController::storyboardName)
                     .instantiateViewController(SplashViewController::identifier);
    scene = qobject_cast<SplashViewController *>(made);
    EXPECT_TRUE(scene);
    scene->sdkType = silentType;
    // The lambda holds this fixture, so the scene must not outlive it. Answers are appended, so a
    // second one shows.
    scene->afterApiHit = [this](bool success, const QString &text) { hostCalls.append({success, text}); };
    return scene;
}

bool EntryTest::sceneEnds()
{
    // A QPointer turns null when its object is destroyed.
    return waitUntil([this] { return scene.isNull(); });
}

void EntryTest::deliverFix(double latitude, double longitude)
{
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(latitude, longitude);
    fix.horizontalAccuracy = 5;
    fix.timestamp = kit::Clock::now();
    kit::LocationManager::shared().deliver(fix);
}

QString EntryTest::topScreen() const
{
    const auto stack = rootStack();
    return stack.isEmpty() ? QString() : stack.last();
}

QStringList EntryTest::rootStack() const
{
    QStringList ids;
    kit::ViewController *root = window->rootViewController();
    // Tried first because a navigation root is a view controller too; its screens are listed, top
    // one last, and not its own identifier.
    if (auto *navigation = qobject_cast<kit::NavigationController *>(root)) {
        for (kit::ViewController *screen : navigation->viewControllers())
            ids << screen->storyboardIdentifier();
    } else if (root) {
        ids << root->storyboardIdentifier();
    }
    return ids;
}

QJsonObject EntryTest::lastSent(const QString &path) const
{
    const auto sent = sim.requests(path);
    // An empty object can mean no request, or one without parameters.
    return sent.isEmpty() ? QJsonObject() : sent.last().parameters;
}

// The token follows from the id: agentJson(4242, 1) carries "token-4242".
QJsonObject agentJson(qint64 fleetId, qint64 registrationStatus, qint64 available)
{
    return {{"fleet_id", fleetId},
            {"access_token", QStringLiteral("token-%1").arg(fleetId)},
            {"registration_status", registrationStatus},
            {"is_available", available},
            {"battery_usage", 1},
            {"app_caching", 1}};
}

} // namespace drovel::test
