#include "kit/ui/DisplayLink.h"
#include "kit/ui/AnimationDriver.h"

namespace kit {

DisplayLink::DisplayLink(std::function<void()> tick) : m_tick(std::move(tick))
{
}

DisplayLink::~DisplayLink()
{
    setPaused(true);
}

void DisplayLink::setPaused(bool paused)
{
    auto &driver = AnimationDriver::shared();
    if (paused && m_id) {
        driver.removeFrameObserver(m_id);
        m_id = 0;
    } else if (!paused && !m_id) {
        m_id = driver.addFrameObserver([this] {
            // A copy: the tick may destroy the owner, and this link with it.
            const auto tick = m_tick;
            tick();
        });
    }
}

double DisplayLink::duration() const
{
    return AnimationDriver::frameDuration;
}

double DisplayLink::timestamp() const
{
    return AnimationDriver::shared().frameTimestamp();
}

} // namespace kit
