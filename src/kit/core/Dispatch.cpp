#include "kit/core/Dispatch.h"
#include "kit/core/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <vector>

namespace kit {
namespace {

// The one door to the main thread, which every road there takes: open while an application is
// there, shut as it goes. Work queued for the main thread without an application, or once the door
// is shut, is dropped: it never runs on the thread that queued it instead. The application's end
// first waits for the global thread pool's work, whose late answers are dropped the same way.
std::mutex g_doorMutex;
bool g_doorOpen = false;

void shutDoor()
{
    {
        std::lock_guard lock(g_doorMutex);
        g_doorOpen = false;
    }
    // Work still running on the pool finishes while the application's objects are whole; what it
    // queues for the main thread is dropped.
    QThreadPool::globalInstance()->waitForDone();
}

// Each application opens it as it starts, and shuts it first thing as it ends.
void openDoor()
{
    {
        std::lock_guard lock(g_doorMutex);
        g_doorOpen = true;
    }
    qAddPostRoutine(shutDoor);
}

// Known to every application from the first use of either road: runs at once for an application
// already there, and again for each one made later.
void watchApplications()
{
    static std::once_flag watching;
    std::call_once(watching, [] { qAddPreRoutine(openDoor); });
}

// Watched from the library's load, so the door's entry in Qt's list of routines is made on the
// thread that makes the application, not on whichever worker first queues work: a list made there
// would live on in that worker's memory and keep it all resident.
const bool g_watchedFromLoad = (watchApplications(), true);

std::atomic<int> g_inFlight{0};
std::atomic<int> g_forMain{0};
std::atomic<int> g_waitingOffQueues{0};
// Inside counted work (a serial queue's item, a background item) on this thread.
thread_local int t_countedDepth = 0;
thread_local bool t_serialQueueThread = false;

struct CountedRun {
    CountedRun() { ++t_countedDepth; }
    ~CountedRun() { --t_countedDepth; }
    CountedRun(const CountedRun &) = delete;
    CountedRun &operator=(const CountedRun &) = delete;
};

// Counted as work in flight and as work for the main thread while any copy lives.
std::shared_ptr<void> forMainToken()
{
    g_forMain.fetch_add(1);
    auto counted = WorkInFlight::token();
    return std::shared_ptr<void>(nullptr, [counted](void *) { g_forMain.fetch_sub(1); });
}

} // namespace

int WorkInFlight::count()
{
    return g_inFlight.load();
}

int WorkInFlight::forMain()
{
    return g_forMain.load();
}

int WorkInFlight::waitingOffQueues()
{
    return g_waitingOffQueues.load();
}

std::shared_ptr<void> WorkInFlight::token()
{
    g_inFlight.fetch_add(1);
    return std::shared_ptr<void>(nullptr, [](void *) { g_inFlight.fetch_sub(1); });
}

WorkInFlight::Wait::Wait() : m_counted(t_countedDepth > 0), m_offQueues(!t_serialQueueThread) {}

WorkInFlight::Wait::~Wait()
{
    resume();
}

void WorkInFlight::Wait::leave()
{
    int counted = 0;
    if (!m_state.compare_exchange_strong(counted, 1))
        return;
    if (m_offQueues)
        g_waitingOffQueues.fetch_add(1);
    if (m_counted)
        g_inFlight.fetch_sub(1);
}

void WorkInFlight::Wait::resume()
{
    if (m_state.exchange(2) != 1)
        return;
    if (m_counted)
        g_inFlight.fetch_add(1);
    if (m_offQueues)
        g_waitingOffQueues.fetch_sub(1);
}

// What a MainCall queues: made on the main thread, delivered to a receiver that lives there. It
// counts as work in flight from its queueing until Qt has run and deleted it.
class MainCall::Event : public QEvent {
public:
    explicit Event(std::function<void()> fn) : QEvent(type()), fn(std::move(fn)) {}
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    std::function<void()> fn;
    std::shared_ptr<void> counted;
};

namespace {

class MainCallReceiver : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent *e) override
    {
        if (e->type() != MainCall::Event::type())
            return QObject::event(e);
        static_cast<MainCall::Event *>(e)->fn();
        return true;
    }
};

// The application's receiver, made on its thread as the first call is made ready.
QPointer<QObject> g_receiver;

} // namespace

MainCall::MainCall(std::function<void()> fn) : m_event(std::make_unique<Event>(std::move(fn)))
{
    Q_ASSERT(Dispatch::isMainThread());
    watchApplications();
    auto *app = QCoreApplication::instance();
    std::lock_guard lock(g_doorMutex);
    if (app && (!g_receiver || g_receiver->parent() != app))
        g_receiver = new MainCallReceiver(app);
}

MainCall::~MainCall() = default;

void MainCall::queue()
{
    if (!m_event)
        return;
    std::lock_guard lock(g_doorMutex);
    if (!g_doorOpen || !QCoreApplication::instance() || !g_receiver) {
        m_event.reset();
        return;
    }
    // Qt owns the event from here and deletes it on the main thread once it has run.
    m_event->counted = forMainToken();
    QCoreApplication::postEvent(g_receiver.data(), m_event.release());
}

bool Dispatch::isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Dispatch::main(std::function<void()> fn)
{
    watchApplications();
    std::lock_guard lock(g_doorMutex);
    auto *app = QCoreApplication::instance();
    if (!g_doorOpen || !app)
        return;
    // The call's copy goes with the posted call, once it has run or been dropped.
    QMetaObject::invokeMethod(app, [counted = forMainToken(), fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

void Dispatch::background(std::function<void()> fn)
{
    watchApplications();
    {
        // Under the door's lock: the application's end either waits for this work or runs none of it.
        std::lock_guard lock(g_doorMutex);
        if (g_doorOpen && QCoreApplication::instance()) {
            QThreadPool::globalInstance()->start([counted = WorkInFlight::token(), fn = std::move(fn)] {
                const CountedRun run;
                fn();
            });
            return;
        }
    }
    fn();
}

void Dispatch::mainAfter(double seconds, std::function<void()> fn)
{
    if (!isMainThread()) {
        main([seconds, fn = std::move(fn)]() mutable { mainAfter(seconds, std::move(fn)); });
        return;
    }
    Timer::scheduled(seconds, false, std::move(fn));
}

void Dispatch::drainMain()
{
    if (!isMainThread())
        return;
    // Work may queue more work; a bounded number of rounds keeps a self-requeueing loop from hanging.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct SerialQueue::Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> work;
    bool busy = false;
    bool stopping = false;
    bool exited = false; // what is queued after this never runs

    void run()
    {
        t_serialQueueThread = true;
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !work.empty(); });
                if (work.empty()) {
                    exited = true;
                    idle.notify_all();
                    return;
                }
                fn = std::move(work.front());
                work.pop_front();
                busy = true;
            }
            {
                const CountedRun run;
                fn();
                fn = nullptr;
            }
            g_inFlight.fetch_sub(1);
            {
                std::lock_guard lock(mutex);
                busy = false;
                if (work.empty())
                    idle.notify_all();
            }
        }
    }
};

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)), m_core(std::make_shared<Core>())
{
    m_thread.reset(QThread::create([core = m_core] { core->run(); }));
    m_thread->setObjectName(m_label);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    if (!m_leftBehind) {
        finish(QDeadlineTimer::Forever);
        return;
    }
    // Destroying a thread object while its thread runs aborts the process: the object stays, where
    // the leak checker still sees it.
    static std::mutex leftMutex;
    static auto *left = new std::vector<std::unique_ptr<QThread>>;
    std::lock_guard lock(leftMutex);
    left->push_back(std::move(m_thread));
}

bool SerialQueue::finish(QDeadlineTimer deadline)
{
    if (m_leftBehind)
        return false;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stopping = true;
    }
    m_core->wake.notify_all();
    if (m_thread->wait(deadline))
        return true;
    {
        std::lock_guard lock(m_core->mutex);
        g_inFlight.fetch_sub(int(m_core->work.size()));
        m_core->work.clear();
    }
    m_leftBehind = true;
    return false;
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->exited)
            return;
        g_inFlight.fetch_add(1);
        m_core->work.push_back(std::move(fn));
    }
    m_core->wake.notify_one();
}

void SerialQueue::sync(std::function<void()> fn)
{
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

void SerialQueue::waitUntilIdle()
{
    std::unique_lock lock(m_core->mutex);
    m_core->idle.wait(lock, [this] { return m_core->work.empty() && !m_core->busy; });
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}

} // namespace kit
