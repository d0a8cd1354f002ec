/*
 * Makes the home screen available by name, both bare and inside a navigation stack, and adds the
 * duty strip's nib. Run registerScenes before these are looked up.
 */
#include "home/Scenes.h"

#include "home/HomeBaseController.h"
#include "home/SwitchButtonView.h"

#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

namespace drovel::home {

void registerScenes()
{
    kit::Storyboard::registerScene<HomeBaseController>(HomeBaseController::storyboardName,
                                                       HomeBaseController::identifier);
    // A factory is needed here because the controller has to be wrapped; each run builds a new
    // pair.
    kit::Storyboard::registerScene(HomeBaseController::storyboardName, QStringLiteral("HomeNavigation"),
                                   []() -> kit::ViewController * {
                                       return new kit::NavigationController(new HomeBaseController);
                                   });
    registerSwitchButtonNib();
}

} // namespace drovel::home
