/*
 * Checks how the home's map turns its task list, stored routes and directions replies into
 * markers, lines and camera moves, and which navigation link the direction button opens. Tests put
 * tasks straight into the filtered list and call addTaskMarkers, which builds a marker model
 * parallel to the flattened list; mapIndex then points into that model for stepping, taps and
 * directions. Drawing and camera moves may finish later, so tests settle or drain the main queue
 * before they look. Application state, user defaults and the shared singletons are process-wide,
 * and some tests change them on the way.
 */
#include "HomeMapTestFixture.h"
#include "PolylineEncoder.h"

#include "home/HomeTasksCore.h"
#include "net/NetworkingHelper.h"
#include "util/DefaultsKeys.h"

#include "kit/ui/AlertController.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QJsonArray>

using namespace drovel;

namespace {

using test::HomeMapFixture;
using Point = QPair<QString, QString>;

class HomeMap : public HomeMapFixture {
protected:
    // Four tasks: assigned in Melbourne, one without a point, one on the equator, one whose status
    // has no marker of its own.
    void listFourTasks()
    {
        // The model flattens the groups: indices 0 and 1 are section 0, indices 2 and 3 are
        // section 1. Index 2 is therefore section 1, row 0.
        home->filteredTasksListArray = {{taskAt(1, Point{"-37.8136", "144.9631"}, 0), taskAt(2, std::nullopt)},
                                        {taskAt(3, Point{"0", "36.8219"}, 2), taskAt(4, Point{"-37.82", "144.97"}, 42)}};
        home->addTaskMarkers();
        settle();
    }

    double alpha(QPushButton *button) { return kit::View::alpha(button); }
};

TEST_F(HomeMap, MarkersKeepTheListOrderAndSteppingFollowsIt)
{
    listFourTasks();
    ASSERT_EQ(home->locationMarkerModel.size(), 4) << "a task without a point keeps its place";
    EXPECT_FALSE(home->locationMarkerModel[1].location);
    ASSERT_TRUE(home->locationMarkerModel[2].location) << "the equator is a place";
    EXPECT_EQ(home->locationMarkerModel[2].location->latitude(), 0.0);
    EXPECT_EQ((QPair{home->locationMarkerModel[2].section, home->locationMarkerModel[2].row}), (QPair{1, 0}));
    // Four model entries but three markers, because index 1 has no point. Code that uses a model
    // index must not take it for an index into the map's markers.
    EXPECT_EQ(map().markers().size(), 3);
    EXPECT_EQ(home->locationMarkerModel[0].locationMarker->title(), "Address 1");
    EXPECT_TRUE(home->locationMarkerModel[3].locationMarker->icon().isNull()) << "the kit's pin for an unknown status";

    home->nextTaskAction(0);
    settle();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(map().selectedMarker(), home->locationMarkerModel[0].locationMarker.get());
    // The selected marker is raised to 99 to lie above its neighbours and goes back to 0 when
    // another is selected, as checked further down.
    EXPECT_EQ(home->locationMarkerModel[0].locationMarker->zIndex(), 99);
    // Index 0 has nothing before it, so only the previous button is faded out. At index 3, the
    // last, it is the other way round.
    EXPECT_EQ(alpha(home->previousTaskButton), 0.0);
    EXPECT_EQ(alpha(home->nextTaskButton), 1.0);
    EXPECT_NEAR(map().camera().target.latitude(), -37.8136, 1e-6);
    EXPECT_EQ(map().camera().viewingAngle, 90);

    // Stepping doesn't skip the entry without a point. The index still moves to 1, the banner
    // explains the empty place and the camera falls back to the agent's fix.
    home->nextTaskButtonAction();
    settle();
    EXPECT_EQ(home->mapIndex, 1);
    EXPECT_EQ(messages, QStringList{"Location not available"}) << "the task without a point";
    EXPECT_NEAR(map().camera().target.latitude(), fix->latitude(), 1e-6) << "back to the agent";

    home->nextTaskButtonAction();
    settle();
    EXPECT_EQ(map().selectedMarker(), home->locationMarkerModel[2].locationMarker.get());
    EXPECT_EQ(home->locationMarkerModel[0].locationMarker->zIndex(), 0) << "the earlier one steps back";
    EXPECT_NEAR(map().camera().target.longitude(), 36.8219, 1e-6);

    home->nextTaskButtonAction();
    settle();
    EXPECT_EQ(alpha(home->nextTaskButton), 0.0) << "last";
    EXPECT_EQ(alpha(home->previousTaskButton), 1.0);
    // Goes from 3 to 2, so stepping back uses the same flat index, across sections too.
    home->previousTaskButtonAction();
    EXPECT_EQ(home->mapIndex, 2);
}

// The load takes the first step, on a list with no point yet: quietly. Later steps to a task without
// a point say so.
TEST_F(HomeMap, OneMarkerHidesBothButtonsAndTheFirstStepIsQuiet)
{
    EXPECT_TRUE(messages.isEmpty()) << "no banner at the load's first step";
    home->filteredTasksListArray = {{taskAt(1, std::nullopt)}};
    home->addTaskMarkers();
    // With a single entry, index 0 is both first and last, so both fades apply together.
    home->nextTaskAction(0);
    settle();
    EXPECT_EQ(alpha(home->nextTaskButton), 0.0);
    EXPECT_EQ(alpha(home->previousTaskButton), 0.0);
    EXPECT_EQ(messages, QStringList{"Location not available"});
}

TEST_F(HomeMap, TapsSelectOnlyMarkersOfTheList)
{
    listFourTasks();
    home->nextTaskAction(0);
    settle();
    // This marker was never put in the home's model. The tap is still reported as handled, which
    // keeps the map from acting on it, but index and selection stay as they were.
    kit::MapMarker stranger(QGeoCoordinate(-37.9, 145.1));
    EXPECT_TRUE(home->didTapMarker(map(), stranger)) << "the tap is consumed";
    EXPECT_EQ(home->mapIndex, 0);
    EXPECT_EQ(map().selectedMarker(), home->locationMarkerModel[0].locationMarker.get());

    EXPECT_TRUE(home->didTapMarker(map(), *home->locationMarkerModel[3].locationMarker));
    EXPECT_EQ(home->mapIndex, 3);
}

TEST_F(HomeMap, DayRoutesDecodeSixDecimalsAndTheColoursWrap)
{
    QJsonArray encoded;
    // The scale is 1e6, ten times that of the usual encoded polyline. Route i starts at latitude
    // -37.8 - 0.01 * i, so route 3 starts at -37.83; decoding with five decimals would give
    // -378.3.
    for (int i = 0; i < 11; ++i)
        encoded << QString::fromLatin1(sim::encodePolyline({{-37.8 - 0.01 * i, 144.9}, {-37.81, 144.95}}, 1e6));
    NetworkingHelper::shared().polylines = encoded;
    // The routes are already stored, so an empty map here can only come from the routing flag, and
    // in the next step from the background state.
    home->hasRouting = 0;
    home->drawRoutePolylines();
    settle();
    EXPECT_TRUE(map().polylines().isEmpty()) << "not a routed list";

    home->hasRouting = 1;
    kit::Application::setApplicationState(kit::Application::State::background);
    home->drawRoutePolylines();
    settle();
    EXPECT_TRUE(map().polylines().isEmpty()) << "nothing drawn in the background";

    // The application state is process-wide, so it has to return to active for the drawing below
    // and for later tests.
    kit::Application::setApplicationState(kit::Application::State::active);
    home->drawRoutePolylines();
    settle();
    const auto lines = map().polylines();
    // Fatal on purpose: the lines below index up to 10 and would read past the end of a shorter
    // list.
    ASSERT_EQ(lines.size(), 11);
    const auto &colours = HomeTasksCore::polylineColorArray();
    EXPECT_EQ(lines[10]->strokeColor(), colours[0]);
    EXPECT_EQ(lines[9]->strokeColor(), colours[9]);
    EXPECT_EQ(lines[0]->strokeWidth(), 5);
    EXPECT_NEAR(lines[3]->path().first().latitude(), -37.83, 1e-9);
}

TEST_F(HomeMap, SetUpFollowsTheStyleSetting)
{
    // Set on the agent, not on the home: setUpMap has to carry the value over, and drawing the
    // day's routes depends on it.
    agent->hasRouting = 1;
    auto &defaults = kit::UserDefaults::standard();
    defaults.setInteger(keys::mapStyle, 0);
    home->setUpMap();
    settle();
    EXPECT_EQ(home->hasRouting, 1);
    EXPECT_TRUE(map().mapStyle()) << "the bundle's style.json";
    EXPECT_TRUE(map().isMyLocationEnabled());
    EXPECT_EQ(map().camera().zoom, 16);
    // The button's tint follows the style: half-transparent white (alpha 128) over the bundled
    // style, faint black (alpha 51) over the plain map.
    EXPECT_EQ(kit::View::backgroundColor(home->currentLocationButton), QColor(255, 255, 255, 128));

    defaults.setInteger(keys::mapStyle, 1);
    // The second set-up runs on the same map, so it must also remove the style that the first one
    // applied.
    home->setUpMap();
    EXPECT_FALSE(map().mapStyle());
    EXPECT_EQ(kit::View::backgroundColor(home->currentLocationButton), QColor(0, 0, 0, 51));
}

TEST_F(HomeMap, TheAgentSouthOfTheEquatorIsWhereTheMapGoes)
{
    home->setToCurrentLocation();
    settle();
    // A negative latitude is a valid fix, so code that tests a coordinate's sign to see whether it
    // exists would break this.
    EXPECT_NEAR(map().camera().target.latitude(), -37.8136, 1e-6);
    EXPECT_EQ(map().camera().zoom, 16);
    EXPECT_EQ(map().camera().viewingAngle, 45);

    Singleton::shared().isBackgroundRefreshEnabled = false;
    home->setToCurrentLocation();
    // The flag lives in the shared singleton and would leak into later tests if left off.
    Singleton::shared().isBackgroundRefreshEnabled = true;
}

// The route to the open task: asked again only after 200 m, from a southern fix.
TEST_F(HomeMap, RouteToTheSelectedTaskFollowsTheTwoHundredMetreRule)
{
    // With this flag on, the route request goes to the simulator's maps/directions path, whose
    // recorded requests are counted below.
    Singleton::shared().isOstrelMaps = true;
    Singleton::shared().selectedTaskDetails = taskAt(9, Point{"-37.84", "144.98"}, 1);
    home->requestRouteToSelectedTask();
    ASSERT_TRUE(test::waitUntil([this] { return !map().polylines().isEmpty(); }));
    settle();
    EXPECT_EQ(sim.requests("maps/directions").size(), 1);
    EXPECT_EQ(map().polylines().first()->strokeWidth(), 4);
    EXPECT_EQ(map().polylines().first()->strokeColor(), HomeBaseController::themeBlue);
    ASSERT_EQ(map().markers().size(), 1) << "the destination";
    EXPECT_NEAR(map().markers().first()->position().latitude(), -37.84, 1e-9);

    // With the time limit out of the way, only the distance rule can hold a request back.
    kit::Clock::advance(10); // past the directions throttle
    // All moves go due east, so they add up from the origin of the last request: 150 m, then 195
    // m, then 205 m. Only the last passes 200 m. Measuring from the previous fix instead would see
    // steps of 45 m and 10 m and never ask again.
    fix = fix->atDistanceAndAzimuth(150, 90);
    home->requestRouteToSelectedTask();
    fix = fix->atDistanceAndAzimuth(45, 90);
    home->requestRouteToSelectedTask();
    settle();
    // The result is ignored because this wait should run out; it gives an unwanted second request
    // time to arrive before the count is checked.
    test::waitUntil([this] { return sim.requests("maps/directions").size() > 1; }, 500);
    EXPECT_EQ(sim.requests("maps/directions").size(), 1) << "within 200 m of the last origin";
    fix = fix->atDistanceAndAzimuth(10, 90);
    home->requestRouteToSelectedTask();
    EXPECT_TRUE(test::waitUntil([this] { return sim.requests("maps/directions").size() == 2; }));
}

// How each directions reply leaves the map: route, destination marker, camera.
TEST_F(HomeMap, DirectionsRepliesOfEveryShape)
{
    const QGeoCoordinate origin(-37.8136, 144.9631), destination(-37.84, 144.98);
    Singleton::shared().selectedTaskDetails = taskAt(9, Point{"-37.84", "144.98"}, 4);
    // Directions replies use the usual five decimals (1e5), unlike the day's routes, which are
    // encoded at 1e6.
    const QString points = QString::fromLatin1(sim::encodePolyline({{-37.8136, 144.9631}, {-37.84, 144.98}}, 1e5));
    const QJsonObject route{{"legs", QJsonArray{QJsonObject{{"distance", QJsonObject{{"value", 2500}}}}}},
                            {"overview_polyline", QJsonObject{{"points", points}}}};
    // A copy of the good route with only its distance changed, so a different outcome can only
    // come from the negative value.
    QJsonObject negative = route;
    negative["legs"] = QJsonArray{QJsonObject{{"distance", QJsonObject{{"value", -1}}}}};
    struct Case {
        const char *name;
        bool google;
        QJsonObject reply;
        // Expected counts after the reply. The two handlers differ on a negative distance: the
        // Ostrel one still marks the destination, while the Google one draws nothing.
        int lines, markers;
    } cases[] = {
        {"no reply", false, {}, 0, 0},
        {"data without paths", false, {{"data", QJsonObject{}}}, 0, 1},
        {"a path", false, {{"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", points}, {"distance", 10}}}}}}}, 1, 1},
        {"a negative distance", false, {{"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", points}, {"distance", -1}}}}}}}, 0, 1},
        {"google: no reply", true, {}, 0, 0},
        {"google: no routes", true, {{"routes", QJsonArray{}}}, 0, 1},
        {"google: a route", true, {{"routes", QJsonArray{route}}}, 1, 1},
        {"google: a negative distance", true, {{"routes", QJsonArray{negative}}}, 0, 0},
        {"google: a route without legs", true, {{"routes", QJsonArray{QJsonObject{{"overview_polyline", route["overview_polyline"]}}}}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map().clear();
        // Parks the camera thousands of kilometres from Melbourne, so a target more than 1000 m
        // from here is a sure sign that the handler moved it.
        map().moveCamera(kit::CameraPosition{QGeoCoordinate(10, 10), 3});
        if (c.google)
            home->onGoogleDirectionsResponse(c.reply, origin, destination);
        else
            home->onOstrelDirectionsResponse(c.reply, origin, destination);
        settle();
        EXPECT_EQ(map().polylines().size(), c.lines);
        EXPECT_EQ(map().markers().size(), c.markers);
        const bool moved = map().camera().target.distanceTo(QGeoCoordinate(10, 10)) > 1000;
        // The camera moves whenever something was drawn, and also for an empty reply, which shows
        // both ends without a line. "google: a negative distance" draws 0 + 0 and isn't an empty
        // reply, so there the camera has to stay put.
        EXPECT_EQ(moved, c.lines + c.markers > 0 || QByteArray(c.name).endsWith("no reply"));
        if (moved)
            EXPECT_TRUE(map().visibleRegion().contains(destination) && map().visibleRegion().contains(origin));
    }
}

// What the direction button opens, by "navigationMap", with no navigation application installed
// and with the one it names installed.
TEST_F(HomeMap, NavigationLinksAndTheMissingAppAlert)
{
    home->filteredTasksListArray = {{taskAt(1, Point{"-37.8", "144.5"})}};
    home->addTaskMarkers();
    home->mapIndex = 0;
    // Transport type "3" gives bicycling in the Google app link and in the web fallback. The row
    // with navigationMap 2 still expects driving, so that choice doesn't follow the transport
    // type.
    agent->transportType = QStringLiteral("3");
    // The start is the agent's current fix and the destination is the task's point; only the
    // travel mode is added per row.
    const QString web = "https://maps.google.com/maps?saddr=-37.8136,144.9631&daddr=-37.8,144.5&mode=";
    const QString google = "comgooglemaps://?daddr=-37.8,144.5&directionsmode=bicycling";
    const QString waze = "waze://?ll=-37.8,144.5&navigate=yes";
    struct Case {
        std::optional<qint64> navigationMap;
        QString alertName; // empty: no alert
        QString opened;    // what opens at once, or after "Continue"
        QString installedLink;
    } cases[] = {
        {0, "Google Map", web + "bicycling", google},
        {1, "Waze", web + "bicycling", waze},
        {7, "Waze", web + "bicycling", waze},
        {2, "", web + "driving", ""},
        {std::nullopt, "", "", ""},
    };
    auto &defaults = kit::UserDefaults::standard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.navigationMap.value_or(-1));
        // Removed first so that the last row really runs with no stored value; otherwise the 2
        // from the row before would still be there.
        defaults.remove(keys::navigationMap);
        if (c.navigationMap)
            defaults.setInteger(keys::navigationMap, *c.navigationMap);
        // Opened URLs pile up over the rows, so only those after this position belong to the
        // current one.
        const auto before = kit::Application::openedURLs().size();
        home->directionAction();
        EXPECT_FALSE(home->directionButton && home->directionButton->isEnabled());
        auto *alert = qobject_cast<kit::AlertController *>(home->presentedViewController());
        EXPECT_EQ(bool(alert), !c.alertName.isEmpty());
        if (alert) {
            EXPECT_EQ(alert->message(),
                      c.alertName + " app is not installed on your Phone. Continue navigation with default Navigation App?");
            EXPECT_EQ(alert->actionTitles(), (QStringList{"Continue", "Cancel"}));
            // The alert only offers a fallback: nothing opens until Continue is chosen, and then
            // the web link does.
            alert->triggerAction("Continue");
            settle();
        }
        const auto opened = kit::Application::openedURLs().mid(before);
        EXPECT_EQ(opened.size(), c.opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            EXPECT_EQ(opened.last().toString(), c.opened);
        // The same tap again, now with the application's scheme registered: its own link opens at
        // once and no alert is shown.
        if (!c.installedLink.isEmpty()) {
            const QString scheme = QUrl(c.installedLink).scheme();
            kit::Application::setSchemeInstalled(scheme, true);
            home->directionAction();
            EXPECT_EQ(kit::Application::openedURLs().last().toString(), c.installedLink);
            EXPECT_FALSE(home->presentedViewController()) << (home->presentedViewController() ? home->presentedViewController()->metaObject()->className() : "") << " " << (qobject_cast<kit::AlertController*>(home->presentedViewController()) ? qobject_cast<kit::AlertController*>(home->presentedViewController())->message().toStdString() : "");
            // Unregistered again because rows share schemes: values 1 and 7 both use waze, and the
            // second must also start with the application missing.
            kit::Application::setSchemeInstalled(scheme, false);
        }
        settle();
    }

    // Only the model entry loses its location, while the task in the list keeps its point. The
    // banner shows that directions are taken from the marker model.
    home->locationMarkerModel[0].location.reset();
    defaults.setInteger(keys::navigationMap, 0);
    messages.clear();
    home->directionAction();
    EXPECT_EQ(messages, QStringList{"Location not available"});
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(HomeMap, TheDirectionButtonComesBackHalfASecondAfterATap)
{
    home->addDirectionButton();
    // A QPointer turns null when its button is deleted, so the comparison below never uses a
    // dangling address.
    QPointer<QPushButton> first = home->directionButton;
    home->addDirectionButton();
    kit::Dispatch::drainMain();
    EXPECT_NE(home->directionButton, first) << "one button at a time";
    home->directionAction();
    EXPECT_FALSE(home->directionButton->isEnabled());
    // The clock is moved by hand in two steps on either side of the half second: at 0.4 the button
    // is still disabled, at 0.6 it is back. The drain runs the delayed work that has come due.
    kit::Clock::advance(0.4);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(home->directionButton->isEnabled());
    kit::Clock::advance(0.2);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(home->directionButton->isEnabled());
}

} // namespace
