// The session profile is replaced whole on the main thread while workers read snapshots of it.
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace drovel;

TEST(ProfileSnapshot, WorkerReadsWhileMainThreadReplaces)
{
    auto &state = Singleton::shared();
    state.fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{{"fleet_id", 1}});
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!done.load()) {
            const auto profile = Singleton::shared().fleetDetails.load();
            // A snapshot never changes under the reader: its id is one the main thread installed.
            if (profile) {
                EXPECT_GE(profile->fleetId.value_or(0), 1);
            }
            ++reads;
        }
    });
    for (int i = 2; i < 2000; ++i) {
        auto next = std::make_shared<FleetInfoDetails>(*state.fleetDetails);
        next->fleetId = i;
        state.fleetDetails = next;
    }
    while (reads.load() < 100)
        std::this_thread::yield();
    done = true;
    worker.join();
    EXPECT_EQ(state.fleetDetails->fleetId, 1999);
}

TEST(ProfileSnapshot, SnapshotOutlivesReplacement)
{
    auto &state = Singleton::shared();
    state.fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{{"fleet_id", 7}});
    const auto taken = state.fleetDetails.load();
    state.fleetDetails.reset();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->fleetId, 7);
    EXPECT_FALSE(state.fleetDetails);
}
