/*
 * Drives the forgot-password screen against a simulated platform and checks the request it sends,
 * the alert or banner that follows, and whether the screen stays. The fixture pushes the screen
 * over a plain root, so a return to sign-in shows as a change of the stack's top. A test fills in
 * the address, submits, waits for the alert or banner, then moves the test clock and drains the
 * main queue before looking at the stack. Both steps matter: replies arrive asynchronously, and
 * transitions finish on that clock.
 */
#include "support/NetTest.h"

#include "entry/ForgotPasswordViewController.h"

#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/Reachability.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

const QString kPath = QStringLiteral("fleet_forgot_password_from_email");

// Drains the main queue first, since a banner raised by queued work would not be there yet. With
// no banner or no label it gives a null string, so a comparison fails instead of crashing the
// test.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

// The screen pushed over the sign-in screen's place, talking to the stand-in.
class ForgotPassword : public test::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The root below the screen gives a pop somewhere to go; with the screen as root, a return
        // to sign-in could not be seen.
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        screen = new ForgotPasswordViewController;
        stack->pushViewController(screen, false);
        kit::Dispatch::drainMain();
    }

    void submit(const QString &email)
    {
        screen->emailID->setText(email);
        screen->resetPassword();
    }

    // The alert the reply raised, once it came.
    kit::AlertController *awaitAlert()
    {
        waitUntil([this] { return kit::AlertController::presentedAlert(&window) != nullptr; });
        return kit::AlertController::presentedAlert(&window);
    }

    // Moves the clock by one and drains the queue so that a pop under way can finish, then
    // compares the top of the stack with the screen. After a pop the screen may be deleted and its
    // pointer null, which still differs from the root left on top.
    bool screenShown()
    {
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
        return stack->topViewController() == screen.data();
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
    QPointer<ForgotPasswordViewController> screen;
};

TEST_F(ForgotPassword, OnlyAWholeAddressIsSent)
{
    struct Case {
        QString email;
        bool valid;
    };
    // The rows fix the length of the ending: one letter (c) is refused, two (co) and six (museum)
    // pass, seven (museums) is refused, and a digit in it (c0m) is refused too.
    const QList<Case> cases{
        {"", false},
        {"agent@example.com", true},
        {" agent@example.com", false}, // checked untrimmed
        {"agent@example.com ", false},
        {"agent@example.c", false},
        {"agent@example.co", true},
        {"agent@example.museum", true},
        {"agent@example.museums", false},
        {"agent@example.c0m", false},
        {"first.last+tag%x_y@mail-box.eu.example.org", true},
        {"agent@@example.com", false},
        {"agent@one@example.com", false},
        {"agent.example.com", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        EXPECT_EQ(ForgotPasswordViewController::isValidEmail(c.email), c.valid);
    }

    submit(" agent@example.com");
    EXPECT_EQ(bannerText(), "Please enter a valid email");
    kit::Dispatch::drainMain();
    EXPECT_TRUE(sim.requests(kPath).isEmpty());
}

TEST_F(ForgotPassword, ASuccessShowsThePlatformsWordsAndReturnsToSignIn)
{
    // The return key submits as the button does.
    screen->emailID->setText("demo.agent@example.com");
    QTest::keyClick(screen->emailID, Qt::Key_Return);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());

    auto *alert = awaitAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "A reset link has been sent to your email");
    EXPECT_EQ(sim.requests(kPath).size(), 1);
    EXPECT_EQ(sim.requests(kPath).first().parameters.value("email").toString(), "demo.agent@example.com");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    // The alert alone does not leave the screen; the pop waits for its OK.
    EXPECT_TRUE(screenShown());

    alert->triggerAction("OK");
    EXPECT_FALSE(screenShown());
}

TEST_F(ForgotPassword, TheUserTypeChoosesThePathTheAddressGoesTo)
{
    const QString users = QStringLiteral("users_forgot_password_from_email");
    for (const int userType : {0, 1, 2, -1}) {
        SCOPED_TRACE(userType);
        // Without this, requests counted for the previous user type would add to this row's one
        // and zero.
        sim.clearRequests();
        auto *another = new ForgotPasswordViewController;
        another->userType = userType;
        stack->pushViewController(another, false);
        another->emailID->setText("demo.agent@example.com");
        another->resetPassword();
        auto *alert = awaitAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "A reset link has been sent to your email");
        // 0 picks the fleet path; 1, 2 and even -1 pick the users path.
        const QString sent = userType != 0 ? users : kPath;
        EXPECT_EQ(sim.requests(sent).size(), 1);
        EXPECT_EQ(sim.requests(sent == kPath ? users : kPath).size(), 0);
        alert->triggerAction("OK");
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
    }
}

TEST_F(ForgotPassword, ASuccessWithoutATextMessageSaysTheLinkWasSent)
{
    // One reply has no message and the other has a number in its place; both must fall back to the
    // fixed text.
    for (const QJsonObject &reply : {QJsonObject{{"status", 200}}, QJsonObject{{"status", 200}, {"message", 42}}}) {
        auto *another = new ForgotPasswordViewController;
        stack->pushViewController(another, false);
        sim.setReply(kPath, sim::SimReply::json(reply));
        another->emailID->setText("agent@example.com");
        another->resetPassword();
        auto *alert = awaitAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "Reset link has been sent");
        alert->triggerAction("OK");
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
    }
    EXPECT_TRUE(screenShown());
}

TEST_F(ForgotPassword, RefusalsAndFailuresShowTheirMessageAndKeepTheScreen)
{
    submit("nobody@example.com");
    EXPECT_TRUE(waitUntil([] { return bannerText() == "This email is not registered with us"; }));
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screenShown());

    // Offline the banner is there after one drain, with no reply to wait for.
    kit::Reachability::shared().force(false);
    submit("agent@example.com");
    kit::Dispatch::drainMain();
    EXPECT_EQ(bannerText(), "Unable to connect with the server. Check your internet connection and try again.");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screenShown());
}

// The session ends as the lost session's reply lands; the alert only tells the agent.
TEST_F(ForgotPassword, AnExpiredSessionEndsAsItsReplyLandsAndTheAlertTells)
{
    int clears = 0;
    Singleton::setUserSessionClearer([&clears] { ++clears; });
    sim.setReply(kPath, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}, {"data", QJsonObject()}}));
    submit("agent@example.com");
    auto *alert = awaitAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Session expired");
    // Already 1 before OK is tapped, and still 1 after it: the reply ends the session, and the
    // button must not end it again.
    EXPECT_EQ(clears, 1);
    alert->triggerAction("OK");
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(clears, 1);
    // The clearer captures a local by reference, so it must be taken out before the test returns.
    Singleton::setUserSessionClearer({});
}

TEST_F(ForgotPassword, TheSubmitButtonRidesAboveTheKeyboard)
{
    const int resting = screen->submitButton->y();
    kit::Keyboard::show(300);
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(screen->submitButton->y(), resting - 300);
    kit::Keyboard::hide();
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(screen->submitButton->y(), resting);
}

} // namespace
