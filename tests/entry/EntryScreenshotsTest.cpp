/*
 * Walks through the sign-in screens on one navigation stack, fills each in and saves a picture of
 * it. The pictures are not compared with earlier ones: the test asks only that each grab gives an
 * image and that it is saved. push() and shoot() both move the kit clock on and drain the main
 * queue, so a screen can settle before it is grabbed.
 */
#include "support/NetTest.h"
#include "support/TestEnvironment.h"

#include "entry/CustomServerController.h"
#include "entry/ForgotPasswordViewController.h"
#include "entry/SigninViewController.h"
#include "entry/TutorialController.h"

#include "location/LocationTracker.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace drovel;

namespace {

// The sign-in screens as a person sees them. DROVEL_SCREENSHOTS keeps the pictures
// (docs/screenshots); else they go with the test's home.
class EntryScreenshots : public test::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }

    void push(kit::ViewController *screen)
    {
        stack->pushViewController(screen, false);
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
    }

    QImage shoot(const QString &name)
    {
        kit::Clock::advance(2);
        kit::Dispatch::drainMain();
        const QImage shot = kit::Screenshot::grab(&window);
        // With DROVEL_SCREENSHOTS=/tmp/shots, shoot("sign-in") writes /tmp/shots/sign-in.png.
        const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                             : test::testHome();
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        return shot;
    }

    kit::Window window;
    kit::NavigationController *stack = new kit::NavigationController(new kit::ViewController);
};

TEST_F(EntryScreenshots, SignInServerSelectionForgotPasswordAndTheTutorial)
{
    auto *signIn = new SigninViewController;
    push(signIn);
    signIn->userNameTextField->setText("demo.agent");
    signIn->passwordTextField->setText("password");
    EXPECT_FALSE(shoot("sign-in").isNull());

    auto *server = new CustomServerController;
    push(server);
    // click() sets off the clicked handlers as a tap does; setChecked() would not.
    server->checkBoxBtn->click();
    EXPECT_FALSE(shoot("server-selection").isNull());

    auto *forgot = new ForgotPasswordViewController;
    push(forgot);
    forgot->emailID->setText("demo.agent@example.com");
    EXPECT_FALSE(shoot("forgot-password").isNull());

    auto *tutorial = new TutorialController;
    tutorial->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // The tutorial is presented by the forgot-password screen, so that one has to be on the stack
    // first.
    forgot->present(tutorial, false);
    tutorial->setTutorialStartPoint(TUTORIAL_START_POINT::FULL_TUTORIAL);
    // Time passes before each step, so the presentation, and then the first page change, can
    // finish before the next tap. The second change settles in shoot().
    for (int page = 0; page < 2; ++page) {
        kit::Clock::advance(2);
        kit::Dispatch::drainMain();
        tutorial->nextPageAction();
    }
    EXPECT_FALSE(shoot("tutorial").isNull());
}

} // namespace
