/*
 * Connects the location screens, the summary card and the tracker's clean-up to the rest of the
 * program. The views are registered by name, so a nib or storyboard lookup can create them. The
 * session hook fetches the tracker only when it runs, so registering it does not create the
 * tracker at start.
 */
#include "location/Scenes.h"

#include "location/HeatMapViewC.h"
#include "location/LocationTracker.h"
#include "location/LocationLogsView.h"
#include "location/MapTrackingController.h"
#include "location/PathSummaryView.h"

#include "store/AuxillarySession.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::location {

void registerScenes()
{
    kit::Nib::registerNib<PathSummaryView>(QStringLiteral("PathSummaryView"));
    // Name and identifier come from the screen class itself, so lookups through the same constants
    // stay in step with this registration.
    kit::Storyboard::registerScene<LocationLogsView>(LocationLogsView::storyboardName, LocationLogsView::identifier);
    kit::Storyboard::registerScene<MapTrackingController>(MapTrackingController::storyboardName,
                                                          MapTrackingController::identifier);
    kit::Storyboard::registerScene<HeatMapViewC>(HeatMapViewC::storyboardName, HeatMapViewC::identifier);
    // A session's end stops tracking and forgets the queue, so no point of this agent is sent later.
    Auxillary::addSessionHook(Auxillary::SessionHook::locationTracking,
                              [] { LocationTracker::shared().stopAndClearForSessionEnd(); });
}

} // namespace drovel::location
