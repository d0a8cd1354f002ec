#include "widgets/Scenes.h"

#include "state/Singleton.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/CustomDropdown.h"
#include "widgets/ErrorView.h"
#include "widgets/JobListCell.h"
#include "widgets/LoaderView.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/MessageBanner.h"
#include "widgets/TemplateTableViewCell.h"
#include "widgets/TimerButton.h"
#include "widgets/TopWarningView.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Nib.h"

namespace drovel::widgets {

void registerScenes()
{
    kit::Nib::registerNib<navigationBar>(QStringLiteral("navigationBar"));
    kit::Nib::registerNib<ErrorView>(QStringLiteral("ErrorView"));
    kit::Nib::registerNib<TimerButton>(QStringLiteral("TimerButton"));
    kit::Nib::registerNib<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
    kit::Nib::registerNib<LoaderView>(QStringLiteral("LoaderView"));
    kit::Nib::registerNib<CustomDatePicker>(QStringLiteral("CustomDatePicker"));
    kit::Nib::registerNib<CustomDropdown>(QStringLiteral("CustomDropdown"));
    kit::Nib::registerNib<TopWarningView>(QStringLiteral("TopWarningView"));
    kit::Nib::registerNib<JobListCell>(QStringLiteral("JobListCell"));
    kit::Nib::registerNib<TemplateTableViewCell>(QStringLiteral("TemplateTableViewCell"));
    Singleton::setMessagePresenter(&MessageBanner::show);
}

} // namespace drovel::widgets
