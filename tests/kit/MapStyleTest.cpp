#include "kit/core/Bundle.h"
#include "kit/map/MapStyle.h"

#include <gtest/gtest.h>

using namespace kit;

TEST(MapStyle, RefusesWhatDoesNotParseWithAReason)
{
    const QList<QByteArray> refused{
        "not json",
        "{\"stylers\": []}",
        "[1]",
        "[{\"stylers\": 3}]",
        "[{\"featureType\": 4, \"stylers\": []}]",
        "[{\"stylers\": [\"color\"]}]",
        "[{\"stylers\": [{\"color\": \"#12\"}]}]",
        "[{\"stylers\": [{\"color\": \"blue\"}]}]",
        "[{\"stylers\": [{\"lightness\": 200}]}]",
        "[{\"stylers\": [{\"saturation\": \"-20\"}]}]",
        "[{\"stylers\": [{\"invert_lightness\": \"yes\"}]}]",
    };
    for (const QByteArray &json : refused) {
        QString error;
        EXPECT_FALSE(MapStyle::fromJson(json, &error).has_value()) << json.constData();
        EXPECT_FALSE(error.isEmpty()) << json.constData();
    }
    QString error;
    EXPECT_FALSE(MapStyle::fromFile(QStringLiteral("/no/such/style.json"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(MapStyle::fromJson("[]")->isIdentity());
}

TEST(MapStyle, TheShippedDarkLookRecoloursLandWaterAndTheRest)
{
    const QString path = Bundle::framework()->path(QStringLiteral("style"), QStringLiteral("json"));
    ASSERT_FALSE(path.isEmpty());
    QString error;
    const auto style = MapStyle::fromFile(path, &error);
    ASSERT_TRUE(style) << error.toStdString();
    EXPECT_EQ(style->backgroundColor(), QColor(0x1d, 0x2c, 0x4d));
    EXPECT_EQ(style->waterColor(), QColor(0x0e, 0x16, 0x26));
    EXPECT_TRUE(style->invertsLightness());

    EXPECT_EQ(style->apply(qRgb(170, 211, 223)), QColor(0x0e, 0x16, 0x26).rgb()) << "water";
    EXPECT_EQ(style->apply(qRgb(239, 233, 220)), QColor(0x23, 0x31, 0x4d).rgb()) << "land";
    EXPECT_GT(qGray(style->apply(qRgb(45, 45, 50))), 150) << "dark writing turns light";

    QImage tile(4, 1, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(170, 211, 223));
    tile.setPixel(1, 0, qRgb(239, 233, 220));
    const QImage styled = style->apply(tile);
    EXPECT_LE(std::abs(qBlue(styled.pixel(0, 0)) - 0x26), 4) << "through the table, close to the exact colour";
    EXPECT_LE(std::abs(qBlue(styled.pixel(1, 0)) - 0x4d), 4);
}
