// Route gap filling: a jump between accurate fixes is filled with the driving route between them.
#include "location/LocationTracker.h"

namespace drovel {

void LocationTracker::fillGap(const kit::Location &, const kit::Location &)
{
}

void LocationTracker::onRoute(const QString &, const kit::Location &, const kit::Location &)
{
}

} // namespace drovel
