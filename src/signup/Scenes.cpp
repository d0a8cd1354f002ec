#include "signup/Scenes.h"

#include "signup/OTPController.h"
#include "signup/SignupCell.h"
#include "signup/SignupFooterView.h"
#include "signup/SignupViewController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::signup {

void registerScenes()
{
    kit::Storyboard::registerScene<SignupViewController>(QStringLiteral("Main"), SignupViewController::identifier);
    kit::Storyboard::registerScene<OTPController>(QStringLiteral("Main"), OTPController::identifier);
    kit::Nib::registerNib<SignupCell>(QStringLiteral("SignupCell"));
    kit::Nib::registerNib<SignupFooterView>(QStringLiteral("SignupFooterView"));
}

} // namespace drovel::signup
