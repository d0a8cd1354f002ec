#include "detail/Scenes.h"

#include "detail/StatusModel.h"

#include "state/Singleton.h"

namespace drovel::detail {

void registerScenes()
{
    Singleton::setStatusModelFactory([] { return StatusModel::make(); });
}

} // namespace drovel::detail
