// The one-time code: keystrokes across the four fields, the code sent, replies, resend, the
// consent routing and log-out.
#include "PlatformSim.h"

#include "model/AvailabilityDay.h"
#include "model/CustomFields.h"
#include "signup/OTPController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/SceneStandIns.h"
#include "support/TestEnvironment.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Runs the one-time-code screen against a simulated platform on loopback and checks the requests
// sent, the text left in the fields, the banners raised and the screen on top afterwards. The
// fixture starts the simulator, points the server settings at it, then pushes the real screen over
// a blank root. Tests act through the screen's own methods, then drain the main queue until the
// request is counted and its reply handled; the consent test skips the network and calls the reply
// handler directly. The last two tests hold a reply back, close the screen, and release the reply
// to see what the session still does with it.
const QString verify = QStringLiteral("verify_fleet_signup_otp");

class OTP : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulator must be running before its base URL is read for the override. A failed
        // ASSERT here leaves SetUp at once, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // The lambda writes into this fixture through `this`, while the presenter lives on in the
        // singleton. TearDown therefore has to put the ordinary banner back before the fixture is
        // destroyed.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE kind) {
            messages << message;
            kinds << kind;
        });
        kit::Animation::setEnabled(false);
        // The screens that routing opens are replaced by named placeholders, so a test can
        // recognise a destination by its object name without building the real screen.
        standIns = std::make_unique<SceneStandIns>(
            "Main", QStringList{"VerificationStateController", "CheckrTNCVC", "SigninViewController"});
        window = std::make_unique<kit::Window>();
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        screen = qobject_cast<OTPController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(OTPController::identifier));
        // The screen sits second, above a blank root. That leaves something to pop back to, and it
        // is the base for the stack sizes checked in the consent test.
        nav->pushViewController(screen, false);
        settle();
    }
    void TearDown() override
    {
        // The queue is drained after the window has gone, so blocks queued by this test run now
        // and not during the next one, while the recording presenter still points at a live
        // fixture.
        standIns.reset();
        sim.stop();
        window.reset();
        kit::Dispatch::drainMain();
        kit::Animation::setEnabled(true);
        Singleton::setMessagePresenter(&MessageBanner::show);
    }
    // Drains the main queue before each look at `done`, because replies and screen changes arrive
    // as queued blocks. With the default predicate the first look already succeeds, so the call
    // amounts to a single drain.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Hands the text to the screen's change handler as an insertion at the cursor with nothing
    // replaced (length 0), the way a keystroke or a paste would arrive. The helper never sets the
    // field's text itself, so whatever appears there was put in by the screen.
    void type(int field, const QString &text)
    {
        QLineEdit *edit = screen->fields().at(field);
        screen->shouldChangeCharacters(edit, edit->cursorPosition(), 0, text);
    }
    QStringList texts() const
    {
        QStringList all;
        for (QLineEdit *field : screen->fields())
            all << field->text();
        return all;
    }
    // Waits for a request to the path and for its answer to be handled.
    // Waits for the request to reach the stand-in and its answer to land, then for `done`.
    void answered(const QString &path, qsizetype before, const std::function<bool()> &done = [] { return true; })
    {
        // `before` is the number of requests already made to the path: 0 waits for the first, 1
        // for the second. A failed ASSERT returns from this helper alone; the calling test carries
        // on with the failure recorded.
        ASSERT_TRUE(settle([&] { return sim.requests(path).size() > before; }));
        ASSERT_TRUE(settleReplies());
        ASSERT_TRUE(settle(done));
    }
    QString top() const { return nav->topViewController()->objectName(); }

    sim::PlatformSim sim;
    std::unique_ptr<SceneStandIns> standIns;
    QStringList messages;
    QList<ERROR_TYPE> kinds;
    std::unique_ptr<kit::Window> window;
    kit::NavigationController *nav = nullptr;
    // A QPointer turns null when the screen is destroyed, which is how the last two tests prove
    // that the screen has really gone before the reply is released.
    QPointer<OTPController> screen;
};

// Three digits must send nothing; the fourth sends the code by itself, with no call to
// verifyAction. The digits 1, 2, 3, 4 typed into fields 0 to 3 arrive joined in field order as
// "1234".
TEST_F(OTP, FourKeystrokesSendTheCodeAndRoute)
{
    for (int i = 0; i < 3; ++i)
        type(i, QString::number(i + 1));
    EXPECT_TRUE(sim.requests(verify).isEmpty());
    type(3, "4");
    answered(verify, 0, [&] { return top() == "VerificationStateController"; });
    EXPECT_EQ(sim.requests(verify).last().parameters.value("otp"), "1234");
    // The stand-in sends the new status as a text.
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 3);
}

// Covers input that must not send, then two failures that leave the fields in different states.
// The pasted "1234" leaves the other three fields empty, so the check refuses it locally and no
// request goes out.
TEST_F(OTP, KeystrokesPasteAndRefusals)
{
    type(0, "");
    EXPECT_EQ(texts(), (QStringList{"", "", "", ""}));
    type(0, "1234"); // a paste stays in its field
    EXPECT_EQ(texts().first(), "1234");
    screen->verifyAction();
    EXPECT_EQ(messages, QStringList{"Please enter a valid OTP"});
    EXPECT_TRUE(sim.requests(verify).isEmpty());

    // A wrong code keeps the digits; a lost request empties them.
    for (QLineEdit *field : screen->fields())
        field->setText("9");
    messages.clear();
    screen->verifyAction();
    answered(verify, 0, [&] { return messages.contains("Invalid OTP"); });
    EXPECT_EQ(messages, QStringList{"Invalid OTP"});
    EXPECT_EQ(texts(), (QStringList{"9", "9", "9", "9"}));
    // One verify request has been counted by now, so the wait below passes 1 to catch the second.
    // Waiting on the emptied fields also makes that the condition under test.
    sim.setFailure(verify, sim::Failure::dropConnection);
    messages.clear();
    screen->verifyAction();
    answered(verify, 1, [&] { return texts() == QStringList{"", "", "", ""}; });
    EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
}

// `i` serves both as the round number and as the count of resends already made. Rounds 0 to 4
// succeed and round 5, the sixth resend, is refused. The fields are checked before the answer is
// awaited, so they must empty as soon as the action runs.
TEST_F(OTP, ResendEmptiesTheFieldsAndIsRefusedPastFiveAMinute)
{
    const QString resend = QStringLiteral("resend_signup_otp");
    for (int i = 0; i < 6; ++i) {
        for (QLineEdit *field : screen->fields())
            field->setText("5");
        messages.clear();
        kinds.clear();
        screen->resendAction();
        EXPECT_EQ(texts(), (QStringList{"", "", "", ""}));
        answered(resend, i);
        EXPECT_EQ(kinds.value(0), i < 5 ? ERROR_TYPE::success : ERROR_TYPE::error) << i;
    }
    // The messages are cleared at the start of each round, so what remains here comes from the
    // refused sixth one.
    EXPECT_EQ(messages, QStringList{"Too many requests. Please try again in a minute."});
}

// With checkr 1 and checkrAuth 0 the consent screen is stacked above the verification screen,
// giving root, code, verification, consent: four. With checkrAuth 1 the consent is left out and
// the stack has three.
TEST_F(OTP, TheConsentComesFirstWhenItIsDue)
{
    for (const int authorised : {0, 1}) {
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->signup_template_data = QList<std::shared_ptr<CustomFields>>{std::make_shared<CustomFields>(QJsonObject())};
        agent->checkr = 1;
        agent->checkrAuth = authorised;
        Singleton::shared().fleetDetails = agent;
        // Cuts the stack back to the root and the code screen, dropping what the previous round
        // pushed; otherwise the sizes below would add up across rounds.
        nav->setViewControllers({nav->viewControllers().first(), screen.data()}, false);
        screen->verifyAnswer()(true, {{"status", 200}, {"data", QJsonObject{{"registration_status", 4}}}});
        settle();
        const QList<kit::ViewController *> stack = nav->viewControllers();
        if (authorised == 0) {
            ASSERT_EQ(stack.size(), 4);
            EXPECT_EQ(stack[2]->objectName(), "VerificationStateController");
            EXPECT_EQ(stack[3]->objectName(), "CheckrTNCVC");
            EXPECT_EQ(stack[3]->property("currentIndex"), 0);
        } else {
            ASSERT_EQ(stack.size(), 3);
            EXPECT_EQ(top(), "VerificationStateController");
        }
    }
    // No "data": the status the agent already has decides.
    nav->setViewControllers({nav->viewControllers().first(), screen.data()}, false);
    // The agent is the one left by the loop's last round, with checkrAuth 1, so the verification
    // screen ends on top with no consent above it.
    screen->verifyAnswer()(true, {{"status", 200}});
    settle();
    EXPECT_EQ(top(), "VerificationStateController");
}

TEST_F(OTP, LogOutWithoutATokenWipesAtOnce)
{
    SessionSecrets::setAccessToken(QString());
    // The capacity model is a marker: it is set here so that finding it empty afterwards shows the
    // wipe took place.
    Singleton::shared().capacityDataModel = CapacityModel::initWithJSON({{"total_capacity", 3}});
    screen->logoutAction();
    settle([] { return kit::AlertController::presentedAlert() != nullptr; });
    ASSERT_TRUE(kit::AlertController::presentedAlert());
    kit::AlertController::presentedAlert()->triggerAction("Logout");
    settle();
    EXPECT_TRUE(sim.requests(QStringLiteral("fleet_logout")).isEmpty());
    EXPECT_FALSE(Singleton::shared().capacityDataModel); // the session's state is gone
    // Logging out puts a new navigation controller at the window's root, so it is read from the
    // window; `nav` still refers to the old one.
    auto *stack = qobject_cast<kit::NavigationController *>(window->rootViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->topViewController()->objectName(), "SigninViewController");
}

// A code the platform took after the screen had gone still moves the agent's registration on.
TEST_F(OTP, ACodeTakenAfterTheScreenHasGoneIsKept)
{
    // The timeout failure makes the simulator keep the request and withhold its answer, which
    // heldCount reports, so the screen can be closed while the reply is outstanding.
    sim.setFailure(verify, sim::Failure::timeout);
    for (int i = 0; i < 4; ++i)
        type(i, QString::number(i + 1));
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    nav->popViewController(false);
    kit::Dispatch::drainMain();
    // A deferred deletion is not carried out by draining the dispatch queue, so it is delivered
    // explicitly here. Without it the screen could still be alive when the reply is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(screen);
    const auto before = Singleton::shared().fleetDetails.load();
    // Rules out a status that is 3 already, which would let the final check pass without the late
    // reply having done anything.
    ASSERT_TRUE(!before || before->registrationStatus != 3);
    // The failure is lifted before the held request is answered, so that it gets the route's
    // ordinary reply.
    sim.setFailure(verify, std::nullopt);
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] {
        const auto agent = Singleton::shared().fleetDetails.load();
        return agent && agent->registrationStatus == 3;
    }));
}

// The log-out is the session's: one the platform took after the screen had gone still ends the
// session and shows the sign-in, and takes the overlay away.
TEST_F(OTP, ALogOutTakenAfterTheScreenHasGoneStillEndsTheSession)
{
    // SetUp stored an access token, so this log-out goes to the platform, unlike the one without a
    // token, and its answer can be held.
    sim.setFailure(QStringLiteral("fleet_logout"), sim::Failure::timeout);
    screen->logoutAction();
    settle([] { return kit::AlertController::presentedAlert() != nullptr; });
    ASSERT_TRUE(kit::AlertController::presentedAlert());
    kit::AlertController::presentedAlert()->triggerAction("Logout");
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    nav->popViewController(false);
    kit::Dispatch::drainMain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(screen);
    sim.setFailure(QStringLiteral("fleet_logout"), std::nullopt);
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] { return SessionSecrets::accessToken().isEmpty(); }));
    auto *stack = qobject_cast<kit::NavigationController *>(window->rootViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->topViewController()->objectName(), "SigninViewController");
    // Moving the clock on lets a delayed showing of the overlay come due, so the check below also
    // catches an overlay that would appear late.
    kit::Clock::advance(1);
    settle();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

} // namespace
} // namespace drovel::test
