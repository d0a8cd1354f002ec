// The sign-up's accepted answer opens the next screen on the stack the sign-up is on; with no stack
// left (the screen taken out of it, or shown on its own) no screen is made that nothing would own.
#include "SignupScreenFixture.h"

#include "signup/OTPController.h"
#include "signup/SignupViewController.h"
#include "signup/VerificationStateController.h"
#include "state/FleetInfoDetails.h"

#include "kit/ui/Storyboard.h"

#include <QJsonObject>

namespace drovel::test {
namespace {

struct Counted : kit::ViewController {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

class SignupNextScreen : public SignupScreenFixture<> {
protected:
    void TearDown() override
    {
        kit::Storyboard::registerScene<OTPController>("Main", OTPController::identifier);
        kit::Storyboard::registerScene<VerificationStateController>("Main", VerificationStateController::identifier);
        SignupScreenFixture::TearDown();
    }
};

TEST_F(SignupNextScreen, IsMadeOnlyWhereAStackHoldsIt)
{
    kit::Storyboard::registerScene<Counted>("Main", OTPController::identifier);
    kit::Storyboard::registerScene<Counted>("Main", VerificationStateController::identifier);
    const QJsonObject accepted{{"status", 200}, {"message", "Success"}, {"data", QJsonObject()}};
    for (const int registration : {2, 3}) {
        for (const bool onStack : {false, true}) {
            const std::string name = "registration " + std::to_string(registration) + (onStack ? ", on a stack" : ", alone");
            auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
            agent->registrationStatus = registration;
            auto *screen = new SignupViewController;
            if (onStack)
                nav->pushViewController(screen, false);
            const int before = Counted::alive;
            screen->handleSignupReply(true, accepted, agent);
            kit::Dispatch::drainMain();
            EXPECT_EQ(Counted::alive - before, onStack ? 1 : 0) << name;
            if (onStack)
                EXPECT_TRUE(dynamic_cast<Counted *>(nav->topViewController())) << name;
            else
                delete screen;
        }
    }
}

} // namespace
} // namespace drovel::test
