/*
 * Draws QR codes into images and checks that BarcodeScanner reads them back, from a single
 * picture, from frames handed in one by one and from image files in place of a camera. Decoding by
 * scanFrame goes on in the background and its result arrives through codesFound once the main
 * queue is drained. Tests therefore poll with a drain inside the wait, and move the kit Clock
 * where the scanner itself fetches the files. A last test checks the record Device keeps of sounds
 * and vibrations.
 */
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/media/BarcodeScanner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

// Must stand before the ZXing includes, since a macro has no effect on headers already read.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace kit;

namespace {

// A QR code of the text, made with ZXing's own writer, with a quiet zone.
QImage qrCode(const std::string &text, int size = 240)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, size, size);
    // Set modules become 0 and clear ones 255, so the values serve directly as black and white.
    const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, qRgb(matrix(x, y), matrix(x, y), matrix(x, y)));
    return image;
}

// A camera-sized frame with codes placed left to right.
QImage frameWith(const QList<QImage> &codes, QSize size = {1280, 720})
{
    QImage frame(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The white fill also makes a frame without codes a valid
    // empty picture.
    frame.fill(Qt::white);
    QPainter painter(&frame);
    // With 240 pixel codes the first starts at 60 and the second at 60 + 240 + 120 = 420, leaving
    // a white gap between them.
    int x = 60;
    for (const QImage &code : codes) {
        painter.drawImage(x, (size.height() - code.height()) / 2, code);
        x += code.width() + 120;
    }
    return frame;
}

TEST(BarcodeScannerTest, DecodesEveryCodeOfAFrame)
{
    const QList<BarcodeScanner::Code> codes = BarcodeScanner::decode(frameWith({qrCode("TRAY-1"), qrCode("Größe 2")}));
    ASSERT_EQ(codes.size(), 2);
    QStringList texts{codes[0].text, codes[1].text};
    // The order in which codes are found is not part of the check, so the texts are sorted first.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Größe 2", "TRAY-1"}));
    EXPECT_EQ(codes[0].format, "QRCode");
    EXPECT_TRUE(BarcodeScanner::decode(frameWith({})).isEmpty());
    EXPECT_TRUE(BarcodeScanner::decode(QImage()).isEmpty());
}

TEST(BarcodeScannerTest, OneFrameAtATimeAnsweredOnTheMainThread)
{
    BarcodeScanner scanner;
    QList<QList<BarcodeScanner::Code>> found;
    scanner.codesFound = [&](const QList<BarcodeScanner::Code> &codes) { found << codes; };
    // The large frame keeps the decoder busy long enough for the second call to meet it at work.
    const QImage big = frameWith({qrCode("SEAL-778")}, {4000, 3000});
    ASSERT_TRUE(scanner.scanFrame(big));
    EXPECT_FALSE(scanner.scanFrame(big)) << "dropped while the first is decoded";
    EXPECT_TRUE(found.isEmpty());
    ASSERT_TRUE(drovel::test::waitUntil([&] {
        Dispatch::drainMain();
        return !found.isEmpty();
    }));
    // One more drain would bring out a second result, had the dropped frame been decoded after
    // all.
    Dispatch::drainMain();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0][0].text, "SEAL-778");
    EXPECT_TRUE(scanner.scanFrame(frameWith({}))) << "free again";
}

TEST(BarcodeScannerTest, WithoutACameraReadsTheImageFiles)
{
    if (BarcodeScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    BarcodeScanner scanner;
    BarcodeScanner::setImageFiles({});
    EXPECT_FALSE(scanner.start()) << "neither a camera nor images";

    const QString path = QDir(drovel::test::testHome()).filePath("code.png");
    ASSERT_TRUE(frameWith({qrCode("PARCEL-42")}).save(path));
    BarcodeScanner::setImageFiles({path});
    QStringList texts;
    scanner.codesFound = [&](const QList<BarcodeScanner::Code> &codes) { texts << codes[0].text; };
    ASSERT_TRUE(scanner.start());
    // The files are read on the kit Clock, while decoding takes real time; hence an advance first
    // and a wait after it.
    Clock::advance(0.5);
    ASSERT_TRUE(drovel::test::waitUntil([&] {
        Dispatch::drainMain();
        return !texts.isEmpty();
    }));
    EXPECT_EQ(texts.first(), "PARCEL-42");
    scanner.stop(); // a stopped scanner reads no more files
    const auto before = texts.size();
    Clock::advance(5);
    // Waits out the full 300 with a drain at each poll, so a late result would still be counted.
    drovel::test::waitUntil([] {
        Dispatch::drainMain();
        return false;
    }, 300);
    EXPECT_EQ(texts.size(), before);
}

TEST(DeviceSounds, PlaysAreRecorded)
{
    Device::playSystemSound(1114);
    Device::vibrate();
    EXPECT_EQ(Device::playedSystemSounds(), QList<int>{1114});
    EXPECT_EQ(Device::vibrationCount(), 1);
}

} // namespace
