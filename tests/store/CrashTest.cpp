// A sync pass killed at a random moment and completed by a fresh process: no change lost, none
// repeated but the ones whose answers were on their way. The long run is tools/sync-crash.
#include "SyncCrashTrial.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovel;

TEST(SyncCrash, KilledPassesLoseNothing)
{
    sim::PlatformSim sim;
    ASSERT_TRUE(sim.start());
    std::mt19937 random(std::random_device{}());
    for (int trial = 0; trial < 10; ++trial) {
        QTemporaryDir home;
        const auto r = crash::runTrial(sim, home.path(), 50, random);
        EXPECT_TRUE(r.sound()) << "trial " << trial << " killed after " << r.killedAfter << " requests: "
                               << r.problems.join("; ").toStdString();
    }
}
