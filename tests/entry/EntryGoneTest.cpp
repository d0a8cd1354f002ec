// The sign-in screen and the start-up scene going away while their log-in is out: the drawing, the
// alerts and the routing go with them, but what the platform's answer grants or ends is the
// session's and settles all the same, and the host still hears exactly once.
#include "EntryFixture.h"
#include "support/HeldReply.h"

#include "entry/SigninViewController.h"

#include "location/LocationTracker.h"
#include "store/DatabaseManager.h"

#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QLineEdit>

using namespace drovel;
using namespace drovel::test;

namespace {

using HostCalls = QList<QPair<bool, QString>>;

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// Lets the held answer go and waits until it, and everything it set off, has run.
void answerLate(sim::PlatformSim &sim)
{
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(settleReplies());
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
}

// A session of an earlier sign-in: a 101 must end it.
void rememberAnEarlierSession()
{
    SessionSecrets::setAccessToken("earlier-token");
    defaults().setInteger(keys::fleetID, 5008);
}

class EntryGone : public EntryTest {};

// ---- The sign-in screen ----

struct SigninCase {
    const char *name;
    const char *user;
    const char *password;
    QJsonObject canned; // the platform's answer when not the stand-in's own
    QString token;      // the access token afterwards
    qint64 fleetId;     // the session's agent afterwards, 0 for none
};

void PrintTo(const SigninCase &c, std::ostream *os)
{
    *os << c.name;
}

class SigninGone : public EntryGone, public testing::WithParamInterface<SigninCase> {};

TEST_P(SigninGone, TheSessionSettlesAndNothingIsRouted)
{
    const SigninCase &c = GetParam();
    rememberAnEarlierSession();
    if (!c.canned.isEmpty())
        sim.setReply("v2/fleetLoginViaSdk", sim::SimReply::json(c.canned));
    LocationTracker::shared().sendFirstTimeLocation = false;
    defaults().setDictionary(keys::lastUserLocation, {{"latitude", "51.45"}, {"longitude", "-2.58"}});
    QPointer<SigninViewController> screen = new SigninViewController;
    window->setRootViewController(new kit::NavigationController(screen));
    kit::Dispatch::drainMain();
    kit::Clock::setNow(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));

    ASSERT_TRUE(closeWhileHeld(
        sim, "v2/fleetLoginViaSdk",
        [&] {
            screen->userNameTextField->setText(c.user);
            screen->passwordTextField->setText(c.password);
            screen->signInAction();
        },
        [&] {
            kit::ViewController *stack = window->rootViewController();
            window->setRootViewController(new kit::ViewController);
            delete stack;
        },
        screen));
    EXPECT_EQ(SessionSecrets::accessToken(), "earlier-token") << "nothing settles before the answer";
    answerLate(sim);

    EXPECT_EQ(SessionSecrets::accessToken(), c.token);
    EXPECT_EQ(defaults().contains(keys::fleetID), !c.token.isEmpty()) << "only a 101 ends the session";
    const auto agent = Singleton::shared().fleetDetails.load();
    EXPECT_EQ(agent ? agent->fleetId.value_or(0) : 0, c.fleetId);
    if (c.fleetId != 0) {
        const auto cached = DatabaseManager::shared().fetchUserInfo();
        ASSERT_TRUE(cached) << "cached for offline starts";
        EXPECT_EQ(cached->fleetId, c.fleetId);
        EXPECT_EQ(NetworkingHelper::shared().currentDate, "2024-03-09");
        EXPECT_TRUE(defaults().boolValue(keys::firstRun));
        EXPECT_EQ(defaults().string(keys::appVersion), Singleton::shared().frameworkVersion());
    }
    EXPECT_EQ(rootStack(), QStringList{""}) << "the routing was the screen's";
}

const QJsonObject expiredSignin{{"status", 101}, {"message", "Session ended"}};

const SigninCase signinCases[] = {
    {"Granted", "demo.agent", "drovel-demo", {}, "demo-access-token", 5001},
    // A prompt nobody can see cannot be declined: the sign-in goes on as after "Cancel".
    {"OptionalUpdate", "optional.update", "optional-password", {}, "optional-access-token", 5007},
    {"ForcedUpdate", "forced.update", "forced-password", {}, "earlier-token", 0},
    {"WrongPassword", "demo.agent", "guess", {}, "earlier-token", 0},
    {"Expired", "demo.agent", "drovel-demo", expiredSignin, "", 0},
};
INSTANTIATE_TEST_SUITE_P(Replies, SigninGone, testing::ValuesIn(signinCases),
                         [](const testing::TestParamInfo<SigninCase> &info) { return std::string(info.param.name); });

// ---- The start-up scene ----

struct SceneCase {
    const char *name;
    bool sdkRoad;         // the login-id road (startLogin), else the stored token after the first fix
    const char *agent;    // login id, or the stored access token
    const char *heldPath; // the answer that comes after the scene has gone
    QJsonObject canned;   // the platform's answer when not the stand-in's own
    bool hostHeardFirst;  // the scene answered the host before it went
    HostCalls expected;
    qint64 fleetId; // the session's agent afterwards, 0 for none
    bool ended;     // the clean-up of an expired session ran
};

void PrintTo(const SceneCase &c, std::ostream *os)
{
    *os << c.name;
}

class SceneGone : public EntryGone, public testing::WithParamInterface<SceneCase> {};

TEST_P(SceneGone, TheSessionSettlesAndTheHostHearsOnce)
{
    const SceneCase &c = GetParam();
    const QString held = QString::fromLatin1(c.heldPath);
    if (!c.canned.isEmpty())
        sim.setReply(held, sim::SimReply::json(c.canned));
    defaults().setInteger(keys::silentType, 1);
    defaults().setInteger(keys::fleetID, 5008);
    SplashViewController *s = makeScene(1);
    ASSERT_TRUE(closeWhileHeld(
        sim, held,
        [&] {
            if (c.sdkRoad) {
                s->loginId = c.agent;
                s->apiKey = QString(c.agent).section('.', 0, 0) + "-api-key";
                s->startLogin();
            } else {
                SessionSecrets::setAccessToken(c.agent);
                s->resumeLogin();
                deliverFix();
            }
        },
        [&] {
            if (c.hostHeardFirst)
                s->handleFirstFix(std::nullopt); // no stored token: the host hears so at once
            delete s;
        },
        s));
    answerLate(sim);

    EXPECT_EQ(hostCalls, c.expected);
    const auto agent = Singleton::shared().fleetDetails.load();
    EXPECT_EQ(agent ? agent->fleetId.value_or(0) : 0, c.fleetId);
    if (c.fleetId != 0) {
        const auto cached = DatabaseManager::shared().fetchUserInfo();
        ASSERT_TRUE(cached) << "cached for offline starts";
        EXPECT_EQ(cached->fleetId, c.fleetId);
    }
    EXPECT_EQ(!defaults().contains(keys::fleetID), c.ended);
    if (c.sdkRoad && c.fleetId != 0) {
        EXPECT_EQ(defaults().string(keys::appVersion), Singleton::shared().frameworkVersion());
    }
    EXPECT_EQ(rootStack(), QStringList{""}) << "the routing was the scene's";
}

const SceneCase sceneCases[] = {
    {"TokenAccepted", false, "sim-access-token", "fleet_access_token_login", {}, false, {{true, "4242"}}, 4242, false},
    {"TokenExpired", false, "expired-access-token", "fleet_access_token_login", {}, false,
     {{false, "Session expired. Init SDK again"}}, 0, true},
    {"TokenRefused", false, "sim-access-token", "fleet_access_token_login", {{"status", 201}, {"message", "Blocked"}},
     false, {{false, "Blocked"}}, 0, false},
    {"SdkAccepted", true, "sim.agent", "v2/fleetLoginViaSdk", {}, false, {{true, "4242"}}, 4242, false},
    {"SdkExpired", true, "sim.agent", "v2/fleetLoginViaSdk", {{"status", 101}, {"message", "Session over"}}, false,
     {{false, "Session over"}}, 0, true},
    {"SdkForcedUpdate", true, "forced.update", "v2/fleetLoginViaSdk", {}, false,
     {{false, "Install the new version to go on."}}, 0, false},
    // A prompt nobody can see cannot be declined: the log-in goes on as after "Cancel".
    {"SdkOptionalUpdate", true, "optional.update", "v2/fleetLoginViaSdk", {}, false, {{true, "5007"}}, 5007, false},
    {"SdkAfterTheHostHeard", true, "sim.agent", "v2/fleetLoginViaSdk", {}, true,
     {{false, "SDK not initialized properly"}}, 4242, false},
};
INSTANTIATE_TEST_SUITE_P(Replies, SceneGone, testing::ValuesIn(sceneCases),
                         [](const testing::TestParamInfo<SceneCase> &info) { return std::string(info.param.name); });

// The platform's texts are the app's: they are taken even when the scene that asked has gone.
TEST_F(EntryGone, TextsAnsweredAfterTheSceneHasGoneAreTaken)
{
    sim.setReply("ostrel/get_app_translations",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"messages", QJsonObject{{"cancel_text", "Annuler"}}}}}}));
    SplashViewController *s = makeScene(1);
    ASSERT_TRUE(closeWhileHeld(
        sim, "ostrel/get_app_translations",
        [&] {
            SessionSecrets::setAccessToken("sim-access-token");
            s->resumeLogin();
            deliverFix();
        },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return !hostCalls.isEmpty(); })) << "the log-in is answered first";
            delete s;
        },
        s));
    EXPECT_EQ(cancelText(), "Cancel");
    answerLate(sim);
    EXPECT_EQ(cancelText(), "Annuler");
    EXPECT_EQ(hostCalls, (HostCalls{{true, "4242"}}));
}

} // namespace
