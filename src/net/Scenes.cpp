/*
 * Registers the no-connection view under its nib name with the kit's nib registry.
 */
#include "net/Scenes.h"

#include "net/NoInternetConnectionView.h"

#include "kit/ui/Nib.h"

namespace drovel::net {

void registerScenes()
{
    kit::Nib::registerNib<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
}

} // namespace drovel::net
