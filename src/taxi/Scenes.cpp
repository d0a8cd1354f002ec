/*
 * Registers the ride's controller and sheet under the names they are loaded by, so it has to run
 * before the ride screen loads its sheet.
 */
#include "taxi/Scenes.h"

#include "taxi/TaxiController.h"
#include "taxi/TaxiDetailView.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::taxi {

void registerScenes()
{
    kit::Storyboard::registerScene<TaxiController>(QStringLiteral("Home"), QStringLiteral("TaxiController"));
    kit::Nib::registerNib<TaxiDetailView>(QStringLiteral("TaxiDetailView"));
}

} // namespace drovel::taxi
