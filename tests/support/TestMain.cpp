// The shared test main: a headless application, and for every test a fresh home folder,
// a manual clock and clean shared instances.
#include "support/TestEnvironment.h"

#include "PlatformSim.h"

#include "entry/AllScenes.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <optional>

int main(int argc, char **argv)
{
    // Without a session Qt falls back on one runtime folder in the machine's temp folder, which every
    // program run beside this one would share: this run keeps its own, gone with it.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/drovel-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", runtime->path().toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.network.ssl.warning=false;qt.qpa.*=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drovel-tests"));
    drovel::registerAllScenes();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new drovel::test::FreshStateListener);
    // A stand-in that stops first lets the answers on their way to it land, in the test that asked.
    drovel::sim::PlatformSim::setStopWatcher(
        [](const drovel::sim::PlatformSim &sim) { drovel::test::settleRequestsTo(sim); });
    const int result = RUN_ALL_TESTS();
    // Pool threads that expire while the leak checker suspends the process can crash its tracer:
    // every pool thread ends before the process does.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
