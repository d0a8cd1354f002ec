// The shared test main: a headless application, and for every test a fresh home folder,
// a manual clock and clean shared instances.
#include "support/TestEnvironment.h"

#include "entry/AllScenes.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.network.ssl.warning=false;qt.qpa.*=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drovel-tests"));
    drovel::registerAllScenes();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new drovel::test::FreshStateListener);
    const int result = RUN_ALL_TESTS();
    // Pool threads that expire while the leak checker suspends the process can crash its tracer:
    // every pool thread ends before the process does.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
