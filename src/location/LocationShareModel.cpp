/*
 * Gives the process one shared set of slots; clearTimer invalidates before letting go, so a timer
 * held elsewhere stops too.
 */
#include "location/LocationShareModel.h"

#include "kit/core/Clock.h"
#include "kit/core/Shared.h"

namespace drovel {

LocationShareModel &LocationShareModel::shared()
{
    static kit::SharedInstance<LocationShareModel> instance([] { return new LocationShareModel; });
    return instance.get();
}

void LocationShareModel::clearTimer()
{
    if (timer)
        timer->invalidate();
    timer.reset();
}

} // namespace drovel
