/*
 * Checks how log-in replies are turned into a session, a screen and one answer to the host. Two
 * roads lead in: an SDK log-in with agent and key, and a resume with a stored access token; both
 * run through the splash scene, while the sign-in screen's reply handler, the update prompt and
 * the registration routing are also called directly. The results land in shared state: the token
 * store, the fleet details, the user defaults and the window's root. Tests that go round more than
 * once must therefore let late replies settle and clear that state before the next round.
 */
#include "EntryFixture.h"

#include "entry/RegistrationRouting.h"
#include "entry/SigninReply.h"
#include "entry/UpdatePrompt.h"

#include "location/LocationTracker.h"
#include "store/DatabaseManager.h"

#include "net/ActionAnswer.h"
#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>

using namespace drovel;
using namespace drovel::test;

namespace {

using HostCalls = QList<QPair<bool, QString>>;

// Builds an accepted log-in reply. The popup defaults to an empty object, which has no is_force
// and so raises no prompt.
QJsonObject loginReply(const QJsonArray &fleetInfo, const QJsonObject &popup = {})
{
    return {{"status", 200},
            {"message", "Logged in successfully"},
            {"data", QJsonObject{{"fleet_info", fleetInfo}, {"popup", popup}}}};
}

// is_force is taken as a raw JSON value, so a caller can send text, a number, a bool or null and
// see how each is read.
QJsonObject popup(const QJsonValue &isForce, const QString &appUrl = "https://updates.example.invalid/app")
{
    return {{"title", "Update"}, {"text", "A new version"}, {"app_url", appUrl}, {"is_force", isForce}};
}

class LoginReplies : public EntryTest {
protected:
    // The SDK log-in of the agent, answered by the stand-in (or its canned reply).
    void sdkLogIn(const QString &agent, const QString &key)
    {
        SplashViewController *s = makeScene();
        s->loginId = agent;
        s->apiKey = key;
        s->startLogin();
    }
    void resume(const QString &token)
    {
        // The token must be stored before the scene resumes, because resumeLogin takes no argument
        // and works from the stored one. An empty token here gives the road with none stored.
        SessionSecrets::setAccessToken(token);
        makeScene()->resumeLogin();
        // Each far enough from the last for the location manager's distance filter.
        deliverFix(30.0 + 0.01 * ++m_fixes);
    }
    // What the last row's session still had on its way (its first location, its duty) settles
    // first, so each row starts from no session and hears only its own answers.
    bool fromNoSession()
    {
        // Settling comes before clearing: a reply still on its way would otherwise write into the
        // state just emptied and be counted for the next row. False means the replies did not
        // settle, and the caller's assertion stops the test.
        if (!settleReplies())
            return false;
        hostCalls.clear();
        SessionSecrets::clear();
        Singleton::shared().fleetDetails.reset();
        return true;
    }
    int m_fixes = 0;
    kit::AlertController *alert() { return kit::AlertController::presentedAlert(window.get()); }
};

} // namespace

// What the host hears, per road and reply: exactly one answer, true only with a stored session.
TEST_F(LoginReplies, TheHostHearsOnceAndTheTruthForEachReply)
{
    // One row per road and reply. agentOrToken is the agent's login on the SDK road and the access
    // token on the other, where key stays unused. An empty arrange leaves the simulated platform's
    // own routes to answer.
    struct Case {
        const char *name;
        bool sdkRoad;
        std::function<void(sim::PlatformSim &)> arrange;
        QString agentOrToken;
        QString key;
        HostCalls expected;
        bool sessionStored;
    };
    const QString expiredText = SplashViewController::sessionExpiredText;
    const QList<Case> cases{
        {"sdk: accepted", true, {}, "sim.agent", "sim-api-key", {{true, "4242"}}, true},
        {"sdk: wrong key", true, {}, "sim.agent", "wrong", {{false, "Invalid login id or API key"}}, false},
        {"sdk: forced update", true, {}, "forced.update", "forced-api-key", {{false, "Install the new version to go on."}}, false},
        {"sdk: no data", true, [](sim::PlatformSim &s) { s.setReply("v2/fleetLoginViaSdk", sim::SimReply::json({{"status", 200}})); },
         "sim.agent", "sim-api-key", {{false, ""}}, false},
        {"sdk: no agent record", true,
         [](sim::PlatformSim &s) { s.setReply("v2/fleetLoginViaSdk", sim::SimReply::json(loginReply({1, "x"}))); },
         "sim.agent", "sim-api-key", {{false, "No agent in the log-in reply"}}, false},
        {"sdk: two records", true,
         [](sim::PlatformSim &s) {
             // agentJson takes the fleet id first and the registration status second; both records
             // are valid and the last one wins, so the host hears 2.
             s.setReply("v2/fleetLoginViaSdk", sim::SimReply::json(loginReply({agentJson(1, 1), agentJson(2, 1)})));
         },
         "sim.agent", "sim-api-key", {{true, "2"}}, true},
        {"sdk: HTML page", true, [](sim::PlatformSim &s) { s.setFailure("v2/fleetLoginViaSdk", sim::Failure::htmlBody); },
         "sim.agent", "sim-api-key", {{false, somethingWrongTryAgainText()}}, false},
        {"token: accepted", false, {}, "sim-access-token", {}, {{true, "4242"}}, true},
        {"token: expired", false, {}, "expired-access-token", {}, {{false, expiredText}}, false},
        {"token: refused", false,
         [](sim::PlatformSim &s) {
             s.setReply("fleet_access_token_login", sim::SimReply::json({{"status", 201}, {"message", "Blocked"}}));
         },
         "sim-access-token", {}, {{false, "Blocked"}}, false},
        {"token: dropped", false,
         [](sim::PlatformSim &s) { s.setFailure("fleet_access_token_login", sim::Failure::dropConnection); },
         "sim-access-token", {}, {{false, somethingWrongTryAgainText()}}, false},
        {"token: none stored", false, {}, "", {}, {{false, SplashViewController::sdkNotInitializedText}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fromNoSession());
        LocationTracker::shared().sendFirstTimeLocation = true;
        // Canned replies and failures stay set until removed, so both paths are put back to their
        // normal routes before a row arranges its own.
        for (const QString path : {"v2/fleetLoginViaSdk", "fleet_access_token_login"}) {
            sim.clearReply(path);
            sim.setFailure(path, std::nullopt);
        }
        if (c.arrange)
            c.arrange(sim);
        if (c.sdkRoad)
            sdkLogIn(c.agentOrToken, c.key);
        else
            resume(c.agentOrToken);
        // Two endings are possible: the scene goes by itself, or the host has its answer while an
        // alert still waits to be tapped. Waiting for the scene alone would time out on the rows
        // that raise an alert.
        ASSERT_TRUE(waitUntil([this] { return scene.isNull() || (!hostCalls.isEmpty() && alert()); }))
            << "the host heard " << hostCalls.size();
        if (auto *prompt = alert()) {
            prompt->triggerAction(okText());
            kit::Clock::advance(1);
        }
        ASSERT_TRUE(sceneEnds());
        EXPECT_EQ(hostCalls, c.expected);
        EXPECT_EQ(Singleton::shared().fleetDetails.load() != nullptr, c.sessionStored);
        // Rules out the token of the forced-update reply. It does not ask for an empty store,
        // since the token road puts its own token there before the request.
        if (!c.sessionStored)
            EXPECT_NE(SessionSecrets::accessToken(), "forced-access-token") << "a refused session leaves no token";
    }
}

// A log-in starts a session: a lost-session reply of an earlier request landing while it is on the
// wire ends what came before, never the log-in's own answer.
TEST_F(LoginReplies, ALogInInFlightIsAnsweredWhateverSessionEndsMeanwhile)
{
    struct Case {
        const char *name;
        QString path;
        std::function<void()> logIn;
    };
    const QList<Case> cases{
        {"sdk", "v2/fleetLoginViaSdk", [this] { sdkLogIn("sim.agent", "sim-api-key"); }},
        {"token", "fleet_access_token_login", [this] { resume("sim-access-token"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fromNoSession());
        // The timeout failure keeps the request held on the simulated platform, which leaves the
        // log-in in flight for as long as the test needs.
        sim.setFailure(c.path, sim::Failure::timeout);
        c.logIn();
        ASSERT_TRUE(waitUntil([this] {
            kit::Dispatch::drainMain();
            return sim.heldCount() == 1;
        }));
        // Plays an earlier request's reply: status 101 ends the session while the log-in is still
        // held, and true says that it was taken as lost.
        EXPECT_TRUE(endSessionIfLost(true, {{"status", 101}, {"message", "Session expired"}}));
        // Lifted before the held request is answered, so the path is back on its normal route and
        // the log-in is accepted.
        sim.setFailure(c.path, std::nullopt);
        sim.answerHeldAsRoutes();
        ASSERT_TRUE(waitUntil([this] { return !hostCalls.isEmpty(); })) << "the host never heard";
        ASSERT_TRUE(sceneEnds());
        EXPECT_EQ(hostCalls, (HostCalls{{true, "4242"}}));
        EXPECT_TRUE(Singleton::shared().fleetDetails.load());
    }
}

TEST_F(LoginReplies, AnExpiredSessionIsCleanedUpWithItsTokenGone)
{
    // A marker for the clean-up: with the key stored beforehand, its absence later shows that the
    // clean-up removed it.
    kit::UserDefaults::standard().setInteger(keys::fleetID, 5008);
    resume("expired-access-token");
    ASSERT_TRUE(sceneEnds());
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::fleetID)) << "the clean-up ran";
    EXPECT_EQ(hostCalls, (HostCalls{{false, SplashViewController::sessionExpiredText}}));
}

TEST_F(LoginReplies, UpdatePromptsReadTheirKindAndOpenOnlyWebAddresses)
{
    using Kind = UpdatePrompt::Kind;
    // 1 means forced and 0 optional, as number or as text; other text such as yes counts as
    // optional, while a bool, null or a fraction gives no prompt.
    const QList<std::tuple<QJsonValue, Kind>> kinds{
        {"1", Kind::forced}, {1, Kind::forced},      {0, Kind::optional},   {"0", Kind::optional},
        {"yes", Kind::optional}, {true, Kind::none}, {QJsonValue(), Kind::none}, {1.5, Kind::none},
    };
    for (const auto &[isForce, kind] : kinds)
        EXPECT_EQ(UpdatePrompt::fromPopup(popup(isForce)).kind, kind) << isForce.toVariant().toString().toStdString();
    EXPECT_EQ(UpdatePrompt::fromPopup(QJsonObject()).kind, Kind::none);
    EXPECT_EQ(UpdatePrompt::fromPopup(QJsonObject{{"title", "t"}}).kind, Kind::none) << "no is_force: no prompt";

    for (const QString &address : {"javascript:alert(1)", "ftp://updates.example.invalid/app", "not a url", "https://"})
        EXPECT_FALSE(UpdatePrompt::fromPopup(popup(1, address)).openUpdateLink()) << address.toStdString();
    EXPECT_TRUE(kit::Application::openedURLs().isEmpty());
    EXPECT_TRUE(UpdatePrompt::fromPopup(popup(1, "http://updates.example.invalid/app")).openUpdateLink());
}

TEST_F(LoginReplies, TheOptionalPromptsCancelStoresTheSessionAndItsOkOnlyOpensTheLink)
{
    sdkLogIn("optional.update", "optional-api-key");
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    EXPECT_TRUE(hostCalls.isEmpty()) << "the log-in waits for the agent's choice";
    EXPECT_EQ(alert()->actionTitles(), (QStringList{okText(), cancelText()}));
    alert()->triggerAction(cancelText());
    kit::Clock::advance(1);
    ASSERT_TRUE(sceneEnds());
    EXPECT_EQ(hostCalls, (HostCalls{{true, "5007"}}));
    EXPECT_EQ(SessionSecrets::accessToken(), "optional-access-token");
    EXPECT_EQ(topScreen(), "HomeNavigation");

    // The first round stored a session, a token and a host answer; they are cleared so that the
    // second round's checks speak for the OK button alone.
    hostCalls.clear();
    SessionSecrets::clear();
    Singleton::shared().fleetDetails.reset();
    sdkLogIn("optional.update", "optional-api-key");
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    alert()->triggerAction(okText());
    kit::Clock::advance(1);
    ASSERT_TRUE(sceneEnds());
    EXPECT_EQ(kit::Application::openedURLs(), QList<QUrl>{QUrl("https://updates.example.com/drovel")});
    EXPECT_EQ(hostCalls, (HostCalls{{false, "A new version is out."}}));
    EXPECT_FALSE(Singleton::shared().fleetDetails.load());
}

TEST_F(LoginReplies, TheFirstScreenFollowsTheRegistrationStatus)
{
    using Screen = RegistrationRouting::Screen;
    const QJsonArray template_{QJsonObject{{"label", "v"}, {"display_name", "V"}, {"data_type", "Text"}}};
    struct Case {
        qint64 status;
        QJsonObject extra;
        Screen screen;
        QStringList stack; // the window's root stack afterwards
    };
    const QJsonObject pendingCheck{{"checkr", 1}, {"checkr_authorization", 0}, {"signup_template_data", template_}};
    // Status 1 leads home, 2 to the one-time code and 3 to 6 to verification. With the same extra
    // data 3 stays on verification while 7 adds the consent screen on top; 0 and 8 route nowhere.
    const QList<Case> cases{
        {1, {}, Screen::home, {"HomeNavigation"}},
        {2, {}, Screen::otp, {"OTPController"}},
        {3, pendingCheck, Screen::verification, {"VerificationStateController"}},
        {5, {}, Screen::verification, {"VerificationStateController"}},
        {6, {}, Screen::verification, {"VerificationStateController"}},
        {4, {}, Screen::verification, {"VerificationStateController"}},
        {7, pendingCheck, Screen::consent, {"VerificationStateController", "CheckrTNCVC"}},
        {4, QJsonObject{{"checkr", 1}, {"checkr_authorization", 1}, {"signup_template_data", template_}},
         Screen::verification, {"VerificationStateController"}},
        {4, QJsonObject{{"checkr", 1}, {"checkr_authorization", 0}}, Screen::verification, {"VerificationStateController"}},
        {0, {}, Screen::none, {""}},
        {8, {}, Screen::none, {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // A fresh unnamed root per row: when nothing is routed it stays in place and rootStack
        // gives one empty name.
        window->setRootViewController(new kit::ViewController);
        QJsonObject json = agentJson(77, c.status);
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            json.insert(it.key(), it.value());
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(json);
        EXPECT_EQ(RegistrationRouting::routeByRegistrationStatus(nullptr), c.screen);
        EXPECT_EQ(rootStack(), c.stack);
        if (c.screen == Screen::consent) {
            auto *navigation = qobject_cast<kit::NavigationController *>(window->rootViewController());
            EXPECT_EQ(navigation->topViewController()->property("currentIndex"), 0);
        }
    }

    // A screen a later issue has not built yet: skipped, the window keeps its screen.
    kit::Storyboard::unregisterScene("Main", "OTPController");
    window->setRootViewController(new kit::ViewController);
    // Status 2 led to the one-time-code screen in the table above; with its scene unregistered the
    // same status gives none.
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(agentJson(77, 2));
    EXPECT_EQ(RegistrationRouting::routeByRegistrationStatus(nullptr), Screen::none);
    EXPECT_EQ(rootStack(), QStringList{""});
}

TEST_F(LoginReplies, TheSignInReplyStoresRoutesOnTheScreensStackAndKeepsNotifications)
{
    auto *signin = new kit::ViewController;
    auto *navigation = new kit::NavigationController(signin);
    window->setRootViewController(navigation);
    // The second entry, 5, is no object and must be skipped, so the two entries give one queued
    // notification.
    const QJsonObject center{{"count", 3},
                             {"server_time", "2024-01-02 03:04:05"},
                             {"data", QJsonArray{QJsonObject{{"flag", 1}, {"message", "one"}}, 5}}};
    // The last record carries id 2 and status 2; the id shows which record was stored, the status
    // sends the agent to the one-time-code screen.
    QJsonObject reply = loginReply({agentJson(1, 1), agentJson(2, 2)});
    // toObject returns a copy, so the changed data has to be inserted into the reply again;
    // editing the copy alone would leave the reply as it was.
    QJsonObject data = reply["data"].toObject();
    data.insert("notification_center", center);
    reply.insert("data", data);

    SigninReply::onSdkLoginResponse(true, reply, signin);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->fleetId, 2) << "the last record wins";
    EXPECT_EQ(SessionSecrets::accessToken(), "token-2");
    EXPECT_TRUE(kit::UserDefaults::standard().boolValue(keys::firstRun));
    EXPECT_EQ(DatabaseManager::shared().fetchUserInfo()->fleetId, 2);
    EXPECT_EQ(rootStack(), (QStringList{"", "OTPController"})) << "pushed on the sign-in screen's navigation";
    auto &helper = NetworkingHelper::shared();
    EXPECT_EQ(helper.notificationCount, 3);
    EXPECT_EQ(helper.serverTime, "2024-01-02 03:04:05");
    EXPECT_EQ(helper.notificationArray.size(), 1);

    // Count and entries are read apart: the text 9 leaves the count at 3, while the one entry
    // still joins the one kept earlier, 1 + 1 = 2.
    data.insert("notification_center", QJsonObject{{"count", "9"}, {"data", QJsonArray{QJsonObject{{"flag", 2}}}}});
    reply.insert("data", data);
    SigninReply::onSdkLoginResponse(true, reply, signin);
    EXPECT_EQ(helper.notificationCount, 3) << "a count given as text changes nothing";
    EXPECT_EQ(helper.notificationArray.size(), 2) << "a second sign-in appends";

    Singleton::shared().fleetDetails.reset();
    reply.insert("status", "200");
    SigninReply::onSdkLoginResponse(true, reply, signin);
    EXPECT_FALSE(Singleton::shared().fleetDetails.load()) << "a status given as text is ignored";
}

TEST_F(LoginReplies, TheSignInPromptsAndRefusals)
{
    auto *signin = new kit::ViewController;
    window->setRootViewController(new kit::NavigationController(signin));

    SigninReply::onSdkLoginResponse(true, loginReply({agentJson(1, 1)}, popup("1")), signin);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->actionTitles(), QStringList{okText()});
    EXPECT_FALSE(Singleton::shared().fleetDetails.load()) << "a forced prompt stores no session";
    alert()->triggerAction(okText());
    kit::Clock::advance(1);
    EXPECT_EQ(kit::Application::openedURLs().size(), 1);

    SigninReply::onSdkLoginResponse(true, loginReply({agentJson(1, 1)}, QJsonObject{{"title", "no kind"}}), signin);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->fleetId, 1) << "a popup without is_force is ignored";
    EXPECT_EQ(topScreen(), "HomeNavigation");

    // 101: the session ends with the reply; the alert only tells the agent.
    window->setRootViewController(new kit::NavigationController(signin = new kit::ViewController));
    // The previous reply left a session, so the checks after this one show that status 101 removed
    // it.
    SigninReply::onSdkLoginResponse(true, {{"status", 101}, {"message", "Session ended"}}, signin);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Session ended");
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    EXPECT_FALSE(Singleton::shared().fleetDetails.load());
    alert()->triggerAction("OK");
    kit::Clock::advance(1);
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
}

TEST_F(LoginReplies, TheStandInRefusesAWrongPasswordWithTheFailureRoad)
{
    auto send = [](const QJsonObject &parameters) {
        Outcome out;
        NetworkingHelper::shared().sendRequest("v2/fleetLoginViaSdk", parameters, "POST", out.completion());
        EXPECT_TRUE(out.wait());
        return out;
    };
    // Both requests carry the same api_key. The wrong password comes back as a failure with status
    // 201 still readable in the reply; the right one is accepted with capitals in the login
    // address.
    const Outcome wrong = send({{"api_key", "k"}, {"login_id", "demo.agent"}, {"password", "guess"}});
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.reply.value("status").toInt(), 201);
    const Outcome right = send({{"api_key", "k"}, {"login_id", "Demo.Agent@example.com"}, {"password", "drovel-demo"}});
    ASSERT_TRUE(right.success);
    EXPECT_EQ(right.reply["data"]["fleet_info"][0]["fleet_id"].toInt(), 5001);
}
