// Offline work belongs to the agent and the session it was made in. Once a session has ended the
// detail may stay up; what the agent does there with no network is not kept (the agent is told to
// sign in), so the next sign-in, by the same agent or another, sends none of it.
#include "DetailScreenFixture.h"

#include "SimOfflineLedger.h"
#include "SimServices.h"

#include "detail/FieldUploads.h"
#include "detail/StatusModel.h"
#include "entry/SessionStore.h"
#include "model/TaskHistory.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "store/OfflineDataModel.h"
#include "support/TestEnvironment.h"
#include "util/Texts.h"

#include "kit/core/Reachability.h"

#include <QJsonDocument>

namespace drovel::test {
namespace {

class OfflineWorkOwner : public StoredTasksFixture {
protected:
    // The agent signs in: the stand-in's token, storage credentials, offline work allowed.
    static void signIn(qint64 fleetId)
    {
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{
            {"fleet_id", fleetId},
            {"user_id", 300},
            {"app_caching", 1},
            {"access_token", sim::PlatformSim::defaultAccessToken},
            {"aws", QJsonObject{{"aws_access_key_id", sim::SimServices::storageAccessKeyId},
                                {"aws_secret_key", sim::SimServices::storageSecretKey}}}});
        SessionStore::storeSession(agent);
    }
    // What the store keeps for a sync pass.
    static QString kept()
    {
        auto &store = DatabaseManager::shared();
        return QStringLiteral("%1 changed, %2 statuses, %3 files")
            .arg(store.fetchJobIdsToSync().size())
            .arg(store.countUnsyncedTasks())
            .arg(store.countPendingImages());
    }
    // What reached the platform of the offline roads.
    QStringList sent() const
    {
        QStringList paths;
        for (const sim::RecordedRequest &r : sim.requests())
            if (r.path == QLatin1String("update_offline_data") || r.path == QLatin1String("add_task_details")
                || r.path == QLatin1String("update_custom_fields") || r.path.startsWith(QLatin1String("s3")))
                paths << r.path;
        return paths;
    }
};

struct Road {
    const char *name;
    std::function<void(DetailController &, const TaskPtr &)> keep;
    // The road gets as far as keeping (the others refuse first: no agent, no keeping).
    bool toldToSignIn = true;
};

TEST_F(OfflineWorkOwner, WorkMadeWithNoSessionIsNotKeptNorSentInTheNext)
{
    const QList<Road> roads{
        {"a status", [](DetailController &, const TaskPtr &) { Singleton::shared().statusModel->changeStatus(1, QString()); }},
        {"a note removed", [](DetailController &screen, const TaskPtr &task) {
             task->addedNotesArray = QList<TaskHistoryPtr>{
                 std::make_shared<TaskHistory>(QJsonObject{{"id", 5}, {"description", "Left at the gate"}})};
             screen.deleteNoteOrBarcode(0, ADDED_DETAILS_TYPE::text_deleted);
         }},
        {"a field", [](DetailController &screen, const TaskPtr &task) {
             screen.saveTextCustomField(fieldIndex(*task, "Notes_Text"), "Back door", std::nullopt, "Text");
         }, false},
        {"a picture", [](DetailController &screen, const TaskPtr &) { screen.saveImageWithCaption("Gate", photo(), 2000); },
         false},
        {"a signature", [](DetailController &screen, const TaskPtr &task) {
             screen.uploads->saveSignatureOffline(screen.uploads->target(fieldIndex(*task, "Manager_Sign")), "sign.png",
                                                  QString(), QString(), photo());
         }},
        {"a voice note", [](DetailController &screen, const TaskPtr &task) {
             screen.uploads->saveAttachmentOffline(screen.uploads->target(fieldIndex(*task, "Voice_Memo")), "memo.m4a",
                                                   std::nullopt, QString(), false, QString());
         }},
    };
    for (const Road &road : roads)
        for (const Auxillary::SessionEnd end : {Auxillary::SessionEnd::expired, Auxillary::SessionEnd::loggedOut})
            for (const qint64 next : {77, 78}) {
                SCOPED_TRACE(std::string(road.name) + (end == Auxillary::SessionEnd::expired ? ", expired" : ", logged out")
                             + (next == 77 ? ", the same agent next" : ", another agent next"));
                signIn(77);
                clearStoredTasks();
                sim.clearRequests();
                const TaskPtr task = showcase(4);
                DatabaseManager::shared().saveTask(*task, 990001, NetworkingHelper::shared().currentDate.value_or(QString()), 1);

                // The session ends; the list stays, the agent opens the task from it, the network
                // goes, and the agent works on.
                Auxillary::clearUserSession(end);
                DetailController *screen = open(task);
                ASSERT_TRUE(screen);
                kit::Reachability::shared().force(false);
                messages.clear();
                road.keep(*screen, task);
                settleBackgroundWork();
                settle();
                EXPECT_EQ(kept(), "0 changed, 0 statuses, 0 files");
                if (road.toldToSignIn)
                    EXPECT_TRUE(messages.contains(sessionExpiredText())) << messages.join('|').toStdString();

                // The next sign-in's first pass sends nothing of it.
                screen->dismiss(false);
                settle();
                kit::Reachability::shared().force(true);
                signIn(next);
                OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
                ASSERT_TRUE(settle([] { return !OfflineDataModel::isSyncRunning(); }));
                settleBackgroundWork();
                EXPECT_EQ(sent(), QStringList());
                EXPECT_TRUE(sim.offlineLedger().changes().isEmpty());
            }
}

} // namespace
} // namespace drovel::test
