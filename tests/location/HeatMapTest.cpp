/*
 * Opens the heat map screen against a simulated server and checks the day it asks for, the layer
 * it draws and where the camera goes. Pushing the screen sends the first request, so replies,
 * language and clock are set before open() and the result is waited for afterwards. Some tests
 * skip the network and pass a reply straight to the screen's handler. Banner texts are read
 * through the shared Singleton, after the main queue has run.
 */
#include "support/ServiceTest.h"

#include "location/HeatMapViewC.h"

#include "net/APIPaths.h"
#include "state/AgentPosition.h"
#include "state/Singleton.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ErrorView.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapView.h"
#include "kit/ui/ViewController.h"

#include "SimServices.h"

#include <QJsonArray>
#include <QLabel>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// Drains the main queue first, so a banner that still waits there is counted. No banner and a
// banner without a label both give an empty text, which is what the tests compare with when none
// should show.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

QJsonObject withData(const QJsonArray &records)
{
    return {{"status", 200}, {"data", records}};
}

// Takes JSON values rather than numbers, so a test can pass text, a number with trailing letters
// or an empty text as a coordinate.
QJsonObject record(const QJsonValue &latitude, const QJsonValue &longitude)
{
    return {{"job_latitude", latitude}, {"job_longitude", longitude}};
}

// The heat map pushed on a stack in a shown window, on 1 January 2027.
class HeatMap : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        // The screen takes its first day from this clock. On 1 January a single step back also
        // crosses month and year.
        kit::Clock::setNow(QDateTime(QDate(2027, 1, 1), QTime(9, 30), Qt::UTC));
        // The place the camera falls back to when a reply leaves no usable record.
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(30.7, 76.8)); });
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }

    HeatMapViewC *open()
    {
        auto *screen = new HeatMapViewC;
        stack->pushViewController(screen, false);
        return screen;
    }

    QJsonObject lastAsked() const { return lastParameters(api::heatMap); }

    // Asks the map and not the screen, because the layer object exists from the start, before
    // anything is drawn, and stays after it is taken off the map.
    bool layerShown(HeatMapViewC *screen) const
    {
        return screen->mapView->heatMaps().contains(screen->heatmapLayer);
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
};

TEST_F(HeatMap, AsksForEachShownDayWithEnglishMonthNamesWhateverTheDevicesLanguage)
{
    kit::Device::setPreferredLanguage(kit::Device::Language{"fr", {}, {}});
    HeatMapViewC *screen = open();
    EXPECT_EQ(screen->lblDateOnly->text(), "01-janv.-2027") << "the label keeps the device's language";
    EXPECT_EQ(screen->date, "01-Jan-2027");
    // The request is logged before its handler records the day, so wait on the days.
    ASSERT_TRUE(waitUntil([this] { return sim.services().heatMapDays().size() == 1; }));
    EXPECT_EQ(sim.services().heatMapDays(), QStringList{"01-Jan-2027"});
    EXPECT_EQ(lastAsked().value("end_date").toString(), "01-Jan-2027");
    // The default of -1 makes a missing or non-numeric value fail; a plain toInt() would turn it
    // into the expected 0.
    EXPECT_EQ(lastAsked().value("heatMap_type").toInt(-1), 0) << "no agent settings";
    EXPECT_EQ(lastAsked().value("access_token").toString(), sim::PlatformSim::defaultAccessToken);

    kit::Device::setPreferredLanguage(kit::Device::Language{"en", {}, "US"});
    auto agent = test::signInAgent();
    // Set while the screen is already open: the next request must carry 2, so the type is read
    // anew for a request and not kept from the first.
    agent->heatMap_type = 2;
    screen->btnBackDateOnly->click();
    EXPECT_EQ(screen->lblDateOnly->text(), "31-Dec-2026");
    ASSERT_TRUE(waitUntil([this] { return sim.services().heatMapDays().size() == 2; }));
    EXPECT_EQ(sim.services().heatMapDays().last(), "31-Dec-2026");
    EXPECT_EQ(lastAsked().value("heatMap_type").toInt(), 2);

    // Two steps from 31 December lead past the clock's own day, to 2 January.
    screen->btnForwardDateOnly->click();
    screen->btnForwardDateOnly->click();
    EXPECT_EQ(screen->date, "02-Jan-2027") << "days ahead can be shown";
}

TEST_F(HeatMap, TheLayerIsSetUpGreenToRed)
{
    HeatMapViewC *screen = open();
    ASSERT_TRUE(screen->heatmapLayer);
    EXPECT_EQ(screen->heatmapLayer->radius(), 100);
    EXPECT_EQ(screen->heatmapLayer->opacity(), 0.7);
    const auto gradient = screen->heatmapLayer->gradient();
    // Colours and start points pair up by index: green at 0.2, red at 1.0.
    EXPECT_EQ(gradient.colors, (QList<QColor>{QColor(0, 255, 0), QColor(255, 0, 0)}));
    EXPECT_EQ(gradient.startPoints, (QList<double>{0.2, 1.0}));
    EXPECT_EQ(gradient.colorMapSize, 156);
    EXPECT_EQ(screen->navigation->titleLabel->text(), "Heat Map");
}

TEST_F(HeatMap, ARepliedDayIsDrawnCentredOnItsLastPlacedTask)
{
    // Two numbers, two texts of which one has trailing letters, a latitude of 0, and no
    // coordinates. The first two are placed, and "76.82abc" is read as 76.82.
    sim.setReply(api::heatMap, sim::SimReply::json(withData(
                                   {record(30.70, 76.80), record("30.72", "76.82abc"), record(0, 76.9), QJsonObject()})));
    HeatMapViewC *screen = open();
    ASSERT_TRUE(waitUntil([&] { return layerShown(screen); }));
    const auto points = screen->heatmapLayer->weightedData();
    ASSERT_EQ(points.size(), 2) << "records at 0 or without coordinates are left out";
    EXPECT_EQ(points.at(1).coordinate, QGeoCoordinate(30.72, 76.82));
    EXPECT_EQ(points.at(0).intensity, 1.0);
    // The last placed task and not the middle of both, which would be 30.71, 76.81. The later
    // record at latitude 0 does not move the camera.
    EXPECT_EQ(screen->mapView->camera().target, QGeoCoordinate(30.72, 76.82));
    EXPECT_EQ(screen->mapView->camera().zoom, 13);
    EXPECT_EQ(bannerText(), QString());
}

TEST_F(HeatMap, RepliesWithoutPlacedTasks)
{
    HeatMapViewC *screen = open();
    // The reply to the opening request must be in before the handler is called by hand, or it
    // could arrive later and draw over what is checked.
    ASSERT_TRUE(waitUntil([&] { return layerShown(screen); })) << "the stand-in's day is drawn";

    // No "data" list: the map keeps what it shows.
    screen->onHeatMapResponse({{"status", 200}});
    // A list whose entries are not objects also leaves the layer as it is.
    screen->onHeatMapResponse(withData({1, 2}));
    EXPECT_TRUE(layerShown(screen));

    // A coordinate of 0 passes the filter but draws nothing, without a banner.
    screen->onHeatMapResponse(withData({record(0, 76.5)}));
    EXPECT_TRUE(screen->heatmapLayer->weightedData().isEmpty());
    // With nothing drawn, the camera still goes to this record's coordinate and not to the agent's
    // position.
    EXPECT_EQ(screen->mapView->camera().target, QGeoCoordinate(0, 76.5));
    EXPECT_EQ(bannerText(), QString());

    // An empty-text coordinate is filtered out: the banner, the agent's position, no layer.
    screen->onHeatMapResponse(withData({record("", 76.5)}));
    EXPECT_EQ(bannerText(), "No Data Found");
    EXPECT_FALSE(layerShown(screen));
    EXPECT_EQ(screen->mapView->camera().target, QGeoCoordinate(30.7, 76.8));
    EXPECT_EQ(screen->mapView->camera().zoom, 13);
}

TEST_F(HeatMap, AReplyForADayNoLongerShownIsDropped)
{
    sim.setReply(api::heatMap, sim::SimReply::json(withData({record(30.7, 76.8)})));
    // Holds the first day's request open. The failure is lifted before the day changes, so the
    // second request gets its answer while the first still waits.
    sim.setFailure(api::heatMap, sim::Failure::timeout);
    HeatMapViewC *screen = open();
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    sim.setFailure(api::heatMap, std::nullopt);
    sim.setReply(api::heatMap, sim::SimReply::json({{"status", 200}}));
    screen->previousDay();
    // Lets the second day's reply finish beside the held one, so the first day's reply comes last,
    // when another day is on show.
    ASSERT_TRUE(test::settleRepliesBeside(1));
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(test::settleReplies());
    kit::Dispatch::drainMain();
    EXPECT_FALSE(layerShown(screen));
    // The second day's reply has no list, so records found here could have come from the first day
    // alone.
    EXPECT_FALSE(screen->arrLatLong);
}

} // namespace
