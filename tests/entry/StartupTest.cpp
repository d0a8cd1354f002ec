/*
 * Runs the splash scene's start-up against a simulated server by two roads: a login id with an API
 * key, which startLogin sends without a location fix, and a stored access token, which resumeLogin
 * holds until the first one. The token, the silent type and the caching switch are stored before
 * the scene resumes. The scene going away marks the answer as handled, so tests wait for that
 * before they look at the request, the host's calls, the session and the top screen.
 */
#include "EntryFixture.h"

#include "store/DatabaseManager.h"

#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/location/LocationManager.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

using namespace drovel;
using namespace drovel::test;

namespace {

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

QString deviceDescription()
{
    return kit::Device::systemVersion() + " IOS " + kit::Device::name();
}

// Compares the serialised objects, whose keys Qt keeps sorted, so the order of writing does not
// matter while a missing, extra or differently typed value does. 80.0 as text is not the number
// 80.
void expectSame(const QJsonObject &sent, const QJsonObject &expected)
{
    EXPECT_EQ(QJsonDocument(sent).toJson().toStdString(), QJsonDocument(expected).toJson().toStdString());
}

class Startup : public EntryTest {};

} // namespace

TEST_F(Startup, TheSdkLogInSendsItsFourteenTextsAndStoresTheSession)
{
    defaults().setString(keys::deviceToken, "push-token");
    SplashViewController *s = makeScene(0);
    s->loginId = "sim.agent";
    s->apiKey = "sim-api-key";
    s->deviceType = "681";
    s->startLogin();
    EXPECT_EQ(defaults().integer(keys::silentType), 0) << "stored before the log-in is sent";
    EXPECT_TRUE(s->isCheckTimerRunning());

    // The scene is gone once this holds, so s must not be used below it.
    ASSERT_TRUE(sceneEnds()) << "the scene goes once its log-in has been answered";
    // No fix was delivered, so the position goes out as zeros. The device_os text is the system
    // version here, whereas the access-token road sends iOS.
    expectSame(lastSent("v2/fleetLoginViaSdk"),
              (QJsonObject{{"api_key", "sim-api-key"}, {"login_id", "sim.agent"}, {"app_version", "500"},
                           {"latitude", "0.0"}, {"longitude", "0.0"}, {"store_version", "0.0.1"},
                           {"device_type", "681"}, {"device_os", kit::Device::systemVersion()}, {"version", "v2"},
                           {"imei_number", "Permission not granted"}, {"device_token", "push-token"},
                           {"device_desc", deviceDescription()}, {"apk_validation", "1"}, {"bat_lvl", "80.0"}}));
    // One entry means the host heard once; on success the text is the fleet id.
    EXPECT_EQ(hostCalls, (QList<QPair<bool, QString>>{{true, "4242"}}));
    EXPECT_EQ(SessionSecrets::accessToken(), "sim-access-token");
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->fleetId, 4242);
    EXPECT_EQ(defaults().integer(keys::teamId), 7);
    EXPECT_EQ(defaults().string(keys::appVersion), Singleton::shared().frameworkVersion());
    EXPECT_EQ(DatabaseManager::shared().fetchUserInfo()->fleetId, 4242) << "cached for offline starts";
    EXPECT_EQ(rootStack(), QStringList{""}) << "silent type 0 opens no screen";
    EXPECT_TRUE(kit::LocationManager::shared().isUpdatingLocation()) << "the agent is on duty";
    EXPECT_TRUE(sim.requests("ostrel/get_app_translations").isEmpty()) << "the login-id road loads no texts";
}

TEST_F(Startup, TheAccessTokenLogInWaitsForTheFirstFixAndCarriesIt)
{
    SessionSecrets::setAccessToken("sim-access-token");
    defaults().setString(keys::deviceToken, "push-token");
    defaults().setInteger(keys::silentType, 1);
    makeScene()->resumeLogin();
    kit::Clock::advance(5);
    EXPECT_TRUE(sim.requests("fleet_access_token_login").isEmpty());
    EXPECT_TRUE(scene->isCheckTimerRunning());

    deliverFix(30.5, 76.25);
    EXPECT_FALSE(scene->isCheckTimerRunning()) << "the first fix ends the checks";
    ASSERT_TRUE(sceneEnds());
    // The fix reaches the request as the texts 30.5 and 76.25. The voice token falls back to its
    // placeholder text although a push token is stored.
    expectSame(lastSent("fleet_access_token_login"),
              (QJsonObject{{"device_type", "3"}, {"access_token", "sim-access-token"}, {"device_token", "push-token"},
                           {"voice_token", "NoDeviceToken"}, {"latitude", "30.5"}, {"longitude", "76.25"},
                           {"device_os", "iOS"}, {"store_version", Singleton::shared().frameworkVersion()},
                           {"device_desc", deviceDescription()}, {"app_version", "433"}, {"bat_lvl", "80.0"}}));
    EXPECT_EQ(hostCalls, (QList<QPair<bool, QString>>{{true, "4242"}}));
    EXPECT_EQ(topScreen(), "HomeNavigation") << "registration status 1 with silent type 1";
    EXPECT_FALSE(defaults().contains(keys::appVersion)) << "only the login-id road writes it";
    const QJsonObject translations = lastSent("ostrel/get_app_translations");
    EXPECT_EQ(translations.value("app_type").toString(), "0");
    EXPECT_EQ(translations.value("offering").toString(), "1");

    deliverFix(30.6, 76.25);
    EXPECT_EQ(sim.requests("fleet_access_token_login").size(), 1) << "a later fix logs in no more";
}

TEST_F(Startup, WithoutLocationUseTheAccessTokenLogInSendsNoPosition)
{
    SessionSecrets::setAccessToken("sim-access-token");
    makeScene()->resumeLogin();
    Singleton::shared().isLocationEnabled = false;
    // Hands over an empty optional in place of a fix; with location use already off, the log-in
    // goes ahead and the missing position becomes 0.0.
    scene->handleFirstFix(std::nullopt);
    ASSERT_TRUE(sceneEnds());
    EXPECT_EQ(lastSent("fleet_access_token_login").value("latitude"), "0.0");
    EXPECT_EQ(lastSent("fleet_access_token_login").value("longitude"), "0.0");
}

TEST_F(Startup, TrackingAfterLogInFollowsTheDutyStatus)
{
    for (const auto &[agent, onDuty] : {std::pair{"sim.agent", true}, std::pair{"offduty.agent", false}}) {
        SCOPED_TRACE(agent);
        // Tracking left on by the on-duty agent would make the off-duty round read true.
        kit::LocationManager::shared().stopUpdatingLocation();
        SplashViewController *s = makeScene(0);
        s->loginId = agent;
        // The key follows the agent's name: sim.agent gives sim-api-key, offduty.agent gives
        // offduty-api-key.
        s->apiKey = QString(agent).replace(".agent", "") + "-api-key";
        s->startLogin();
        ASSERT_TRUE(sceneEnds());
        ASSERT_EQ(hostCalls.size(), 1);
        // Taking the entry out empties the list, so the size of one holds in the next round too.
        EXPECT_TRUE(hostCalls.takeFirst().first);
        EXPECT_EQ(kit::LocationManager::shared().isUpdatingLocation(), onDuty);
    }
}

TEST_F(Startup, AnOfflineStartResumesTheCachedAgentAndHearsNoFailureAfterwards)
{
    FleetInfoDetails cached(agentJson(77, 1));
    // The saved record, the token and the caching switch are set up together for an offline start.
    // The following test saves no record and switches caching off, and there the host hears a
    // failure.
    ASSERT_TRUE(DatabaseManager::shared().saveUserInfo(cached, 1));
    SessionSecrets::setAccessToken("sim-access-token");
    defaults().setInteger(keys::appCaching, 1);
    kit::Reachability::shared().force(false);
    defaults().setInteger(keys::silentType, 1);

    makeScene()->resumeLogin();
    deliverFix();
    ASSERT_TRUE(sceneEnds()) << "the failed log-in's answer has been handled too";
    // A second entry here would mean that the failed log-in was reported although the cached agent
    // had been accepted.
    EXPECT_EQ(hostCalls, (QList<QPair<bool, QString>>{{true, "77"}}));
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->fleetId, 77);
    EXPECT_EQ(SessionSecrets::accessToken(), "sim-access-token") << "the cached record holds no token to replace it";
    EXPECT_EQ(topScreen(), "HomeNavigation");
    EXPECT_TRUE(sim.requests("fleet_access_token_login").isEmpty()) << "offline: nothing left the device";
}

TEST_F(Startup, OfflineWithoutACachedAgentTheConnectionAlertWaitsForTheNetwork)
{
    SessionSecrets::setAccessToken("sim-access-token");
    defaults().setInteger(keys::appCaching, 0);
    kit::Reachability::shared().force(false);
    makeScene()->resumeLogin();
    deliverFix();
    ASSERT_TRUE(waitUntil([this] { return !hostCalls.isEmpty(); }));
    EXPECT_FALSE(hostCalls.first().first);

    auto *alert = kit::AlertController::presentedAlert(window.get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), connectionErrorText());
    EXPECT_TRUE(alert->triggerAction(tryAgainText()));
    kit::Clock::advance(1);
    ASSERT_TRUE(waitUntil([this] { return kit::AlertController::presentedAlert(window.get()); }))
        << "still offline: the alert again";
    ASSERT_FALSE(scene.isNull());

    // Retrying with the network back loads the texts and ends the scene, but neither logs in nor
    // calls the host again, so the host keeps the failure it was given.
    kit::Reachability::shared().force(true);
    EXPECT_TRUE(kit::AlertController::presentedAlert(window.get())->triggerAction(tryAgainText()));
    kit::Clock::advance(1);
    ASSERT_TRUE(sceneEnds());
    EXPECT_EQ(sim.requests("ostrel/get_app_translations").size(), 1);
    EXPECT_TRUE(sim.requests("fleet_access_token_login").isEmpty()) << "the log-in is not repeated";
    EXPECT_EQ(hostCalls.size(), 1);
}

TEST_F(Startup, ADeviceTokenIsAwaitedFourTimesASecondApart)
{
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(agentJson(77, 1));
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
    makeScene()->resumeLogin();
    scene->checkNotificationPermission();
    // The count is read before each second passes: 1 at the start, 4 after three seconds. The
    // fourth second takes it to 5, where the waiting ends and the texts are loaded.
    for (int check = 1; check <= 4; ++check) {
        EXPECT_EQ(scene->deviceTokenCheckCount(), check);
        EXPECT_TRUE(sim.requests("ostrel/get_app_translations").isEmpty());
        kit::Clock::advance(1);
    }
    EXPECT_EQ(scene->deviceTokenCheckCount(), 5);
    ASSERT_TRUE(waitUntil([this] { return sim.requests("ostrel/get_app_translations").size() == 1; }));
}

TEST_F(Startup, OnTheThemeDaysTheFirstScreenWaitsTwoSeconds)
{
    // The date is fixed before the scene is made, so the test meets a theme day whenever it runs.
    kit::Clock::setNow(QDateTime(QDate(2016, 10, 30), QTime(12, 0)));
    EXPECT_EQ(SplashViewController::themeColor(QDate(2016, 10, 31)), QColor(27, 12, 38));
    EXPECT_FALSE(SplashViewController::themeColor(QDate(2016, 10, 29)));
    defaults().setInteger(keys::silentType, 1);
    // Storing a session directly skips the log-in, leaving only the delay to observe: still the
    // root now, the home after two seconds.
    makeScene()->storeSession(std::make_shared<FleetInfoDetails>(agentJson(77, 1)));
    EXPECT_EQ(topScreen(), "");
    kit::Clock::advance(2);
    EXPECT_EQ(topScreen(), "HomeNavigation");
}
