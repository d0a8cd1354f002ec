#pragma once
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace kit {

// The GUI thread is the main queue.
class Dispatch {
public:
    static bool isMainThread();
    // Queues fn on the main thread; returns at once, even when called there.
    static void main(std::function<void()> fn);
    // Runs fn on the main thread after the delay, on the kit clock.
    static void mainAfter(double seconds, std::function<void()> fn);
    // Runs everything queued on the main thread so far (tests, and code that must settle first).
    static void drainMain();
    // Runs fn on the global thread pool while the application is there (its end waits for it);
    // without one, or once it is ending, runs fn at once on the caller's thread.
    static void background(std::function<void()> fn);
};

// Work handed over and not done yet: queued or running on a serial queue or through
// Dispatch::background, queued for the main thread (Dispatch::main, MainCall), or handed to a thread
// of its own with a token. A worker blocked until another thread wakes it (a blocking request)
// leaves the count while it waits. A test that holds every outside answer reads it to know that
// nothing else is moving.
class WorkInFlight {
public:
    static int count();
    // Of it, what waits for the main thread to run it.
    static int forMain();
    // Threads outside the serial queues (the thread pool's) blocked in a Wait now.
    static int waitingOffQueues();
    // Counts as work in flight while any copy lives.
    static std::shared_ptr<void> token();

    // Made by the thread that is about to block; leave() as it blocks, resume() by the thread that
    // wakes it, before it wakes it. A resume before the leave cancels it.
    class Wait {
    public:
        Wait();
        ~Wait();
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;
        void leave();
        void resume();

    private:
        std::atomic<int> m_state{0}; // 0 counted, 1 left, 2 resumed
        bool m_counted;
        bool m_offQueues;
    };
};

// A call for the main thread, made ready on the main thread and queued later from any thread.
// Queueing it makes nothing on the queueing thread, whose memory then holds nothing the main thread
// frees. Like Dispatch::main it is dropped once the application is ending; one never queued is
// dropped with this.
class MainCall {
public:
    explicit MainCall(std::function<void()> fn);
    ~MainCall();
    MainCall(const MainCall &) = delete;
    MainCall &operator=(const MainCall &) = delete;
    // Once; later calls do nothing.
    void queue();

    class Event; // the kit's own

private:
    std::unique_ptr<Event> m_event;
};

// A serial queue: one worker thread running queued work in order, one item at a time.
// The worker is a Qt thread, so work on it may run its own event loop (synchronous requests).
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Waits for everything queued, unless finish() gave up on it.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &label() const { return m_label; }
    void async(std::function<void()> fn);
    // Blocks until fn has run on the queue. Never call from the queue itself.
    void sync(std::function<void()> fn);
    // Blocks until everything queued so far has run.
    void waitUntilIdle();
    bool isCurrent() const;
    // Takes no more work and waits for what is queued until the deadline. False when it is not all
    // done by then: what has not started never runs, and the worker is left to come back from the
    // item it is in on its own (or never); neither this call nor the queue's end waits for it.
    bool finish(QDeadlineTimer deadline);

private:
    // What the worker uses, kept by it too: a worker left behind outlives the queue.
    struct Core;

    QString m_label;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<QThread> m_thread;
    bool m_leftBehind = false;
};

} // namespace kit
