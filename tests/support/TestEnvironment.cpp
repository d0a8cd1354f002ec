#include "support/TestEnvironment.h"

#include "PlatformSim.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"
#include "kit/ui/ViewController.h"
#include "net/NSURLSession.h"
#include "net/RequestRegistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

namespace drovel::test {
namespace {
QString g_home;

// Set once the work handed to the URL session's thread before now (a request about to go out) has
// run there, and then what that thread had posted to the main thread before has run too.
std::shared_ptr<std::atomic<bool>> roundTrip()
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    NSURLSession::shared().perform([reached] { kit::Dispatch::main([reached] { reached->store(true); }); });
    return reached;
}

// Runs the main loop until `quiet` holds in two rounds in a row, each after a round trip through the
// URL session's thread: a request that an answer hands on as it runs is seen before the wait ends.
bool untilQuiet(const std::function<bool()> &quiet, int limitMs)
{
    auto reached = roundTrip();
    bool quietOnce = false;
    return waitUntil(
        [&] {
            kit::Dispatch::drainMain();
            if (!reached->load())
                return false;
            if (!quiet()) {
                quietOnce = false;
                reached = roundTrip();
                return false;
            }
            if (quietOnce)
                return true;
            quietOnce = true;
            reached = roundTrip();
            return false;
        },
        limitMs);
}

void resetEverything()
{
    kit::Dispatch::drainMain();
    kit::Shared::resetAllForTests();
    kit::Analytics::setMemoryOnly(true);
    kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));
    kit::Clock::useManual();
}
} // namespace

void FreshStateListener::OnTestStart(const testing::TestInfo &)
{
    // Both in the temp folder of the moment: a test started inside a test (a death test's child,
    // which ends without cleaning up) leaves its folders inside the folders of the one that started it.
    m_home = std::make_unique<QTemporaryDir>();
    m_temp = std::make_unique<QTemporaryDir>();
    m_tempBefore = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    g_home = m_home->path();
    qputenv("DROVEL_HOME", g_home.toUtf8());
    // What the test writes in the temp folder goes with it: nothing of it is left on the machine,
    // and nothing of another program's run is met there.
    qputenv("TMPDIR", m_temp->path().toUtf8());
    // Secrets in the test home's files: never the machine's keyring, never a wait on one.
    qputenv("DROVEL_SECRETS", "file");
    resetEverything();
    kit::Reachability::shared().force(true);
    // A lost session ends through the session's own clearer: a test that stood in for it is over.
    Singleton::setUserSessionClearer([] { Auxillary::clearUserSession(Auxillary::SessionEnd::expired); });
}

void FreshStateListener::OnTestEnd(const testing::TestInfo &)
{
    endUnfinishedWork();
    resetEverything();
    if (m_tempBefore)
        qputenv("TMPDIR", *m_tempBefore);
    else
        qunsetenv("TMPDIR");
    m_temp.reset();
    m_home.reset();
    g_home.clear();
}

bool settleReplies(int limitMs)
{
    return settleRepliesBeside(0, limitMs);
}

bool settleBackgroundWork(int limitMs)
{
    return waitUntil(
               [] {
                   kit::Dispatch::drainMain();
                   return QThreadPool::globalInstance()->activeThreadCount() == 0;
               },
               limitMs)
        && settleReplies(limitMs);
}

bool settleRepliesBeside(int held, int limitMs)
{
    if (!untilQuiet([held] { return RequestRegistry::shared().runningCount() <= held; }, limitMs))
        return false;
    // Each answer was posted to the main thread before its request left the registry.
    kit::Dispatch::drainMain();
    return true;
}

namespace {
// What ends by itself: requests, their answers and work handed to another thread.
QStringList workInFlight()
{
    QStringList left;
    for (const RequestRegistry::Running &r : RequestRegistry::shared().running())
        left << QStringLiteral("a request in flight: %1 %2").arg(QString::fromLatin1(r.method), r.url.toString());
    if (const int reading = RequestRegistry::shared().answersBeingRead())
        left << QStringLiteral("%1 answer(s) still being read").arg(reading);
    if (const int handed = kit::WorkInFlight::count())
        left << QStringLiteral("%1 piece(s) of work handed to a queue, a worker or the main thread and not done").arg(handed);
    if (const int pooled = QThreadPool::globalInstance()->activeThreadCount())
        left << QStringLiteral("%1 piece(s) of work still running on Qt's global thread pool").arg(pooled);
    return left;
}
} // namespace

QStringList unfinishedWork()
{
    QStringList left = workInFlight();
    // Timers on the manual clock never fire once the test is over (the next test's clock drops them);
    // a timer on real time would fire in whichever test runs then.
    for (const std::shared_ptr<kit::Timer> &t : kit::Clock::realTimeTimers())
        left << QStringLiteral("a timer armed on real time (interval %1 s)").arg(t->interval());
    return left;
}

QStringList settleUnfinishedWork(int limitMs)
{
    untilQuiet([] { return workInFlight().isEmpty(); }, limitMs);
    kit::Dispatch::drainMain();
    return unfinishedWork();
}

void endUnfinishedWork(int limitMs)
{
    const QStringList left = settleUnfinishedWork(limitMs);
    if (left.isEmpty())
        return;
    ADD_FAILURE() << "The test ended with work that did not end within " << limitMs
                  << " ms; its answers would land in the next test. Wait for the test's own result before it "
                     "ends, and answer or drop what a stand-in holds:\n  "
                  << left.join(QStringLiteral("\n  ")).toStdString();
    RequestRegistry::shared().cancelAllExcept({});
    for (const std::shared_ptr<kit::Timer> &t : kit::Clock::realTimeTimers())
        t->invalidate();
    settleUnfinishedWork(limitMs);
}

void settleRequestsTo(const sim::PlatformSim &sim, int limitMs)
{
    if (!kit::Dispatch::isMainThread())
        return;
    const int port = sim.port();
    const auto toTheStandIn = [port] {
        int count = 0;
        for (const RequestRegistry::Running &r : RequestRegistry::shared().running())
            if (r.url.port() == port
                && (r.url.host() == QLatin1String("localhost") || QHostAddress(r.url.host()).isLoopback()))
                ++count;
        return count;
    };
    const auto held = [&sim] {
        int count = 0;
        for (const sim::PlatformSim::HeldRequest &h : sim.heldRequests())
            count += h.connected ? 1 : 0;
        return count;
    };
    untilQuiet(
        [&] {
            if (RequestRegistry::shared().answersBeingRead() > 0)
                return false;
            const int asked = toTheStandIn();
            return asked == 0 || asked <= held();
        },
        limitMs);
    kit::Dispatch::drainMain();
}

bool waitUntil(const std::function<bool()> &pred, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString testHome()
{
    return g_home;
}

QByteArray fixture(const QString &relativePath)
{
    QFile f(QStringLiteral(DROVEL_FIXTURES_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
    return f.readAll();
}

void closeTopScreen(kit::NavigationController &nav)
{
    nav.popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace drovel::test
