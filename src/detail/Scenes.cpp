#include "detail/Scenes.h"

#include "detail/AddAnotherReasonCell.h"
#include "detail/ChangeStatusViewController.h"
#include "detail/CustomSlider.h"
#include "detail/DetailController.h"
#include "detail/DetailHeaderView.h"
#include "detail/InvoiceController.h"
#include "detail/JobDetailView.h"
#include "detail/JobDescriptionCell.h"
#include "detail/JobDetailCell.h"
#include "detail/StatusListTableViewCell.h"
#include "detail/StatusModel.h"
#include "detail/TaskOTPController.h"
#include "detail/TaskEditDropDownViewController.h"
#include "detail/RelatedTaskController.h"
#include "detail/UserDetailCell.h"

#include "state/Singleton.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::detail {

void registerScenes()
{
    Singleton::setStatusModelFactory([] { return StatusModel::make(); });
    kit::Storyboard::registerScene<ChangeStatusViewController>(QStringLiteral("Home"),
                                                               QStringLiteral("ChangeStatusViewController"));
    kit::Storyboard::registerScene<DetailController>(QStringLiteral("Home"), QStringLiteral("DetailController"));
    kit::Storyboard::registerScene<InvoiceController>(QStringLiteral("Home"), InvoiceController::identifier);
    kit::Storyboard::registerScene<TaskOTPController>(QStringLiteral("Home"), TaskOTPController::identifier);
    kit::Storyboard::registerScene<TaskEditDropDownViewController>(QStringLiteral("Home"),
                                                                   TaskEditDropDownViewController::identifier);
    kit::Storyboard::registerScene<RelatedTaskController>(QStringLiteral("Home"), RelatedTaskController::identifier);
    kit::Nib::registerNib<EditOptionTableViewCell>(EditOptionTableViewCell::identifier);
    kit::Nib::registerNib<StatusListTableViewCell>(QStringLiteral("StatusListTableViewCell"));
    kit::Nib::registerNib<AddAnotherReasonCell>(QStringLiteral("AddAnotherReasonCell"));
    kit::Nib::registerNib<DetailHeaderView>(QStringLiteral("DetailHeaderView"));
    kit::Nib::registerNib<JobDetailView>(QStringLiteral("JobDetailView"));
    kit::Nib::registerNib<UserDetailCell>(QStringLiteral("UserDetailCell"));
    kit::Nib::registerNib<JobDetailCell>(QStringLiteral("JobDetailCell"));
    kit::Nib::registerNib<JobDescriptionCell>(QStringLiteral("JobDescriptionCell"));
    kit::Nib::registerNib<CustomSlider>(QStringLiteral("CustomSlider"));
}

} // namespace drovel::detail
