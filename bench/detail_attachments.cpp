// What the detail screen does with a picked picture and a picked document, side by side with the
// bare Qt calls: a 12-megapixel picture kept as the small JPEG file with its cache entry against
// QImageWriter at quality 10 (goal: at most 1.3x), and a 9.9 MB document copied into the agent's
// folder, until the screen has the copy's answer, against QFile::copy (goal: at most 1.5x).
#include "RatioReporter.h"

#include "detail/DetailController.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {
QImage picture()
{
    // A camera-sized picture with detail, so the encoder has real work.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 120));
    for (int i = 0; i < 400; ++i)
        painter.fillRect(QRect((i * 97) % 3900, (i * 53) % 2900, 100 + i % 50, 80 + i % 40),
                         QColor((i * 37) % 255, (i * 71) % 255, (i * 13) % 255));
    return image;
}

void BareImageWriter(benchmark::State &state)
{
    const QImage image = picture();
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("drovel-bench-picture.jpg"));
    for (auto _ : state) {
        QImageWriter writer(file, "jpeg");
        writer.setQuality(10);
        benchmark::DoNotOptimize(writer.write(image));
    }
    QFile::remove(file);
}

void KeepPickedPicture(benchmark::State &state)
{
    const QImage image = picture();
    for (auto _ : state) {
        const QString name = drovel::Auxillary::saveImageFile(QStringLiteral("4711_2026-12-14_10:00:00.png"), image);
        drovel::NetworkingHelper::shared().allImagesCache.setObject(name, image);
    }
}

const qint64 documentBytes = 9'900'000;

void BareFileCopy(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(documentBytes, 'd'));
    file.close();
    const QString target = dir.filePath(QStringLiteral("copy.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        benchmark::DoNotOptimize(QFile::copy(source, target));
    }
}

void CopyPickedDocument(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(documentBytes, 'd'));
    file.close();
    // Offline without keeping: the copy is all the screen does with the file.
    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(drovel::keys::appCaching, 0);
    auto task = drovel::TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 4711}, {"job_status", 4}});
    drovel::Singleton::shared().selectedTaskDetails = task;
    drovel::DetailController screen;
    const QString target = drovel::Singleton::agentFilePath(QStringLiteral("471120-report.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        screen.copyPickedDocument(QUrl::fromLocalFile(source), 2, 0, QStringLiteral("report.pdf"));
        // The copy runs on the pool and answers on the main thread: timed until the screen has
        // its answer, not only until it started.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        if (QFileInfo(target).size() != documentBytes) {
            state.SkipWithError("the document was not copied");
            return;
        }
        state.ResumeTiming();
    }
    QFile::remove(target);
}

BENCHMARK(BareImageWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepPickedPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BareFileCopy)->Unit(benchmark::kMillisecond);
// The copy runs on the pool: timed in real time, or the idle main thread sets the run count.
BENCHMARK(CopyPickedDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("picked picture kept / bare image writer (goal: at most 1.3x)", "KeepPickedPicture",
                     "BareImageWriter");
        r.printRatio("picked document copied / bare file copy (goal: at most 1.5x)", "CopyPickedDocument",
                     "BareFileCopy");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
