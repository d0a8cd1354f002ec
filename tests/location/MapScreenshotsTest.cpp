/*
 * Opens map screens over tiles from a simulated server, saves a picture of each and samples pixels
 * to confirm that the path, pin and heat are drawn. A test prepares its data, shows the screen and
 * calls shoot(), which waits for the map to come to rest before it grabs the window. Sampled
 * places are given in window points and must be scaled to the picture's pixels.
 */
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "location/AddressController.h"
#include "location/HeatMapViewC.h"
#include "location/MapTrackingController.h"

#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/MapConfig.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"

#include <QLineEdit>
#include <QPushButton>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// SetUp stores the same numbers again as texts for the last user location, so both must be changed
// together.
const QGeoCoordinate kCentre(51.4545, -2.5879);

// Each map screen as a person sees it, with the stand-in's tiles. DROVEL_SCREENSHOTS keeps the
// pictures (docs/screenshots); else they go with the test's home.
class MapScreenshots : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        // Must come before a map is shown, so that its tiles are asked from the simulator.
        ASSERT_TRUE(kit::MapTileStore::shared().setAddressTemplate(sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png")));
        kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "51.4545"}, {"longitude", "-2.5879"}});
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(kCentre); });
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }

    // Lets every camera move end and every tile arrive, then saves the window.
    QImage shoot(kit::MapView *map, const QString &name, const std::function<bool()> &ready = [] { return true; })
    {
        // The order matters: a camera that still moves can ask for new tiles, so the moves end
        // before the tiles are counted. The caller's condition comes after that, and the last
        // drain lets queued updates reach the window. The checks are EXPECT because GoogleTest's
        // fatal ones need a void function, so a picture is saved even after a failed wait.
        kit::Clock::advance(2);
        kit::Dispatch::drainMain();
        EXPECT_TRUE(waitUntil([map] { return map->pendingTileCount() == 0; }, 20000)) << "tiles from the stand-in";
        EXPECT_TRUE(waitUntil(ready));
        kit::Dispatch::drainMain();
        const QImage shot = kit::Screenshot::grab(&window);
        const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                             : test::testHome();
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        return shot;
    }

    // The colour at a map point, in the shot's own pixels.
    static QColor colourAt(const QImage &shot, kit::MapView *map, const QGeoCoordinate &where)
    {
        // From map coordinate to a point in the map view, then to the window, then to pixels. At a
        // ratio of 2, window point (100, 50) is pixel (200, 100).
        const QPointF p = map->mapTo(map->window(), map->pointForCoordinate(where)) * shot.devicePixelRatio();
        return shot.pixelColor(p.toPoint());
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
};

TEST_F(MapScreenshots, TrackingMapWithAPath)
{
    QVariantList path;
    // Nine points from 0.002 degrees south of the centre to 0.002 north. The factor 0.6 on even
    // steps makes the line zigzag: east by 0.0024 at step 3, 0.00192 at step 4 and 0.004 at step
    // 5.
    for (int i = 0; i <= 8; ++i)
        path << QVariantMap{{"Latitude", kCentre.latitude() - 0.002 + 0.0005 * i},
                            {"Longitude", kCentre.longitude() - 0.0025 + 0.0008 * i * (i % 2 ? 1 : 0.6)}};
    kit::UserDefaults::standard().setArray(keys::updatingPathLocationArray, path);
    auto *map = new MapTrackingController;
    stack->pushViewController(map, false);
    const QImage shot = shoot(map->googleMapView, QStringLiteral("tracking-map"));
    // The fifth of nine points has the centre's own latitude and is a corner of the line, so it
    // lies in view and on the stroke.
    const QColor onPath = colourAt(shot, map->googleMapView, map->path.at(4));
    // Bounds instead of the exact colour leave room for blending at the stroke's edge.
    EXPECT_GT(onPath.blue(), 200) << "the blue path";
    EXPECT_LT(onPath.red(), 80);
}

TEST_F(MapScreenshots, AddressPickerShowingTheAddressUnderThePin)
{
    auto agent = test::signInAgent();
    agent->mapConfig = std::make_shared<MapConfig>();
    agent->mapConfig->type = 0;
    agent->OstrelMaps->ios_fm_key = "fm-key";
    auto *picker = new AddressController;
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    stack->present(picker, false);
    ASSERT_TRUE(waitUntil([picker] { return picker->pickLocationButton->isEnabled(); }));
    const QImage shot = shoot(picker->googleMapView, QStringLiteral("address-picker"),
                              [picker] { return picker->pickLocationButton->isEnabled(); });
    EXPECT_EQ(picker->addressField->text(), "12 Harbour Road, Sample City");
    // The picker covers the window, so its geometry needs scaling to pixels but no mapping between
    // views.
    const QRect pin = picker->pinPointer->geometry();
    const QPoint head = QPoint(pin.center().x(), pin.top() + 5) * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(head), QColor(70, 149, 246)) << "the pin in the theme colour";
    // Six points in from the corner, to sample the button's fill and not its edge.
    const QPoint button = picker->pickLocationButton->geometry().topLeft() + QPoint(6, 6);
    EXPECT_EQ(shot.pixelColor(button * shot.devicePixelRatio()), QColor(70, 149, 246)) << "the pick button";
    const QPointF tip = picker->googleMapView->pointForCoordinate(picker->googleMapView->camera().target);
    // QRect::bottom() is one less than top plus height, so a tip exactly on the target can already
    // differ by 1.
    EXPECT_LE(std::abs(tip.y() - pin.bottom()), 2) << "the pin's tip marks the camera's target";
}

TEST_F(MapScreenshots, HeatMapOfADay)
{
    kit::Clock::setNow(QDateTime(QDate(2027, 1, 1), QTime(9, 30), Qt::UTC));
    auto *screen = new HeatMapViewC;
    stack->pushViewController(screen, false);
    // The layer exists before the reply does, so the wait is for its points; a picture taken
    // earlier could show bare tiles.
    ASSERT_TRUE(waitUntil([screen] { return !screen->heatmapLayer->weightedData().isEmpty(); }));
    const QImage shot = shoot(screen->mapView, QStringLiteral("heat-map"));
    // The camera is centred on a drawn task, so there is heat at this spot.
    const QColor hottest = colourAt(shot, screen->mapView, screen->mapView->camera().target);
    // A grey tile such as (200, 200, 200) gives 400 against 400 and fails; red or green laid over
    // it tips the sum.
    EXPECT_GT(hottest.red() + hottest.green(), 2 * hottest.blue()) << "green to red over the tiles";
}

} // namespace
