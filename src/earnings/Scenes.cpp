/*
 * Ties the earnings screens and cells to the names they are created by. Controllers go into the
 * "Home" storyboard under their own identifier, while header views and cells go into the nib
 * registry under a text name. The registrations only fill those two registries; no screen is built
 * here.
 */
#include "earnings/Scenes.h"

#include "earnings/BarGraphCell.h"
#include "earnings/CompletedTaskEarningController.h"
#include "earnings/EarningCell.h"
#include "earnings/EarningController.h"
#include "earnings/EarningDetailController.h"
#include "earnings/EarningHeaderView.h"
#include "earnings/IncentiveHistoryCell.h"
#include "earnings/IncentivesViewC.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::earnings {

void registerScenes()
{
    // Shared by the four controllers below, so they all land in one storyboard.
    const QString home = QStringLiteral("Home");
    kit::Storyboard::registerScene<EarningController>(home, EarningController::identifier);
    kit::Storyboard::registerScene<IncentivesViewC>(home, IncentivesViewC::identifier);
    kit::Storyboard::registerScene<EarningDetailController>(home, EarningDetailController::identifier);
    kit::Storyboard::registerScene<CompletedTaskEarningController>(home, CompletedTaskEarningController::identifier);
    // The compiler checks the type but not the text: renaming a class leaves its nib name
    // unchanged.
    kit::Nib::registerNib<EarningHeaderView>(QStringLiteral("EarningHeaderView"));
    kit::Nib::registerNib<BarGraphCell>(QStringLiteral("BarGraphCell"));
    kit::Nib::registerNib<rupeesScaleCollectionCell>(QStringLiteral("rupeesScaleCollectionCell"));
    kit::Nib::registerNib<EarningCell>(QStringLiteral("EarningCell"));
    kit::Nib::registerNib<HourlyEarningCell>(QStringLiteral("HourlyEarningCell"));
    kit::Nib::registerNib<EarningDetailCell>(QStringLiteral("EarningDetailCell"));
    kit::Nib::registerNib<IncentiveHistoryCell>(QStringLiteral("IncentiveHistoryCell"));
}

} // namespace drovel::earnings
