// A signature of forty strokes rendered from the pad and kept as the platform's small JPEG, side by
// side with a bare QPainter drawing the same path and QImage::save writing it. The goal: at most 1.5x.
#include "RatioReporter.h"

#include "attachments/SignatureView.h"
#include "state/Singleton.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {
// Both benchmarks get their drawing from sign(), which feeds a pad the same pan events, so they
// render identical strokes at the same size. The bare side takes only the finished path from its
// pad and does the painting and writing itself; the other side has the pad render and hands the
// image to Singleton. Strokes are entered before the timed loops, so only rendering and saving are
// measured.
const QSize padSize(345, 545);

void sign(drovel::SignaturView &pad)
{
    using Stroke = drovel::SignaturView::Stroke;
    // Strokes start 12 apart, from y = 40 to 40 + 39 * 12 = 508, and the wave adds at most 8, so
    // the lowest point stays inside the pad's height of 545.
    for (int stroke = 0; stroke < 40; ++stroke) {
        const double y = 40 + stroke * 12;
        pad.pan(Stroke::began, {20, y});
        for (int i = 1; i <= 30; ++i)
            pad.pan(Stroke::changed, {20 + i * 10.0, y + 8 * std::sin(i / 2.0)});
        pad.pan(Stroke::ended, {330, y});
    }
}

void BarePainterAndSave(benchmark::State &state)
{
    drovel::SignaturView pad;
    sign(pad);
    const QPainterPath path = pad.path;
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("drovel-bench-signature.png"));
    for (auto _ : state) {
        // Two pixels shorter than the pad, 345 by 543, to match the size the pad is asked to
        // render below.
        QImage image(padSize.width(), padSize.height() - 2, QImage::Format_RGB32);
        image.fill(QColor(35, 35, 35));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        // The painter must let go of the image before it is saved.
        painter.end();
        // The explicit format decides the encoding, so the file holds a JPEG of quality 10 despite
        // its .png name.
        image.save(file, "JPEG", 10);
    }
    QFile::remove(file);
}

void PadRenderAndKeep(benchmark::State &state)
{
    drovel::SignaturView pad;
    // The render size below is taken from the widget, so it needs its size before the loop.
    pad.resize(padSize);
    sign(pad);
    for (auto _ : state) {
        const QImage image = pad.renderImage(QSize(pad.width(), pad.height() - 2));
        QString name = drovel::Singleton::saveImageAsJPEG(QStringLiteral("4711_Signature.png"), image);
        benchmark::DoNotOptimize(name);
    }
}

BENCHMARK(BarePainterAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(PadRenderAndKeep)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("signature render and keep / bare painter and save (goal: at most 1.5x)", "PadRenderAndKeep",
                     "BarePainterAndSave");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
