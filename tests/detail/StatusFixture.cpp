/*
 * Runs the status workflow against a local simulator and a fake detail screen, with the shared
 * singletons set up before each test and the replaced hooks put back after it. A test usually
 * loads a task, selects it, acts through model(), waits with settle() and then reads sentChanges()
 * or the screen's calls. Settling comes before reading, since changes and sync passes finish later
 * than the call that starts them.
 */
#include "StatusFixture.h"

#include "store/OfflineDataModel.h"

#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/Animation.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::test {

void StatusFixture::SetUp()
{
    ASSERT_TRUE(sim.start());
    // Needs the simulator running, as its address is used here.
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->userId = 300;
    Singleton::shared().fleetDetails = agent;
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    // The presenter captures this fixture, so TearDown has to put the banner back before the
    // fixture is destroyed.
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    kit::Animation::setEnabled(false);
    window = std::make_unique<kit::Window>();
    screen = new FakeStatusScreen;
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    model().setDelegate(screen, screen);
}

void StatusFixture::TearDown()
{
    // Waits up to 30 seconds while the screen and simulator still exist. Being an expectation, a
    // timeout is reported and the cleanup below still runs.
    EXPECT_TRUE(waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 30000));
    kit::Dispatch::drainMain();
    window.reset();
    kit::Animation::setEnabled(true);
    Singleton::setMessagePresenter(&MessageBanner::show);
    sim.stop();
}

StatusModel &StatusFixture::model()
{
    return *Singleton::shared().statusModel;
}

TaskPtr StatusFixture::task(const QString &fixtureName, const std::function<void(QJsonObject &)> &change)
{
    const QJsonValue data =
        QJsonDocument::fromJson(fixture(QStringLiteral("tasks/") + fixtureName + QStringLiteral(".json")))
            .object()
            .value(QStringLiteral("data"));
    // The fixture's data may be a list of tasks or a single one; a list gives its first.
    QJsonObject json = data.isArray() ? data.toArray().first().toObject() : data.toObject();
    if (change)
        change(json);
    return TasksAssignedToDate::initWithJSON(json);
}

TaskPtr StatusFixture::select(const TaskPtr &task)
{
    Singleton::shared().selectedTaskDetails = task;
    return task;
}

QStringList StatusFixture::sentChanges() const
{
    QStringList sent;
    // Job 42 set to status 2 reads "42:2".
    for (const auto &r : sim.requests(QStringLiteral("change_job_status")))
        sent << r.parameters.value(QStringLiteral("job_id")).toString() + QLatin1Char(':')
                + r.parameters.value(QStringLiteral("job_status")).toString();
    return sent;
}

bool StatusFixture::settle(qint64 jobId)
{
    const bool done = waitUntil(
        [&] {
            // Drained on each check, because queued main-thread work may be what ends the change.
            // The drain after the wait runs whatever the last step queued.
            kit::Dispatch::drainMain();
            return !model().isChangeOnRoad(jobId) && !OfflineDataModel::isSyncRunning();
        },
        20000);
    kit::Dispatch::drainMain();
    return done;
}

void StatusFixture::setOnline(bool online)
{
    kit::Reachability::shared().force(online);
}

} // namespace drovel::test
