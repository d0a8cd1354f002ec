/*
 * Registers the task creation screens and one nib under their identifiers, so it has to run before
 * any of them is asked for by identifier.
 */
#include "create/Scenes.h"

#include "create/AddAnotherPickupAndDelivery.h"
#include "create/AddDeliveryPoint.h"
#include "create/CreateNewOrder.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::create {

void registerScenes()
{
    kit::Storyboard::registerScene<CreateNewOrder>(QStringLiteral("Home"), CreateNewOrder::identifier);
    kit::Storyboard::registerScene<AddDeliveryPoint>(QStringLiteral("Home"), PointFormScreen::identifier);
    kit::Nib::registerNib<AddAnotherPickupAndDelivery>(AddAnotherPickupAndDelivery::identifier);
}

} // namespace drovel::create
