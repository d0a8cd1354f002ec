// The verification state screen: the card of each registration state, the delayed refresh, the
// refresh by the session's own token, continue, acknowledge, log-out and the verification push.
#include "SignupScreenFixture.h"

#include "net/NetworkingHelper.h"
#include "signup/VerificationStateController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/SceneStandIns.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Builds an agent's profile in the given state. Of its three template fields, two have app_side 1
// and one has 2, so that a test can tell which of them the screen lists.
QJsonObject profile(int status, const QJsonObject &extra = {})
{
    QJsonObject p{{"fleet_id", 77},
                  {"registration_status", status},
                  {"signup_template_data",
                   QJsonArray{QJsonObject{{"label", "Vehicle_Number"}, {"data_type", "Text"}, {"app_side", "1"}},
                              QJsonObject{{"label", "Office_Note"}, {"data_type", "Text"}, {"app_side", "2"}},
                              QJsonObject{{"label", "Driving_Licence"}, {"data_type", "Document"}, {"app_side", "1"}}}}};
    // Added last, so an extra key replaces a default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// Swaps the shared profile without telling the screen. A screen already open keeps its old card
// until a push arrives, it comes back into view or updateUserStateView is called.
void setAgent(const QJsonObject &p) { Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(p); }

class VerificationState : public SignupScreenFixture<> {
protected:
    void open(const QJsonObject &agent)
    {
        // The profile goes in before the screen is made, so the first card is already drawn from
        // it.
        setAgent(agent);
        screen = qobject_cast<VerificationStateController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(VerificationStateController::identifier));
        ASSERT_TRUE(screen);
        nav->pushViewController(screen, false);
        settle();
    }
    // Runs queued main-thread work before each check; called without a condition it only drains
    // the queue.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Signs a new agent up at the stand-in and makes its token the session's.
    QString signUpAgent()
    {
        QString token;
        NetworkingHelper::shared().sendRequest(
            QStringLiteral("fleet_signup"),
            {{"login_id", "new.rider"}, {"password", "secret1"}, {"email", "rider@example.com"}, {"first_name", "New"}},
            QStringLiteral("POST"),
            [&token](bool, const QJsonObject &reply) {
                // A reply lacking either level yields an empty string, which leaves the wait below
                // unsatisfied.
                token = reply.value("data").toObject().value("access_token").toString();
            },
            nullptr);
        settle([&] { return !token.isEmpty(); });
        // Only the token becomes the session's here. The shared profile stays as it was until open
        // or a reply sets it.
        SessionSecrets::setAccessToken(token);
        return token;
    }
    // Moves the agent behind this token to another state on the platform's side alone. The app
    // learns of it with its next request, which is how a test gets a card in review for an agent
    // who is already verified.
    void decide(const QString &token, int status)
    {
        bool done = false;
        NetworkingHelper::shared().sendRequest(QStringLiteral("sim/registration_status"),
                                               {{"access_token", token}, {"registration_status", status}},
                                               QStringLiteral("POST"), [&done](bool, const QJsonObject &) { done = true; },
                                               nullptr);
        settle([&] { return done; });
    }
    // These look the button up through the current card on every call, because a redraw can
    // replace the card and a button kept from before would belong to the old one.
    QPushButton *first() const { return screen->userStateView->firstButton; }
    QPushButton *second() const { return screen->userStateView->secondButton; }
    QPushButton *refresh() const { return screen->userStateView->refreshButton; }
    // Destinations are recognised by object name, which is why the scenes below are listed by the
    // same names.
    QString top() const { return nav->topViewController()->objectName(); }

    SceneStandIns mainStandIns{"Main", {"CheckrTNCVC", "SignupTemplateController", "SigninViewController"}};
    SceneStandIns homeStandIns{"Home", {"HomeNavigation"}};
    QPointer<VerificationStateController> screen;
};

TEST_F(VerificationState, EachStateShowsItsCard)
{
    struct Case {
        int status;
        QString adminMessage;
        QString title, subtitle, firstTitle;
        bool secondShown, firstEnabled;
    };
    // States 5 and 6 appear twice: an empty admin message gives the standard subtitle, any other
    // text takes its place. State 4 is the only one whose first button starts disabled, as its
    // controls wait for the delayed step.
    const QList<Case> cases{
        {3, "", "Additional Information", "You will need the following to complete the sign up process", "Continue", true, true},
        {4, "", "Your account is being reviewed\u2026", "", "Logout", false, false},
        {5, "", "Account Creation Failed!", "Your verification has failed. You can not submit the application again.", "Logout",
         false, true},
        {5, "Documents were forged.", "Account Creation Failed!", "Documents were forged.", "Logout", false, true},
        {6, "", "Resubmit additional information", "Your account could not be created due to missing information.",
         "Start over", true, true},
        {6, "Licence photo unreadable", "Resubmit additional information", "Licence photo unreadable", "Start over", true, true},
        {7, "", "Successful account creation!", "Your account is created successfully. Tap continue to start.", "Continue",
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        open(profile(c.status, {{"admin_action_message", c.adminMessage}}));
        EXPECT_EQ(screen->titleLabel->text(), c.title);
        EXPECT_EQ(screen->subTitleLabel->text(), c.subtitle);
        EXPECT_EQ(first()->text(), c.firstTitle);
        EXPECT_EQ(second()->isVisibleTo(screen->view()), c.secondShown);
        EXPECT_EQ(first()->isEnabled(), c.firstEnabled);
        // The state's numeric value equals the registration status it came from, so the two can be
        // compared directly.
        EXPECT_EQ(int(screen->currentUserState), c.status);
        // The list of required fields belongs to state 3 alone.
        EXPECT_EQ(screen->processStepsTextView->isVisibleTo(screen->view()), c.status == 3);
        // Each round pushes a new screen, so the stack is taken back to its root first.
        nav->popToRootViewController(false);
    }
    // Only the fields the agent fills are listed, underscores shown as blanks.
    open(profile(3));
    // Office_Note has app_side 2 and is left out. The document field is listed just like the text
    // field, so the data type plays no part.
    EXPECT_EQ(screen->processStepsTextView->toPlainText(), "-\tVehicle Number\n-\tDriving Licence\n");
    // Code pending: a card, but nothing the screen sets; an unknown state changes nothing.
    open(profile(2));
    EXPECT_TRUE(screen->titleLabel->text().isEmpty());
    EXPECT_EQ(screen->currentUserState, DRIVER_STATE::otp_pending);
    setAgent(profile(9));
    // A redraw for a known state may put a new card in place. Keeping a pointer to the present one
    // shows whether status 9 left it alone.
    QPointer<UserStateView> card = screen->userStateView.data();
    screen->updateUserStateView();
    EXPECT_EQ(screen->userStateView, card);
}

TEST_F(VerificationState, ReviewShowsRefreshAfterThreeSecondsForItsOwnCard)
{
    open(profile(4, {{"fleet_signup_info", "Call 555-0100 with questions."}}));
    EXPECT_EQ(screen->userStateView->contactLabel->text(), "Call 555-0100 with questions.");
    EXPECT_TRUE(screen->userStateView->activityIndicator->isAnimating());
    // Two of the three seconds pass, so the first card's delayed step is still pending when the
    // push arrives.
    kit::Clock::advance(2.0);
    settle();
    // A push rebuilds the card: the first card's step must not reveal the second card's refresh early.
    kit::NotificationCenter::defaultCenter().post(notificationName::signupVerificationPushReceived);
    settle();
    // Now 3.5 seconds have passed since the first card but only 1.5 since the second. The first
    // card's step is due and must leave the new card as it is.
    kit::Clock::advance(1.5);
    settle();
    EXPECT_FALSE(refresh()->isVisibleTo(screen->view()));
    EXPECT_FALSE(first()->isEnabled());
    // Brings the second card to 1.5 + 1.6 = 3.1 seconds, just past its own delay.
    kit::Clock::advance(1.6);
    settle();
    EXPECT_TRUE(refresh()->isVisibleTo(screen->view()));
    EXPECT_EQ(refresh()->text(), "Refresh");
    // Log-out becomes available in the same step that reveals the refresh button.
    EXPECT_TRUE(first()->isEnabled());
    EXPECT_FALSE(screen->userStateView->activityIndicator->isAnimating());
}

TEST_F(VerificationState, RefreshAsksForTheSessionsOwnAgent)
{
    const QString token = signUpAgent();
    // The platform already holds the agent as verified while the screen opens in review, so the
    // refresh has something new to find.
    decide(token, 7);
    // The contact text is empty on purpose: the reply then brings one for the first time, which
    // the card comparison at the end depends on.
    open(profile(4, {{"fleet_signup_info", ""}}));
    QPointer<UserStateView> card = screen->userStateView.data();
    // The refresh button is hidden until the delay has run, so the click has to come after it.
    kit::Clock::advance(3.0);
    settle();
    refresh()->click();
    // Checked straight after the click, before any reply can be handled: the first button is
    // locked while the refresh is under way.
    EXPECT_FALSE(first()->isEnabled());
    ASSERT_TRUE(settle([&] { return top() == "CheckrTNCVC"; }));
    const sim::RecordedRequest request = sim.requests("fleet_access_token_login").last();
    EXPECT_EQ(request.parameters.value("access_token"), token);
    // The token alone says who is asking; neither a login name nor an API key goes along.
    EXPECT_FALSE(request.parameters.contains("login_id"));
    EXPECT_FALSE(request.parameters.contains("api_key"));
    EXPECT_EQ(request.parameters.value("app_version"), "SDK 0.0.1");
    EXPECT_EQ(request.parameters.value("device_type"), "681");
    // The new agent's profile is the session's, verified, with the consent placed on top.
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->email, "rider@example.com");
    EXPECT_EQ(screen->currentUserState, DRIVER_STATE::verified);
    EXPECT_EQ(screen->titleLabel->text(), "Successful account creation!");
    EXPECT_EQ(nav->topViewController()->property("currentIndex"), 0);
    // The contact text came for the first time: the card was made anew.
    EXPECT_NE(screen->userStateView, card);
    // The refreshed session's token must not be written to the user defaults.
    EXPECT_FALSE(kit::UserDefaults::standard().string(keys::accessToken));
}

TEST_F(VerificationState, RefreshFailuresRestoreTheControls)
{
    open(profile(4));
    // Runs one failing refresh. It lets the delay pass so that the button is there, forgets
    // earlier messages, sets up the failure and clicks. It waits only until the request is
    // recorded, not until the answer is handled, so each case below adds its own wait.
    const auto refreshWith = [&](const std::function<void()> &arrange) {
        kit::Clock::advance(3.0);
        settle();
        messages.clear();
        arrange();
        const qsizetype before = sim.requests("fleet_access_token_login").size();
        refresh()->click();
        settle([&] { return sim.requests("fleet_access_token_login").size() > before; });
    };
    refreshWith([&] { sim.setReply("fleet_access_token_login", sim::SimReply::json({{"status", 400}, {"message", "Try later"}})); });
    ASSERT_TRUE(settle([&] { return messages.contains("Try later"); }));
    // Exactly one message, in the platform's words.
    EXPECT_EQ(messages, QStringList{"Try later"});
    EXPECT_TRUE(refresh()->isVisibleTo(screen->view()));
    EXPECT_TRUE(first()->isEnabled());

    refreshWith([&] { sim.setFailure("fleet_access_token_login", sim::Failure::dropConnection); });
    ASSERT_TRUE(settleReplies());
    // The text for a dropped connection comes from the app, so only its presence is checked.
    EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
    EXPECT_TRUE(refresh()->isVisibleTo(screen->view()));
    // Cleared so that the next refresh receives the status 101 reply and not another dropped
    // connection.
    sim.setFailure("fleet_access_token_login", std::nullopt);

    refreshWith([&] { sim.setReply("fleet_access_token_login", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}})); });
    ASSERT_TRUE(settle([] { return kit::AlertController::presentedAlert() != nullptr; }));
    EXPECT_EQ(kit::AlertController::presentedAlert()->message(), "Session expired");
    // Even with the session lost and the alert up, the first button is usable again.
    EXPECT_TRUE(first()->isEnabled());
}

TEST_F(VerificationState, ContinueFetchesTeamsOnlyWhenTeamsAreOn)
{
    open(profile(3, {{"is_team_enabled", 0}}));
    first()->click();
    settle([&] { return top() == "SignupTemplateController"; });
    EXPECT_EQ(top(), "SignupTemplateController");
    // With teams off the form opens without asking for any list.
    EXPECT_TRUE(sim.requests("get_teams_tags_onsignup").isEmpty());

    nav->popToRootViewController(false);
    signUpAgent();
    open(profile(6, {{"is_team_enabled", 1}}));
    first()->click();
    ASSERT_TRUE(settle([&] { return top() == "SignupTemplateController"; }));
    // Read once the form is on top: the names have to be in the shared profile by then.
    const auto agent = Singleton::shared().fleetDetails.load();
    EXPECT_EQ(agent->teamsArray, (QStringList{"North", "Docklands"}));
    EXPECT_EQ(agent->tagsArray, (QStringList{"Bike", "Fragile"}));
}

TEST_F(VerificationState, AcknowledgingGoesHomeWhateverTheStatus)
{
    const QString token = signUpAgent();
    decide(token, 7);
    open(profile(7));
    first()->click();
    ASSERT_TRUE(settle([&] { return window->rootViewController()->objectName() == "HomeNavigation"; }));
    // The profile held 7 when the screen opened, so the 1 can only have come from the
    // acknowledgement.
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 1);
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::appVersion), Singleton::shared().frameworkVersion());

    // A status the reply does not make 1 (and one that is no whole number) still leads home. The
    // home let the screen's stack go: the screen opens again on a new one.
    nav = new kit::NavigationController(new kit::ViewController);
    // The window needs the new stack as its root, both to show the screen and so that the later
    // wait sees a real change to the home scene.
    window->setRootViewController(nav);
    kit::UserDefaults::standard().remove(keys::appVersion);
    // The text "2.5" is no whole number, so it cannot become a status; the profile is expected to
    // keep its 7.
    sim.setReply("acknowledge_signup_verification",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"registration_status", "2.5"}}}}));
    open(profile(7));
    // Called directly, where the first half went through the button; both lead to the same
    // acknowledgement.
    screen->successfulVerification();
    ASSERT_TRUE(settle([&] { return window->rootViewController()->objectName() == "HomeNavigation"; }));
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 7);
}

// An acknowledgement the platform took after the screen had gone is still the session's.
TEST_F(VerificationState, AnAcknowledgementTakenAfterTheScreenHasGoneIsKept)
{
    open(profile(7));
    sim.setReply("acknowledge_signup_verification",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"registration_status", 1}}}}));
    // The request is sent by the first action and the screen popped by the second, with the answer
    // held until answerHeldAsRoutes.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "acknowledge_signup_verification", [&] { screen->successfulVerification(); },
        [&] { nav->popViewController(false); }, screen));
    // Makes sure nothing was applied early; otherwise the final check could pass without the late
    // answer.
    ASSERT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 7);
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] { return Singleton::shared().fleetDetails.load()->registrationStatus == 1; }));
}

TEST_F(VerificationState, LogOutWipesTheSessionAndShowsSignIn)
{
    open(profile(5));
    // Even a refusal with the lost-session status must not stop the log-out: the agent is leaving
    // anyway.
    sim.setReply("fleet_logout", sim::SimReply::json({{"status", 101}, {"message", "Expired"}}));
    first()->click();
    // Log-out replaces the window's root instead of pushing onto the old stack, so a root other
    // than nav marks its end.
    ASSERT_TRUE(settle([&] { return window->rootViewController() != nav; }));
    EXPECT_EQ(sim.requests("fleet_logout").size(), 1);
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    auto *stack = qobject_cast<kit::NavigationController *>(window->rootViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->topViewController()->objectName(), "SigninViewController");
}

TEST_F(VerificationState, APushRedrawsOnlyWhileShown)
{
    open(profile(4));
    // Changing the profile draws nothing by itself; the push that follows makes the screen read
    // it.
    setAgent(profile(6, {{"admin_action_message", "Upload a clearer licence"}}));
    kit::NotificationCenter::defaultCenter().post(notificationName::signupVerificationPushReceived);
    settle();
    EXPECT_EQ(screen->subTitleLabel->text(), "Upload a clearer licence");

    // Covers the screen without removing it, so it stays on the stack but is not shown when the
    // next push comes.
    auto *cover = new kit::ViewController;
    cover->setObjectName("cover");
    nav->pushViewController(cover, false);
    settle();
    setAgent(profile(7));
    kit::NotificationCenter::defaultCenter().post(notificationName::signupVerificationPushReceived);
    settle();
    // The profile already says 7, yet the covered screen keeps state 6 from its last redraw.
    EXPECT_EQ(screen->currentUserState, DRIVER_STATE::resubmit_verificaton);
    // Coming back into view makes the screen read the profile again, so the push that arrived
    // under the cover is not lost.
    nav->popViewController(false);
    settle();
    EXPECT_EQ(screen->currentUserState, DRIVER_STATE::verified);
}

} // namespace
} // namespace drovel::test
