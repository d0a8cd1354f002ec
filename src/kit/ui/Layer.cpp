/*
 * Runs keyed animations over stored values and repaints the host while they play. Adding, removing
 * and changing the speed all end in updateFrames, which holds a frame observer only while one is
 * needed; each tick then lands in frame, which retires what has ended and reports it. Presented
 * values are not stored: they are worked out from the local time at each call.
 */
#include "kit/ui/Layer.h"
#include "kit/ui/AnimationDriver.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Transaction.h"

#include <QWidget>
#include <algorithm>

namespace kit {

Layer::Layer(QWidget *host) : m_host(host)
{
}

Layer::~Layer()
{
    // Nothing reports from a layer that is gone.
    if (m_frameObserver)
        AnimationDriver::shared().removeFrameObserver(m_frameObserver);
}

double Layer::mediaTime()
{
    return Clock::nowMSecs() / 1000.0;
}

void Layer::setSpeed(double speed)
{
    m_speed = speed;
    updateFrames();
}

QVariant Layer::presentedValue(const QString &keyPath) const
{
    QVariant presented = value(keyPath);
    const double now = localTime();
    // Walked in the order added, so a later animation of the same key path overwrites an earlier
    // one's result instead of adding to it. One begun at 10 for 2 seconds shows progress 0.25 at
    // local time 10.5.
    for (const Running &r : m_running) {
        if (r.animation->keyPath != keyPath)
            continue;
        const double active = now - r.begin;
        if (active < 0)
            continue;
        if (active >= r.duration) {
            if (r.animation->fillMode == LayerAnimation::FillMode::forwards)
                presented = r.animation->valueAt(1);
            continue;
        }
        presented = r.animation->valueAt(r.duration > 0 ? active / r.duration : 1);
    }
    return presented;
}

void Layer::addAnimation(std::shared_ptr<const LayerAnimation> animation, const QString &key)
{
    if (!animation)
        return;
    removeAnimation(key);
    Running r;
    r.key = key;
    // Begin is in the layer's local time. It and the duration are settled here, so a later change
    // of the transaction's duration does not affect a running animation.
    r.begin = animation->beginTime > 0 ? animation->beginTime : localTime();
    r.duration = animation->duration > 0 ? animation->duration : Transaction::animationDuration();
    r.animation = std::move(animation);
    m_running.push_back(std::move(r));
    updateFrames();
}

std::shared_ptr<const LayerAnimation> Layer::animation(const QString &key) const
{
    for (const Running &r : m_running)
        if (r.key == key)
            return r.animation;
    return nullptr;
}

QStringList Layer::animationKeys() const
{
    QStringList keys;
    for (const Running &r : m_running)
        keys.append(r.key);
    return keys;
}

void Layer::reportRemoved(const Running &running)
{
    // A finished entry has already reported from frame, so skipping it keeps to one report per
    // run.
    if (running.finished || !running.animation->hasCompletion())
        return;
    Dispatch::main([animation = running.animation] { animation->complete(false); });
}

void Layer::removeAnimation(const QString &key)
{
    const auto it = std::find_if(m_running.begin(), m_running.end(), [&](const Running &r) { return r.key == key; });
    if (it == m_running.end())
        return;
    // Copied first, since erasing the entry invalidates the iterator.
    const Running removed = *it;
    m_running.erase(it);
    reportRemoved(removed);
    updateFrames();
    if (m_host)
        m_host->update();
}

void Layer::removeAllAnimations()
{
    if (m_running.empty())
        return;
    std::vector<Running> removed;
    removed.swap(m_running);
    for (const Running &r : removed)
        reportRemoved(r);
    updateFrames();
    if (m_host)
        m_host->update();
}

void Layer::updateFrames()
{
    // At speed 0 local time stands still, so nothing can move or end and no frames are needed;
    // finished entries kept for their fill need none either.
    const bool needed = m_speed != 0 && std::any_of(m_running.begin(), m_running.end(),
                                                    [](const Running &r) { return !r.finished; });
    auto &driver = AnimationDriver::shared();
    if (needed && !m_frameObserver)
        m_frameObserver = driver.addFrameObserver([this] { frame(); });
    else if (!needed && m_frameObserver) {
        driver.removeFrameObserver(m_frameObserver);
        m_frameObserver = 0;
    }
}

void Layer::frame()
{
    const double now = localTime();
    // Shares ownership of the ended animations, so they outlive their entries, and the layer
    // itself, while completions run.
    std::vector<std::shared_ptr<const LayerAnimation>> ended;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (!it->finished && now - it->begin >= it->duration) {
            // Stays set on an entry that is kept after its end, so the next frames do not report
            // it again.
            it->finished = true;
            ended.push_back(it->animation);
            if (it->animation->removedOnCompletion) {
                it = m_running.erase(it);
                continue;
            }
        }
        ++it;
    }
    updateFrames();
    if (m_host)
        m_host->update();
    // Last: a completion may add animations, or destroy this layer with its host.
    for (const auto &animation : ended)
        animation->complete(true);
}

} // namespace kit
