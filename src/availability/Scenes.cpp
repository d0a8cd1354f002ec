#include "availability/Scenes.h"

#include "availability/CapactiyManagementViewController.h"

#include "kit/ui/Storyboard.h"

namespace drovel::availability {

void registerScenes()
{
    kit::Storyboard::registerScene<CapactiyManagementViewController>(QStringLiteral("Home"),
                                                                      CapactiyManagementViewController::identifier);
}

} // namespace drovel::availability
