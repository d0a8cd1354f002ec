#include "profile/Scenes.h"

#include "profile/MenuList.h"
#include "profile/ProfileViewController.h"

#include "kit/Storyboard.h"

namespace drovel::profile {

void registerScenes()
{
    // profile-screen
    kit::Storyboard::registerScene<ProfileViewController>(ProfileViewController::storyboardName,
                                                          ProfileViewController::identifier);
    // menu
    registerMenuListNibs();
    // settings
    // dropdown
    // profile-cells
    // profile-save
}

} // namespace drovel::profile
