/*
 * Renders the home map in a real window over simulated tiles, saves a picture and checks a few
 * facts that don't depend on exact pixels, such as line and marker counts, button fades and the
 * card's place. Set-up fills the home's list and the shared route lines directly, without a task
 * load. The marker test draws from those, while the summary test waits for lines to appear on the
 * map. Both take their picture through the same step, which waits for outstanding tiles first.
 */
#include "HomeMapTestFixture.h"
#include "SimDayGenerator.h"

#include "location/PathSummaryView.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "widgets/JobListTable.h"

#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapTileStore.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QLabel>

using namespace drovel;

namespace {

// The home map as the agent sees it over the stand-in's tiles and its generated Melbourne day.
// DROVEL_SCREENSHOTS keeps the pictures (docs/screenshots); else they go with the test's home.
class HomeMapScreenshots : public test::HomeMapFixture {
protected:
    void SetUp() override
    {
        HomeMapFixture::SetUp();
        ASSERT_TRUE(kit::MapTileStore::shared().setAddressTemplate(sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png")));
        const sim::GeneratedDay day = sim::generateDay(QDate(2026, 3, 2));
        // Stops after six groups, to match the six route lines stored below; the marker test
        // expects exactly six polylines.
        for (const QJsonValue &group : day.routedTasks) {
            QList<TaskPtr> tasks;
            for (const QJsonValue &task : group.toArray())
                tasks << TasksAssignedToDate::initWithJSON(task.toObject());
            home->filteredTasksListArray << tasks;
            if (home->filteredTasksListArray.size() == 6)
                break;
        }
        QJsonArray routes;
        for (int i = 0; i < 6 && i < day.polylines.size(); ++i)
            routes << day.polylines[i];
        NetworkingHelper::shared().polylines = routes;
    }

    QImage shoot(const QString &name)
    {
        // Time passes before the tile count is read, since a count of zero means nothing until the
        // map has asked for its tiles.
        settle(3);
        EXPECT_TRUE(test::waitUntil([this] { return map().pendingTileCount() == 0; }, 20000)) << "tiles from the stand-in";
        settle();
        const QImage shot = kit::Screenshot::grab(&window);
        const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                             : test::testHome();
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        return shot;
    }
};

TEST_F(HomeMapScreenshots, MarkersAndTheDaysRoutes)
{
    home->hasRouting = 1;
    home->drawRoutePolylines();
    home->addTaskMarkers();
    settle();
    QList<QGeoCoordinate> points;
    // Entries without a location have no marker, so leaving them out here is what makes the marker
    // count below equal points.size().
    for (const auto &model : home->locationMarkerModel)
        if (model.location)
            points << *model.location;
    ASSERT_GT(points.size(), 5);
    home->selectTaskMarker(0, false);
    settle();
    // The camera is fitted after the selection, so the final view holds all the points even if
    // selecting moved the map.
    map().moveCamera(map().cameraForCoordinates(points, QMarginsF(30, 60, 30, 60)));
    // The map alone: the list sheet would cover it.
    if (home->runningJobsView)
        home->runningJobsView->hide();
    const QImage shot = shoot(QStringLiteral("home-map"));
    EXPECT_EQ(map().polylines().size(), 6);
    EXPECT_EQ(map().markers().size(), points.size());
    // A marker stands above its coordinate, so 12 units up lands on the icon and not on its tip.
    const QPointF onMarker = map().pointForCoordinate(points.first()) + QPointF(0, -12);
    // The point goes from map to window coordinates and then to image pixels: at a device pixel
    // ratio of 2, window point (100, 200) is read at pixel (200, 400). Plain white there would
    // mean that nothing was painted.
    EXPECT_NE(shot.pixelColor((map().mapTo(map().window(), onMarker) * shot.devicePixelRatio()).toPoint()),
              QColor(Qt::white));
}

TEST_F(HomeMapScreenshots, TravelSummaryCardWithItsPath)
{
    home->showTravelSummary();
    ASSERT_TRUE(test::waitUntil([this] { return !map().polylines().isEmpty(); }));
    settle(4); // the card's counters run to their totals
    ASSERT_TRUE(home->pathSummaryView);
    shoot(QStringLiteral("home-summary"));
    EXPECT_EQ(map().polylines().size(), 2);
    EXPECT_EQ(kit::View::alpha(home->nextTaskButton), 0.0);
    EXPECT_GT(home->pathSummaryView->mileLimit, 10) << "kilometres of the stand-in's day";
    // The card's translation is kept apart from its layout geometry, so the two are added to get
    // the place where it is seen.
    EXPECT_TRUE(window.bounds().contains(home->pathSummaryView->geometry().translated(
        kit::View::translation(home->pathSummaryView).toPoint())));
}

} // namespace
