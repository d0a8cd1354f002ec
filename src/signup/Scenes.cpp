/*
 * Fills the storyboard and nib registries with the sign-up's screens, rows and footer, each under
 * a text name. A screen is registered under a storyboard, "Main" or "Home", plus the identifier
 * its own class holds. A widget is registered under one literal that repeats its class name. The
 * function keeps no state of its own.
 */
#include "signup/Scenes.h"

#include "signup/CheckrCells.h"
#include "signup/CheckrTNCVC.h"
#include "signup/OTPController.h"
#include "signup/SignupCell.h"
#include "signup/SignupFooterView.h"
#include "signup/SignupTemplateCells.h"
#include "signup/SignupTemplateController.h"
#include "signup/SignupViewController.h"
#include "signup/TNCVC.h"
#include "signup/UserStateView.h"
#include "signup/VehicleViewController.h"
#include "signup/VerificationStateController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::signup {

void registerScenes()
{
    kit::Storyboard::registerScene<SignupViewController>(QStringLiteral("Main"), SignupViewController::identifier);
    kit::Storyboard::registerScene<OTPController>(QStringLiteral("Main"), OTPController::identifier);
    kit::Storyboard::registerScene<VerificationStateController>(QStringLiteral("Main"),
                                                                VerificationStateController::identifier);
    // This screen and TNCVC go under "Home", the other sign-up screens under "Main"; the
    // storyboard name is passed beside the identifier, so moving a screen means changing its
    // lookups too.
    kit::Storyboard::registerScene<VehicleViewController>(QStringLiteral("Home"), VehicleViewController::identifier);
    // Nib names are plain literals, not class constants: renaming a class leaves its text behind,
    // and the text has to match what the lookups ask for.
    kit::Nib::registerNib<VehicleCollectionViewCell>(QStringLiteral("VehicleCollectionViewCell"));
    kit::Storyboard::registerScene<CheckrTNCVC>(QStringLiteral("Main"), CheckrTNCVC::identifier);
    kit::Nib::registerNib<CheckrTextViewCell>(QStringLiteral("CheckrTextViewCell"));
    kit::Nib::registerNib<CheckrSignatureTextField>(QStringLiteral("CheckrSignatureTextField"));
    kit::Storyboard::registerScene<SignupTemplateController>(QStringLiteral("Main"), SignupTemplateController::identifier);
    kit::Nib::registerNib<SignupTemplateCell>(QStringLiteral("SignupTemplateCell"));
    kit::Nib::registerNib<SignupImageCell>(QStringLiteral("SignupImageCell"));
    kit::Nib::registerNib<CustomBarCodeCell>(QStringLiteral("CustomBarCodeCell"));
    kit::Storyboard::registerScene<TNCVC>(QStringLiteral("Home"), TNCVC::identifier);
    kit::Nib::registerNib<UserStateView>(QStringLiteral("UserStateView"));
    kit::Nib::registerNib<SignupCell>(QStringLiteral("SignupCell"));
    kit::Nib::registerNib<SignupFooterView>(QStringLiteral("SignupFooterView"));
}

} // namespace drovel::signup
