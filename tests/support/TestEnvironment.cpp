#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "support/TestEnvironment.h"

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
#include <QThreadPool>
#include <QTimer>
#include <atomic>

namespace drovel::test {
namespace {
QString g_home;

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
    m_home = std::make_unique<QTemporaryDir>();
    g_home = m_home->path();
    qputenv("DROVEL_HOME", g_home.toUtf8());
    // Secrets in the test home's files: never the machine's keyring, never a wait on one.
    qputenv("DROVEL_SECRETS", "file");
    resetEverything();
    kit::Reachability::shared().force(true);
    // A lost session ends through the session's own clearer: a test that stood in for it is over.
    Singleton::setUserSessionClearer([] { Auxillary::clearUserSession(Auxillary::SessionEnd::expired); });
}

void FreshStateListener::OnTestEnd(const testing::TestInfo &)
{
    resetEverything();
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
    // Work handed to the session's thread before now (a request about to go out) runs first.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    NSURLSession::shared().perform([reached] { reached->store(true); });
    if (!waitUntil(
            [&] {
                kit::Dispatch::drainMain();
                return reached->load() && RequestRegistry::shared().runningCount() <= held;
            },
            limitMs))
        return false;
    // Each answer was posted to the main thread before its request left the registry.
    kit::Dispatch::drainMain();
    return true;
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
