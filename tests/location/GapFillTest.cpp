/*
 * Feeds position fixes to the location tracker while a simulated directions service answers, and
 * checks which route points land in the queue between two fixes that lie far apart. The tracker
 * tests set the reply before the fixes that open a gap, wait until no route request is in flight,
 * and then read the queue. The closing test needs no tracker state: it hands reply objects
 * straight to the static parsers.
 */
#include "TrackerFixture.h"

#include "PolylineEncoder.h"
#include "state/ServerSettings.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QSet>

using namespace drovel;
using namespace drovel::test;

namespace {
const QString kDirections = QStringLiteral("maps/directions");

class GapFillTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        // The override and kDirections share the maps/ part, so a path changed here must be
        // changed there too. A refused override is a fatal failure in SetUp, which keeps
        // GoogleTest from running the test body.
        ASSERT_TRUE(ServerSettings::setMapServiceLoopbackOverride(sim.baseUrl() + QStringLiteral("maps/")));
    }
    // Waits on the count of requests and not on the queue, because a rejected reply adds no points
    // and would leave nothing to wait for. Callers assert the result before they look at the
    // queue.
    bool settleRoutes()
    {
        return waitUntil([&] { return tracker().routesInFlight() == 0; });
    }
    void replyWithRoute(const QList<sim::RoutePoint> &points)
    {
        // The encoded text sits at data.paths[0].points. The factor 1e5 keeps five decimals of a
        // degree, a grid of about 1.1 m in latitude, so positions that went through it are
        // compared within 1 m and not exactly.
        sim.setReply(kDirections, sim::SimReply::json({{"status", 200},
                                                       {"data", QJsonObject{{"paths", QJsonArray{QJsonObject{
                                                                    {"points", QString::fromLatin1(sim::encodePolyline(points, 1e5))}}}}}}}));
    }
};

// Points of a straight route north of the fixes' origin.
QList<sim::RoutePoint> routeNorth(int count, double fromMetres, double toMetres)
{
    QList<sim::RoutePoint> points;
    for (int i = 0; i < count; ++i) {
        // Both ends are included: 4 points from 200 to 401 lie at 200, 267, 334 and 401 m. The max
        // keeps a count of 1 from dividing by zero and then gives the start alone.
        const auto c = fixAt(fromMetres + (toMetres - fromMetres) * i / std::max(1, count - 1), 0).coordinate;
        points.append({c.latitude(), c.longitude()});
    }
    return points;
}

// Equal times pass the order check, but equal stamps do not: the set drops a repeated stamp and
// comes out smaller than the queue. An empty queue passes, so callers check the size as well.
bool inTimeOrderAndUnique()
{
    const auto &points = LocationTracker::shared().queue().points();
    QSet<QString> stamps;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0 && points[i].timeMSecs < points[i - 1].timeMSecs)
            return false;
        stamps.insert(points[i].tmStmp);
    }
    return stamps.size() == points.size();
}
} // namespace

TEST_F(GapFillTest, AJumpBeyondTwoHundredMetresIsFilledWithTheRouteBetweenTheFixes)
{
    replyWithRoute(routeNorth(4, 200, 401));
    feed(fixAt(0, 0));
    feed(fixAt(200, 10));
    EXPECT_TRUE(sim.requests(kDirections).isEmpty()) << "200 m is no gap";

    const kit::Location jump = fixAt(401, 40); // 201 m from the last
    feed(jump);
    ASSERT_TRUE(settleRoutes());
    ASSERT_EQ(tracker().queue().size(), 7);
    EXPECT_EQ(sim.requests(kDirections).size(), 1);
    const auto &points = tracker().queue().points();
    // Fix, fix, the four route points between the two fixes, the fix that jumped.
    for (int i = 2; i < 6; ++i) {
        const QJsonObject p = points[i].toJson();
        EXPECT_FALSE(p.contains("bearing"));
        EXPECT_EQ(p.value("status"), "1");
        EXPECT_EQ(p.value("bat_lvl"), 80);
        // Strictly between the fixes at 10 s and 40 s, so a route point cannot borrow the time of
        // either end.
        EXPECT_GT(points[i].timeMSecs, points[1].timeMSecs);
        EXPECT_LT(points[i].timeMSecs, points[6].timeMSecs);
    }
    EXPECT_TRUE(inTimeOrderAndUnique());
    // The last route point is the position and the reference.
    tracker().saveQueue();
    const QGeoCoordinate last = jump.coordinate;
    EXPECT_NEAR(LocationTracker::getLastUserLocation()->coordinate.distanceTo(last), 0, 1);
    EXPECT_NEAR(tracker().myLastLocation->coordinate.distanceTo(last), 0, 1);
}

TEST_F(GapFillTest, MalformedRoutesQueueNothing)
{
    struct Case {
        const char *name;
        QJsonObject reply;
    };
    // Each case gets one level further into the reply than the one before; the last has the right
    // shape and fails on the encoded text alone.
    const std::vector<Case> cases = {
        {"data not an object", {{"status", 200}, {"data", QJsonArray()}}},
        {"no paths", {{"status", 200}, {"data", QJsonObject{{"paths", QJsonArray()}}}}},
        {"points not a text", {{"status", 200}, {"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", 5}}}}}}}},
        {"a malformed value", {{"status", 200}, {"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", "_p~iF~ps|U_ulLnnqC_mqNvxq`@\x7f"}}}}}}}},
    };
    double t = 0;
    for (const Case &c : cases) {
        sim.setReply(kDirections, sim::SimReply::json(c.reply));
        // The simulator's list of requests grows over the cases, so the count is taken relative to
        // this one. One more request proves that the queue stays at two because of the reply, not
        // because the gap went unnoticed.
        const int before = sim.requests(kDirections).size();
        feed(fixAt(0, t));
        feed(fixAt(300, t + 20));
        ASSERT_TRUE(settleRoutes()) << c.name;
        EXPECT_EQ(sim.requests(kDirections).size(), before + 1) << c.name;
        EXPECT_EQ(tracker().queue().size(), 2) << c.name;
        // Empties the queue that the cases share, or the next one would find more than its own two
        // fixes.
        tracker().stopAndClearForSessionEnd();
        t += 60; // past the directions service's 6 s throttle
        kit::Clock::advance(60);
    }
}

TEST_F(GapFillTest, ARouteOfFiftyOnNineHundredEightyLeavesTheNewestThousand)
{
    // These end at 97.8 m and 9.78 s, in steps far below 200 m, so none of them opens a gap.
    for (int i = 0; i < 979; ++i)
        feed(fixAt(i * 0.1, i * 0.01, 5)); // 979 fixes, each 10 cm and 10 ms on
    replyWithRoute(routeNorth(50, 100, 500));
    feed(fixAt(600, 100)); // the 980th, 500 m on: the gap
    ASSERT_TRUE(settleRoutes());
    // 979 fixes, 50 route points and the jump make 1030, which is 30 over the limit. The last
    // stamp belongs to the fix at 100 s, so the cut is made at the old end.
    EXPECT_EQ(tracker().queue().droppedCount(), 30);
    EXPECT_EQ(tracker().queue().size(), 1000);
    EXPECT_EQ(tracker().queue().points().last().tmStmp, "1700000100000.0");
    EXPECT_TRUE(inTimeOrderAndUnique());
}

TEST_F(GapFillTest, AnInaccurateFixWhenTheRouteArrivesLeavesOutStatus)
{
    replyWithRoute(routeNorth(3, 0, 300));
    feed(fixAt(0, 0));
    feed(fixAt(300, 30));
    feed(fixAt(310, 31, 25)); // before the reply: the tracker's accuracy is now 25 m
    ASSERT_TRUE(settleRoutes());
    // Two fixes and three route points: the 25 m fix changes the accuracy that the route points
    // take but gets no place of its own.
    ASSERT_EQ(tracker().queue().size(), 5);
    for (const LocationPoint &p : tracker().queue().points()) {
        if (p.routePoint) {
            EXPECT_FALSE(p.toJson().contains("status"));
            EXPECT_EQ(p.accuracy, 25);
        }
    }
    // The route came after a newer fix: the reference stays with the jump's fix.
    EXPECT_EQ(tracker().myLastLocation->timestamp, fixAt(300, 30).timestamp);
}

TEST(RouteReplies, TheEncodedRouteIsTakenOnlyFromAReplyOfTheRightShape)
{
    const QString points = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";
    // An undefined distance leaves the key out, and a null overview stands for the good one, so a
    // case spoils one part and keeps the rest valid.
    auto google = [&](QJsonValue distance, QJsonValue overview = QJsonValue()) {
        QJsonObject leg;
        if (!distance.isUndefined())
            leg.insert("distance", distance);
        return QJsonObject{{"routes", QJsonArray{QJsonObject{
                                          {"legs", QJsonArray{leg}},
                                          {"overview_polyline", overview.isNull() ? QJsonObject{{"points", points}} : overview}}}}};
    };
    struct Case {
        const char *name;
        QJsonObject reply;
        bool found;
    };
    const std::vector<Case> cases = {
        {"whole distance", google(QJsonObject{{"value", 2452}}), true},
        {"distance with a fraction", google(QJsonObject{{"value", 2452.5}}), false},
        {"distance as text", google(QJsonObject{{"value", "2452"}}), false},
        {"no distance", google(QJsonValue::Undefined), false},
        {"distance not an object", google(2452), false},
        {"no overview", google(QJsonObject{{"value", 1}}, QJsonArray()), false},
        {"no routes", {{"routes", QJsonArray()}}, false},
        {"routes not a list", {{"routes", QJsonObject()}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocationTracker::routeFromGoogleReply(c.reply).has_value(), c.found) << c.name;
    // Comparing the optional with a text also fails when it is empty, so this checks both that a
    // route was found and that its text is unchanged.
    EXPECT_EQ(LocationTracker::routeFromGoogleReply(cases[0].reply), points);
    EXPECT_EQ(LocationTracker::routeFromMapServiceReply(
                  {{"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", points}}}}}}}),
              points);
    EXPECT_FALSE(LocationTracker::routeFromMapServiceReply({}));
}
