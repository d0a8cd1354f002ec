#include "detail/Scenes.h"

#include "detail/AddAnotherReasonCell.h"
#include "detail/ChangeStatusViewController.h"
#include "detail/StatusListTableViewCell.h"
#include "detail/StatusModel.h"

#include "state/Singleton.h"

#include "kit/Nib.h"
#include "kit/Storyboard.h"

namespace drovel::detail {

void registerScenes()
{
    Singleton::setStatusModelFactory([] { return StatusModel::make(); });
    kit::Storyboard::registerScene<ChangeStatusViewController>(QStringLiteral("Home"),
                                                               QStringLiteral("ChangeStatusViewController"));
    kit::Nib::registerNib<StatusListTableViewCell>(QStringLiteral("StatusListTableViewCell"));
    kit::Nib::registerNib<AddAnotherReasonCell>(QStringLiteral("AddAnotherReasonCell"));
}

} // namespace drovel::detail
