#include "profile/ProfileViewController.h"

namespace drovel {

void ProfileViewController::imagePickerDidFinishPicking(kit::ImagePicker &, const kit::ImagePicker::Info &) {}
void ProfileViewController::imagePickerDidCancel(kit::ImagePicker &) {}

} // namespace drovel
