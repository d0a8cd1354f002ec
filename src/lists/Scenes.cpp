#include "lists/Scenes.h"

namespace drovel::lists {

void registerScenes()
{
}

} // namespace drovel::lists
