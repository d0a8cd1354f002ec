#include "profile/Scenes.h"

#include "profile/ProfileViewController.h"
#include "profile/SettingDropDown.h"

#include "kit/Storyboard.h"

namespace drovel::profile {

void registerScenes()
{
    // profile-screen
    kit::Storyboard::registerScene<ProfileViewController>(ProfileViewController::storyboardName,
                                                          ProfileViewController::identifier);
    // menu
    // settings
    // dropdown
    SettingDropDown::registerNibs();
    // profile-cells
    // profile-save
}

} // namespace drovel::profile
