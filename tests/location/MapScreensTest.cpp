/*
 * Shows the location log and the live tracking map in a window and checks what they read from the
 * stored defaults. The log is the root of the stack, and its edit button opens the map. The map
 * draws the stored path when it opens and again when an update notification is posted; the post
 * carries no points, so the list must be stored before it. Time and queued work are moved on by
 * hand.
 */
#include "location/LocationLogsView.h"
#include "location/MapTrackingController.h"

#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "widgets/CopyableLabel.h"

#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Passing false gives the lower-case keys, which the map must not read as a path point.
QVariantMap point(const QVariant &latitude, const QVariant &longitude, bool capitalised = true)
{
    return capitalised ? QVariantMap{{"Latitude", latitude}, {"Longitude", longitude}}
                       : QVariantMap{{"latitude", latitude}, {"longitude", longitude}};
}

// The location log as the root of a navigation stack in a shown window.
class MapScreens : public testing::Test {
protected:
    void SetUp() override
    {
        logs = new LocationLogsView;
        stack = new kit::NavigationController(logs);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }

    // The push is animated, so the clock has to pass the transition before the top of the stack is
    // read. The cast gives null when another screen is there, hence the check in the callers.
    MapTrackingController *openMap()
    {
        logs->navigation->editButton->click();
        kit::Clock::advance(kit::ViewController::transitionDuration);
        return qobject_cast<MapTrackingController *>(stack->topViewController());
    }

    // Empty for no line and also for several, so a redraw that left the old line in place would
    // not match the expected path.
    QList<QGeoCoordinate> drawnPath(MapTrackingController *map)
    {
        const auto lines = map->googleMapView->polylines();
        return lines.size() == 1 ? lines.first()->path() : QList<QGeoCoordinate>();
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
    LocationLogsView *logs = nullptr;
};

TEST_F(MapScreens, TheLogShowsTheStoredListOrNil)
{
    EXPECT_EQ(logs->logsTextView->toPlainText(), "Nil");
    EXPECT_EQ(logs->navigation->titleLabel->text(), "Location Logs");
    EXPECT_EQ(LocationLogsView::printedDescription(QVariantList{"fix", 3, 2.5, true, QVariantMap{{"a", 1}}}),
              R"(["fix", 3, 2.5, true, ["a": 1]])");

    kit::UserDefaults::standard().setString(keys::hitsForAutoArrival, "not a list");
    // A second log screen, as the first has its text already. Its view() is called before the text
    // is read, so that the screen has loaded what is stored.
    LocationLogsView notAList;
    notAList.view();
    EXPECT_EQ(notAList.logsTextView->toPlainText(), "Nil");
}

TEST_F(MapScreens, TheTrackingMapDrawsTheStoredPathWithCapitalisedNumericKeysOnly)
{
    // Here the coordinates are texts and are read as such, unlike those of the path below.
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "30.7"}, {"longitude", "76.8"}});
    // The first and the last two entries are drawn. A text latitude, an entry that is no map and
    // lower-case keys are skipped without ending the path, and the whole number 77 counts as
    // numeric.
    kit::UserDefaults::standard().setArray(keys::updatingPathLocationArray,
                                           {point(30.70, 76.80), point("30.71", 76.81), "junk", point(30.72, 76.82, false),
                                            point(30.73, 76.83), point(30.74, qlonglong(77))});
    MapTrackingController *map = openMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->navigation->titleLabel->text(), "Live Tracking");
    EXPECT_TRUE(map->googleMapView->isTrafficEnabled());
    EXPECT_TRUE(map->googleMapView->isMyLocationEnabled());
    EXPECT_EQ(map->originCoordinate, QGeoCoordinate(30.7, 76.8));
    EXPECT_EQ(map->googleMapView->camera().target, QGeoCoordinate(30.7, 76.8));
    EXPECT_EQ(map->googleMapView->camera().zoom, 16);

    const auto lines = map->googleMapView->polylines();
    // One line runs across the skipped entries; they do not split it.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first()->path(),
              (QList<QGeoCoordinate>{{30.70, 76.80}, {30.73, 76.83}, {30.74, 77}}))
        << "text coordinates and lower-case keys are not read";
    EXPECT_EQ(lines.first()->strokeWidth(), 8);
    EXPECT_TRUE(lines.first()->isGeodesic());
    EXPECT_EQ(lines.first()->strokeColor(), QColor(0, 122, 255));
}

TEST_F(MapScreens, TheTrackingMapObservesUpdatePathOnceAndRedrawsFromTheCurrentList)
{
    auto &center = kit::NotificationCenter::defaultCenter();
    MapTrackingController *map = openMap();
    ASSERT_TRUE(map);
    EXPECT_TRUE(drawnPath(map).isEmpty()) << "no stored path: nothing drawn";

    // Covered by another screen and shown again: still one observer, so one post redraws once.
    stack->pushViewController(new kit::ViewController, false);
    stack->popViewController(false);
    kit::Dispatch::drainMain();
    ASSERT_EQ(stack->topViewController(), map);
    EXPECT_EQ(center.observerCount(notificationName::updatePath), 1);

    kit::UserDefaults::standard().setArray(keys::updatingPathLocationArray, {point(1.5, 2.5), point(1.6, 2.6)});
    center.post(notificationName::updatePath);
    EXPECT_EQ(drawnPath(map), (QList<QGeoCoordinate>{{1.5, 2.5}, {1.6, 2.6}}));

    // In the background the map is left as it is.
    kit::Application::setApplicationState(kit::Application::State::background);
    // The list is gone now, so a redraw would clear the map; the two points that remain show that
    // the post was ignored.
    kit::UserDefaults::standard().remove(keys::updatingPathLocationArray);
    center.post(notificationName::updatePath);
    EXPECT_EQ(drawnPath(map).size(), 2);
    kit::Application::setApplicationState(kit::Application::State::active);

    // A new post is sent once the app is active, since the one from the background was not acted
    // on.
    center.post(notificationName::updatePath);
    EXPECT_TRUE(drawnPath(map).isEmpty()) << "an emptied list clears the map";

    map->backAction();
    kit::Clock::advance(kit::ViewController::transitionDuration);
    EXPECT_EQ(stack->topViewController(), logs);
    kit::Dispatch::drainMain();
    // Objects passed to deleteLater() are destroyed when this event is delivered, and no event
    // loop runs here to do it. Without this call the map could still be alive and observing. The
    // map pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(center.observerCount(notificationName::updatePath), 0) << "a closed map hears no more";
}

} // namespace
