#include "PlatformSim.h"
#include "support/TestEnvironment.h"

#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Screenshot.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kit;
using drovel::sim::PlatformSim;
using drovel::test::waitUntil;

namespace {
const QString kTiles = QStringLiteral("tiles/{z}/{x}/{y}.png");
const QColor kPlain(229, 227, 223);

// A map over the stand-in's tiles.
struct TiledMap {
    PlatformSim sim;
    MapView map{CameraPosition{{51.4545, -2.5879}, 12, 0, 0}};
    MapTileStore &store = MapTileStore::shared();

    TiledMap()
    {
        EXPECT_TRUE(sim.start());
        EXPECT_TRUE(store.setAddressTemplate(sim.baseUrl() + kTiles));
        map.resize(300, 300);
    }
    int tileRequests() const { return int(sim.requests().size()); }
    // Paints (which asks for the tiles) until none is loading.
    QImage settled()
    {
        map.grab();
        EXPECT_TRUE(waitUntil([this] { return map.pendingTileCount() == 0; }));
        return map.grab().toImage();
    }
    int plainPixels(const QImage &image) const
    {
        int plain = 0;
        for (int y = 0; y < image.height(); y += 10)
            for (int x = 0; x < image.width(); x += 10)
                plain += image.pixelColor(x, y) == kPlain ? 1 : 0;
        return plain;
    }
};
} // namespace

TEST(MapTiles, TheAddressIsASettingOfHttpsOrLoopbackWithOnlyNumbersFilledIn)
{
    MapTileStore &store = MapTileStore::shared();
    struct Case {
        QString address;
        bool accepted;
    };
    const QList<Case> cases{
        {QStringLiteral("https://tiles.example.net/{z}/{x}/{y}.png"), true},
        {QStringLiteral("http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png"), true},
        {QStringLiteral("http://[::1]:8080/{z}/{x}/{y}"), true},
        {QStringLiteral("http://tiles.example.net/{z}/{x}/{y}.png"), false},
        {QStringLiteral("https://user:secret@tiles.example.net/{z}/{x}/{y}"), false},
        {QStringLiteral("https://tiles.example.net/{z}/{x}.png"), false},
        {QStringLiteral("file:///tmp/{z}/{x}/{y}.png"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store.setAddressTemplate(c.address), c.accepted) << c.address.toStdString();
        EXPECT_EQ(store.addressTemplate().isEmpty(), !c.accepted) << c.address.toStdString();
    }
    ASSERT_TRUE(store.setAddressTemplate(QStringLiteral("https://tiles.example.net/{z}/{x}/{y}.png")));
    EXPECT_EQ(store.tileUrl(3, 5, 2).toString(), QStringLiteral("https://tiles.example.net/3/5/2.png"));
    EXPECT_TRUE(store.tileUrl(3, 8, 2).isEmpty()) << "outside the world";
    EXPECT_TRUE(store.tileUrl(-1, 0, 0).isEmpty());

    // Without an address the map is a plain background and asks nothing.
    ASSERT_TRUE(store.setAddressTemplate({}));
    MapView map;
    map.resize(200, 200);
    EXPECT_EQ(map.grab().toImage().pixelColor(100, 100), kPlain);
    EXPECT_EQ(store.requestCount(), 0);
}

TEST(MapTiles, LoadOverLoopbackThenFromTheDiskCacheWithTheStandInStopped)
{
    TiledMap t;
    const QImage online = t.settled();
    EXPECT_EQ(t.plainPixels(online), 0) << "every tile drawn";
    const int asked = t.tileRequests();
    EXPECT_GE(asked, 4);
    EXPECT_EQ(t.store.requestCount(), asked);
    EXPECT_GT(t.store.diskCacheSize(), 0);

    t.sim.stop();
    Reachability::shared().force(false);
    t.store.clearMemory();
    const QImage offline = t.settled();
    EXPECT_EQ(offline, online) << "the same tiles, from the disk";
    EXPECT_EQ(t.store.requestCount(), asked) << "without a request";
}

TEST(MapTiles, AServerDownSlowOrAnsweringGarbageLeavesPlaceholdersAndFillsInLater)
{
    TiledMap t;
    t.sim.setFailure(QStringLiteral("*"), drovel::sim::Failure::htmlBody); // 200, and not a picture
    QImage image = t.settled();
    EXPECT_GT(t.plainPixels(image), 0) << "placeholders where tiles failed";
    EXPECT_EQ(t.store.diskCacheSize(), 0) << "what is not a picture is not kept";
    const int asked = t.tileRequests();
    ASSERT_GT(asked, 0);
    t.map.grab();
    EXPECT_EQ(t.tileRequests(), asked) << "a failed tile is not asked again at once";

    // A slow server: requests held without an answer give up on the kit clock; the map still pans.
    t.sim.setFailure(QStringLiteral("*"), drovel::sim::Failure::timeout);
    Clock::advance(MapTileStore::retryAfter);
    t.map.grab();
    ASSERT_TRUE(waitUntil([&] { return t.sim.heldCount() > 0; }));
    CameraPosition panned = t.map.camera();
    panned.target = t.map.coordinateForPoint({250, 250});
    t.map.moveCamera(panned);
    EXPECT_FALSE(t.map.grab().isNull());
    Clock::advance(MapTileStore::requestTimeout);
    ASSERT_TRUE(waitUntil([&] { return t.map.pendingTileCount() == 0; }));

    // Back to normal: after the retry time the tiles fill in.
    t.sim.setFailure(QStringLiteral("*"), std::nullopt);
    Clock::advance(MapTileStore::retryAfter);
    EXPECT_EQ(t.plainPixels(t.settled()), 0);
}

TEST(MapTiles, TheDiskCacheStaysWithinItsLimit)
{
    TiledMap t;
    const qint64 limit = 120 * 1024;
    t.store.setDiskCacheLimit(limit);
    for (int step = 0; step < 6; ++step) {
        CameraPosition c = t.map.camera();
        c.target = t.map.coordinateForPoint({300 + 150, 150});
        t.map.moveCamera(c);
        t.settled();
    }
    EXPECT_GT(t.tileRequests(), 12);
    EXPECT_LE(t.store.diskCacheSize(), limit);
}

TEST(MapTiles, ScreenshotOfTilesALineAndMarkers)
{
    TiledMap t;
    t.map.resize(375, 640);
    t.map.moveCamera({{51.4545, -2.5879}, 13, 0, 0});
    QList<QGeoCoordinate> path;
    for (int i = 0; i <= 40; ++i)
        path << QGeoCoordinate(51.44 + 0.0007 * i + 0.002 * std::sin(i / 4.0), -2.62 + 0.0016 * i);
    auto line = std::make_shared<MapPolyline>(path);
    line->setStrokeWidth(5);
    line->setStrokeColor(QColor(70, 149, 246));
    t.map.addPolyline(line);
    for (const auto &[at, tint] : {std::pair{path.first(), QColor(42, 150, 112)}, {path[20], QColor()}, {path.last(), QColor(69, 19, 226)}}) {
        auto marker = std::make_shared<MapMarker>(at);
        marker->setTintColor(tint);
        marker->setTitle(QStringLiteral("Task %1").arg(t.map.markers().size() + 1));
        marker->setSnippet(QStringLiteral("12 Park Street"));
        t.map.addMarker(marker);
    }
    t.map.fitBounds(QGeoRectangle(path), QMarginsF(40, 90, 40, 80));
    t.map.setSelectedMarker(t.map.markers().last().get());
    t.map.setMyLocationEnabled(true);
    t.map.setMyLocationButtonEnabled(true);
    t.map.setMyLocation(Location{{51.452, -2.575}, 80});

    const QImage shot = t.settled();
    EXPECT_EQ(t.plainPixels(shot), 0);
    // DROVEL_SCREENSHOTS keeps the picture for a person to look at; else it goes with the test's home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    EXPECT_TRUE(Screenshot::save(shot, dir + QStringLiteral("/map-view.png")));

    const auto dark = MapStyle::fromFile(Bundle::framework()->path(QStringLiteral("style"), QStringLiteral("json")));
    ASSERT_TRUE(dark);
    t.map.setMapStyle(dark);
    const QImage styled = t.settled();
    EXPECT_LT(qGray(styled.pixel(10, 10)), 100) << "the dark look";
    EXPECT_TRUE(Screenshot::save(styled, dir + QStringLiteral("/map-view-dark.png")));
}
