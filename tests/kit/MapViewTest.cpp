/*
 * Drives a MapView through its public calls and through synthetic touches, and checks it against
 * projection arithmetic, rendered pixels and the callbacks that a recording delegate collects. A
 * test that needs a map builds its own fixture, so camera, overlays and records start fresh. Where
 * time matters, a test steps the kit clock by hand, then drains the main queue before reading the
 * recorded willMove and idle calls; reading them earlier could miss calls still queued. Painting
 * is forced with grab(), which also brings heat maps up to date.
 */
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/map/MapViewDelegate.h"
#include "kit/map/WebMercator.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kit;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps what the map reports, in order, so a test can check both how often a callback came and
// what it carried. Markers and lines are kept as raw pointers for identity comparison; the tests'
// shared pointers own the objects.
struct Recorder : MapViewDelegate {
    QList<bool> willMoves;
    int changes = 0;
    QList<CameraPosition> idles;
    QList<QGeoCoordinate> taps;
    QList<MapMarker *> markerTaps;
    QList<MapPolyline *> lineTaps;
    // The answer didTapMarker gives: true says the tap has been dealt with, and the map then
    // leaves the marker unselected; false lets the map select it.
    bool consumeMarkers = false;

    void willMove(MapView &, bool gesture) override { willMoves << gesture; }
    // Counted, not stored: an animation reports many cameras on its way, and the tests need just a
    // lower bound on their number.
    void didChangeCameraPosition(MapView &, const CameraPosition &) override { ++changes; }
    void idleAtCameraPosition(MapView &, const CameraPosition &c) override { idles << c; }
    void didTapAtCoordinate(MapView &, const QGeoCoordinate &c) override { taps << c; }
    bool didTapMarker(MapView &, MapMarker &m) override
    {
        markerTaps << &m;
        return consumeMarkers;
    }
    void didTapPolyline(MapView &, MapPolyline &l) override { lineTaps << &l; }
};

// A phone-sized map at a camera, with a recording delegate.
struct MapFixture {
    MapView map;
    Recorder delegate;
    explicit MapFixture(const CameraPosition &camera = {{51.45, -2.59}, 12, 0, 0}) : map(camera)
    {
        // Puts the view's centre at (187.5, 406). The projection test measures offsets from 375 /
        // 2, so a new size here must be carried over there.
        map.resize(375, 812);
        map.setDelegate(&delegate);
    }
};

// A solid icon, so that one pixel read from the rendered map tells which of two overlapping
// markers was drawn on top.
QPixmap square(const QColor &color, int side = 20)
{
    QPixmap p(side, side);
    p.fill(color);
    return p;
}
} // namespace

TEST(MapProjection, RoundTripsClampAtTheLimitAndWrapTheAntimeridian)
{
    struct Case {
        QGeoCoordinate in;
        QGeoCoordinate out;
    };
    // Web Mercator stretches to infinity at the poles, so latitudes are held to this limit: 89.9
    // comes back as the limit and -90 as its negative.
    const double limit = WebMercator::maxLatitude;
    const QList<Case> cases{
        {{0, 0}, {0, 0}},
        {{51.4545, -2.5879}, {51.4545, -2.5879}},
        {{-33.8688, 151.2093}, {-33.8688, 151.2093}},
        {{limit, 10}, {limit, 10}},
        {{-limit, -10}, {-limit, -10}},
        {{89.9, 10}, {limit, 10}},     // beyond the limit: clamped
        {{-90, 10}, {-limit, 10}},
        {{10, 179.999}, {10, 179.999}},
        {{10, -180}, {10, -180}},
        {{10, 190}, {0, 0}},           // Qt holds no such coordinate: it is NaN, and NaN is the centre
    };
    for (const Case &c : cases) {
        const QGeoCoordinate back = WebMercator::unproject(WebMercator::project(c.in));
        EXPECT_NEAR(back.latitude(), c.out.latitude(), 1e-9) << c.in.toString().toStdString();
        // std::remainder folds the difference into the range -180 to 180, so -180 and 180, which
        // are one meridian, count as equal: a difference of 360 gives 0.
        EXPECT_NEAR(std::remainder(back.longitude() - c.out.longitude(), 360.0), 0, 1e-9) << c.in.toString().toStdString();
    }

    // Through the view: a camera just west of the antimeridian sees a point just east of it to its right.
    MapFixture f({{0, 179.9}, 10, 0, 0});
    // From 179.9 to 180 and on from -180 to -179.9 is 0.2 degrees east. Plain subtraction gives
    // -359.8 degrees and would put the point almost a world's width to the left.
    const QPointF across = f.map.pointForCoordinate({0, -179.9});
    // Longitude is linear in Mercator, so pixels per degree is the world's width at this zoom over
    // 360, whatever the latitude.
    const double pixelsPerDegree = WebMercator::worldSize(10) / 360;
    EXPECT_NEAR(across.x() - 375 / 2.0, 0.2 * pixelsPerDegree, 1e-6);
    for (const QPointF p : {QPointF(0, 0), QPointF(374, 811), QPointF(187.5, 406)}) {
        const QPointF again = f.map.pointForCoordinate(f.map.coordinateForPoint(p));
        EXPECT_NEAR(again.x(), p.x(), 1e-6);
        EXPECT_NEAR(again.y(), p.y(), 1e-6);
    }
    // Across the antimeridian the west edge has a positive longitude and the east edge a negative
    // one, so left exceeds right. QGeoRectangle::contains takes that wrap into account.
    const QGeoRectangle region = f.map.visibleRegion();
    EXPECT_GT(region.topLeft().longitude(), region.bottomRight().longitude()) << "crosses the antimeridian";
    EXPECT_TRUE(region.contains(QGeoCoordinate(0, -179.95)));
}

TEST(MapProjection, BadInputIsNormalisedNeverCrashes)
{
    MapFixture f;
    const QPointF nan = f.map.pointForCoordinate(QGeoCoordinate(kNaN, kNaN));
    EXPECT_TRUE(std::isfinite(nan.x()) && std::isfinite(nan.y()));
    // NaN needs handling of its own, because comparisons with it are false and an ordinary clamp
    // would let it through. Here the target becomes (0, 0), the NaN zoom the lowest zoom, the NaN
    // after it 0, and the angle of 400 the largest one permitted.
    f.map.moveCamera({QGeoCoordinate(kNaN, 500), kNaN, kNaN, 400});
    EXPECT_EQ(f.map.camera(), (CameraPosition{{0, 0}, CameraPosition::minZoom, 0, CameraPosition::maxViewingAngle}));

    // Nothing to fit keeps the camera; one point goes to that point at the highest zoom.
    const CameraPosition before = f.map.camera();
    // Latitude 95 lies past the pole, which makes that QGeoCoordinate invalid too, so the list
    // holds nothing to fit.
    EXPECT_EQ(f.map.cameraForCoordinates({QGeoCoordinate(kNaN, 1), QGeoCoordinate(95, 1)}), before);
    // A single point has no extent to work a zoom out from, so the ceiling passed as the third
    // argument, 17, is used as it stands.
    const CameraPosition one = f.map.cameraForCoordinates({{51.45, -2.59}}, {}, 17);
    EXPECT_NEAR(one.target.latitude(), 51.45, 1e-9);
    EXPECT_NEAR(one.target.longitude(), -2.59, 1e-9);
    EXPECT_EQ(one.zoom, 17);

    // Lines without points, markers without a place, a heat map without data: drawn as nothing.
    f.map.addPolyline(std::make_shared<MapPolyline>());
    f.map.addPolyline(std::make_shared<MapPolyline>(QList<QGeoCoordinate>{QGeoCoordinate(kNaN, 0), {95, 1}}));
    f.map.addMarker(std::make_shared<MapMarker>(QGeoCoordinate(kNaN, kNaN)));
    f.map.addHeatMap(std::make_shared<HeatMapLayer>());
    EXPECT_FALSE(f.map.grab().isNull());
}

TEST(MapCamera, FitsBoundsInsideInsetsAndPadding)
{
    MapFixture f;
    f.map.setPadding(QMarginsF(0, 40, 0, 120));
    const QGeoCoordinate a(51.50, -2.70), b(51.40, -2.45);
    const QMarginsF insets(20, 30, 20, 95);
    f.map.fitBounds(QGeoRectangle(QList<QGeoCoordinate>{a, b}), insets);
    // Padding and insets add up. Padding leaves 375 by 652 of the view, and the insets then leave
    // 335 by 527 with its corner at (20, 70).
    const QRectF area = QRectF(f.map.rect()).marginsRemoved(f.map.padding()).marginsRemoved(insets);
    const QPointF pa = f.map.pointForCoordinate(a), pb = f.map.pointForCoordinate(b);
    const QRectF fitted = QRectF(pa, pb).normalized();
    EXPECT_TRUE(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(fitted)) << "inside the insets";
    // The box spans 0.25 degrees of longitude and 0.10 of latitude, which Mercator stretches by 1
    // / cos(51.45°) to about 0.16. It is wider than tall while the area is taller than wide, so
    // the width settles the zoom.
    EXPECT_NEAR(fitted.width(), area.width(), 0.5) << "as large as fits: the width binds here";
    EXPECT_NEAR(fitted.center().x(), area.center().x(), 0.5);
    EXPECT_NEAR(fitted.center().y(), area.center().y(), 0.5);
    kit::Dispatch::drainMain();
    // The flag is false because code moved the camera, not a finger. A jump still reports one
    // start and one idle.
    EXPECT_EQ(f.delegate.willMoves, QList<bool>{false});
    EXPECT_EQ(f.delegate.idles.size(), 1);
}

TEST(MapCamera, ATransactionMovesAsOneOnTheKitClock)
{
    MapFixture f;
    const CameraPosition start = f.map.camera();
    // The three calls have to merge into one move of one second, hence a single willMove and no
    // idle until the end.
    f.map.transaction(1.0, [&] {
        f.map.animateToLocation({51.40, -2.50});
        f.map.animateToZoom(16);
        f.map.animateToViewingAngle(45);
    });
    kit::Dispatch::drainMain();
    EXPECT_EQ(f.delegate.willMoves, QList<bool>{false});
    EXPECT_TRUE(f.delegate.idles.isEmpty());

    // Halfway. The bounds leave room for the shape of the easing: zoom goes from 12 to 16 and must
    // lie between 13 and 15, the angle goes from 0 to 45 and must lie between 5 and 40.
    Clock::advance(0.5);
    kit::Dispatch::drainMain();
    const CameraPosition middle = f.map.camera();
    EXPECT_TRUE(f.map.isAnimating());
    EXPECT_GT(middle.zoom, start.zoom + 1);
    EXPECT_LT(middle.zoom, 15);
    EXPECT_GT(middle.viewingAngle, 5);
    EXPECT_LT(middle.viewingAngle, 40);
    EXPECT_LT(middle.target.latitude(), start.target.latitude());
    EXPECT_GT(middle.target.latitude(), 51.40);
    EXPECT_TRUE(f.delegate.idles.isEmpty());

    // Makes 1.1 seconds in total, past the end, so zoom and angle must have landed exactly on
    // their targets.
    Clock::advance(0.6);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(f.map.isAnimating());
    ASSERT_EQ(f.delegate.idles.size(), 1);
    EXPECT_NEAR(f.delegate.idles[0].target.latitude(), 51.40, 1e-9);
    EXPECT_EQ(f.delegate.idles[0].zoom, 16);
    EXPECT_EQ(f.delegate.idles[0].viewingAngle, 45);
    EXPECT_EQ(f.delegate.willMoves.size(), 1);
    // The clock took two steps, yet more than 30 changes are expected, so the frames inside a step
    // have to be reported too.
    EXPECT_GT(f.delegate.changes, 30);

    // Outside a transaction, a second animation joins the one under way instead of undoing it.
    f.map.animateToZoom(10);
    Clock::advance(0.1);
    f.map.animateToViewingAngle(0);
    Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(f.map.camera().zoom, 10);
    EXPECT_EQ(f.map.camera().viewingAngle, 0);
    EXPECT_EQ(f.delegate.willMoves.size(), 2);
    EXPECT_EQ(f.delegate.idles.size(), 2);
}

TEST(MapOverlays, TapsHitTheTopMarkerByZIndexThenLinesThenTheMap)
{
    MapFixture f;
    const QGeoCoordinate at(51.45, -2.59);
    auto first = std::make_shared<MapMarker>(at), second = std::make_shared<MapMarker>(at);
    first->setIcon(square(Qt::red));
    second->setIcon(square(Qt::blue));
    first->setTitle(QStringLiteral("First"));
    f.map.addMarker(first);
    f.map.addMarker(second);
    // Ten pixels up is the middle of a 20 pixel icon whose foot is at the coordinate, which keeps
    // the tap clear of the icon's edges.
    const QPoint onMarker = (f.map.pointForCoordinate(at) - QPointF(0, 10)).toPoint();
    EXPECT_EQ(f.map.markerAt(onMarker), second.get()) << "equal z-index: the later one is on top";
    first->setZIndex(99);
    EXPECT_EQ(f.map.markerAt(onMarker), first.get());
    EXPECT_EQ(f.map.grab().toImage().pixelColor(onMarker), QColor(Qt::red)) << "and drawn on top";

    // The delegate's answer decides whether the map selects the marker.
    f.delegate.consumeMarkers = true;
    Touch::tap(&f.map, onMarker);
    EXPECT_EQ(f.delegate.markerTaps, QList<MapMarker *>{first.get()});
    EXPECT_EQ(f.map.selectedMarker(), nullptr);
    // Taps close together in time and place make a double tap, so the taps in this test are kept a
    // second apart.
    Clock::advance(1);
    f.delegate.consumeMarkers = false;
    Touch::tap(&f.map, onMarker);
    EXPECT_EQ(f.map.selectedMarker(), first.get());

    // A tappable line answers; a line that is not tappable lets the tap through to the map.
    const QGeoCoordinate west = f.map.coordinateForPoint({40, 600}), east = f.map.coordinateForPoint({340, 600});
    // Both ends are at height 600, so the line is level and the tap at 604 lies 4 pixels from its
    // middle. The stroke reaches 2 pixels to either side, so a hit needs some tolerance beyond it.
    auto line = std::make_shared<MapPolyline>(QList<QGeoCoordinate>{west, east});
    line->setStrokeWidth(4);
    f.map.addPolyline(line);
    Clock::advance(1);
    Touch::tap(&f.map, {190, 604});
    EXPECT_TRUE(f.delegate.lineTaps.isEmpty());
    ASSERT_EQ(f.delegate.taps.size(), 1);
    EXPECT_NEAR(f.delegate.taps[0].latitude(), f.map.coordinateForPoint({190, 604}).latitude(), 1e-9);
    EXPECT_EQ(f.map.selectedMarker(), nullptr) << "a tap on the map deselects";
    line->setTappable(true);
    Clock::advance(1);
    Touch::tap(&f.map, {190, 604});
    EXPECT_EQ(f.delegate.lineTaps, QList<MapPolyline *>{line.get()});

    // Cleared: nothing is hit, and the handles stay usable.
    f.map.clear();
    EXPECT_EQ(f.map.markerAt(onMarker), nullptr);
    EXPECT_EQ(first->map(), nullptr);
    // The marker belongs to no map now, so the setter has to work without one, and adding the
    // marker again must go as for a new one.
    first->setZIndex(1);
    f.map.addMarker(first);
    EXPECT_EQ(f.map.markers().size(), 1);
}

TEST(MapGestures, DragPansDoubleTapZoomsEachWithOneWillMoveAndOneIdle)
{
    MapFixture f;
    // A pan is right when the coordinate first under the finger stays under it: taken at (100,
    // 300), it must end at (160, 380), with no distance lost before the touch counts as a drag.
    const QGeoCoordinate grabbed = f.map.coordinateForPoint({100, 300});
    Touch::press(&f.map, {100, 300});
    Touch::move(&f.map, {130, 330});
    Touch::move(&f.map, {160, 380});
    kit::Dispatch::drainMain();
    EXPECT_TRUE(f.delegate.idles.isEmpty()) << "no idle while the finger is down";
    Touch::release(&f.map, {160, 380});
    kit::Dispatch::drainMain();
    const QPointF now = f.map.pointForCoordinate(grabbed);
    EXPECT_NEAR(now.x(), 160, 1e-6);
    EXPECT_NEAR(now.y(), 380, 1e-6);
    EXPECT_EQ(f.delegate.willMoves, QList<bool>{true});
    EXPECT_EQ(f.delegate.idles.size(), 1);
    EXPECT_TRUE(f.delegate.taps.isEmpty());

    Clock::advance(1);
    const double zoom = f.map.camera().zoom;
    const QGeoCoordinate under = f.map.coordinateForPoint({202, 201});
    Touch::tap(&f.map, {200, 200});
    Clock::advance(0.1);
    // 0.1 seconds and about 2 pixels from the first tap, near enough for a double tap. The zoom is
    // anchored here, so it is the coordinate under (202, 201) that must not move.
    Touch::tap(&f.map, {202, 201});
    Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_NEAR(f.map.camera().zoom, zoom + 1, 1e-9);
    EXPECT_NEAR(f.map.pointForCoordinate(under).x(), 202, 1e-6) << "zoomed about the tap";
    EXPECT_EQ(f.delegate.taps.size(), 1) << "the second tap of a double tap is no tap";
    EXPECT_EQ(f.delegate.willMoves, (QList<bool>{true, true}));
    EXPECT_EQ(f.delegate.idles.size(), 2);
}

TEST(MapHeatMap, WorkedOutAgainOnlyWhenDataOrZoomChange)
{
    MapFixture f;
    auto layer = std::make_shared<HeatMapLayer>();
    layer->setRadius(100);
    HeatMapLayer::Gradient gradient{{QColor(Qt::green), QColor(Qt::red)}, {0.2, 1.0}, 156};
    EXPECT_TRUE(layer->setGradient(gradient));
    EXPECT_FALSE(layer->setGradient({{QColor(Qt::green)}, {0.2, 1.0}, 156})) << "colours and start points differ";
    EXPECT_FALSE(layer->setGradient({{QColor(Qt::green), QColor(Qt::red)}, {0.6, 0.2}, 156})) << "not rising";
    // The point with the NaN latitude is dropped on entry, which leaves two of the three.
    layer->setWeightedData({{{51.45, -2.59}, 1}, {{51.451, -2.591}, 1}, {{kNaN, 0}, 1}});
    EXPECT_EQ(layer->weightedData().size(), 2);
    f.map.addHeatMap(layer);

    const QImage first = f.map.grab().toImage();
    EXPECT_EQ(layer->computeCount(), 1);
    // Sampled midway between the two points, where both contribute within the radius of 100.
    const QColor hot = first.pixelColor(f.map.pointForCoordinate({51.4505, -2.5905}).toPoint());
    EXPECT_GT(hot.red(), hot.green()) << "red where the points are";
    CameraPosition moved = f.map.camera();
    // The new target is 12.5 pixels right of the centre and 14 below it. The zoom stays, so the
    // computed picture can be drawn again at another place.
    moved.target = f.map.coordinateForPoint({200, 420});
    f.map.moveCamera(moved);
    f.map.grab();
    EXPECT_EQ(layer->computeCount(), 1) << "a pan redraws the same picture";
    // A new zoom changes how far apart the points lie in pixels, so the picture no longer fits and
    // has to be worked out again.
    moved.zoom += 1;
    f.map.moveCamera(moved);
    f.map.grab();
    EXPECT_EQ(layer->computeCount(), 2);
    layer->setWeightedData({{{51.45, -2.59}, 2}});
    f.map.grab();
    EXPECT_EQ(layer->computeCount(), 3);
    f.map.removeHeatMap(layer);
    EXPECT_TRUE(f.map.heatMaps().isEmpty());
}
