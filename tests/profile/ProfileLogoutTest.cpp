// The profile's log-out against the stand-in: the sheet and its unsynced warning, the sync pass
// before leaving and its failures, "fleet_logout"'s answers, and where the agent is afterwards;
// then the sign-up details footer.
#include "ProfileSaveFixture.h"

#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "model/TasksAssignedToDate.h"

#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QJsonDocument>

using namespace drovel;

namespace {

class ProfileLogout : public test::ProfileSaveFixture {
protected:
    // A task changed offline with one status change, as the status workflow leaves it.
    static void saveStatusChange(qint64 jobId)
    {
        // The stored task is a fixture with its id replaced, so a test can pick any job id. The
        // ASSERTs below leave only this helper on failure; the calling test runs on.
        QJsonObject json = QJsonDocument::fromJson(test::fixture(QStringLiteral("tasks/pickup.json"))).object();
        json.insert(QStringLiteral("job_id"), jobId);
        const TaskPtr task = TasksAssignedToDate::initWithJSON(json);
        auto &store = DatabaseManager::shared();
        ASSERT_TRUE(store.saveTask(*task, jobId, Auxillary::todayDateString(), 0));
        ASSERT_TRUE(store.saveUnsyncedTask(jobId, 1, "30.5", "76.25", "", "Started"));
    }
    // Both the session object and the stored token must be gone. A false result therefore means
    // that at least one of them is left, not that both are.
    bool signedOut() const { return !session() && SessionSecrets::accessToken().isEmpty(); }
    // The sign-in screen is the window's root once the session has ended.
    bool onSignIn() const
    {
        // The cast gives null for a missing root or one of another type, and the comparison with
        // stack rules out the profile's own navigation. The class is matched by its exact name, so
        // a subclass would not count.
        auto *root = qobject_cast<kit::NavigationController *>(window.rootViewController());
        return root && root != stack && root->topViewController()
               && QByteArray(root->topViewController()->metaObject()->className()) == "drovel::SigninViewController";
    }
    static int unsynced() { return OfflineDataModel::unsyncedObjectCount(); }
    // The agent signed in again, on a fresh profile.
    void reopen()
    {
        // Token and agent come back before the new screen is built. The fixture's first, stack and
        // screen are reassigned too, so that its helpers act on the new profile and not on the one
        // from SetUp.
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        Singleton::shared().fleetDetails = agent;
        first = new kit::ViewController;
        stack = new kit::NavigationController(first);
        window.setRootViewController(stack);
        screen = new ProfileViewController;
        stack->pushViewController(screen, false);
        settle();
    }
};

TEST_F(ProfileLogout, WithNothingUnsentTheSheetOffersLogoutAndCancelOnly)
{
    screen->logoutAction();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->preferredStyle(), kit::AlertController::Style::actionSheet);
    EXPECT_EQ(alert()->message(), "");
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Logout", "Cancel"}));
    EXPECT_TRUE(tap("Cancel"));
    EXPECT_TRUE(sim.requests("fleet_logout").isEmpty());
    EXPECT_FALSE(signedOut());
    // Looks at the newest event only, so anything logged after the cancel would fail here.
    EXPECT_EQ(kit::Analytics::events().last().name, "task_list_action_icon_logout_no");
}

TEST_F(ProfileLogout, TheUnsyncedWarningNamesTheTaskWordInEnglishAndIsFixedOtherwise)
{
    saveStatusChange(31);
    screen->logoutAction();
    ASSERT_TRUE(alert());
    // With unsent work the sheet gains a Sync action and a message; with none, both are absent.
    EXPECT_EQ(alert()->message(), "Some Delivery(s) are unsynced. If you logout then data will be lost.");
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Sync", "Logout", "Cancel"}));

    // The fallback folder means a picture is written on every run, even with the variable unset.
    const QString dir = qEnvironmentVariable("DROVEL_SCREENSHOTS", test::testHome() + "/screenshots");
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/profile-logout.png"));
    tap("Cancel");

    // The sheet's text is chosen when logoutAction() runs, so the language is switched between two
    // sheets, after the first has been cancelled.
    kit::UserDefaults::standard().setString(keys::locale, "fr");
    screen->logoutAction();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), someTaskUnsyncedText());
    tap("Cancel");
}

TEST_F(ProfileLogout, ALogoutThePlatformAcceptsEndsTheSessionWithItsUnsentWork)
{
    saveStatusChange(31);
    screen->logoutAction();
    ASSERT_TRUE(tap("Logout"));
    ASSERT_TRUE(waitForRequest("fleet_logout"));
    // The token is read from the recorded request, because by now the session's own copy has been
    // cleared.
    EXPECT_EQ(sim.requests("fleet_logout").last().parameters.value("access_token").toString(),
              sim::PlatformSim::defaultAccessToken);
    EXPECT_TRUE(signedOut());
    // The agent saw the warning and chose to leave without sending.
    EXPECT_EQ(unsynced(), 0);
    EXPECT_TRUE(sim.requests("update_offline_data").isEmpty());
    EXPECT_TRUE(onSignIn());
}

// The platform's answer is the session's: after the profile has gone, a log-out it took still ends the
// session and shows the sign-in, a session it says is lost still ends, a refusal keeps it, and the
// overlay comes down, whether the log-out went at once or after its sync pass.
// Each case on a fresh session of its own: a case that ends the session must not lend the next its
// ended connections.
struct LogoutCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    bool afterSync;
    std::optional<sim::SimReply> reply; // none: as the stand-in's route answers
    bool endsSession;
    bool signIn; // a log-out taken shows the sign-in; a lost session ends with nothing left to ask
};

class ProfileLogoutAnswered : public ProfileLogout, public testing::WithParamInterface<LogoutCase> {};

TEST_P(ProfileLogoutAnswered, AfterTheProfileHasGoneStillSettlesTheSession)
{
    const LogoutCase &c = GetParam();
    reopen();
    saveStatusChange(41);
    if (c.reply)
        sim.setReply("fleet_logout", *c.reply);
    else
        sim.clearReply("fleet_logout");
    // Pops the profile while its request is still held, so the answer arrives with no screen to
    // receive it.
    const auto close = [&] { stack->popViewController(false); };
    // With a sync pass the screen goes during the upload, and the log-out request is sent only
    // afterwards. Without one, the log-out itself is the request in flight.
    if (c.afterSync)
        ASSERT_TRUE(test::closeWhileHeld(sim, "update_offline_data", [&] { screen->syncThenLogout(); }, close, screen));
    else
        ASSERT_TRUE(test::closeWhileHeld(sim, "fleet_logout", [&] { screen->confirmLogout(); }, close, screen));
    sim.answerHeldAsRoutes();
    // For a refusal signedOut() equals endsSession from the start, so this wait can end as soon as
    // the request is recorded. The settle after it gives the answer time to do its work before the
    // final checks.
    EXPECT_TRUE(settleUntil([&] { return !sim.requests("fleet_logout").isEmpty() && signedOut() == c.endsSession; }));
    settle(1);
    EXPECT_EQ(signedOut(), c.endsSession);
    EXPECT_EQ(onSignIn(), c.signIn);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

// The refusal is the one row that keeps the session. Both 101 rows end it but expect no sign-in
// screen, unlike the accepted ones.
INSTANTIATE_TEST_SUITE_P(
    Roads, ProfileLogoutAnswered,
    testing::Values(
        LogoutCase{"AtOnceAccepted", false, std::nullopt, true, true},
        LogoutCase{"AtOnce101", false, sim::SimReply::json({{"status", 101}, {"message", "Session ended"}}), true, false},
        LogoutCase{"AfterItsSyncAccepted", true, std::nullopt, true, true},
        LogoutCase{"AfterItsSync101", true, sim::SimReply::json({{"status", 101}, {"message", "Session ended"}}), true, false},
        LogoutCase{"AfterItsSyncRefused", true, sim::SimReply::json({{"status", 500}, {"message", "Try later"}}), false, false}),
    [](const testing::TestParamInfo<LogoutCase> &info) { return std::string(info.param.name); });

// The cases run in turn on one session with one unsent change, so each relies on the one before
// having kept both.
TEST_F(ProfileLogout, AFailedOrOfflineLogoutKeepsEverything)
{
    saveStatusChange(31);
    struct Case {
        std::optional<sim::SimReply> reply;
        bool offline;
        QString message;
    };
    // A JSON refusal shows its own message, an HTML body falls back to the general text, and being
    // offline has a text of its own. The offline case sets no reply, so the previous one stays set
    // and only the reachability flag tells the cases apart.
    const QList<Case> cases{
        {sim::SimReply::json({{"status", 500}, {"message", "Try later"}}), false, "Try later"},
        {sim::SimReply{500, "<html>down</html>", "text/html"}, false, somethingWrongTryAgainText()},
        {std::nullopt, true, serverUnreachableText()},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so comparing the whole list below proves that exactly one message
        // was shown.
        messages.clear();
        sim.clearRequests();
        if (c.reply)
            sim.setReply("fleet_logout", *c.reply);
        kit::Reachability::shared().force(!c.offline);
        screen->confirmLogout();
        settle(1);
        test::waitUntil([&] { return messages.contains(c.message); }, 3000);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_FALSE(signedOut());
        EXPECT_EQ(unsynced(), 1);
        EXPECT_EQ(window.rootViewController(), stack);
    }
}

TEST_F(ProfileLogout, A101AsksFirstAndThenEndsTheSessionKeepingUnsentWork)
{
    saveStatusChange(31);
    // The answer carries no message, so the alert falls back to the fixed text for an invalid
    // token.
    sim.setReply("fleet_logout", sim::SimReply::json({{"status", 101}}));
    screen->confirmLogout();
    ASSERT_TRUE(waitForRequest("fleet_logout"));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), invalidAccessTokenText());
    // The session ends with the reply; the alert only tells the agent, and its OK goes to sign-in.
    EXPECT_TRUE(signedOut());
    ASSERT_TRUE(tap("OK"));
    EXPECT_TRUE(signedOut());
    // Expired, not chosen: the same agent's next sign-in sends it.
    EXPECT_EQ(unsynced(), 1);
    EXPECT_TRUE(onSignIn());
}

TEST_F(ProfileLogout, SyncThenLogoutSendsTheChangesFirst)
{
    saveStatusChange(31);
    screen->logoutAction();
    ASSERT_TRUE(tap("Sync"));
    // Once the log-out request is seen the sync request must already be on record, so its count
    // can be checked without another wait.
    ASSERT_TRUE(waitForRequest("fleet_logout"));
    EXPECT_EQ(sim.requests("update_offline_data").size(), 1);
    EXPECT_TRUE(signedOut());
    EXPECT_TRUE(onSignIn());
}

TEST_F(ProfileLogout, AFailedSyncPassAsksAndNeverLogsOutByItself)
{
    saveStatusChange(31);
    // The canned refusal stays in force until it is replaced, so the second attempt below meets
    // the same answer.
    sim.setReply("update_offline_data", sim::SimReply::json({{"status", 400}, {"message", "Task locked"}}));
    screen->syncThenLogout();
    ASSERT_TRUE(settleUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alertTitle(), "Error");
    EXPECT_EQ(alert()->message(), "Task locked");
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Try again", "Logout without sync"}));
    EXPECT_TRUE(sim.requests("fleet_logout").isEmpty());
    EXPECT_FALSE(signedOut());

    // Tried again and refused again: the same question.
    ASSERT_TRUE(tap("Try again"));
    // Both conditions are needed: the request count reaches 2 before the answer has been handled,
    // and only the alert shows that the second refusal came through.
    ASSERT_TRUE(settleUntil([&] { return sim.requests("update_offline_data").size() == 2 && alert(); }));
    EXPECT_TRUE(sim.requests("fleet_logout").isEmpty());

    ASSERT_TRUE(tap("Logout without sync"));
    ASSERT_TRUE(waitForRequest("fleet_logout"));
    EXPECT_TRUE(signedOut());
    // Leaving without sync discards the change, just as choosing Logout on the warning sheet does.
    EXPECT_EQ(unsynced(), 0);
}

TEST_F(ProfileLogout, ASyncPassEndedByA101GoesToTheSessionAlert)
{
    saveStatusChange(31);
    // A 101 during the sync pass does not lead to the try-again question. The session is already
    // lost, so there is one OK, no log-out request, and the change is kept for later.
    sim.setReply("update_offline_data", sim::SimReply::json({{"status", 101}}));
    screen->syncThenLogout();
    ASSERT_TRUE(settleUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "Please re-login Your session has been expired.");
    EXPECT_EQ(alert()->actionTitles(), QStringList{"OK"});
    ASSERT_TRUE(tap("OK"));
    EXPECT_TRUE(signedOut());
    EXPECT_TRUE(sim.requests("fleet_logout").isEmpty());
    EXPECT_EQ(unsynced(), 1);
}

TEST_F(ProfileLogout, WithoutATokenTheSessionEndsAtOnce)
{
    // This alone fulfils half of signedOut(), so what the test proves is that the session object
    // goes and the sign-in appears.
    SessionSecrets::setAccessToken(QString());
    screen->confirmLogout();
    // Gives a stray request time to show up before the check that there was none.
    settle(1);
    EXPECT_TRUE(sim.requests("fleet_logout").isEmpty());
    EXPECT_TRUE(signedOut());
    EXPECT_TRUE(onSignIn());
}

// ---- Sign-up details ----

class ProfileSignupDetails : public test::ProfileSaveFixture {
protected:
    // The base set-up runs first. The recorder then stands in for the template screen, so that a
    // push leaves an object whose properties can be read.
    void SetUp() override
    {
        ProfileSaveFixture::SetUp();
        kit::Storyboard::registerScene<test::SignupTemplateRecorder>("Main", "SignupTemplateController");
    }
    // Undone in reverse order. The last test has already unregistered the scene by itself, so this
    // call can come second.
    void TearDown() override
    {
        kit::Storyboard::unregisterScene("Main", "SignupTemplateController");
        ProfileSaveFixture::TearDown();
    }
    // Null means the profile is still on top, so nothing was pushed.
    kit::ViewController *pushed() const { return stack->topViewController() == screen ? nullptr : stack->topViewController(); }
    void tapFooter()
    {
        screen->sendServerRequestToGetUserTemplateData();
        settle();
        waitForRequest("view_signup_fleet", ++asked);
    }
    qsizetype asked = 0;
};

TEST_F(ProfileSignupDetails, TheTemplateOpensEditableOrReadOnly)
{
    tapFooter();
    const QJsonObject sent = sim.requests("view_signup_fleet").last().parameters;
    EXPECT_EQ(sent.value("fleet_access_token").toString(), sim::PlatformSim::defaultAccessToken);
    // toInteger() gives 0 for a JSON string, so this also checks that the id is sent as a number.
    EXPECT_EQ(sent.value("fleet_id").toInteger(), 77);
    EXPECT_EQ(sent.value("mobile_device").toInteger(), 1);
    ASSERT_TRUE(pushed());
    EXPECT_EQ(pushed()->property("fromProfileVC"), true);
    EXPECT_EQ(pushed()->property("templateName"), "Agent details");
    EXPECT_EQ(pushed()->property("isEditable"), true);
    EXPECT_EQ(session()->signup_template_data->size(), 3);
    EXPECT_EQ(session()->isTeamEnabled, 0);
    // Back to the profile, so that pushed() below can only be the screen from the second answer.
    stack->popViewController(false);
    settle();

    sim.setReply("view_signup_fleet",
                 sim::SimReply::json({{"status", 200},
                                      {"data", QJsonObject{{"is_editable", 0},
                                                           {"signup_template_name", "Agent details"},
                                                           {"signup_template_items", QJsonArray{QJsonObject{{"label", "Plate"}, {"data_type", "Text"}}}}}}}));
    tapFooter();
    ASSERT_TRUE(pushed());
    // The answer does name the template, yet the read-only screen is given no name, unlike the
    // editable one above.
    EXPECT_EQ(pushed()->property("templateName"), "");
    EXPECT_EQ(pushed()->property("isEditable"), false);
}

TEST_F(ProfileSignupDetails, AnEmptyListSaysNoDataAndAnAbsentOneNothing)
{
    // An empty list is an answer worth telling the agent about; the next reply leaves the key out,
    // and that passes in silence.
    sim.setReply("view_signup_fleet", sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"is_editable", 1}, {"signup_template_items", QJsonArray()}}}}));
    tapFooter();
    EXPECT_EQ(messages, QStringList{"No data found"});
    EXPECT_FALSE(pushed());

    // Drops the "No data found" from the first reply, so the empty check speaks for the second one
    // alone.
    messages.clear();
    sim.setReply("view_signup_fleet", sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"is_editable", 1}}}}));
    tapFooter();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(pushed());

    // Malformed answers end the spinner and change nothing.
    for (const sim::SimReply &reply : {sim::SimReply::json({{"status", 200}, {"data", "list"}}), sim::SimReply::json({}),
                                       sim::SimReply{200, "<html/>", "text/html"}})  {
        // In turn: data of the wrong type, an object with no status, and a body that is not JSON.
        sim.setReply("view_signup_fleet", reply);
        tapFooter();
        EXPECT_FALSE(pushed());
        EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    }
}

TEST_F(ProfileSignupDetails, A101AsksThenEndsTheSessionAndNoTemplateScreenIsSkipped)
{
    // With no scene to open, a good answer is dropped without a push or a message.
    kit::Storyboard::unregisterScene("Main", "SignupTemplateController");
    tapFooter();
    EXPECT_FALSE(pushed());
    EXPECT_TRUE(messages.isEmpty());

    sim.setReply("view_signup_fleet", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    tapFooter();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Session expired");
    ASSERT_TRUE(tap("OK"));
    EXPECT_FALSE(session());

    // The sign-in took the window, and the profile went with the ended session's stack. Without an
    // agent a profile screen sends nothing.
    EXPECT_FALSE(screen);
    ProfileViewController signedOut;
    // Called directly, not through tapFooter(), which would use the destroyed screen and raise the
    // count. With asked still at 2, equal numbers prove that nothing was sent.
    signedOut.sendServerRequestToGetUserTemplateData();
    settle();
    EXPECT_EQ(sim.requests("view_signup_fleet").size(), asked);
}

} // namespace
