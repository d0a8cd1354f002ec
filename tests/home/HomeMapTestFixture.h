#pragma once
#include "HomeFixture.h"
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "home/HomeBaseController.h"
#include "location/LocationTracker.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QPushButton>

namespace drovel::test {

// The home screen with the alerts it raises itself written down.
class RecordingHome : public HomeBaseController {
public:
    QStringList alerts;
    void showAlertMessage(const QString &message) override { alerts << message; }
};

// A signed-in agent (fleet 77) in Melbourne with the home screen in a phone-sized window: its map
// and buttons are the loaded scene's when the view builds them, else made here. The message banner
// and the home's alerts are recorded.
class HomeMapFixture : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        // An empty day, so the loaded screen's own first load changes neither the list nor the routes.
        sim.addRoute(sim::dayTasksRoute([](const QString &, const QString &) { return sim::GeneratedDay(); }));
        agent = signInAgent();
        // The first-run tutorial was seen.
        for (const QString &key : {keys::fullTutorial, keys::onlyAssignedTutorial, keys::onlyNewTaskTutorial,
                                   keys::afterAcceptTutorial, keys::newTaskTutorial, keys::allClearTutorial})
            kit::UserDefaults::standard().setBool(key, true);
        // The home loads in full: the tracker it starts is made first, so the test's fix stands in
        // for the tracker's own.
        LocationTracker::shared();
        AgentPosition::setCurrentFixSource([this] { return fix; });
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        home = new RecordingHome;
        QWidget *root = home->view();
        if (!home->googleMapView) {
            home->googleMapView = new kit::MapView(root);
            home->googleMapView->setGeometry(root->rect());
            home->nextTaskButton = new QPushButton(root);
            home->previousTaskButton = new QPushButton(root);
            home->currentLocationButton = new QPushButton(root);
        }
        window.setRootViewController(home);
        window.makeKeyAndVisible();
        home->googleMapView->setGeometry(window.bounds());
        home->connectMapControls();
        // The appearance's day load, when the scene runs one, ends before the test begins.
        waitUntil([this] { return !sim.requests(QStringLiteral("view_tasks_for_date")).isEmpty(); }, 1000);
        waitUntil([this] { return !home->core().isLoadingList; }, 5000);
        settle();
        if (auto *shown = home->presentedViewController())
            ADD_FAILURE() << "presented at load: " << shown->metaObject()->className();
    }

    void TearDown() override
    {
        AgentPosition::setCurrentFixSource({});
        Singleton::setMessagePresenter(&MessageBanner::show);
        kit::Application::setApplicationState(kit::Application::State::active);
        ServiceSimTest::TearDown();
    }

    // Lets queued map work, animations and camera moves finish.
    static void settle(double seconds = 1.5)
    {
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }

    // A task at a point given as the platform's texts (absent: the task has none).
    static TaskPtr taskAt(qint64 jobId, std::optional<QPair<QString, QString>> point, int status = 0, int jobType = 1)
    {
        QJsonObject extra{{"job_address", QStringLiteral("Address %1").arg(jobId)}};
        if (point) {
            extra.insert("job_latitude", point->first);
            extra.insert("job_longitude", point->second);
        } else {
            extra.insert("job_latitude", QJsonValue());
            extra.insert("job_longitude", QJsonValue());
        }
        return HomeFixture::task(jobId, jobType, status, extra);
    }

    kit::MapView &map() { return *home->googleMapView; }

    kit::Window window;
    RecordingHome *home = nullptr; // owned by the window
    std::shared_ptr<FleetInfoDetails> agent;
    std::optional<QGeoCoordinate> fix = QGeoCoordinate(-37.8136, 144.9631);
    QStringList messages;
};

} // namespace drovel::test
