#include "detail/Scenes.h"

#include "detail/CustomSlider.h"
#include "detail/DetailHeaderView.h"
#include "detail/JobDescriptionCell.h"
#include "detail/JobDetailCell.h"
#include "detail/UserDetailCell.h"

#include "kit/Nib.h"

namespace drovel::detail {

void registerScenes()
{
    kit::Nib::registerNib<DetailHeaderView>(QStringLiteral("DetailHeaderView"));
    kit::Nib::registerNib<UserDetailCell>(QStringLiteral("UserDetailCell"));
    kit::Nib::registerNib<JobDetailCell>(QStringLiteral("JobDetailCell"));
    kit::Nib::registerNib<JobDescriptionCell>(QStringLiteral("JobDescriptionCell"));
    kit::Nib::registerNib<CustomSlider>(QStringLiteral("CustomSlider"));
}

} // namespace drovel::detail
