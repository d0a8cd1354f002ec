/*
 * Brings up a whole detail screen against a local server and takes it down again. SetUp starts the
 * server, points the app at it, signs an agent in and shows an empty home controller, over which
 * open() presents the detail for the task it has put in Singleton. Much of this state is
 * process-wide, so TearDown lets background sync end and then puts the presenter, the network
 * state and the animations back. settle() is the common waiting step that lets queued main-thread
 * work run.
 */
#include "DetailScreenFixture.h"

#include "SimServices.h"

#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "state/AWS.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::test {

void DetailScreenFixture::SetUp()
{
    // The server starts first because its base URL feeds the overrides below. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    ASSERT_TRUE(ServerSettings::setObjectStorageLoopbackOverride(sim.baseUrl() + QStringLiteral("s3")));
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->userId = 300;
    agent->aws = std::make_shared<AWS>();
    agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
    agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
    Singleton::shared().fleetDetails = agent;
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    NetworkingHelper::shared().currentDate = Auxillary::todayDateString();
    // The lambda holds this fixture's address, so TearDown has to install another presenter before
    // the fixture goes.
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    kit::Reachability::shared().force(true);
    kit::Animation::setEnabled(false);
    window = std::make_unique<kit::Window>();
    home = new kit::ViewController;
    window->setRootViewController(home);
    window->makeKeyAndVisible();
}

void DetailScreenFixture::TearDown()
{
    // Sync gets up to 30 s to finish while the server still answers; EXPECT rather than ASSERT
    // lets the cleanup go on after a timeout.
    EXPECT_TRUE(waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 30000));
    // Transfers still in flight end against a stopped stand-in, so nothing is left waiting.
    sim.stop();
    settle([] { return !OfflineDataModel::isSyncRunning(); });
    // The window goes before the drain, so main-thread work queued by its destruction still runs
    // here and not in the next test.
    window.reset();
    kit::Dispatch::drainMain();
    kit::Reachability::shared().force(std::nullopt);
    kit::Animation::setEnabled(true);
    Singleton::setMessagePresenter(&MessageBanner::show);
    Singleton::shared().selectedTaskDetails.reset();
}

TaskPtr DetailScreenFixture::showcase(qint64 status)
{
    QJsonObject json = QJsonDocument::fromJson(fixture(QStringLiteral("../../tools/platform-sim/data/field_showcase_task.json"))).object();
    json.insert(QStringLiteral("user_id"), 300);
    json.insert(QStringLiteral("job_status"), status);
    TaskPtr task = TasksAssignedToDate::initWithJSON(json);
    // Written again after parsing, so the object has the asked status whatever the parser made of
    // job_status.
    task->jobStatus = status;
    return task;
}

// The first match wins when labels repeat; -1 stands for an unknown label and for a task with no
// field list.
int DetailScreenFixture::fieldIndex(const TasksAssignedToDate &task, const QString &label)
{
    const QList<CustomFieldsPtr> fields = task.customFieldArray.value_or(QList<CustomFieldsPtr>());
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i]->label == label)
            return int(i);
    return -1;
}

// Returns null when the storyboard yields no DetailController, so callers assert the result before
// they use it.
DetailController *DetailScreenFixture::open(const TaskPtr &task)
{
    Singleton::shared().selectedTaskDetails = task;
    auto *made = qobject_cast<DetailController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("DetailController")));
    detail = made;
    if (!made)
        return nullptr;
    home->present(made, false);
    made->showTaskControls();
    settle();
    return made;
}

bool DetailScreenFixture::settle(const std::function<bool()> &done)
{
    return waitUntil([&] {
        // Drained before each check, so even the default condition, which is true at once, lets
        // the queued blocks run.
        kit::Dispatch::drainMain();
        return done();
    });
}

QList<PendingImageRecord> DetailScreenFixture::pendingOfType(qint64 type)
{
    QList<PendingImageRecord> rows;
    for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
        if (r.type == type)
            rows << r;
    return rows;
}

void DetailScreenFixture::clearStoredTasks()
{
    DatabaseManager::shared().deleteAllTasks();
    DatabaseManager::shared().deleteAllPendingImages();
}

QImage DetailScreenFixture::photo()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace drovel::test
