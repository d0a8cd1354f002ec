/*
 * Supplies the current time and timers on either the system clock or a manual one that moves only
 * on request. Timer::start() puts a timer on the list of the clock in use at that moment: a QTimer
 * fires the real-time ones, while advance() and advanceToNextTimer() fire the manual ones through
 * fireNext(). Both ways end in Timer::fire(), which calls the handler outside the clock's lock.
 * The lists own their timers until these end or the manual list is dropped.
 */
#include "kit/core/Clock.h"
#include "kit/core/Shared.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kit {

class ClockPrivate {
public:
    static ClockPrivate &instance()
    {
        static ClockPrivate p;
        return p;
    }

    std::recursive_mutex mutex;
    bool manual = false;
    qint64 manualNow = 0;
    quint64 nextSequence = 0;
    // Valid timers waiting on the manual clock; the list owns them until they end.
    std::vector<std::shared_ptr<Timer>> manualTimers;
    // Valid timers on real time; kept here so a dropped handle does not end them.
    std::vector<std::shared_ptr<Timer>> liveTimers;

    // At exit the timers go first: a timer's handler may own another timer, whose end calls
    // forget() while the lists would otherwise be mid-destruction.
    ~ClockPrivate()
    {
        std::vector<std::shared_ptr<Timer>> manualLeft, liveLeft;
        {
            // The locals die at the end of this body, when both lists are empty but still alive,
            // so a forget() made by a dying handler finds nothing to remove.
            std::lock_guard lock(mutex);
            manualLeft.swap(manualTimers);
            liveLeft.swap(liveTimers);
        }
    }

    bool fireNext(qint64 target);

    void forget(Timer *t)
    {
        std::lock_guard lock(mutex);
        auto drop = [t](const std::shared_ptr<Timer> &p) { return p.get() == t; };
        std::erase_if(manualTimers, drop);
        std::erase_if(liveTimers, drop);
    }
};

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMSecs(), Qt::UTC);
}

qint64 Clock::nowMSecs()
{
    auto &p = ClockPrivate::instance();
    std::lock_guard lock(p.mutex);
    return p.manual ? p.manualNow : QDateTime::currentMSecsSinceEpoch();
}

double Clock::nowSeconds()
{
    return nowMSecs() / 1000.0;
}

// Starts the manual clock without any timers: those left from an earlier manual period are marked
// invalid and never fire, even if a handle survives. Timers on real time keep running.
void Clock::useManual(const QDateTime &start)
{
    auto &p = ClockPrivate::instance();
    std::vector<std::shared_ptr<Timer>> dropped;
    {
        std::lock_guard lock(p.mutex);
        dropped.swap(p.manualTimers);
        p.manual = true;
        p.manualNow = start.toMSecsSinceEpoch();
    }
    for (auto &t : dropped)
        t->m_valid = false;
}

void Clock::useSystem()
{
    auto &p = ClockPrivate::instance();
    std::vector<std::shared_ptr<Timer>> dropped;
    {
        std::lock_guard lock(p.mutex);
        dropped.swap(p.manualTimers);
        p.manual = false;
    }
    for (auto &t : dropped)
        t->m_valid = false;
}

bool Clock::isManual()
{
    auto &p = ClockPrivate::instance();
    std::lock_guard lock(p.mutex);
    return p.manual;
}

// Fires nothing by itself. A timer due at 5000 ms stays waiting when the clock is set to 9000, and
// the next advance() fires it with the clock still at 9000, because fireNext() never moves the
// time back.
void Clock::setNow(const QDateTime &when)
{
    auto &p = ClockPrivate::instance();
    std::lock_guard lock(p.mutex);
    p.manualNow = when.toMSecsSinceEpoch();
}

// Fires the first timer due by `target`, the clock moved to it; false, the clock moved to the
// target, when none is due by then.
bool ClockPrivate::fireNext(qint64 target)
{
    std::shared_ptr<Timer> next;
    {
        std::lock_guard lock(mutex);
        for (auto &t : manualTimers) {
            if (t->m_dueMSecs > target)
                continue;
            // Timers due at the same millisecond fire in the order they were started.
            if (!next || t->m_dueMSecs < next->m_dueMSecs
                || (t->m_dueMSecs == next->m_dueMSecs && t->m_sequence < next->m_sequence))
                next = t;
        }
        if (!next) {
            manualNow = std::max(manualNow, target);
            return false;
        }
        manualNow = std::max(manualNow, next->m_dueMSecs);
    }
    // The lock is released by now, so the handler can take its time or start and end timers; next
    // keeps this one alive meanwhile.
    next->fire();
    return true;
}

// Steps from timer to timer, so each handler sees its own due time. With a repeating 1 s timer
// started at 0, advance(2.5) fires at 1000 and 2000 ms and ends at 2500. Timers that handlers add
// are fired too when due by the target.
void Clock::advance(double seconds)
{
    auto &p = ClockPrivate::instance();
    qint64 target;
    {
        std::lock_guard lock(p.mutex);
        if (!p.manual)
            return;
        target = p.manualNow + qint64(std::llround(seconds * 1000.0));
    }
    while (p.fireNext(target)) {
    }
}

// Fires one timer at most and returns the seconds the clock moved: 0.4 for a timer due in 0.4 s
// when asked for 2, or 2 when none is due.
double Clock::advanceToNextTimer(double seconds)
{
    auto &p = ClockPrivate::instance();
    qint64 from, target;
    {
        std::lock_guard lock(p.mutex);
        if (!p.manual)
            return 0;
        from = p.manualNow;
        target = from + qint64(std::llround(seconds * 1000.0));
    }
    p.fireNext(target);
    std::lock_guard lock(p.mutex);
    return (p.manualNow - from) / 1000.0;
}

std::vector<std::shared_ptr<Timer>> Clock::realTimeTimers()
{
    auto &p = ClockPrivate::instance();
    std::lock_guard lock(p.mutex);
    return p.liveTimers;
}

Timer::Timer(double interval, bool repeats, Handler handler)
    : m_interval(std::max(0.0, interval)), m_repeats(repeats), m_handler(std::move(handler))
{
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler handler)
{
    // start() is kept out of the constructor because shared_from_this() needs a shared_ptr that
    // already owns the timer.
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(handler)));
    t->start();
    return t;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> handler)
{
    return scheduled(interval, repeats, Handler([h = std::move(handler)](Timer &) { h(); }));
}

void Timer::start()
{
    auto &p = ClockPrivate::instance();
    std::lock_guard lock(p.mutex);
    m_sequence = p.nextSequence++;
    if (p.manual) {
        m_dueMSecs = p.manualNow + qint64(std::llround(m_interval * 1000.0));
        p.manualTimers.push_back(shared_from_this());
        return;
    }
    m_dueMSecs = QDateTime::currentMSecsSinceEpoch() + qint64(std::llround(m_interval * 1000.0));
    // A QTimer belongs to the thread that makes it, so the timer fires only while that thread runs
    // an event loop.
    m_qtimer = std::make_unique<QTimer>();
    m_qtimer->setTimerType(Qt::PreciseTimer);
    m_qtimer->setSingleShot(!m_repeats);
    m_qtimer->setInterval(int(std::llround(m_interval * 1000.0)));
    QObject::connect(m_qtimer.get(), &QTimer::timeout, [this] { fire(); });
    m_qtimer->start();
    p.liveTimers.push_back(shared_from_this());
}

QDateTime Timer::fireDate() const
{
    return QDateTime::fromMSecsSinceEpoch(m_dueMSecs, Qt::UTC);
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (m_qtimer)
        m_qtimer->stop();
    // This must stay the last step: the list may hold the last handle, and the timer is then
    // destroyed inside the call.
    ClockPrivate::instance().forget(this);
}

void Timer::fire()
{
    if (!m_valid)
        return;
    // Keep this alive while the handler runs, even if the handler drops the last handle.
    auto self = shared_from_this();
    if (m_repeats) {
        // Counts from the previous due time, not from now, so manual repeats do not drift. The
        // step of at least 1 ms lets advance() finish when the interval is 0; otherwise the timer
        // would stay due forever.
        m_dueMSecs += std::max<qint64>(1, qint64(std::llround(m_interval * 1000.0)));
    } else {
        // A one-shot timer ends before its handler runs, so an invalidate() from the handler has
        // nothing left to do.
        m_valid = false;
        if (m_qtimer)
            m_qtimer->stop();
        ClockPrivate::instance().forget(this);
    }
    if (m_handler)
        m_handler(*this);
}

} // namespace kit
