/*
 * Binds names to classes so that screens and views can be created from a string. Controllers go
 * into the "Home" storyboard under their own identifier constants, while views and cells are
 * registered as nibs under literal names. A lookup by name depends on its entry here, so
 * registration has to come before the first one.
 */
#include "availability/Scenes.h"

#include "availability/AvailabilityCells.h"
#include "availability/AvailabilityController.h"
#include "availability/AvailabilityView.h"
#include "availability/CalendarCells.h"
#include "availability/CalendarViewController.h"
#include "availability/CapactiyManagementViewController.h"
#include "availability/EditScheduleController.h"
#include "availability/ReloadView.h"
#include "availability/ScheduleEditorViews.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::availability {

void registerScenes()
{
    const QString home = QStringLiteral("Home");
    kit::Storyboard::registerScene<AvailabilityController>(home, AvailabilityController::identifier);
    kit::Storyboard::registerScene<EditScheduleController>(home, EditScheduleController::identifier);
    // The key comes from the class constant, so a change to the identifier carries over here by
    // itself.
    kit::Storyboard::registerScene<CapactiyManagementViewController>(home, CapactiyManagementViewController::identifier);
    kit::Storyboard::registerScene<CalendarViewController>(home, CalendarViewController::identifier);
    // From here on the compiler checks the class but not the string beside it; when a class is
    // renamed, the literal and its users have to follow by hand.
    kit::Nib::registerNib<CalendarCollectionViewCell>(QStringLiteral("CalendarCollectionViewCell"));
    kit::Nib::registerNib<TodayButton>(QStringLiteral("TodayButton"));
    kit::Nib::registerNib<AvailabilityView>(QStringLiteral("AvailabilityView"));
    kit::Nib::registerNib<ReloadView>(QStringLiteral("ReloadView"));
    kit::Nib::registerNib<DayCollectionCell>(QStringLiteral("DayCollectionCell"));
    kit::Nib::registerNib<TimeCollectionCell>(QStringLiteral("TimeCollectionCell"));
    kit::Nib::registerNib<AvailabilityDotCell>(QStringLiteral("AvailabilityDotCell"));
    kit::Nib::registerNib<DateHeaderView>(QStringLiteral("DateHeaderView"));
    // The key repeats the class name letter for letter, including the lower-case start; another
    // spelling would be a different key.
    kit::Nib::registerNib<availbilityCollectionCell>(QStringLiteral("availbilityCollectionCell"));
    kit::Nib::registerNib<UnavailableMarkView>(QStringLiteral("UnavailableMarkView"));
    kit::Nib::registerNib<ArrowBottomView>(QStringLiteral("ArrowBottomView"));
    kit::Nib::registerNib<SaveCancelButton>(QStringLiteral("SaveCancelButton"));
    kit::Nib::registerNib<CopyRepeatView>(QStringLiteral("CopyRepeatView"));
    kit::Nib::registerNib<CopyRepeatCell>(QStringLiteral("CopyRepeatCell"));
}

} // namespace drovel::availability
