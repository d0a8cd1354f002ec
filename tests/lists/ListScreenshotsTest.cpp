/*
 * Drives two list screens against the simulated service and saves a picture of the window once the
 * screen has loaded. The fixture signs an agent in, pins the position and the date, which would
 * otherwise vary between runs, and puts a navigation stack in a window. A test builds its screen
 * from a storyboard, shows it on that stack, waits for the data, settles timers and queued work,
 * then shoots. The checks before a picture make the test fail if the sheet lacks its Apply button
 * or the list has the wrong length.
 */
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "lists/AvailableTasksVC.h"
#include "lists/FilterViewController.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// The filter sheet and the pool list as a person sees them, with stand-in data. DROVEL_SCREENSHOTS
// keeps the pictures (docs/screenshots); else they go with the test's home.
class ListScreenshots : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        auto agent = test::signInAgent();
        agent->taskView = 1;
        agent->distanceIn = QStringLiteral("KM");
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4500, -2.5950)); });
        NetworkingHelper::shared().currentDate = QStringLiteral("2024-05-03");
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The fix source is static and outlives the fixture, so an empty one replaces it before
        // later tests run.
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(); });
        ServiceSimTest::TearDown();
    }

    // Waits until no request is running, then gives timers and queued work four rounds of half a
    // second, 2 s of simulated time in all. The last drain runs what the final advance queued.
    void settle()
    {
        EXPECT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        for (int i = 0; i < 4; ++i) {
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.5);
        }
        kit::Dispatch::drainMain();
    }
    QImage shoot(const QString &name)
    {
        const QImage shot = kit::Screenshot::grab(&window);
        const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                             : test::testHome();
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        return shot;
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
};

TEST_F(ListScreenshots, FilterSheet)
{
    Singleton &session = Singleton::shared();
    session.searchedText = QStringLiteral("Quay");
    QList<std::shared_ptr<TasksAssignedToDate>> day;
    // Seven tasks over four statuses: two of 0, one of 7, one of 1 and three of 4.
    for (int status : {0, 0, 7, 1, 4, 4, 4})
        day << std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_status", status}});
    NetworkingHelper::shared().dayTasksListArray = {day};
    auto *sheet = qobject_cast<FilterViewController *>(
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(FilterViewController::identifier));
    ASSERT_TRUE(sheet);
    stack->topViewController()->present(sheet, false);
    // Rows are picked after the template request is over, so its reply cannot land in the middle
    // of the choices.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isTemplateHitInProgress; }));
    settle();
    sheet->headerSelected(1);
    sheet->headerSelected(2);
    sheet->headerSelected(3);
    sheet->didSelectRow(*sheet->filterTable, {1, 3});
    sheet->didSelectRow(*sheet->filterTable, {2, 0});
    sheet->didSelectRow(*sheet->filterTable, {3, 1});
    settle();
    EXPECT_TRUE(sheet->isApplyButtonShown());
    shoot(QStringLiteral("filter-sheet"));
}

TEST_F(ListScreenshots, PoolList)
{
    auto *screen = qobject_cast<AvailableTasksVC *>(
        kit::Storyboard(AvailableTasksVC::storyboardName).instantiateViewController(AvailableTasksVC::identifier));
    ASSERT_TRUE(screen);
    stack->pushViewController(screen, false);
    // This proves the request was sent, not answered; settle() waits for the reply.
    ASSERT_TRUE(waitUntil([&] { return !sim.requests("get_freelancer_jobs").isEmpty(); }));
    settle();
    EXPECT_EQ(screen->allAvailableTasksAfterSorting.size(), 3);
    shoot(QStringLiteral("pool-list"));
}

} // namespace
