// The map view's frame on a phone (375 x 812 at pixel ratio 2) with its tiles in memory, 1,000
// markers with icons and one 10,000-point line, beside bare QPainter drawing the same tiles, icons and
// polygon; the same frame with a heat map whose picture is already worked out, beside bare QPainter
// blending a picture of the view's size; and one tile from the disk cache (read, decoded off the main
// thread, drawn) beside decoding the same PNG directly and drawing it.
// Goals: a frame under 16 ms and within 2x of bare QPainter; a disk tile within 2x of a direct decode,
// without a network request.
//
// Run with --benchmark_repetitions=7: the ratios are taken from the medians.
#include "PlatformSim.h"
#include "RatioReporter.h"
#include "SimTiles.h"

#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapView.h"
#include "kit/map/WebMercator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {
const QSize kScreen(375, 812);
constexpr double kRatio = 2;
const kit::CameraPosition kCamera{{51.4545, -2.5879}, 14, 0, 0};

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QImage frame()
{
    QImage image(kScreen * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    return image;
}

QPixmap markerIcon(int kind)
{
    QPixmap icon(24, 36);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv(kind * 60, 200, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    p.drawPolygon(QPolygonF({QPointF(4, 16), QPointF(12, 35), QPointF(20, 16)}));
    return icon;
}

// The stand-in, the tiles of the view in memory, the markers and the line.
struct Scene {
    QTemporaryDir home;
    drovel::sim::PlatformSim sim;
    kit::MapView map{kCamera};
    QList<std::pair<QRectF, QImage>> tiles; // for bare QPainter: what the map draws, where
    QList<std::pair<QPointF, QPixmap>> icons;
    QPolygonF polygon;
    QPen pen{QColor(70, 149, 246), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
    std::shared_ptr<kit::HeatMapLayer> heat = std::make_shared<kit::HeatMapLayer>();
    QImage heatPicture;

    Scene()
    {
        qputenv("DROVEL_HOME", home.path().toUtf8());
        sim.start();
        kit::MapTileStore::shared().setAddressTemplate(sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png"));
        map.resize(kScreen);
        map.grab();
        waitFor([this] { return map.pendingTileCount() == 0; });

        const int z = int(kCamera.zoom);
        const QPointF topLeft = map.coordinateForPoint({0, 0}).isValid() ? kit::WebMercator::project(map.coordinateForPoint({0, 0})) : QPointF();
        const QPointF bottomRight = kit::WebMercator::project(map.coordinateForPoint({qreal(kScreen.width()), qreal(kScreen.height())}));
        const double n = std::exp2(z);
        for (int ty = int(topLeft.y() * n); ty <= int(bottomRight.y() * n); ++ty)
            for (int tx = int(topLeft.x() * n); tx <= int(bottomRight.x() * n); ++tx) {
                const QPointF a = map.pointForCoordinate(kit::WebMercator::unproject(QPointF(tx / n, ty / n)));
                const QPointF b = map.pointForCoordinate(kit::WebMercator::unproject(QPointF((tx + 1) / n, (ty + 1) / n)));
                tiles.append({QRectF(a, b), kit::MapTileStore::shared().cachedTile({z, tx, ty, 0})});
            }

        QRandomGenerator random(7);
        QList<kit::HeatMapLayer::WeightedPoint> heatPoints;
        for (int i = 0; i < 1000; ++i) {
            const QPointF at(random.bounded(kScreen.width() + 100) - 50, random.bounded(kScreen.height() + 100) - 50);
            auto marker = std::make_shared<kit::MapMarker>(map.coordinateForPoint(at));
            marker->setIcon(markerIcon(i % 6));
            marker->setZIndex(i % 3);
            map.addMarker(marker);
            if (i % 2 == 0)
                heatPoints.append({marker->position(), 1});
        }
        for (const auto &marker : map.markers()) // drawing order
            icons.append({map.pointForCoordinate(marker->position()) - QPointF(12, 36), marker->icon()});
        QList<QGeoCoordinate> path;
        // A day's drive: a long route winding over the whole view, with a little GPS jitter.
        for (int i = 0; i < 10000; ++i) {
            const double t = i * 2 * M_PI / 10000;
            const QPointF at(187.5 + 170 * std::sin(3 * t) + random.bounded(1.0),
                             406 + 380 * std::sin(2 * t + 0.5) + random.bounded(1.0));
            polygon << at;
            path << map.coordinateForPoint(at);
        }
        auto line = std::make_shared<kit::MapPolyline>(path);
        line->setStrokeWidth(4);
        line->setStrokeColor(pen.color());
        map.addPolyline(line);

        heat->setRadius(100);
        heat->setGradient({{QColor(Qt::green), QColor(Qt::red)}, {0.2, 1.0}, 156});
        heat->setWeightedData(heatPoints);
        heatPicture = QImage(kScreen, QImage::Format_ARGB32_Premultiplied);
        heatPicture.fill(qPremultiply(qRgba(200, 120, 0, 160)));
    }

    // The polygon in one stroke, or (runs) in the map's runs of 65 points.
    void bare(QPainter &p, bool withHeat, bool runs = false) const
    {
        p.fillRect(QRect(QPoint(), kScreen), QColor(229, 227, 223));
        for (const auto &[rect, image] : tiles)
            p.drawImage(rect, image);
        if (withHeat) {
            p.setOpacity(0.7);
            p.drawImage(QPointF(0, 0), heatPicture);
            p.setOpacity(1);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        if (runs)
            for (qsizetype from = 0; from + 1 < polygon.size(); from += 64)
                p.drawPolyline(polygon.constData() + from, int(std::min<qsizetype>(65, polygon.size() - from)));
        else
            p.drawPolyline(polygon);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const auto &[at, icon] : icons)
            p.drawPixmap(at, icon);
    }
};

Scene &scene()
{
    static Scene s;
    return s;
}

void MapFrame(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frame();
    for (auto _ : state) {
        s.map.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(MapFrame)->Unit(benchmark::kMillisecond);

void BareFrame(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frame();
    for (auto _ : state) {
        QPainter p(&image);
        s.bare(p, false);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BareFrame)->Unit(benchmark::kMillisecond);

void BareFrameInRuns(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frame();
    for (auto _ : state) {
        QPainter p(&image);
        s.bare(p, false, true);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BareFrameInRuns)->Unit(benchmark::kMillisecond);

void MapHeatFrame(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frame();
    s.map.addHeatMap(s.heat);
    s.map.render(&image); // worked out once, before the clock starts
    const int computed = s.heat->computeCount();
    for (auto _ : state) {
        s.map.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["recomputed"] = s.heat->computeCount() - computed;
    s.map.removeHeatMap(s.heat);
}
BENCHMARK(MapHeatFrame)->Unit(benchmark::kMillisecond);

// Bare QPainter with the line in runs, as the map draws it (in one stroke it takes most of a second).
void BareHeatFrame(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frame();
    for (auto _ : state) {
        QPainter p(&image);
        s.bare(p, true, true);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BareHeatFrame)->Unit(benchmark::kMillisecond);

const kit::MapTileStore::Key kDiskTile{14, 8074, 5450, 0};

void DiskTile(benchmark::State &state)
{
    Scene &s = scene();
    kit::MapTileStore &store = kit::MapTileStore::shared();
    store.tile(kDiskTile, nullptr);
    waitFor([&] { return !store.cachedTile(kDiskTile).isNull(); }); // on the disk from here on
    const int requests = store.requestCount();
    QImage image(256, 256, QImage::Format_RGB32);
    for (auto _ : state) {
        store.clearMemory();
        QImage tile = store.tile(kDiskTile, nullptr);
        while (tile.isNull()) {
            QEventLoop loop;
            QObject::connect(&store, &kit::MapTileStore::tileArrived, &loop, &QEventLoop::quit);
            loop.exec();
            tile = store.cachedTile(kDiskTile);
        }
        QPainter p(&image);
        p.drawImage(0, 0, tile);
    }
    state.counters["requests"] = store.requestCount() - requests;
    (void)s;
}
BENCHMARK(DiskTile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void DecodeTile(benchmark::State &state)
{
    const QByteArray png = drovel::sim::simTilePng(kDiskTile.z, kDiskTile.x, kDiskTile.y);
    QImage image(256, 256, QImage::Format_RGB32);
    for (auto _ : state) {
        const QImage tile = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        QPainter p(&image);
        p.drawImage(0, 0, tile);
    }
}
BENCHMARK(DecodeTile)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        if (const auto t = r.time("MapFrame"))
            std::printf("map frame%s: %.2f ms (goal: under 16 ms)\n", r.repeated() ? " (median)" : "", *t);
        r.printRatio("frame, map view / bare QPainter, the line in one stroke", "MapFrame", "BareFrame");
        r.printRatio("frame, map view / bare QPainter, the line in runs", "MapFrame", "BareFrameInRuns");
        if (const auto t = r.time("MapHeatFrame"))
            std::printf("heat-map frame%s: %.2f ms\n", r.repeated() ? " (median)" : "", *t);
        r.printRatio("heat-map frame, map view / bare QPainter, the line in runs", "MapHeatFrame", "BareHeatFrame");
        r.printRatio("tile, from the disk cache / decoding the PNG", "DiskTile", "DecodeTile");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
