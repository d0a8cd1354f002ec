// A 1280 x 720 camera frame holding one QR code, read through the scanner (worker decode, answer on
// the main thread) side by side with a bare ZXing read of the same frame. The goal: at most 1.2x.
#include "RatioReporter.h"

#include "kit/core/Dispatch.h"
#include "kit/media/BarcodeScanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Has to stand before the ZXing headers, as only headers included after it see it.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace {
const QImage &frame()
{
    static const QImage made = [] {
        // ToMatrix gives one byte per pixel, 0 for black and 255 for white, which the loop below
        // copies as equal red, green and blue.
        const auto matrix = ZXing::ToMatrix<uint8_t>(
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(std::string("PARCEL-4711-BAY-12"), 260, 260));
        QImage code(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < matrix.width(); ++x)
                code.setPixel(x, y, qRgb(matrix(x, y), matrix(x, y), matrix(x, y)));
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(QColor(235, 232, 226));
        // Centres a 260-pixel code: (1280 - 260) / 2 = 510 and (720 - 260) / 2 = 230. The
        // temporary painter ends with this statement, before the image is returned.
        QPainter(&image).drawImage(510, 230, code);
        return image;
    }();
    return made;
}

void BareRead(benchmark::State &state)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    for (auto _ : state) {
        // Converted inside the loop, so the bare read's time includes it. The view only points at
        // these bytes, so grey has to outlive ReadBarcodes.
        const QImage grey = frame().convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        auto results = ZXing::ReadBarcodes(view, hints);
        benchmark::DoNotOptimize(results);
    }
}

void ThroughScanner(benchmark::State &state)
{
    kit::BarcodeScanner scanner;
    bool found = false;
    scanner.codesFound = [&](const QList<kit::BarcodeScanner::Code> &) { found = true; };
    for (auto _ : state) {
        // Cleared before the frame goes in, or the wait would end at once on the previous
        // iteration's answer.
        found = false;
        scanner.scanFrame(frame());
        // The answer is delivered by draining the main queue on this thread. The wait ends only
        // when codesFound runs, so the frame has to hold a code the scanner can read.
        while (!found)
            kit::Dispatch::drainMain();
    }
}

BENCHMARK(BareRead)->Unit(benchmark::kMillisecond);
// Wall time sets the run count here, since the decode is on a worker thread. It is also the time
// RatioReporter compares by default.
BENCHMARK(ThroughScanner)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("scanner / bare read (goal: at most 1.2x)", "ThroughScanner", "BareRead");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
