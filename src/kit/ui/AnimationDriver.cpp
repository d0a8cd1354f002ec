#include "kit/ui/AnimationDriver.h"
#include "kit/core/Clock.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <cmath>
#include <vector>

namespace kit {

AnimationDriver &AnimationDriver::shared()
{
    static AnimationDriver *driver = [] {
        auto *d = new AnimationDriver;
        d->install();
        // A new manual clock drops the pending frame; the next observer or animation starts another.
        Shared::registerReset([] {
            if (driver->m_timer)
                driver->m_timer->invalidate();
            driver->m_timer.reset();
        });
        return d;
    }();
    return *driver;
}

AnimationDriver::AnimationDriver() : QAnimationDriver(QCoreApplication::instance())
{
}

qint64 AnimationDriver::elapsed() const
{
    return Clock::nowMSecs() - m_startMSecs;
}

void AnimationDriver::start()
{
    m_startMSecs = Clock::nowMSecs();
    QAnimationDriver::start();
    updateTicking();
}

void AnimationDriver::stop()
{
    QAnimationDriver::stop();
    updateTicking();
}

int AnimationDriver::addFrameObserver(std::function<void()> frame)
{
    const int id = m_nextId++;
    m_observers.emplace(id, std::move(frame));
    updateTicking();
    return id;
}

void AnimationDriver::removeFrameObserver(int id)
{
    m_observers.erase(id);
}

void AnimationDriver::updateTicking()
{
    if (m_inFrame)
        return; // the frame schedules the next one when it ends
    const bool needed = isRunning() || !m_observers.empty();
    const bool ticking = m_timer && m_timer->isValid();
    if (needed && !ticking) {
        m_frameBaseMSecs = Clock::nowMSecs();
        m_frameIndex = 0;
        scheduleNextFrame();
    } else if (!needed && ticking) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void AnimationDriver::scheduleNextFrame()
{
    const qint64 now = Clock::nowMSecs();
    // A late frame (real time under load) skips the frames it missed rather than running them in a burst.
    qint64 next = m_frameIndex + 1;
    const auto dueOf = [this](qint64 index) { return m_frameBaseMSecs + std::llround(index * 1000.0 / 60.0); };
    while (dueOf(next) < now)
        ++next;
    m_frameIndex = next - 1;
    m_timer = Timer::scheduled((dueOf(next) - now) / 1000.0, false, [this] { frame(); });
}

void AnimationDriver::frame()
{
    m_inFrame = true;
    ++m_frameIndex;
    m_frameTimestamp = Clock::nowSeconds();
    if (isRunning())
        advance();
    std::vector<int> ids;
    ids.reserve(m_observers.size());
    for (const auto &entry : m_observers)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = m_observers.find(id);
        if (it == m_observers.end())
            continue;
        // A copy: the observer may unregister (and so destroy its own callable) while it runs.
        const auto observer = it->second;
        observer();
    }
    m_inFrame = false;
    m_timer.reset();
    if (isRunning() || !m_observers.empty())
        scheduleNextFrame();
}

} // namespace kit
