/*
 * Ties string names to C++ types so that nibs and storyboard scenes can be created by name, then
 * hands the state object and the request overlay the functions that show messages and the activity
 * indicator. The names are a contract with the code that loads them: loadNavigationBar and
 * attachNavigationBar, for instance, ask for "navigationBar" by the same literal. Registration
 * therefore has to come before the first load by name.
 */
#include "widgets/Scenes.h"

#include "state/Singleton.h"
#include "net/RequestOverlay.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/AddAnotherReasonCell.h"
#include "widgets/ChangeStatusViewController.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/CustomSlider.h"
#include "widgets/DetailHeaderView.h"
#include "widgets/CustomDropdown.h"
#include "widgets/ErrorView.h"
#include "widgets/JobDetailCell.h"
#include "widgets/JobListCell.h"
#include "widgets/JobListTable.h"
#include "widgets/LoaderView.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/MessageBanner.h"
#include "widgets/StatusListTableViewCell.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "widgets/TemplateTableViewCell.h"
#include "widgets/TermsAndConditionsView.h"
#include "widgets/TimerButton.h"
#include "widgets/TopWarningView.h"
#include "widgets/UserDetailCell.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::widgets {

void registerScenes()
{
    // The template argument is the type to create and the string is the key it is looked up by.
    // Renaming the class alone leaves the literal, and the loads that use it, untouched.
    kit::Nib::registerNib<navigationBar>(QStringLiteral("navigationBar"));
    kit::Nib::registerNib<StatusListTableViewCell>(QStringLiteral("StatusListTableViewCell"));
    kit::Nib::registerNib<AddAnotherReasonCell>(QStringLiteral("AddAnotherReasonCell"));
    kit::Nib::registerNib<ErrorView>(QStringLiteral("ErrorView"));
    kit::Nib::registerNib<TimerButton>(QStringLiteral("TimerButton"));
    kit::Nib::registerNib<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
    kit::Nib::registerNib<LoaderView>(QStringLiteral("LoaderView"));
    kit::Nib::registerNib<CustomDatePicker>(QStringLiteral("CustomDatePicker"));
    kit::Nib::registerNib<CustomDropdown>(QStringLiteral("CustomDropdown"));
    kit::Nib::registerNib<TopWarningView>(QStringLiteral("TopWarningView"));
    kit::Nib::registerNib<JobListCell>(QStringLiteral("JobListCell"));
    kit::Nib::registerNib<JobListTable>(QStringLiteral("JobListTable"));
    kit::Nib::registerNib<TermsAndConditionsView>(QStringLiteral("TermsAndConditionsView"));
    kit::Nib::registerNib<TemplateTableViewCell>(QStringLiteral("TemplateTableViewCell"));
    kit::Nib::registerNib<DetailHeaderView>(QStringLiteral("DetailHeaderView"));
    kit::Nib::registerNib<UserDetailCell>(QStringLiteral("UserDetailCell"));
    kit::Nib::registerNib<JobDetailCell>(QStringLiteral("JobDetailCell"));
    kit::Nib::registerNib<CustomSlider>(QStringLiteral("CustomSlider"));
    // Keyed by the cell's own constant instead of a literal, so code using that constant stays in
    // step.
    kit::Nib::registerNib<EditOptionTableViewCell>(EditOptionTableViewCell::identifier);
    // A scene is keyed by storyboard and identifier together, here "Home" and the controller's
    // name.
    kit::Storyboard::registerScene<ChangeStatusViewController>(QStringLiteral("Home"),
                                                               QStringLiteral("ChangeStatusViewController"));
    kit::Storyboard::registerScene<TaskEditDropDownViewController>(QStringLiteral("Home"),
                                                                   TaskEditDropDownViewController::identifier);
    Singleton::setMessagePresenter(&MessageBanner::show);
    // Hold and release are installed as a pair, so what one puts up for a request the other can
    // take down.
    requestOverlay::setPresenter(&ActivityIndicator::holdForRequest, &ActivityIndicator::releaseForRequest);
}

} // namespace drovel::widgets
