#pragma once
#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace kit {

class Timer;

// The time now, and the source every delay and timer of the system runs on.
// Tests switch to a manual clock and advance it; nothing then waits for real time.
class Clock {
public:
    static QDateTime now();
    static qint64 nowMSecs();
    static double nowSeconds();

    static void useManual(const QDateTime &start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    static void useSystem();
    static bool isManual();
    // Moves the manual clock forward, firing every timer that falls due on the way, in order.
    static void advance(double seconds);
    // One timer at a time: moves the manual clock to the first timer due within `seconds` and fires
    // that one alone, or by `seconds` when none falls due; returns the seconds it moved. A caller
    // that lets the work a timer started end before it moves on sees every run of a test alike.
    static double advanceToNextTimer(double seconds);
    static void setNow(const QDateTime &when);
    // The valid timers that run on real time (made while the system clock was in use), oldest first.
    static std::vector<std::shared_ptr<Timer>> realTimeTimers();
};

// A timer in the manner of a run-loop timer: scheduled on creation, repeating or not,
// invalidated explicitly. The scheduler keeps a valid timer alive; drop the handle freely.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Handler = std::function<void(Timer &)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler handler);
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void()> handler);

    ~Timer();
    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }
    QDateTime fireDate() const;
    // Fires now, as if due; a non-repeating timer becomes invalid.
    void fire();

private:
    Timer(double interval, bool repeats, Handler handler);
    void start();

    double m_interval;
    bool m_repeats;
    Handler m_handler;
    std::atomic<bool> m_valid{true}; // a timer may be invalidated on another thread than fires it
    qint64 m_dueMSecs = 0;
    quint64 m_sequence = 0;
    std::unique_ptr<QTimer> m_qtimer;
    friend class ClockPrivate;
    friend class Clock;
};

} // namespace kit
