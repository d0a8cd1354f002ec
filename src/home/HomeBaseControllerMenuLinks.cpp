#include "home/HomeBaseController.h"

#include "home/Logging.h"

// The menu's and the controls' steps that other parts of the home screen own: the side menu and
// the sheet's positions (the sheet), the duty strip, the refresh, the no-network strip, the
// notification list and the tutorial (the shell), the travel summary (the map). Each forwards to
// its owner's operation once that part is in; until then the step is skipped with a console line.

namespace drovel {

namespace {

void skipped(const char *step)
{
    qCDebug(lcHome) << "home step not connected yet:" << step;
}

} // namespace

void HomeBaseController::showMenuFromBar()
{
    skipped("showMenuView");
}

void HomeBaseController::moveListSheet(double)
{
    skipped("resetListPosition");
}

void HomeBaseController::closeTravelSummary()
{
    skipped("hidePathSummaryView");
}

void HomeBaseController::showDutyStrip(double)
{
    skipped("showSwitchButtonView");
}

void HomeBaseController::refreshTaskListFromScan()
{
    skipped("handleRefresh");
}

void HomeBaseController::showNoInternetToast()
{
    skipped("showInternetToast");
}

void HomeBaseController::openNotificationsFromMenu()
{
    skipped("openNotifications");
}

void HomeBaseController::startFullTutorial(kit::ViewController *)
{
    skipped("setTutorialStartPoint");
}

} // namespace drovel
