// The task's exported PDF kept and opened, against the bare Qt calls: a 5 MB PDF written whole to
// the agent's folder and shown with its first page drawn, against QSaveFile plus QPdfDocument
// drawing that page (goal: at most 1.5x).
#include "RatioReporter.h"

#include "state/ExportedPDF.h"
#include "state/Singleton.h"

#include "kit/ui/DocumentPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int pageWidth = 340; // the preview's page width

// A task PDF of about 5 MB: a photo-like first page (noise does not compress) and pages of text.
QByteArray exportedPdf()
{
    QImage photo(2150, 2150, QImage::Format_RGB32);
    // The seed is fixed, so both benchmarks, which call this function separately, get a first page
    // with the same pixels.
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        // A Format_RGB32 pixel is one 32-bit word with its top byte at 0xff, so a row can be
        // written as quint32 values and the OR below sets that byte over the random bits.
        auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer second, before the buffer is read.
        // The PDF's closing part is written when painting ends, so bytes taken earlier would not
        // make a complete document.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawText(QPointF(40, 40), QStringLiteral("Task #990001"));
        painter.drawImage(QRectF(40, 60, 500, 500), photo);
        for (int page = 0; page < 8; ++page) {
            writer.newPage();
            for (int row = 0; row < 40; ++row)
                painter.drawText(QPointF(40, 40 + row * 18), QStringLiteral("Line %1 of the task's history").arg(row));
        }
    }
    return buffer.data();
}

QString downloaded(const QTemporaryDir &dir, const QByteArray &pdf)
{
    const QString path = dir.filePath(QStringLiteral("download.tmp"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    return path;
}

void BareSaveAndDraw(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = downloaded(dir, exportedPdf());
    const QString target = dir.filePath(QStringLiteral("990001.pdf"));
    for (auto _ : state) {
        QFile in(source);
        in.open(QIODevice::ReadOnly);
        QSaveFile out(target);
        out.open(QIODevice::WriteOnly);
        out.write(in.readAll());
        // commit() puts the finished temporary file in the target's place, so the load below has
        // to come after it; before it the target is the previous round's file, or none in the
        // first round.
        out.commit();
        QPdfDocument pdf;
        pdf.load(target);
        const QSizeF points = pdf.pagePointSize(0);
        // The height follows the page's own proportions: a page of 595 by 842 points is drawn 340
        // wide and int(340 * 842 / 595) = 481 high.
        benchmark::DoNotOptimize(pdf.render(0, QSize(pageWidth, int(pageWidth * points.height() / points.width()))));
    }
}

void StoreAndOpenExport(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray pdf = exportedPdf();
    state.counters["MB"] = double(pdf.size()) / 1e6;
    const QString source = downloaded(dir, pdf);
    const QString target = drovel::Singleton::agentFilePath(QStringLiteral("990001.pdf"));
    for (auto _ : state) {
        drovel::storeExportedPDF(source, target);
        kit::DocumentPreview preview(target);
        benchmark::DoNotOptimize(preview.view());
    }
    // The target's path comes from agentFilePath() and not from dir, so it is removed here by name
    // once the loop is done.
    QFile::remove(target);
}

BENCHMARK(BareSaveAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreAndOpenExport)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Both variables are set before QApplication is made: Qt picks its platform plugin while the
    // application is constructed, and offscreen needs no display.
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("exported PDF stored and opened / bare save and draw (goal: at most 1.5x)", "StoreAndOpenExport",
                     "BareSaveAndDraw");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
