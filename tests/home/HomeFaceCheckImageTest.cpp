// How a face picture is prepared for the comparison: the fitting box worked in single precision,
// the JPEG round trip and the bytes sent.
#include "home/FaceImage.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace drovel;

TEST(HomeFaceCheckImage, PicturesAreFittedInto400By300ByTheirRatio)
{
    struct Case {
        QSizeF in;
        QSizeF out;
    };
    const QList<Case> cases{
        {{800, 600}, {400, 300}},   // exactly the box's ratio
        {{600, 800}, {225, 300}},   // taller: height 300
        {{401, 100}, {400, 100.0f * 400.0f / 401.0f}}, // wider: width 400, height about 99.75
        {{300, 200}, {300, 200}},   // small enough: unchanged
        {{400, 300}, {400, 300}},
        {{100, 301}, {float(100.0f * 300.0f / 301.0f), 300}},
        {{4032, 3024}, {400, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.in.width()).arg(c.in.height()).toStdString());
        const QSizeF out = resizedFaceSize(c.in);
        EXPECT_FLOAT_EQ(float(out.width()), float(c.out.width()));
        EXPECT_FLOAT_EQ(float(out.height()), float(c.out.height()));
    }
}

TEST(HomeFaceCheckImage, ThePreparedPictureIsAJpegRoundTripAtTheFittedSize)
{
    QImage wide(401, 100, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const QImage prepared = resizedFaceImage(wide);
    EXPECT_EQ(prepared.size(), QSize(400, 100)); // 99.75 rows drawn: the last one partly covered

    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QImage kept = resizedFaceImage(small);
    EXPECT_EQ(kept.size(), QSize(300, 200));
    // Decoded from JPEG: close to the colour, no longer exact.
    const QColor pixel = kept.pixelColor(150, 100);
    EXPECT_NEAR(pixel.red(), 255, 8);
    EXPECT_NEAR(pixel.green(), 0, 8);

    EXPECT_TRUE(resizedFaceImage(QImage()).isNull());
}

TEST(HomeFaceCheckImage, TheComparisonReceivesJpegBytesAtALowerQuality)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QByteArray bytes = faceComparisonBytes(picture);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xD8"));
    QByteArray half;
    QBuffer buffer(&half);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 50);
    EXPECT_LT(bytes.size(), half.size());
    EXPECT_TRUE(faceComparisonBytes(QImage()).isEmpty());
}
