/*
 * Checks how the taxi rides in a profile decide the session's open task and its taxi flag. Parsing
 * a profile leaves the session as it was; installAsSessionProfile then applies the last ride. Both
 * tests work on the shared Singleton, so the table test sets the open task and the flag again
 * before each row.
 */
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(TaxiRides, RunningRideBecomesTheOpenTaskOnlyWhenInstalled)
{
    auto &state = Singleton::shared();
    const auto profile = std::make_shared<FleetInfoDetails>(
        QJsonDocument::fromJson(test::fixture("profile/taxi_in_progress.json")).object());
    ASSERT_TRUE(profile->taxi_rides);
    ASSERT_EQ(profile->taxi_rides->size(), 2) << "the element that is not an object is skipped";
    EXPECT_FALSE(state.selectedTaskDetails);
    EXPECT_FALSE(state.isTaxiTask);

    FleetInfoDetails::installAsSessionProfile(profile);
    ASSERT_TRUE(state.selectedTaskDetails);
    EXPECT_EQ(state.selectedTaskDetails->jobId, 9002);
    // Compares pointers: the open task is the very object in the ride list, not a copy of it.
    EXPECT_EQ(state.selectedTaskDetails, profile->taxi_rides->last());
    EXPECT_TRUE(state.isTaxiTask);
}

TEST(TaxiRides, LastRideDecides)
{
    // Status 1 or no status opens the last ride; 2, 3 or 9 closes the open task. In the third row
    // job 1 is running, but job 2 comes last with 9, so nothing is open. A list without objects
    // clears only the flag, and a value that is no list changes nothing.
    const struct {
        const char *json;
        bool isTaxiTask;
        std::optional<qint64> selectedJob; // absent: no open task
    } cases[] = {
        {R"({"taxi_rides": [{"job_id": 1, "job_status": 2}]})", false, std::nullopt},
        {R"({"taxi_rides": [{"job_id": 1, "job_status": 1}]})", true, 1},
        {R"({"taxi_rides": [{"job_id": 1, "job_status": 1}, {"job_id": 2, "job_status": 9}]})", false, std::nullopt},
        {R"({"taxi_rides": [{"job_id": 1, "job_status": 3}]})", false, std::nullopt},
        {R"({"taxi_rides": [{"job_id": 1}]})", true, 1},
        {R"({"taxi_rides": []})", false, 99},
        {R"({"taxi_rides": [5, "x"]})", false, 99},
        {R"({"taxi_rides": "x"})", true, 99},
        {R"({})", true, 99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        auto &state = Singleton::shared();
        state.selectedTaskDetails = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 99}});
        state.isTaxiTask = true;
        FleetInfoDetails::installAsSessionProfile(std::make_shared<FleetInfoDetails>(obj(c.json)));
        EXPECT_EQ(state.isTaxiTask, c.isTaxiTask);
        if (c.selectedJob) {
            ASSERT_TRUE(state.selectedTaskDetails);
            EXPECT_EQ(state.selectedTaskDetails->jobId, *c.selectedJob);
        } else {
            EXPECT_FALSE(state.selectedTaskDetails);
        }
    }
}
