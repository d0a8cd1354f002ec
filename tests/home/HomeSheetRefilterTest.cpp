// What the home rebuilds after each change of the day's tasks, and what it leaves alone.
#include "HomeSheetFixture.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListTable.h"
#include "widgets/navigationBar.h"

#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QJsonArray>

namespace drovel::test {
namespace {

// Given to task() as its extra fields, so these keys join the standard ones of the taxi test's
// tasks.
const QJsonObject rideFields{{"vertical", 1},
                             {"fields", QJsonObject{{"custom_field", QJsonArray{QJsonObject{{"label", "fare"}, {"data_type", "Text"}}}}}}};

class HomeSheetRefilter : public HomeSheetFixture {
protected:
    // A detail screen made as the home makes it, shown over the home.
    void presentDetail()
    {
        nav->present(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("DetailController")), false);
        settle();
        // Drops whatever was recorded while presenting, so a row sees only the calls its own
        // refilter causes.
        screenCalls().clear();
    }
};

} // namespace

TEST_F(HomeSheetRefilter, FilterButtonImageByFiltersAndMapStyle)
{
    struct Case {
        bool filters;
        QVariant mapStyle; // invalid: absent
        const char *image;
    };
    const Case cases[] = {
        {false, 1, "combinedShape"},
        {true, 1, "filteredDarkImage"},
        {true, QVariant(), "filterdApplied"},
        {true, 0, "filterdApplied"},
        {true, QStringLiteral("1"), "filterdApplied"}, // not an integer
    };
    auto &defaults = kit::UserDefaults::standard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image);
        // One stored search text is enough to count as a filter; removing the key matters too,
        // because the defaults carry over from row to row.
        if (c.filters)
            defaults.setString(keys::searchTextForFilter, QStringLiteral("Collins"));
        else
            defaults.remove(keys::searchTextForFilter);
        // The int is stored as a qint64, while the string goes in unchanged. Converting both with
        // toInt would make them the same 1 and lose the last row's point.
        if (c.mapStyle.isValid())
            defaults.setObject(keys::mapStyle, c.mapStyle.typeId() == QMetaType::Int ? QVariant(qint64(c.mapStyle.toInt())) : c.mapStyle);
        else
            defaults.remove(keys::mapStyle);
        home->updateFilterButton();
        EXPECT_EQ(home->filterButtonImage, QString::fromLatin1(c.image));
        EXPECT_EQ(Singleton::shared().isRouted, c.filters);
        EXPECT_FALSE(home->navigation->editButton->icon().isNull());
    }
}

// The gates are opened one after another: first nothing passes, then the list alone, then the map
// and the button as well.
TEST_F(HomeSheetRefilter, GatesOfTheRefilter)
{
    const Groups day{{task(1)}, {task(2)}};
    // One waiting offer gives the button something to react to, so its empty label in the second
    // step shows that the update was held back.
    NetworkingHelper::shared().newTaskListArray = {{task(50)}};
    home->isItFirstTimeForNewTaskButton = false;
    const auto marker = std::make_shared<kit::MapMarker>(QGeoCoordinate(-37.81, 144.96));

    // The other home instance is the active one: nothing changes here.
    Singleton::shared().fromHistoryView = true;
    showList(day);
    EXPECT_TRUE(home->filteredTasksListArray.isEmpty());
    Singleton::shared().fromHistoryView = false;

    // While the menu animates the bar the list is rebuilt, the map and the button are not.
    home->googleMapView->addMarker(marker);
    kit::View::setAlpha(home->navigation, 0.5);
    showList(day);
    // The sheet and the home each hold the list, so both sizes are checked.
    EXPECT_EQ(home->runningJobsView->filteredTasksListArray.size(), 2);
    EXPECT_EQ(home->filteredTasksListArray.size(), 2);
    EXPECT_EQ(home->googleMapView->markers().size(), 1);
    EXPECT_TRUE(home->newButton->text().isEmpty());

    // The map is redrawn from the list: the stray marker goes.
    kit::View::setAlpha(home->navigation, 1);
    showList(day);
    EXPECT_FALSE(home->googleMapView->markers().contains(marker));
    // The number comes from newTaskCount, which this test doesn't set, so it reads 0 although the
    // list holds one offer.
    EXPECT_TRUE(home->newButton->text().startsWith(QStringLiteral("0  ")));

    // Cleared data empties the list and the sheet.
    home->clearTaskData();
    settle();
    EXPECT_TRUE(home->runningJobsView->filteredTasksListArray.isEmpty());
    EXPECT_TRUE(NetworkingHelper::shared().newTaskListArray.isEmpty());
}

TEST_F(HomeSheetRefilter, TheOpenDetailFollowsTheList)
{
    auto &state = Singleton::shared();
    auto &net = NetworkingHelper::shared();
    struct Case {
        const char *name;
        qint64 notificationJobId;
        int flag;
        bool stillListed;
        const char *expected;
    };
    // A flag of 4 closes the detail even though the task is still listed. With a flag of 0, a
    // matching id leads to a reopening or a dismissal depending on the list, and an id of -1
    // matches no task here.
    const Case cases[] = {
        {"a push removed the open task", 5, 4, true, "dismiss"},
        {"a push about the open task, still listed: reopened in place", 5, 0, true, "controls"},
        {"a push about the open task, no longer listed", 5, 0, false, "dismiss"},
        {"any other change rebuilds the detail", -1, 0, true, "rebuild"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs a fresh detail screen, because two of them end with it dismissed.
        presentDetail();
        const TaskPtr open = task(5);
        // The selection, the notification id and the flag have to be in place before showList,
        // which runs the refilter that reads them.
        state.selectedTaskDetails = open;
        net.notificationJobId = c.notificationJobId;
        state.lastNotificationFlagType = c.flag;
        // The list gets a newly made task 5, equal in id to the open one but a different object,
        // which lets the pointer check below tell old from new.
        showList(c.stillListed ? Groups{{task(4), task(5)}} : Groups{{task(4)}});
        EXPECT_TRUE(screenCalls().contains(QString::fromLatin1(c.expected))) << screenCalls().join(',').toStdString();
        EXPECT_TRUE(screenCalls().contains(QStringLiteral("endEditing")));
        // The flag is used up by one refilter; left at 4, it would close the detail again on the
        // next change.
        EXPECT_EQ(state.lastNotificationFlagType, 0);
        // Only the rows where the detail stays open, the second and the fourth, have a new
        // selection to check.
        if (c.stillListed && c.flag == 0) {
            EXPECT_NE(state.selectedTaskDetails, open) << "the selected task is the new list's";
            EXPECT_EQ(state.selectedTaskDetails->jobId, 5);
        }
        // Reopening uses up the notification id, so the next change counts as an ordinary one.
        if (QString::fromLatin1(c.expected) == QStringLiteral("controls"))
            EXPECT_EQ(net.notificationJobId, -1);
        nav->dismiss(false);
        settle();
    }
}

// Status 1 opens the ride, while the default status 7 leaves the home on top.
TEST_F(HomeSheetRefilter, ATaxiTaskUnderWayOpensItsRideOrUpdatesTheOpenOne)
{
    auto &state = Singleton::shared();
    state.isTaxiTask = true;
    state.selectedTaskDetails = task(8, 1, 1, rideFields);
    showList({{task(8, 1, 1, rideFields)}});
    EXPECT_EQ(HomeBaseController::screenName(nav->topViewController()), QStringLiteral("TaxiController"));
    EXPECT_EQ(state.selectedTaskDetails->jobId, 8);

    // The ride is already on top this time, so the same list reaches it as an update and pushes no
    // second screen.
    showList({{task(8, 1, 1, rideFields)}});
    EXPECT_TRUE(screenCalls().contains(QStringLiteral("rideUpdate")));

    // An accepted ride waits on the list.
    nav->popViewController(false);
    settle();
    state.selectedTaskDetails = task(9, 1, 7, rideFields);
    showList({{task(9, 1, 7, rideFields)}});
    EXPECT_EQ(nav->topViewController(), home);
}

} // namespace drovel::test
