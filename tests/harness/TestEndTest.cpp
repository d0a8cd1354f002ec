// The harness's own rules for the end of a test: what a test leaves running is named and ended before
// the next test begins, and a stand-in that stops lets the answers on their way to it land first.
#include "support/NetTest.h"

#include "net/Completion.h"
#include "net/RequestBuilder.h"

#include "kit/core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>

namespace drovel::test {
namespace {

class TestEnd : public SimTest {
protected:
    // A request to the stand-in whose answer lands on the main thread.
    void ask(const QString &path, Outcome &outcome)
    {
        sendJSONRequest(path, withToken(), QStringLiteral("POST"), answeringOnMain(Ask(), outcome.completion()));
    }
};

TEST_F(TestEnd, WorkLeftRunningFailsTheTestByNameAndEndsBeforeTheNextTest)
{
    sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::timeout);
    Outcome held;
    ask(QStringLiteral("update_custom_fields"), held);
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));

    const std::string named = "a request in flight: POST " + sim.baseUrl().toStdString() + "update_custom_fields";
    const QStringList left = settleUnfinishedWork(50);
    EXPECT_TRUE(left.contains(QString::fromStdString(named))) << left.join('\n').toStdString();
    EXPECT_NONFATAL_FAILURE(endUnfinishedWork(50), named);
    // Ended, its answer run: nothing of it is left for the next test.
    EXPECT_EQ(held.calls, 1);
    EXPECT_FALSE(held.success);
    EXPECT_TRUE(unfinishedWork().isEmpty()) << unfinishedWork().join('\n').toStdString();
}

TEST_F(TestEnd, AStandInThatStopsAnswersWhatIsOnItsWayAndHangsUpOnWhatItHolds)
{
    sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::timeout);
    Outcome held;
    ask(QStringLiteral("update_custom_fields"), held);
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    Outcome onItsWay;
    ask(QStringLiteral("fleet_logout"), onItsWay);

    sim.stop();
    EXPECT_EQ(onItsWay.calls, 1) << "the answer on its way landed before the stand-in went";
    EXPECT_TRUE(onItsWay.success);
    ASSERT_TRUE(held.wait());
    EXPECT_FALSE(held.success);
}

TEST(TestEndTimers, ATimerLeftArmedOnRealTimeFailsTheTestByNameAndIsEnded)
{
    kit::Clock::useSystem();
    const auto left = kit::Timer::scheduled(30, false, [] {});
    EXPECT_NONFATAL_FAILURE(endUnfinishedWork(50), "a timer armed on real time (interval 30 s)");
    EXPECT_FALSE(left->isValid());
    EXPECT_TRUE(kit::Clock::realTimeTimers().empty());
    kit::Clock::useManual();
}

// A test started inside this one, so that its end can be seen from here: what it writes in the temp
// folder (a file, a temporary folder of its own) goes with it, and the temp folder is given back.
TEST(TestFolders, WhatATestWritesInTheTempFolderGoesWithIt)
{
    const QString outerTemp = QDir::tempPath();
    const QString outerHome = testHome();
    const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
    FreshStateListener inner;
    inner.OnTestStart(info);
    const QString temp = QDir::tempPath();
    const QString home = testHome();
    EXPECT_NE(temp, outerTemp);
    EXPECT_TRUE(temp.startsWith(outerTemp + '/')) << "a test started inside a test leaves its folders inside";
    EXPECT_TRUE(home.startsWith(outerTemp + '/'));
    EXPECT_FALSE(temp.startsWith(home + '/')) << "outside the home: what is there is not the app's";
    QFile written(temp + QStringLiteral("/cv.pdf"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("%PDF");
    written.close();
    QTemporaryDir kept;
    kept.setAutoRemove(false);
    ASSERT_TRUE(kept.path().startsWith(temp + '/')) << kept.path().toStdString();

    inner.OnTestEnd(info);
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(home));
    EXPECT_EQ(QDir::tempPath(), outerTemp) << "the next test starts from the temp folder before";
    EXPECT_TRUE(QFileInfo::exists(outerHome));
}

} // namespace
} // namespace drovel::test
