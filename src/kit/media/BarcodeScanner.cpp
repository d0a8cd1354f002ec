/*
 * Turns pictures from a camera or a list of image files into decoded barcode texts. start picks
 * the source, whose frames go to frameArrived for preview and to scanFrame for decoding on a
 * serial worker queue; codes return through the main thread to codesFound. The atomic busy flag,
 * shared with the worker, admits one frame at a time, and the generation number, touched on the
 * main thread, discards results that outlive a stop. Built without ZXing, decode finds nothing and
 * codesFound is not called.
 */
#include "kit/media/BarcodeScanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Shared.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <mutex>

#ifdef DROVEL_HAVE_ZXING
// Must come before the include: it makes the result's text a UTF-8 std::string, which
// QString::fromStdString expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

namespace kit {
namespace {
std::mutex g_mutex;

// Unset and empty differ: unset falls back to the environment variable, while an empty list means
// no pictures at all. Callers hold g_mutex; the reset function, registered once on first use,
// takes the lock itself.
std::optional<QStringList> &imageFilesSlot()
{
    static std::optional<QStringList> slot;
    static const bool registered = [] {
        Shared::registerReset([] {
            std::lock_guard lock(g_mutex);
            imageFilesSlot().reset();
        });
        return true;
    }();
    (void)registered;
    return slot;
}

constexpr double fileInterval = 0.5;
} // namespace

BarcodeScanner::BarcodeScanner(QObject *parent) : QObject(parent), m_queue(std::make_unique<SerialQueue>(QStringLiteral("barcode scanner"))) {}

BarcodeScanner::~BarcodeScanner()
{
    stop();
    // stop only makes pending answers void; the wait lets a decode in progress end before the
    // members go.
    m_queue->waitUntilIdle();
}

bool BarcodeScanner::hasCamera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

void BarcodeScanner::setImageFiles(const QStringList &paths)
{
    std::lock_guard lock(g_mutex);
    imageFilesSlot() = paths;
}

QStringList BarcodeScanner::imageFiles()
{
    std::lock_guard lock(g_mutex);
    if (imageFilesSlot())
        return *imageFilesSlot();
    return qEnvironmentVariable("DROVEL_SCANNER_IMAGES").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

bool BarcodeScanner::start()
{
    if (m_running)
        return true;
    // A camera takes precedence: with one present, image files are not read even if they were set.
    if (hasCamera()) {
        m_session = new QMediaCaptureSession(this);
        m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
        m_sink = new QVideoSink(this);
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (frameArrived)
                frameArrived(image);
            // The preview gets each valid frame, but one arriving during a decode goes no further.
            if (!isBusy())
                scanFrame(image);
        });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError && cameraFailed)
                cameraFailed(text);
        });
        m_camera->start();
        m_running = true;
        return true;
    }
    if (imageFiles().isEmpty())
        return false;
    m_running = true;
    m_nextFile = 0;
    QPointer<BarcodeScanner> self(this);
    m_fileTimer = Timer::scheduled(fileInterval, true, [self] {
        if (self)
            self->readNextFile();
    });
    readNextFile(); // the first picture at once, as a camera's first frame
    return true;
}

void BarcodeScanner::readNextFile()
{
    // Fetched anew on each tick, so a list changed while running takes effect at the next picture.
    const QStringList files = imageFiles();
    if (files.isEmpty())
        return;
    // The counter keeps rising and is wrapped by the current size: with three files, counts 0 to 4
    // read files 0, 1, 2, 0, 1. It advances before loading, so an unreadable file is passed over
    // until its next turn.
    const QImage image = LocalFiles::imageOutside(files.at(m_nextFile++ % files.size()));
    if (image.isNull())
        return;
    if (frameArrived)
        frameArrived(image);
    scanFrame(image);
}

void BarcodeScanner::stop()
{
    // A frame still being decoded answers nothing once stopped.
    ++m_generation;
    m_running = false;
    if (m_fileTimer)
        m_fileTimer->invalidate();
    m_fileTimer.reset();
    if (m_camera)
        m_camera->stop();
}

bool BarcodeScanner::scanFrame(const QImage &frame)
{
    bool expected = false;
    // Test and claim are one atomic step, so two callers cannot both get in. A null frame is
    // refused before the flag is touched, as no job would follow to clear it.
    if (frame.isNull() || !m_busy->compare_exchange_strong(expected, true))
        return false;
    QPointer<BarcodeScanner> self(this);
    m_queue->async([self, frame, busy = m_busy, generation = m_generation] {
        const QList<Code> codes = decode(frame);
        // Cleared before the answer is posted, so the next frame can be taken while these codes
        // still wait for the main thread.
        busy->store(false);
        if (codes.isEmpty())
            return;
        Dispatch::main([self, codes, generation] {
            // Compared on the main thread, where stop raises the number: a frame taken at
            // generation 3 is dropped once stop has made it 4, even if start has run again since.
            if (self && self->m_generation == generation && self->codesFound)
                self->codesFound(codes);
        });
    });
    return true;
}

QList<BarcodeScanner::Code> BarcodeScanner::decode(const QImage &image)
{
    QList<Code> codes;
#ifdef DROVEL_HAVE_ZXING
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return codes;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // QImage pads rows to a multiple of four bytes, so a grey picture 101 pixels wide has 104
    // bytes per line. Without the row length the reader would see each row shifted. The view only
    // points at the pixels, so grey must outlive it.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        codes.append({QString::fromStdString(result.text()), QString::fromStdString(ZXing::ToString(result.format()))});
    }
#else
    (void)image;
#endif
    return codes;
}

} // namespace kit
