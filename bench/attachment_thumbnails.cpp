// Thirty local 12-megapixel camera pictures decoded for the attachment strip's 82-point items, as
// its loader decodes them, side by side with a bare QImageReader asked for the same scaled size.
// The goal: at most 1.5x.
#include "RatioReporter.h"

#include "net/ImageLoader.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int pictures = 30;
const QSize item(164, 164); // 82 points at twice the pixels

QTemporaryDir &folder()
{
    // Local to the function, so the folder lives until the program exits and is then removed with
    // the pictures in it.
    static QTemporaryDir dir;
    return dir;
}

// Thirty 4000 x 3000 JPEGs of one photo-like picture (made once, copied).
const QStringList &files()
{
    // The lambda runs on the first call only; later calls return the same list of paths.
    static const QStringList made = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(70, 149, 246));
        gradient.setColorAt(1, QColor(15, 189, 52));
        painter.fillRect(photo.rect(), gradient);
        // The remainders keep each 100-pixel square inside the picture: i = 11 gives x = 4169 %
        // 3900 = 269, y = 2651 and hue 407 % 360 = 47.
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 379) % 3900, (i * 241) % 2900, 100, 100, QColor::fromHsv((i * 37) % 360, 160, 220));
        // Painting has to be over before save reads the picture.
        painter.end();
        const QString first = QDir(folder().path()).filePath(QStringLiteral("photo-0.jpg"));
        photo.save(first, "JPEG", 90);
        QStringList list{first};
        for (int i = 1; i < pictures; ++i) {
            const QString path = QDir(folder().path()).filePath(QStringLiteral("photo-%1.jpg").arg(i));
            // The same bytes under separate paths: each picture costs the same to decode, and the
            // encoder runs once.
            QFile::copy(first, path);
            list << path;
        }
        return list;
    }();
    return made;
}

void BareScaledRead(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : files()) {
            QImageReader reader(path);
            // Set before read(), so the JPEG decoder can scale while it decodes. Expanding covers
            // the item on both sides: 4000 x 3000 becomes 218 x 164, not 164 x 123.
            reader.setScaledSize(reader.size().scaled(item, Qt::KeepAspectRatioByExpanding));
            QImage image = reader.read();
            benchmark::DoNotOptimize(image);
        }
    }
}

void StripThumbnails(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : files()) {
            QImage image = drovel::ImageLoader::thumbnail(path, item);
            benchmark::DoNotOptimize(image);
        }
    }
}

BENCHMARK(BareScaledRead)->Unit(benchmark::kMillisecond);
BENCHMARK(StripThumbnails)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    // The platform is chosen while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Makes the pictures before any timing; otherwise the first timed loop to call files() would
    // pay for painting and encoding them.
    files();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("strip thumbnails / bare scaled read (goal: at most 1.5x)", "StripThumbnails", "BareScaledRead");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
