/*
 * Keeps emitters in two places: a hash by name, made on first use, and a list of the layers now
 * attached. Both share the same layer object, whose superlayer points back here while it is
 * attached. Stopping an emitter only detaches its layer; the name stays taken until
 * removeAllEmitters.
 */
#include "widgets/VzEmitterView.h"

namespace drovel {

VzEmitterView::VzEmitterView(QWidget *parent) : QWidget(parent)
{
}

VzEmitterView::~VzEmitterView()
{
    // Emitters may outlive the view; their layers then have no superlayer.
    for (const auto &layer : m_sublayers)
        layer->superlayer = nullptr;
}

QHash<QString, VzEmitter> &VzEmitterView::emitters()
{
    if (!m_emitters)
        m_emitters.emplace();
    return *m_emitters;
}

VzEmitter VzEmitterView::createEmitter(const QString &name, const QString &particleName, float duration,
                                       const Configure &configure)
{
    if (auto existing = emitterByName(name))
        return *existing;
    VzEmitter emitter(name, particleName, duration);
    // Has to run before the insert, because the hash stores a copy: later changes to the returned
    // emitter's cell do not reach it.
    if (configure)
        configure(*emitter.layer, emitter.cell);
    emitter.layer->superlayer = this;
    m_sublayers.append(emitter.layer);
    emitters().insert(name, emitter);
    return emitter;
}

std::optional<VzEmitter> VzEmitterView::emitterByName(const QString &name) const
{
    if (!m_emitters)
        return std::nullopt;
    const auto it = m_emitters->constFind(name);
    return it == m_emitters->cend() ? std::nullopt : std::optional<VzEmitter>(*it);
}

void VzEmitterView::removeSublayer(const std::shared_ptr<VzEmitter::Layer> &layer)
{
    layer->superlayer = nullptr;
    m_sublayers.removeAll(layer);
}

void VzEmitterView::removeAllEmitters()
{
    for (const VzEmitter &emitter : emitters())
        if (emitter.layer->superlayer == this)
            removeSublayer(emitter.layer);
    emitters().clear();
}

} // namespace drovel
