// Whatever waits on a sync pass judges the session it was started in: a caller whose session ended
// while the pass ran hears nothing of it (no reaction, no ending), so the road behind it writes and
// sends nothing; a pass started with no session sends nothing at all.
#include "SyncFixture.h"

#include "store/AuxillarySession.h"
#include "store/DatabaseManager.h"
#include "store/SyncPass.h"

#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"

namespace drovel::test {
namespace {

class SessionWaits : public SyncFixture {};

// Each entry point, its callbacks all counted: whatever the road does next starts in one of them.
struct Road {
    const char *name;
    std::function<void(OfflineDataModel &, int &heard)> start;
};

QList<Road> roads()
{
    const auto detail = [](int &heard) {
        OfflineDataModel::DetailHandlers h;
        h.showSessionExpiredAlert = [&heard](const QString &) { ++heard; };
        h.showSyncInterruptedAlert = [&heard](const QString &, const QString &) { ++heard; };
        h.addTaskDetail = [&heard](const QString &) { ++heard; };
        h.onDetailSynced = [&heard](bool, const QString &) { ++heard; };
        return h;
    };
    return {
        {"a status change", [](OfflineDataModel &m, int &heard) {
             OfflineDataModel::StatusChangeHandlers h;
             h.handleOfflineSyncResult = [&heard](bool, qint64, const QString &) { ++heard; };
             h.sendStatusAfterSync = [&heard](qint64, const QString &, const TaskPtr &) { ++heard; };
             m.syncUnsyncedTasksFromStatusChange(h, 2, QString());
         }},
        {"a picture", [detail](OfflineDataModel &m, int &heard) { m.syncUnsyncedTasksAfterImageUpload(detail(heard)); }},
        {"a note", [detail](OfflineDataModel &m, int &heard) {
             m.syncUnsyncedTasksAfterNote(detail(heard), QStringLiteral("text_added"));
         }},
        {"a signature", [detail](OfflineDataModel &m, int &heard) { m.syncUnsyncedTasksAfterSignature(detail(heard)); }},
        {"the log-out", [](OfflineDataModel &m, int &heard) {
             OfflineDataModel::LogoutHandlers h;
             h.onLogoutSyncFinished = [&heard](bool) { ++heard; };
             h.logout = [&heard] { ++heard; };
             m.syncUnsyncedTasksBeforeLogout(h);
         }},
        {"the home's day", [](OfflineDataModel &m, int &heard) {
             OfflineDataModel::HomeHandlers h;
             h.showAlertMessage = [&heard](const QString &) { ++heard; };
             h.showSyncFailedAlert = [&heard](const QString &, const QString &) { ++heard; };
             h.fetchTasksForDate = [&heard](const QString &) { ++heard; };
             h.onHomeSyncFinished = [&heard](bool, const QString &) { ++heard; };
             m.syncUnsyncedTasksFromHome(h, QStringLiteral("2026-12-16"));
         }},
    };
}

TEST_F(SessionWaits, ACallerWhoseSessionEndedHearsNothingOfThePass)
{
    for (const Road &road : roads()) {
        SCOPED_TRACE(road.name);
        signIn();
        saveStatusChange(7001, 1);
        sim.setFailure("update_offline_data", sim::Failure::timeout);
        int heard = 0;
        auto model = OfflineDataModel::make();
        road.start(*model, heard);
        ASSERT_TRUE(waitUntil([&] { kit::Dispatch::drainMain(); return sim.heldCount() == 1; }));
        // The platform ends the session (a 101 of another request) while the pass waits.
        Singleton::clearUserSession();
        sim.setFailure("update_offline_data", std::nullopt);
        for (const sim::PlatformSim::HeldRequest &held : sim.heldRequests())
            sim.dropHeld(held.id);
        ASSERT_TRUE(waitForPassEnd());
        settleReplies();
        EXPECT_EQ(heard, 0);
        // The lost session's agent signs in again: the change it kept goes in its own session.
        signIn();
        runPass();
        EXPECT_EQ(applied("statuses"), 1);
        DatabaseManager::shared().deleteAllTasks();
        sim.offlineLedger().clear();
    }
}

TEST_F(SessionWaits, APassStartedWithNoSessionSendsNothing)
{
    saveStatusChange(7002, 1);
    Singleton::clearUserSession();
    int heard = 0;
    auto model = OfflineDataModel::make();
    roads().first().start(*model, heard);
    ASSERT_TRUE(waitForPassEnd());
    settleReplies();
    EXPECT_TRUE(sim.requests("update_offline_data").isEmpty());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(DatabaseManager::shared().countUnsyncedTasks(), 1) << "the agent's kept change stays for its next session";
}

} // namespace
} // namespace drovel::test
