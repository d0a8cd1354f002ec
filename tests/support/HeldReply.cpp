/*
 * Drives a request into a timeout held by the simulator, closes the screen that sent it, and waits
 * until that screen is really deleted.
 */
#include "support/HeldReply.h"

#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace drovel::test {

testing::AssertionResult closeWhileHeld(sim::PlatformSim &sim, const QString &path, const std::function<void()> &ask,
                                         const std::function<void()> &close, QObject *screen)
{
    const QPointer<QObject> watched(screen);
    sim.setFailure(path, sim::Failure::timeout);
    ask();
    const bool held = waitUntil([&] {
        kit::Dispatch::drainMain();
        // Exactly one, so nothing else may be held when the call starts.
        return sim.heldCount() == 1;
    });
    if (!held) {
        sim.setFailure(path, std::nullopt);
        return testing::AssertionFailure() << "no request to " << path.toStdString() << " was held";
    }
    close();
    const bool gone = waitUntil([&] {
        kit::Dispatch::drainMain();
        // Deferred deletions are sent by hand, since a nested event loop doesn't by itself deliver
        // those posted outside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    });
    sim.setFailure(path, std::nullopt);
    if (!gone)
        return testing::AssertionFailure() << "the screen is still there";
    return testing::AssertionSuccess();
}

} // namespace drovel::test
