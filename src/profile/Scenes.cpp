/*
 * Registers the menu, settings, dropdown and profile views with the kit, under the names their own
 * classes hold, so that they can later be built by name. It has to run before the first of them is
 * loaded, since a lookup finds only what is registered.
 */
#include "profile/Scenes.h"

#include "profile/MenuList.h"
#include "profile/ProfileHeaderView.h"
#include "profile/ProfileViewCell.h"
#include "profile/ProfileViewController.h"
#include "profile/SettingDropDown.h"
#include "profile/SettingViewCell.h"
#include "profile/SettingViewController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::profile {

// A new screen or cell needs its own line here and its header above, as the templates take the
// class itself.
void registerScenes()
{
    // profile-screen
    kit::Storyboard::registerScene<ProfileViewController>(ProfileViewController::storyboardName,
                                                          ProfileViewController::identifier);
    // menu
    registerMenuListNibs();
    // settings
    kit::Storyboard::registerScene<SettingViewController>(SettingViewController::storyboardName,
                                                          SettingViewController::identifier);
    kit::Nib::registerNib<SettingViewCell>(SettingViewCell::nibName);
    // dropdown
    SettingDropDown::registerNibs();
    // profile-cells
    kit::Nib::registerNib<ProfileViewCell>(ProfileViewCell::nibName);
    kit::Nib::registerNib<ProfileHeaderView>(ProfileHeaderView::nibName);
    // profile-save
}

} // namespace drovel::profile
