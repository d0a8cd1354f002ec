#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using kit::Clock;
using kit::Timer;

TEST(Clock, ManualClockFiresTimersInDueOrder)
{
    const qint64 start = Clock::nowMSecs();
    QStringList fired;
    auto repeating = Timer::scheduled(5.0, true, [&] { fired << QStringLiteral("5s@%1").arg((Clock::nowMSecs() - start) / 1000); });
    Timer::scheduled(7.0, false, [&] { fired << QStringLiteral("once@%1").arg((Clock::nowMSecs() - start) / 1000); });

    Clock::advance(4.9);
    EXPECT_TRUE(fired.isEmpty());
    Clock::advance(10.1);
    EXPECT_EQ(fired, (QStringList{"5s@5", "once@7", "5s@10", "5s@15"}));
    EXPECT_EQ(Clock::nowMSecs() - start, 15000);

    repeating->invalidate();
    Clock::advance(30);
    EXPECT_EQ(fired.size(), 4);
    EXPECT_FALSE(repeating->isValid());
}

TEST(Clock, TimerKeepsRunningWithoutAHandleAndStopsFromItsHandler)
{
    int count = 0;
    Timer::scheduled(1.0, true, Timer::Handler([&](Timer &t) {
        if (++count == 3)
            t.invalidate();
    }));
    Clock::advance(10);
    EXPECT_EQ(count, 3);
}

TEST(Dispatch, MainAfterRunsOnTheClockAndMainRunsQueued)
{
    QStringList order;
    kit::Dispatch::mainAfter(2.0, [&] { order << "after"; });
    kit::Dispatch::main([&] { order << "main"; });
    EXPECT_TRUE(order.isEmpty()) << "main() never runs inline";
    kit::Dispatch::drainMain();
    EXPECT_EQ(order, QStringList{"main"});
    Clock::advance(2.0);
    EXPECT_EQ(order, (QStringList{"main", "after"}));
}

TEST(Dispatch, SerialQueueRunsInOrderOnOneWorkerThread)
{
    kit::SerialQueue queue(QStringLiteral("drovelAgent"));
    std::vector<int> seen;
    QThread *worker = nullptr;
    bool sameThread = true;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (!worker)
                worker = QThread::currentThread();
            sameThread = sameThread && worker == QThread::currentThread();
            seen.push_back(i);
        });
    }
    queue.waitUntilIdle();
    ASSERT_EQ(seen.size(), 50u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(sameThread);
    EXPECT_NE(worker, QThread::currentThread());
    bool ranOnQueue = false;
    queue.sync([&] { ranOnQueue = queue.isCurrent(); });
    EXPECT_TRUE(ranOnQueue);
}

namespace {
// Holds pool work until the application has begun to go.
std::mutex g_gateMutex;
std::condition_variable g_gate;
bool g_going = false;

void applicationGoing()
{
    {
        std::lock_guard lock(g_gateMutex);
        g_going = true;
    }
    g_gate.notify_all();
}
} // namespace

// The pool is known from the first background work, before anything went to the main thread: the
// work runs there, never on the caller.
TEST(DispatchDeathTest, BackgroundWorkLeavesTheCallerFromTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<QThread *> ranOn{nullptr};
            kit::Dispatch::background([&] { ranOn = QThread::currentThread(); });
            QThreadPool::globalInstance()->waitForDone();
            std::_Exit(ranOn != nullptr && ranOn != QThread::currentThread() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Work queued for the main thread once the application has gone is dropped, never run on the
// thread that queued it (a completion would build widgets there); pool work still under way when
// the application starts to go finishes while it is whole.
TEST(DispatchDeathTest, NoMainThreadWorkRunsOnceTheApplicationHasGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> ran{0};
            std::atomic<bool> poolSawTheApplication{false};
            kit::Dispatch::main([] {}); // the door is watched from here on
            QThreadPool::globalInstance()->start([&] {
                std::unique_lock lock(g_gateMutex);
                g_gate.wait(lock, [] { return g_going; });
                poolSawTheApplication = QCoreApplication::instance() != nullptr;
                kit::Dispatch::main([&] { ++ran; });
            });
            qAddPostRoutine(applicationGoing); // runs before the door's own
            QCoreApplication::instance()->~QCoreApplication(); // the test main's application, as at exit
            kit::Dispatch::main([&] { ++ran; });
            std::thread([&] { kit::Dispatch::main([&] { ++ran; }); }).join();
            std::_Exit((ran == 0 ? 0 : 1) | (poolSawTheApplication ? 0 : 2));
        },
        testing::ExitedWithCode(0), "");
}

// A call made ready on the main thread runs there when a worker queues it; queued once the
// application has gone, or never queued, it is dropped unrun. The exit code says what went wrong.
namespace {
int mainCallRoads()
{
    std::atomic<int> ranOnMain{0};
    std::atomic<int> ranElsewhere{0};
    auto dropped = std::make_shared<std::atomic<int>>(0);
    const auto call = [&ranOnMain, &ranElsewhere, dropped] {
        std::shared_ptr<void> gone(nullptr, [dropped](void *) { ++*dropped; });
        return std::make_unique<kit::MainCall>([&ranOnMain, &ranElsewhere, gone] {
            ++(kit::Dispatch::isMainThread() ? ranOnMain : ranElsewhere);
        });
    };
    auto queued = call();
    std::thread([&] { queued->queue(); }).join();
    kit::Dispatch::drainMain();
    auto late = call();
    auto never = call();
    QCoreApplication::instance()->~QCoreApplication(); // the test main's application, as at exit
    std::thread([&] { late->queue(); }).join();
    never.reset();
    const bool ranOnce = ranOnMain == 1 && ranElsewhere == 0;
    return (ranOnce ? 0 : 1) | (*dropped == 3 ? 0 : 2);
}
} // namespace

TEST(DispatchDeathTest, AMainCallRunsOnTheMainThreadOrIsDropped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(mainCallRoads()), testing::ExitedWithCode(0), "");
}
