#include "location/Scenes.h"

#include "location/HeatMapViewC.h"
#include "location/LocationLogsView.h"
#include "location/MapTrackingController.h"
#include "location/PathSummaryView.h"

#include "kit/Nib.h"
#include "kit/Storyboard.h"

namespace drovel::location {

void registerScenes()
{
    kit::Nib::registerNib<PathSummaryView>(QStringLiteral("PathSummaryView"));
    kit::Storyboard::registerScene<LocationLogsView>(LocationLogsView::storyboardName, LocationLogsView::identifier);
    kit::Storyboard::registerScene<MapTrackingController>(MapTrackingController::storyboardName,
                                                          MapTrackingController::identifier);
    kit::Storyboard::registerScene<HeatMapViewC>(HeatMapViewC::storyboardName, HeatMapViewC::identifier);
}

} // namespace drovel::location
