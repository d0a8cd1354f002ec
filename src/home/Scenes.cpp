#include "home/Scenes.h"

#include "home/HomeBaseController.h"

#include "kit/Storyboard.h"
#include "kit/ViewController.h"

namespace drovel::home {

void registerScenes()
{
    kit::Storyboard::registerScene<HomeBaseController>(HomeBaseController::storyboardName,
                                                       HomeBaseController::identifier);
    kit::Storyboard::registerScene(HomeBaseController::storyboardName, QStringLiteral("HomeNavigation"),
                                   []() -> kit::ViewController * {
                                       return new kit::NavigationController(new HomeBaseController);
                                   });
    // The duty strip's nib ("SwitchButtonView") is registered here with its class.
}

} // namespace drovel::home
