#pragma once
#include "PlatformSim.h"
#include "SimOfflineLedger.h"

#include "model/TasksAssignedToDate.h"
#include "store/OfflineDataModel.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace drovel::test {

// A signed-in agent (fleet id 77) with the stand-in's token, the stand-in serving the platform and
// the storage bucket on loopback, and the message banner's texts recorded.
class SyncFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The agent signs in (again, after a session has ended).
    static void signIn();
    // A task of the fixtures with the job id.
    static TaskPtr task(qint64 jobId);
    // Caches the task as changed offline (sync 0) under today's list, after the change.
    static void saveChangedTask(qint64 jobId, const std::function<void(TasksAssignedToDate &)> &change = {});
    // A changed task with one status change, as the status workflow leaves it offline.
    static void saveStatusChange(qint64 jobId, qint64 status, const QString &reason = QStringLiteral(""));

    // Runs a pass from the job detail and waits for its end.
    void runPass(const std::shared_ptr<OfflineDataModel> &model = OfflineDataModel::make());
    static bool waitForPassEnd();
    // The session's clean-up: the running pass sends nothing more.
    static void stopPass();

    // Changes the stand-in applied more than once; empty when each arrived once.
    QStringList duplicates() const;
    int applied(const QString &list) const;

    sim::PlatformSim sim;
    QStringList messages;
};

} // namespace drovel::test
