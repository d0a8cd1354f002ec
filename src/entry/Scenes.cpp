/*
 * Makes this folder's view controllers known to the storyboard registry, each under the names its
 * class declares, and gives the profile screen its sign-up switch. The switch is passed as a
 * function, not a value, so it can be read after the server selection has changed it.
 */
#include "entry/Scenes.h"

#include "entry/CustomServerController.h"
#include "entry/ForgotPasswordViewController.h"
#include "entry/ServerChoice.h"
#include "entry/SigninViewController.h"
#include "entry/SplashViewController.h"
#include "entry/TutorialController.h"
#include "profile/ProfileViewController.h"

#include "kit/ui/Storyboard.h"

namespace drovel::entry {

void registerScenes()
{
    // The type argument ties a class to its pair of names. SigninViewController::pushScene()
    // relies on that: it opens CustomServerController by text alone, without including its header.
    kit::Storyboard::registerScene<SplashViewController>(SplashViewController::storyboardName,
                                                         SplashViewController::identifier);
    kit::Storyboard::registerScene<SigninViewController>(SigninViewController::storyboardName,
                                                         SigninViewController::identifier);
    kit::Storyboard::registerScene<ForgotPasswordViewController>(ForgotPasswordViewController::storyboardName,
                                                                 ForgotPasswordViewController::identifier);
    kit::Storyboard::registerScene<CustomServerController>(CustomServerController::storyboardName,
                                                           CustomServerController::identifier);
    kit::Storyboard::registerScene<TutorialController>(TutorialController::storyboardName,
                                                       TutorialController::identifier);
    // The profile's sign-up details follow the server selection's sign-up choice.
    ProfileViewController::setSignupSwitchSource(&ServerChoice::showSignupOption);
}

} // namespace drovel::entry
