/*
 * Runs the client's offline sync against a simulated platform: an agent is signed in, tests store
 * offline changes through DatabaseManager, and a pass started on OfflineDataModel sends them to
 * the simulator. The simulator's ledger records what arrived, and the counting helpers read that
 * ledger rather than the client's own view. The simulator has to be running before the client is
 * pointed at it, and a pass has to end before the simulator stops.
 */
#include "SyncFixture.h"

#include "store/DatabaseManager.h"
#include "store/SyncPass.h"

#include "SimServices.h"
#include "state/AWS.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/Animation.h"

#include <QJsonDocument>

namespace drovel::test {

void SyncFixture::SetUp()
{
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    // Object storage is the same server under the path s3, so both overrides need the base URL
    // that exists only after the start.
    ASSERT_TRUE(ServerSettings::setObjectStorageLoopbackOverride(sim.baseUrl() + QStringLiteral("s3")));
    Singleton::shared().setUpOnLaunch();
    signIn();
    // The presenter captures this fixture, so TearDown has to put the banner back before the
    // fixture is destroyed.
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    kit::Animation::setEnabled(false);
}

void SyncFixture::signIn()
{
    // A session of its own begins, also after a lost one.
    SessionEpoch::begin();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->aws = std::make_shared<AWS>();
    agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
    agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
    Singleton::shared().fleetDetails = agent;
}

void SyncFixture::TearDown()
{
    // A pass still running would go on using the simulator and the recording presenter, so its end
    // comes before either is taken away.
    EXPECT_TRUE(waitForPassEnd());
    kit::Animation::setEnabled(true);
    Singleton::setMessagePresenter(&MessageBanner::show);
    sim.stop();
}

TaskPtr SyncFixture::task(qint64 jobId)
{
    QJsonObject json = QJsonDocument::fromJson(fixture(QStringLiteral("tasks/pickup.json"))).object();
    json.insert(QStringLiteral("job_id"), jobId);
    return TasksAssignedToDate::initWithJSON(json);
}

void SyncFixture::saveChangedTask(qint64 jobId, const std::function<void(TasksAssignedToDate &)> &change)
{
    TaskPtr t = task(jobId);
    if (change)
        change(*t);
    auto &store = DatabaseManager::shared();
    // A false from updateTask leads to a new row, so saving the same job twice changes the stored
    // task instead of adding another.
    if (!store.updateTask(jobId, *t, 0)) {
        ASSERT_TRUE(store.saveTask(*t, jobId, Auxillary::todayDateString(), 0));
    }
}

void SyncFixture::saveStatusChange(qint64 jobId, qint64 status, const QString &reason)
{
    saveChangedTask(jobId);
    ASSERT_TRUE(DatabaseManager::shared().saveUnsyncedTask(jobId, status, QStringLiteral("30.5"),
                                                           QStringLiteral("76.25"), reason, QStringLiteral("Started")));
}

void SyncFixture::runPass(const std::shared_ptr<OfflineDataModel> &model)
{
    model->syncUnsyncedTasksFromJobDetail();
    EXPECT_TRUE(waitForPassEnd());
}

bool SyncFixture::waitForPassEnd()
{
    return waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 30000);
}

void SyncFixture::stopPass()
{
    SyncPass::stop();
}

QStringList SyncFixture::duplicates() const
{
    QStringList twice;
    const auto counts = sim.offlineLedger().counts();
    // With counts of 1 for one change and 2 for another, only the second is returned.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > 1)
            twice << it.key();
    return twice;
}

int SyncFixture::applied(const QString &list) const
{
    int n = 0;
    for (const auto &change : sim.offlineLedger().changes())
        n += change.list == list;
    return n;
}

} // namespace drovel::test
