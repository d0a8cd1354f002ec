/*
 * Decodes encoded route texts and checks the points, the failures and how far the reader moves
 * through the bytes. A text holds steps, latitude then longitude, each cut into five-bit chunks
 * offset by 63, so a point is the sum of the steps up to it and one bad value spoils everything
 * after it. decodeCoordinateValue() reads a single value and moves the position on;
 * decodePolylinePath() and decodePolylineLocations() turn a whole text into points or give
 * nullopt. The precision must be the one the text was encoded with, since it is the divisor of the
 * sums.
 */
#include "PolylineEncoder.h"

#include "kit/core/Clock.h"
#include "model/TaskDataModel.h"

#include <gtest/gtest.h>
#include <random>

using namespace drovel;

namespace {
// The example of the published format.
const QString kPublished = QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@");

struct Expected {
    double latitude;
    double longitude;
};

// The assertions leave only this helper, not the calling test, and the size check keeps the
// indexing below in range. The default tolerance allows for floating-point sums only; it is far
// below one unit of the encoding, 1e-5.
void expectPath(const std::optional<TaskDataModel::Path> &path, const QList<Expected> &points, double tolerance = 1e-9)
{
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(path->size(), points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(path->at(i).latitude(), points[i].latitude, tolerance) << "point " << i;
        EXPECT_NEAR(path->at(i).longitude(), points[i].longitude, tolerance) << "point " << i;
    }
}

// The position goes in as the index of the value's first byte and comes out past the bytes read.
// The value is scaled for precision 1e5.
std::variant<double, PolylineError> valueOf(const QByteArray &bytes, qsizetype &position)
{
    return TaskDataModel::decodeCoordinateValue(bytes.constData(), bytes.size(), position, 1e5);
}
} // namespace

TEST(PolylineDecoder, PublishedExampleAtBothPrecisions)
{
    // "_p~iF" has the chunks 0, 17, 31, 10 and 7, lowest first, which make 7700000. The lowest bit
    // is the sign, so the value is 3850000, and divided by 1e5 that is 38.5.
    expectPath(TaskDataModel::decodePolylinePath(kPublished, 1e5),
               {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}});
    // The same whole numbers with a divisor ten times larger: 3850000 now gives 3.85.
    expectPath(TaskDataModel::decodePolylinePath(kPublished, 1e6),
               {{3.85, -12.02}, {4.07, -12.095}, {4.3252, -12.6453}});
}

TEST(PolylineDecoder, LocationsCarryThePointsAndTheTimeOfDecoding)
{
    kit::Clock::advance(42);
    const auto locations = TaskDataModel::decodePolylineLocations(kPublished, 1e5);
    ASSERT_TRUE(locations.has_value());
    ASSERT_EQ(locations->size(), 3);
    EXPECT_NEAR(locations->at(2).coordinate.latitude(), 43.252, 1e-9);
    EXPECT_NEAR(locations->at(2).coordinate.longitude(), -126.453, 1e-9);
    for (const kit::Location &location : *locations) {
        // Exact equality needs a clock that stands still between the decoding and this check.
        EXPECT_EQ(location.timestamp, kit::Clock::now());
        EXPECT_LT(location.horizontalAccuracy, 0); // a route point has no accuracy of its own
    }
    // An empty text is a route without points, not a failure; nullopt is kept for a text that
    // cannot be read.
    const auto none = TaskDataModel::decodePolylineLocations(QString(), 1e5);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_FALSE(TaskDataModel::decodePolylineLocations(QStringLiteral("_p~iF"), 1e5).has_value());
}

TEST(PolylineDecoder, WholeTexts)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QList<Expected>> points; // nullopt: the text gives nil
    };
    // A sixth chunk that still asks for another makes the value unreadable, and good points before
    // it do not save the path. A text that ends inside a longitude is still read: "~" alone is
    // chunk 31, which is odd and so stands for -16, or -0.00016 degrees. A text that ends before a
    // longitude begins is refused.
    const QList<Case> cases = {
        {"empty text", QString(), QList<Expected>{}},
        {"one value, no longitude", QStringLiteral("_p~iF"), std::nullopt},
        {"last point without longitude", kPublished + QStringLiteral("_p~iF"), std::nullopt},
        {"six chunks all continuing", QStringLiteral("~~~~~~"), std::nullopt},
        {"six continuing chunks after good points", kPublished + QStringLiteral("~~~~~~??"), std::nullopt},
        // The longitude ends inside its value: read from the chunks present ("~ps|" of "~ps|U").
        {"cut-short longitude", QStringLiteral("_p~iF~ps|"), QList<Expected>{{38.5, -4.85664}}},
        {"cut-short single chunk", QStringLiteral("_p~iF~"), QList<Expected>{{38.5, -0.00016}}},
        // A space sits below the offset: chunk 1, continuing, then "?" ends the value (1 -> -1).
        {"byte below the offset", QStringLiteral(" ??"), QList<Expected>{{-0.00001, 0}}},
        // UTF-8 of a non-ASCII letter holds a byte the offset cannot take.
        {"byte from 128 to 190", QStringLiteral("_p~iF\u00e9"), std::nullopt},
        {"five-chunk values stay readable", QStringLiteral("____@?"), QList<Expected>{{5.24288, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = TaskDataModel::decodePolylinePath(c.text, 1e5);
        if (!c.points) {
            EXPECT_EQ(path, std::nullopt);
            continue;
        }
        expectPath(path, *c.points);
    }
}

TEST(PolylineDecoder, SingleValuesStayInsideTheBytes)
{
    struct Case {
        QByteArray bytes;
        bool readable;
        qsizetype endsAt;
    };
    // Bytes are taken as signed 8-bit numbers before 63 is subtracted. 0xBE is -66 and would give
    // -129, which does not fit, so it is refused; 0xBF is -65 and gives -128, which just fits.
    // This is why 128 to 190 fail and 191 upwards can be read.
    const QList<Case> cases = {
        {QByteArray("?"), true, 1},
        {QByteArray("_p~iF"), true, 5},
        {QByteArray("~~~~~~~"), false, 6}, // stops after the sixth chunk
        {QByteArray("~~~"), true, 3},       // cut short by the end
        {QByteArray("\x80"), false, 0},
        {QByteArray("\xbe"), false, 0},
        {QByteArray("?\xbe"), true, 1}, // a value that ends before the bad byte never reads it
        {QByteArray("\xbf"), true, 1},  // 191 - 63 wraps to -128: chunk 0, no continuation
        {QByteArray("\xdf?"), true, 2}, // 223 - 63 = -96 wraps: chunk 0, continuing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        qsizetype position = 0;
        const auto value = valueOf(c.bytes, position);
        EXPECT_EQ(std::holds_alternative<double>(value), c.readable);
        // After a failed read the position is only held to the bounds of the bytes, so endsAt
        // plays no part in those rows.
        if (c.readable) {
            EXPECT_EQ(position, c.endsAt);
        }
        EXPECT_LE(position, c.bytes.size());
    }
    // Starting right at the end is an error, not a zero value, and the position stays where it
    // was.
    qsizetype atEnd = 1;
    const auto pastEnd = valueOf(QByteArray("?"), atEnd);
    ASSERT_TRUE(std::holds_alternative<PolylineError>(pastEnd));
    EXPECT_EQ(std::get<PolylineError>(pastEnd), PolylineError::singleCoordinateDecodingError);
    EXPECT_EQ(atEnd, 1);
}

TEST(PolylineDecoder, EncoderRoundTripsAtBothPrecisions)
{
    // A wandering route across both hemispheres and the antimeridian's neighbourhood.
    std::mt19937 rng(7);
    // The engine starts from a constant, so a given standard library makes the same route on each
    // run and a failure can be repeated.
    std::uniform_real_distribution<double> step(-0.05, 0.05);
    QList<sim::RoutePoint> route{{-33.8688, 151.2093}, {0, 0}, {51.5074, -0.1278}, {-89.9, -179.9}, {89.9, 179.9}};
    sim::RoutePoint at{-1.28, 36.82};
    for (int i = 0; i < 500; ++i) {
        at.latitude += step(rng);
        at.longitude += step(rng);
        route.append(at);
    }
    // Both precisions matter for the length of values. The step from longitude 151.2093 to 0 takes
    // 25 bits at 1e5, which is five chunks, but 29 bits at 1e6, which needs a sixth. The largest
    // step, 359.8 degrees, is 719600000 after doubling at 1e6 and still fits the 30 bits of six
    // chunks.
    for (const double precision : {1e5, 1e6}) {
        SCOPED_TRACE(precision);
        const QByteArray encoded = sim::encodePolyline(route, precision);
        const auto path = TaskDataModel::decodePolylinePath(QString::fromLatin1(encoded), precision);
        ASSERT_TRUE(path.has_value());
        ASSERT_EQ(path->size(), route.size());
        // Half a unit of rounding, plus the floating-point sum along the route.
        const double tolerance = 0.5 / precision + 1e-9;
        for (qsizetype i = 0; i < route.size(); ++i) {
            EXPECT_NEAR(path->at(i).latitude(), route[i].latitude, tolerance) << "point " << i;
            EXPECT_NEAR(path->at(i).longitude(), route[i].longitude, tolerance) << "point " << i;
        }
    }
    // The encoder is also held to a known text, because an encoder and decoder sharing the same
    // mistake would still round-trip.
    EXPECT_EQ(sim::encodePolyline({{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}}, 1e5), kPublished.toLatin1());
}

TEST(PolylineDecoder, PointsOnTheLimitsSurviveTheSumsDrift)
{
    // Each route ends on a corner of the globe; summing its steps lands a hair past the limit
    // (-180.00000000000003, 90.00000000000001), which a coordinate cannot hold.
    struct Case {
        double precision;
        QList<double> latitudes;
        QList<double> longitudes;
    };
    const QList<Case> cases = {
        {1e5, {21.35188, 11.11933, -88.86482, 90.0}, {137.11511, -61.80782, -141.74733, -180.0}},
        {1e5, {23.37937, -67.84655, 14.00462, -90.0}, {130.61321, -107.48695, 66.48898, 180.0}},
        {1e6, {-10.579664, -80.166786, 26.226293, 90.0}, {-104.192533, 63.285689, 153.075777, -180.0}},
        {1e6, {61.410376, -54.357949, 79.22152, -90.0}, {113.663499, -45.410601, -5.031123, 180.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.precision);
        QList<sim::RoutePoint> route;
        // One index runs over both lists, so a case needs as many longitudes as latitudes.
        for (qsizetype i = 0; i < c.latitudes.size(); ++i)
            route.append({c.latitudes[i], c.longitudes[i]});
        const QString encoded = QString::fromLatin1(sim::encodePolyline(route, c.precision));
        const auto path = TaskDataModel::decodePolylinePath(encoded, c.precision);
        const auto locations = TaskDataModel::decodePolylineLocations(encoded, c.precision);
        ASSERT_TRUE(path.has_value() && locations.has_value());
        ASSERT_EQ(path->size(), route.size());
        for (qsizetype i = 0; i < route.size(); ++i) {
            // A coordinate is valid only within 90 degrees of latitude and 180 of longitude, so
            // even the smallest overshoot would make the point invalid.
            EXPECT_TRUE(path->at(i).isValid()) << "point " << i;
            EXPECT_TRUE(locations->at(i).coordinate.isValid()) << "point " << i;
        }
        // Compared exactly, with no tolerance: a sum of 90.00000000000001 must come back as 90.0
        // itself, not merely close to it.
        EXPECT_EQ(path->last().latitude(), route.last().latitude);
        EXPECT_EQ(path->last().longitude(), route.last().longitude);
        EXPECT_EQ(locations->last().coordinate, path->last());
    }
    // Further out than drift is not a point.
    EXPECT_FALSE(TaskDataModel::decodePolylinePath(QString::fromLatin1(sim::encodePolyline({{90.5, 0}}, 1e5)), 1e5)
                     ->first()
                     .isValid());
}
