#include "location/Scenes.h"

#include "location/PathSummaryView.h"

#include "kit/Nib.h"

namespace drovel::location {

void registerScenes()
{
    kit::Nib::registerNib<PathSummaryView>(QStringLiteral("PathSummaryView"));
}

} // namespace drovel::location
