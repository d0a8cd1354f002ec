// Sign-up screens that close before the platform answers: the drawing and the routing go with the
// screen, but what the session owns settles all the same (the overlay, the created account, the
// agent's profile, teams and tags, and no download left behind).
#include "SignupScreenFixture.h"
#include "SimServices.h"

#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "signup/OTPController.h"
#include "signup/SignupTemplateController.h"
#include "signup/SignupViewController.h"
#include "signup/VerificationStateController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/HeldReply.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Closes a sign-up screen while its request is still unanswered, then releases the answer and
// checks what the session keeps. Each row of the case table names the request to hold and supplies
// three steps: one opens a screen, one makes it ask, one checks the shared state afterwards. A
// single parameterised test runs them in that order and adds the checks common to all rows: the
// overlay is down and no screen was opened on behalf of the closed one. Results are read from the
// singleton, the session secrets, the user defaults and the temporary folder, since the screen
// itself no longer exists.
class SignupGone;

// The steps are plain function pointers, so the lambdas in the table cannot capture anything; they
// get the fixture or the screen as an argument.
struct GoneCase {
    // Used as the suffix of the test's name, so gtest needs it to be unique and made of letters,
    // digits or underscores.
    const char *name;
    const char *heldPath;
    // Arranges the session and the stand-in, and answers the screen to open.
    kit::ViewController *(*open)(SignupGone &);
    // Must set off the request named by heldPath, since that is the one whose answer is withheld
    // while the screen closes.
    void (*ask)(kit::ViewController *);
    // What the session keeps once the answer has come.
    void (*check)(SignupGone &);
};

// SetUp and the helpers are public because the free functions and the table's lambdas call them
// from outside the class.
class SignupGone : public SignupScreenFixture<testing::TestWithParam<GoneCase>> {
public:
    void SetUp() override
    {
        SignupScreenFixture::SetUp();
        // Object storage is pointed at the same simulator under "s3", so a document download can
        // be held and released like any other request. The base SetUp has to come first, as the
        // simulator's address is needed here.
        ASSERT_TRUE(ServerSettings::setObjectStorageLoopbackOverride(sim.baseUrl() + QStringLiteral("s3")));
        // Reachability is forced on so that the state of the machine's own network has no say in
        // the result.
        kit::Reachability::shared().force(true);
        // The real screens, whatever stand-ins earlier tests left.
        kit::Storyboard::registerScene<OTPController>("Main", OTPController::identifier);
        kit::Storyboard::registerScene<SignupViewController>("Main", SignupViewController::identifier);
        kit::Storyboard::registerScene<VerificationStateController>("Main", VerificationStateController::identifier);
        kit::Storyboard::registerScene<SignupTemplateController>("Main", SignupTemplateController::identifier);
    }
    static void settle()
    {
        waitUntil([] {
            kit::Dispatch::drainMain();
            return true;
        });
    }
    // The pointer returned is good until the screen is popped and destroyed; after that the tests
    // look at shared state and at the navigation stack.
    kit::ViewController *push(const QString &identifier)
    {
        kit::ViewController *screen = kit::Storyboard(QStringLiteral("Main")).instantiateViewController(identifier);
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }
    // A new agent signed up at the stand-in, its token the session's.
    void signUpAgent()
    {
        QString token;
        // The sign-up goes straight through the networking helper, with no form involved, so the
        // simulator knows the account. Its email address is the one the profile case later expects
        // to get back.
        NetworkingHelper::shared().sendRequest(
            QStringLiteral("fleet_signup"),
            {{"login_id", "new.rider"}, {"password", "secret1"}, {"email", "rider@example.com"}, {"first_name", "New"}},
            QStringLiteral("POST"),
            [&token](bool, const QJsonObject &reply) {
                token = reply.value("data").toObject().value("access_token").toString();
            });
        // The callback writes to a local variable by reference, so the function waits for the
        // token here before it goes on.
        waitUntil([&] {
            kit::Dispatch::drainMain();
            return !token.isEmpty();
        });
        ASSERT_FALSE(token.isEmpty());
        SessionSecrets::setAccessToken(token);
    }
    static void setAgent(const QJsonObject &profile)
    {
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(profile);
    }
    // Matches files in the temporary folder by the "download-" prefix, so an empty list means that
    // no such file was left behind.
    static QStringList downloads()
    {
        return QDir(kit::Paths::tmp()).entryList({QStringLiteral("download-*")}, QDir::Files);
    }

};

// The email address matters beyond passing the form's checks: the AccountCreated case looks for it
// in the agent's profile afterwards.
SignupVCModel validForm()
{
    SignupVCModel m;
    m.userName = "newagent1";
    m.firstName = "Asha";
    m.useremail = "asha@example.com";
    m.userPhone = "98765432";
    m.password = "secret1";
    m.confirmPassword = "secret1";
    m.countryCode = "+91";
    return m;
}

kit::ViewController *openForm(SignupGone &t)
{
    // The token is cleared first, so a token found after the reply must have come from the sign-up
    // itself.
    SessionSecrets::setAccessToken(QString());
    auto *form = qobject_cast<SignupViewController *>(t.push(SignupViewController::identifier));
    form->signupVCModel = validForm();
    return form;
}

kit::ViewController *openVerification(SignupGone &t, const QJsonObject &profile)
{
    t.signUpAgent();
    // The profile is set after the sign-up and holds no email, teams or tags in these cases.
    // Whatever the checks find of these must have been brought by the late reply.
    SignupGone::setAgent(profile);
    return t.push(VerificationStateController::identifier);
}

// Rows read as name, held path, open, ask, check. OtpResent has an empty check because a resend
// leaves nothing with the session; the overlay and the stack are covered by the shared test body.
const GoneCase goneCases[] = {
    {"OtpResent", "resend_signup_otp", [](SignupGone &t) { return t.push(OTPController::identifier); },
     [](kit::ViewController *s) { qobject_cast<OTPController *>(s)->resendAction(); }, [](SignupGone &) {}},
    {"AccountCreated", "fleet_signup", openForm,
     [](kit::ViewController *s) { qobject_cast<SignupViewController *>(s)->signup(); },
     [](SignupGone &) {
         EXPECT_TRUE(SessionSecrets::accessToken().startsWith("signup-token-")) << SessionSecrets::accessToken().toStdString();
         const auto agent = Singleton::shared().fleetDetails.load();
         ASSERT_TRUE(agent);
         EXPECT_EQ(agent->email, "asha@example.com");
         EXPECT_EQ(agent->registrationStatus, 2);
         // A new account is at status 2 and has not reached the home, so no version is stored. The
         // next case has status 1 and expects the version to be there.
         EXPECT_FALSE(kit::UserDefaults::standard().string(keys::appVersion));
     }},
    {"RegisteredAccountCreated", "fleet_signup",
     [](SignupGone &t) {
         // A fixed reply replaces the simulator's own, to get an account that is already
         // registered. Its status is the text "1", which has to be read as the number 1.
         t.sim.setReply("fleet_signup", sim::SimReply::json({{"status", 200},
                                                             {"data", QJsonObject{{"access_token", "registered-token"},
                                                                                  {"registration_status", "1"},
                                                                                  {"fleet_info", QJsonObject{{"fleet_id", 5},
                                                                                                             {"email", "asha@example.com"}}}}}}));
         return openForm(t);
     },
     [](kit::ViewController *s) { qobject_cast<SignupViewController *>(s)->signup(); },
     [](SignupGone &) {
         EXPECT_EQ(SessionSecrets::accessToken(), "registered-token");
         const auto agent = Singleton::shared().fleetDetails.load();
         ASSERT_TRUE(agent);
         EXPECT_EQ(agent->registrationStatus, 1);
         EXPECT_EQ(kit::UserDefaults::standard().string(keys::appVersion), Singleton::shared().frameworkVersion());
     }},
    {"ProfileRefreshed", "fleet_access_token_login",
     [](SignupGone &t) { return openVerification(t, QJsonObject{{"fleet_id", 77}, {"registration_status", 4}}); },
     [](kit::ViewController *s) { qobject_cast<VerificationStateController *>(s)->refreshAction(); },
     [](SignupGone &) {
         const auto agent = Singleton::shared().fleetDetails.load();
         ASSERT_TRUE(agent);
         // The local profile was set without an email, so this value shows that the late reply was
         // taken into the agent.
         EXPECT_EQ(agent->email, "rider@example.com");
     }},
    {"TeamsAndTagsFetched", "get_teams_tags_onsignup",
     [](SignupGone &t) {
         return openVerification(t, QJsonObject{{"fleet_id", 77}, {"registration_status", 6}, {"is_team_enabled", 1}});
     },
     [](kit::ViewController *s) { qobject_cast<VerificationStateController *>(s)->continueVerficationProcess(); },
     [](SignupGone &) {
         const auto agent = Singleton::shared().fleetDetails.load();
         ASSERT_TRUE(agent);
         EXPECT_EQ(agent->teamsArray, (QStringList{"North", "Docklands"}));
         EXPECT_EQ(agent->tagsArray, (QStringList{"Bike", "Fragile"}));
     }},
    {"TemplateDocumentDownloaded", "s3/drovel/licence.txt",
     [](SignupGone &t) {
         t.sim.services().storeObject("drovel/licence.txt", {"this year's licence", "text/plain", {}, {}});
         SignupGone::setAgent(QJsonObject{
             {"fleet_id", 31},
             {"registration_status", 3},
             {"signup_template_data", QJsonArray{QJsonObject{{"label", "Licence"}, {"data_type", "Document"}, {"app_side", "1"}}}}});
         const std::shared_ptr<CustomFields> field = SignupModel::templateFields().at(0);
         // The two lists run in parallel: entry 0 has a remote address and an empty local path, so
         // opening the attachment has to fetch the document, and that fetch is what gets held.
         field->addedDocumentArray = {t.sim.baseUrl() + "s3/drovel/licence.txt"};
         field->addedLocalDocumentArray = {QString()};
         return t.push(SignupTemplateController::identifier);
     },
     [](kit::ViewController *s) { qobject_cast<SignupTemplateController *>(s)->openAttachment(ImageType::document, 0, 0); },
     [](SignupGone &) {
         EXPECT_EQ(SignupGone::downloads(), QStringList()) << "the download is left on disk";
     }},
};

// The order matters: ask, close while the answer is held, release it, then let background work and
// the main queue finish before looking at anything. Checking sooner could miss a late overlay or a
// file still being written. `screen` must not be used after the close.
TEST_P(SignupGone, WhatTheSessionOwnsSettles)
{
    const GoneCase &c = GetParam();
    kit::ViewController *screen = c.open(*this);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::closeWhileHeld(
        sim, QString::fromLatin1(c.heldPath), [&] { c.ask(screen); }, [&] { nav->popToRootViewController(false); },
        screen));
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settleBackgroundWork());
    settle();
    kit::Clock::advance(1); // any late show of the overlay
    settle();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
    c.check(*this);
    // Popping to the root left one controller, so a larger stack means that the late answer still
    // routed somewhere.
    EXPECT_EQ(nav->viewControllers().size(), 1) << "a screen was opened for the closed one";
}

INSTANTIATE_TEST_SUITE_P(Roads, SignupGone, testing::ValuesIn(goneCases),
                         [](const testing::TestParamInfo<GoneCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace drovel::test
