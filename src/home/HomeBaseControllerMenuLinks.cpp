#include "home/HomeBaseController.h"

#include "home/Logging.h"

// The menu's and the controls' steps that other parts of the home screen own: the side menu and
// the sheet's positions (the sheet), the travel summary (the map). Each forwards to its owner's
// operation once that part is in; until then the step is skipped with a console line.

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

} // namespace drovel
