#include "profile/Scenes.h"

#include "profile/ProfileViewController.h"
#include "profile/SettingDropDown.h"
#include "profile/SettingViewCell.h"
#include "profile/SettingViewController.h"

#include "kit/Nib.h"
#include "kit/Storyboard.h"

namespace drovel::profile {

void registerScenes()
{
    // profile-screen
    kit::Storyboard::registerScene<ProfileViewController>(ProfileViewController::storyboardName,
                                                          ProfileViewController::identifier);
    // menu
    // settings
    kit::Storyboard::registerScene<SettingViewController>(SettingViewController::storyboardName,
                                                          SettingViewController::identifier);
    kit::Nib::registerNib<SettingViewCell>(SettingViewCell::nibName);
    // dropdown
    SettingDropDown::registerNibs();
    // profile-cells
    // profile-save
}

} // namespace drovel::profile
