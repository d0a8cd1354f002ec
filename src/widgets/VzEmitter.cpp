#include "widgets/VzEmitter.h"
#include "widgets/VzEmitterView.h"

#include "state/Singleton.h"

#include "kit/core/Dispatch.h"

namespace drovel {

VzEmitter::VzEmitter(const QString &name, const QString &particleName, float duration)
    : layer(std::make_shared<Layer>()), duration(duration)
{
    cell.name = name;
    // Missing artwork leaves the cell without contents: no visible particles, never a failure.
    cell.contents = Singleton::shared().imageFromBundle(particleName);
}

void VzEmitter::play()
{
    if (!layer->emitterCells.isEmpty())
        return;
    layer->emitterCells = {cell};
    kit::Dispatch::mainAfter(duration, [layer = layer] { layer->birthRate = 0; });
}

void VzEmitter::stop()
{
    if (layer->superlayer)
        layer->superlayer->removeSublayer(layer);
}

} // namespace drovel
