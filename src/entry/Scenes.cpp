#include "entry/Scenes.h"

#include "entry/SplashViewController.h"

#include "kit/Storyboard.h"

namespace drovel::entry {

void registerScenes()
{
    kit::Storyboard::registerScene<SplashViewController>(SplashViewController::storyboardName,
                                                         SplashViewController::identifier);
}

} // namespace drovel::entry
