// The sign-up form: its checks, the user-name filter, the dialling code, the request, and where
// each reply leads.
#include "PlatformSim.h"

#include "signup/SignupViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Clock.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Exercises the sign-up form from its local checks to the routing after a reply, using a simulated
// platform on loopback. Tests fill the form's model directly or work on its table cells, then
// either send a real request to the simulator or hand a made-up reply to the answer handler. The
// outcome is read from shared state: the singleton's agent, the stored token, the user defaults
// and the top of the navigation stack. Since that state outlives a test, those that depend on it
// set it first, and TearDown gives back the scene and the message presenter.
class SignupForm : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        // The presenter captures this fixture and must be replaced in TearDown before the fixture
        // goes. The kind of message is dropped, since these tests compare the text alone.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        kit::Animation::setEnabled(false);
        // A blank controller stands in for the one-time-code screen, so a successful sign-up has
        // somewhere to go. Tests recognise it simply as a top controller that is not the form.
        kit::Storyboard::registerScene(QStringLiteral("Main"), QStringLiteral("OTPController"),
                                       [] { return new kit::ViewController; });
        window = std::make_unique<kit::Window>();
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        form = qobject_cast<SignupViewController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(SignupViewController::identifier));
        nav->pushViewController(form, false);
        settle();
    }
    void TearDown() override
    {
        kit::Storyboard::unregisterScene(QStringLiteral("Main"), QStringLiteral("OTPController"));
        sim.stop();
        window.reset();
        // Blocks still queued by this test run here, after the window has closed and before the
        // presenter is handed back, so they cannot reach into the next test.
        kit::Dispatch::drainMain();
        kit::Animation::setEnabled(true);
        Singleton::setMessagePresenter(&MessageBanner::show);
    }
    // Each look at `done` follows a drain of the main queue, where replies and screen changes are
    // waiting. Called without an argument it just lets the queued work run.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Writes the model behind the cells, skipping the user-name filter and the trimming. That lets
    // a test give validateFields values that could not be typed, such as a name of 26 letters.
    void fill(const SignupVCModel &model) { form->signupVCModel = model; }
    // A form that passes all the checks, so a case that changes one value fails for that value
    // alone. Its phone number has 8 digits, the shortest length the cases accept.
    static SignupVCModel valid()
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
    // Signs up and waits for the answer to be handled.
    void signUp()
    {
        // The count is taken before the action, so the wait ends on this sign-up's own request
        // even when the test has sent others earlier.
        const auto before = sim.requests(QStringLiteral("fleet_signup")).size();
        form->signupAction();
        ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("fleet_signup")).size() > before; }));
        ASSERT_TRUE(settleReplies());
    }

    sim::PlatformSim sim;
    QStringList messages;
    std::unique_ptr<kit::Window> window;
    kit::NavigationController *nav = nullptr;
    QPointer<SignupViewController> form;
};

TEST_F(SignupForm, ChecksInOrder)
{
    struct Case {
        std::function<void(SignupVCModel &)> change;
        QString message;
    };
    const QString username = "Username must contain between 4 to 25 characters.";
    // The values sit on both sides of each limit. User names of 4 and 25 characters pass, 3 and 26
    // fail. The last part of the email address passes with 2 letters (co) and 6 (museum) and fails
    // with 1 and 7. Phone numbers of 7 and 17 digits fail while 16 pass, and a password of 5
    // characters is too short. An empty message means the form is accepted.
    const QList<Case> cases{
        {[](SignupVCModel &m) { m.userName = "abc"; }, username},
        {[](SignupVCModel &m) { m.userName = "abcd"; }, ""},
        {[](SignupVCModel &m) { m.userName = QString(25, 'a'); }, ""},
        {[](SignupVCModel &m) { m.userName = QString(26, 'a'); }, username},
        {[](SignupVCModel &m) { m.firstName.clear(); }, "Please enter name"},
        {[](SignupVCModel &m) { m.useremail = "a@b.c"; }, "Please enter a valid Email"},
        {[](SignupVCModel &m) { m.useremail = "a@b.co"; }, ""},
        {[](SignupVCModel &m) { m.useremail = "a@b.museum"; }, ""},
        {[](SignupVCModel &m) { m.useremail = "a@b.abcdefg"; }, "Please enter a valid Email"},
        {[](SignupVCModel &m) { m.useremail = "ab.com"; }, "Please enter a valid Email"},
        {[](SignupVCModel &m) { m.userPhone = "1234567"; }, "Please enter a valid Phone Number"},
        {[](SignupVCModel &m) { m.userPhone = QString(16, '1'); }, ""},
        {[](SignupVCModel &m) { m.userPhone = QString(17, '1'); }, "Please enter a valid Phone Number"},
        {[](SignupVCModel &m) { m.password = m.confirmPassword = "12345"; }, "Password must contain atleast 6 characters"},
        {[](SignupVCModel &m) { m.confirmPassword = "other1"; }, "New password and confirm password does not match."},
    };
    for (const Case &c : cases) {
        SignupVCModel m = valid();
        c.change(m);
        fill(m);
        messages.clear();
        EXPECT_EQ(form->validateFields(), c.message.isEmpty()) << c.message.toStdString();
        // QList::value gives an empty string when no message was raised, which matches the empty
        // message of the accepted cases.
        EXPECT_EQ(messages.value(0), c.message);
    }
}

TEST_F(SignupForm, FieldsFilterTrimAndTheDiallingCode)
{
    // The user name's own field filters what is typed or pasted, with one filter kept across reloads.
    ASSERT_TRUE(form->cellAt(0));
    // The validator's address is remembered and compared after three reloads. A reload that made a
    // new validator each time would change it.
    const QValidator *filter = form->cellAt(0)->signupField->validator();
    ASSERT_TRUE(filter);
    for (int i = 0; i < 3; ++i)
        form->signupTable->reloadData();
    QLineEdit *name = form->cellAt(0)->signupField;
    EXPECT_EQ(name->validator(), filter);
    // Each pair is the text inserted at the end of "ab" and what the field then holds. A rejected
    // insertion is dropped whole: "c d" leaves "ab", not "abcd", because of the space in it.
    // Capitals and digits are let through, as in "abC12".
    const QList<QPair<QString, QString>> typed{{"C12", "abC12"}, {" ", "ab"}, {"_", "ab"},
                                               {QString::fromUtf8("é"), "ab"}, {"c d", "ab"}, {"", "ab"}};
    for (const auto &[text, kept] : typed) {
        name->setText("ab");
        name->end(false);
        name->insert(text);
        EXPECT_EQ(name->text(), kept) << text.toStdString();
    }
    // The filter belongs to the user name alone; the next field keeps the underscore, the space
    // and the accented letter.
    QLineEdit *first = form->cellAt(1)->signupField;
    first->insert(QString::fromUtf8("_ é"));
    EXPECT_EQ(first->text(), QString::fromUtf8("_ é"));

    SignupCell *password = form->cellAt(5);
    password->signupField->setText("  secret1 \n");
    // The trimmed value reaches the model when editing ends, so the handler is called here by
    // hand: "  secret1 \n" is stored as "secret1".
    form->textFieldDidEndEditing(password->signupField);
    EXPECT_EQ(form->signupVCModel.password, "secret1");

    // No carrier here: "+1" and the United States.
    SignupCell *phone = form->cellAt(4);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->countryField->text(), "+1");
    EXPECT_EQ(form->selectedLocale, "US");
    EXPECT_EQ(form->signupVCModel.countryCode, "+1");
    form->selectedLocale = "IN";
    // Reloading the table is what turns the chosen locale into a dialling code, in the cell and in
    // the model together. For "IN" both change from "+1" to "+91".
    form->signupTable->reloadData();
    EXPECT_EQ(form->cellAt(4)->countryField->text(), "+91");
    EXPECT_EQ(form->signupVCModel.countryCode, "+91");
}

TEST_F(SignupForm, ASignUpIsSentAndRouted)
{
    fill(valid());
    signUp();
    const QJsonObject sent = sim.requests(QStringLiteral("fleet_signup")).last().parameters;
    // The form was given a first name and nothing after it, and the name is sent with a trailing
    // space.
    EXPECT_EQ(sent.value("name"), "Asha ");
    EXPECT_EQ(sent.value("login_id"), "newagent1");
    EXPECT_EQ(sent.value("country_code"), "+91");
    EXPECT_FALSE(sent.contains("access_token"));
    EXPECT_NE(nav->topViewController(), form.data()); // the one-time code
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 2);
    EXPECT_TRUE(SessionSecrets::accessToken().startsWith("signup-token-"));
    // The token is kept in the session secrets and must not also be written to the user defaults,
    // while the password is wiped from the form's model once the account exists.
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::accessToken));
    EXPECT_TRUE(form->signupVCModel.password.isEmpty());
}

TEST_F(SignupForm, RepliesDecideWhatIsKept)
{
    struct Case {
        QJsonObject reply;
        std::optional<qint64> status; // the agent's registration status afterwards; none: nothing kept
        bool routed;
    };
    // A status sent as the text "2" is read as a number, and a missing one counts as 2. "2.5" is
    // no whole number, so the reply leads nowhere. The 201 reply carries a token that must not be
    // stored. The last reply has an array where an object is expected and is not routed either.
    const QList<Case> cases{
        {{{"status", 200}, {"data", QJsonObject{{"access_token", "t1"}, {"registration_status", "2"}}}}, 2, true},
        {{{"status", 200}, {"data", QJsonObject{{"access_token", "t2"}}}}, 2, true},
        {{{"status", 200}, {"data", QJsonObject{{"access_token", "t3"}, {"registration_status", "2.5"}}}}, std::nullopt, false},
        {{{"status", 201}, {"message", "This username is already taken"}, {"data", QJsonObject{{"access_token", "t4"}}}},
         std::nullopt, false},
        {{{"status", 200}, {"data", QJsonArray{}}}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        // Each round starts with no token, a blank agent and the form on top, so nothing a
        // previous reply stored or opened can satisfy the checks.
        SessionSecrets::setAccessToken(QString());
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject());
        nav->setViewControllers({nav->viewControllers().first(), form.data()}, false);
        messages.clear();
        fill(valid());
        // The handler takes a success flag beside the reply; it is derived from the status here so
        // that the two agree.
        form->signupAnswer()(c.reply.value("status") == 200, c.reply);
        settle();
        EXPECT_EQ(nav->topViewController() != form.data(), c.routed);
        if (c.status)
            EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, c.status);
        if (c.reply.value("status") != 200) {
            EXPECT_EQ(messages, QStringList{"This username is already taken"});
            EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
        }
    }
    // Status 1: the version is stored before the home opens.
    kit::UserDefaults::standard().remove(keys::appVersion);
    form->signupAnswer()(true, {{"status", 200}, {"data", QJsonObject{{"access_token", "t5"}, {"registration_status", 1}}}});
    EXPECT_TRUE(kit::UserDefaults::standard().contains(keys::appVersion));

    // A taken login id, from the stand-in.
    fill(valid());
    form->signupVCModel.userName = "demoagent";
    SessionSecrets::setAccessToken(QString());
    messages.clear();
    const QJsonObject taken{{"status", 201}, {"message", "This username is already taken"}};
    // Fixes the simulator's reply for this path, so the refusal now takes the full way through the
    // network before the same message and the empty token are checked.
    sim.setReply(QStringLiteral("fleet_signup"), sim::SimReply::json(taken));
    signUp();
    EXPECT_EQ(messages, QStringList{"This username is already taken"});
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
}

} // namespace
} // namespace drovel::test
