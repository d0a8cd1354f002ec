#include "create/Scenes.h"

#include "create/CreateTaskCell.h"

#include "kit/ui/Nib.h"

namespace drovel::create {

void registerScenes()
{
    kit::Nib::registerNib<CreateTaskCell>(CreateTaskCell::identifier);
}

} // namespace drovel::create
