/*
 * Signs in, shows the home screen in a window with a simulated server behind it, and saves a
 * picture of the result. Stored settings and singletons are filled first, because the screen reads
 * them while it loads. The test then waits in turn for the day's tasks and for the map tiles,
 * since a picture taken earlier would lack them. One pixel of the menu button is checked in the
 * end.
 */
#include "HomeFixture.h"

#include "home/HomeBaseController.h"
#include "net/NetworkingHelper.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"

namespace drovel::test {

// The home screen as the demo agent sees it after signing in to the stand-in's generated day.
// DROVEL_SCREENSHOTS keeps the picture (docs/screenshots); else it goes with the test's home.
TEST_F(HomeFixture, HomeScreenSignedInToTheGeneratedDay)
{
    // The home screen makes its own core, so the fixture's goes first.
    core.reset();
    SessionSecrets::setAccessToken(QStringLiteral("demo-access-token"));
    ASSERT_TRUE(kit::MapTileStore::shared().setAddressTemplate(sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png")));
    kit::UserDefaults::standard().setString(keys::appVersion, QStringLiteral("1.0"));
    // The integer 0 gives the bar white text and buttons over a blur.
    kit::UserDefaults::standard().setInteger(keys::mapStyle, 0);
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
    NetworkingHelper::shared().currentDate = today;
    // The first-run tutorial has been seen.
    for (const QString &flag : {keys::fullTutorial, keys::onlyAssignedTutorial, keys::onlyNewTaskTutorial,
                                keys::afterAcceptTutorial, keys::newTaskTutorial, keys::allClearTutorial})
        kit::UserDefaults::standard().setBool(flag, true);

    kit::Window window;
    Singleton::shared().appWindow = &window;
    auto *home = new HomeBaseController;
    // The day's offers would open their pop-up over the screen on the first load.
    home->isItFirstTimeForNewTaskButton = false;
    window.setRootViewController(new kit::NavigationController(home));
    window.makeKeyAndVisible();
    ASSERT_TRUE(waitUntil([] { return !NetworkingHelper::shared().dayTasksListArray.isEmpty(); }));
    // Runs what is still queued for the main thread, so that the screen has taken over the list
    // before it is checked.
    kit::Dispatch::drainMain();
    EXPECT_FALSE(home->core().filteredTasksListArray.isEmpty()) << "the day's tasks reached the screen";

    home->googleMapView->moveCamera({QGeoCoordinate(-37.8136, 144.9631), 12});
    kit::Clock::advance(2);
    kit::Dispatch::drainMain();
    // Tiles still pending would leave gaps in the picture. A timeout is recorded as a failure, but
    // the picture is still taken.
    EXPECT_TRUE(waitUntil([home] { return home->googleMapView->pendingTileCount() == 0; }, 20000));
    kit::Dispatch::drainMain();
    const QImage shot = kit::Screenshot::grab(&window);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS") : testHome();
    EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/home-screen.png")));
    // The probe sits 4 above the button's lower edge: at a height of 60 it is 60 / 2 - 4 = 26
    // below the centre. The picture is in device pixels, hence the ratio in the next line.
    const QPoint menu = home->menuButtonView->geometry().center() + QPoint(0, home->menuButtonView->height() / 2 - 4);
    EXPECT_EQ(shot.pixelColor(menu * shot.devicePixelRatio()), QColor(70, 149, 246)) << "the round menu button";
    // The window is local to this test, so the shared pointer to it is cleared before it goes.
    Singleton::shared().appWindow = nullptr;
}

} // namespace drovel::test
