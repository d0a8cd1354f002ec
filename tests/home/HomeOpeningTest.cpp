// Opening a task from the sheet: the home moving aside, the detail and its closures, the return,
// the ride screen, and the long press that previews a card.
#include "HomeSheetFixture.h"

#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/JobListTable.h"
#include "widgets/navigationBar.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Application.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QGeoCoordinate>
#include <QJsonArray>

namespace drovel::test {
namespace {

// The fixed position these tests report. fields() writes the same coordinates as strings into a
// job's pick-up and drop-off, so a task built with it lies at distance 0 from the agent.
const QGeoCoordinate kHere(-37.8183, 144.9671);

// Builds the extra JSON for a task. Without `optional` the rules key is still there but holds an
// empty array; without `custom` the "custom_field" key is left out altogether. fields(true, true,
// {{"vertical", 1}}) gives both rules, the fare field and a top-level "vertical".
QJsonObject fields(bool optional, bool custom, const QJsonObject &extra = {})
{
    QJsonArray rules;
    if (optional)
        rules = {QJsonObject{{"label", "arrived"}, {"required", 0}, {"value", 1}},
                 QJsonObject{{"label", "auto_arrival_distance"}, {"required", 0}, {"value", 150}}};
    QJsonObject f{{"app_optional_fields", rules}};
    if (custom)
        f.insert("custom_field", QJsonArray{QJsonObject{{"label", "fare"}, {"data_type", "Text"}}});
    QJsonObject o{{"fields", f}, {"job_latitude", "-37.8183"}, {"job_longitude", "144.9671"},
                  {"job_pickup_latitude", "-37.8183"}, {"job_pickup_longitude", "144.9671"}};
    // Merged last, so a key in `extra` replaces the one set above. The merge is not deep: an extra
    // "fields" would replace the whole object with its rules.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

class HomeOpening : public HomeSheetFixture {
protected:
    void SetUp() override
    {
        HomeSheetFixture::SetUp();
        // Everything that asks for the current fix gets kHere, which makes range checks and route
        // origins predictable.
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(kHere); });
        // The base set-up may have logged events; from here the counts belong to the test alone.
        kit::Analytics::clear();
        // Remembered so that menuButtonFlipped() compares with the state at the start and does not
        // assume which icon the button begins with.
        menuAtStart = home->navigation->hamburgerButton->showsMenu();
    }
    void TearDown() override
    {
        // The source is set through a static call and would outlast this fixture, so an empty one
        // replaces it.
        AgentPosition::setCurrentFixSource({});
        HomeSheetFixture::TearDown();
    }
    // Null both when nothing is presented and when the presented screen is of another type, so
    // tests assert on it before they use it.
    DetailRecorder *presentedDetail() const { return dynamic_cast<DetailRecorder *>(nav->presentedViewController()); }
    bool menuButtonFlipped() const { return home->navigation->hamburgerButton->showsMenu() != menuAtStart; }
    int taskCardEvents() const
    {
        int n = 0;
        for (const auto &e : kit::Analytics::events())
            n += e.name == QStringLiteral("task_list_task_card");
        return n;
    }
    bool menuAtStart = false;
    // The centre of the row's card in the table's viewport.
    QPoint cardAt(int section, int row) const
    {
        // rectFor() answers in the content's coordinates; mapping to the viewport takes the scroll
        // offset into account, which gives the point a finger would press.
        kit::TableView *table = home->runningJobsView->taskListTable;
        return table->contentView()->mapTo(table->viewport(), table->rectFor({section, row}).center());
    }
    void otpForTasks(bool on)
    {
        // Changes a copy and then swaps the shared pointer, so whoever holds the earlier details
        // sees no change. An agent must be signed in, because the loaded pointer is dereferenced.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->otpEnabledForTask = on ? 1 : 0;
        Singleton::shared().fleetDetails = agent;
    }
};

} // namespace

TEST_F(HomeOpening, ARowOutsideTheListDoesNothing)
{
    home->filteredTasksListArray = {{task(1)}};
    // openTask() takes the row first and the group second. With one group of one task, (0, 1)
    // names a missing group, (1, 0) a row past the end, and (-1, 0) a negative row.
    home->openTask(0, 1);
    home->openTask(1, 0);
    home->openTask(-1, 0);
    settle();
    EXPECT_FALSE(Singleton::shared().selectedTaskDetails);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(sheetOffset(), 0);
    EXPECT_EQ(taskCardEvents(), 3) << "the tap is logged before the row is looked at";
}

TEST_F(HomeOpening, RemainingPickupRule)
{
    // The expected values show the rule: an entry with 0 as its second argument counts while its
    // third is 7, but not at 2, 3, 8 or 9. An entry with 1 there does not count even at 7, as in
    // the first case. The fourth case gives job_type 0 and no status at all, and that still
    // counts; an empty group has nothing remaining.
    const QList<std::pair<Groups::value_type, bool>> cases{
        {{task(1, 0, 2), task(2, 1, 7)}, false},
        {{task(1, 0, 3), task(2, 0, 8), task(3, 0, 9)}, false},
        {{task(1, 1, 7), task(2, 0, 7)}, true},
        {{task(1, 0, 2), TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 2}, {"job_type", 0}})}, true},
        {{}, false},
    };
    for (const auto &[group, expected] : cases)
        EXPECT_EQ(HomeBaseController::isAnyRemainingPickup(group), expected) << HomeBaseController::isAnyRemainingPickup(group);
}

TEST_F(HomeOpening, TheHomeMovesAsideTheDetailShowsAndTheReturnBringsItBack)
{
    // Row 1 of group 0 is job 32, so the related list is that group of two and leaves out job 33.
    // Job 31, with 0 and 7, is what makes isAnyRemainingPickup true on the detail.
    home->filteredTasksListArray = {{task(31, 0, 7), task(32, 1, 7)}, {task(33)}};
    home->myCurrentLocation = kHere;
    home->openTask(1, 0);
    // Checked before settle(): the related tasks are stored and the old route origin is dropped
    // within the call itself, not when the animation ends.
    EXPECT_EQ(Singleton::shared().selectedTaskRelatedArray->size(), 2);
    EXPECT_FALSE(home->myCurrentLocation);
    settle();

    DetailRecorder *detail = presentedDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(home->taskDetailViewController, detail);
    EXPECT_TRUE(detail->isAnyRemainingPickup);
    EXPECT_FALSE(detail->fromForceTouch);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobId, 32);
    // An offset of the full view height means the sheet has gone down completely out of sight.
    EXPECT_EQ(sheetOffset(), home->view()->height());
    EXPECT_EQ(kit::View::alpha(home->navigation), 0);
    EXPECT_TRUE(screenCalls().contains(QStringLiteral("barShown")));
    EXPECT_EQ(home->navigation->titleLabel->text(), QStringLiteral("32"));
    EXPECT_EQ(kit::View::alpha(home->navigation->editButton), 0);
    EXPECT_TRUE(menuButtonFlipped());
    EXPECT_TRUE(home->currentLocationButton->isHidden());
    EXPECT_EQ(kit::View::alpha(home->nextTaskButton), 0);

    // The route closure forgets the last origin only for the other task of a pair: otherwise an
    // agent who moved less than 200 m keeps the route drawn from there.
    const QGeoCoordinate near = kHere.atDistanceAndAzimuth(100, 0);
    // This origin is 100 m from the reported fix, so the two outcomes can be told apart: "x"
    // leaves it as it is, while "PNDTask" ends with kHere, the position the fix source gives.
    home->myCurrentLocation = near;
    detail->drawPathClosuer(QStringLiteral("x"));
    EXPECT_EQ(home->myCurrentLocation, near);
    detail->drawPathClosuer(QStringLiteral("PNDTask"));
    EXPECT_EQ(home->myCurrentLocation, kHere);

    // In the background the return does nothing.
    kit::Application::setApplicationState(kit::Application::State::background);
    detail->callback(QString());
    settle();
    EXPECT_EQ(kit::View::alpha(home->navigation), 0);

    kit::Application::setApplicationState(kit::Application::State::active);
    // The same closure works on a second call, so the one ignored in the background has not used
    // up the return.
    detail->callback(QString());
    settle();
    EXPECT_EQ(kit::View::alpha(home->navigation), 1);
    EXPECT_EQ(sheetOffset(), 0);
    EXPECT_FALSE(menuButtonFlipped());
    EXPECT_FALSE(home->currentLocationButton->isHidden());
    EXPECT_EQ(kit::View::translation(home->navigation->titleLabel), QPointF(0, 0));
    EXPECT_EQ(kit::View::alpha(home->navigation->editButton), 1);
}

TEST_F(HomeOpening, TheHistoryCopyKeepsItsMenuButton)
{
    // The flag lives both on the controller and in the shared state, and the test sets the two
    // together.
    home->fromHistoryView = true;
    Singleton::shared().fromHistoryView = true;
    home->filteredTasksListArray = {{task(1)}};
    home->openTask(0, 0);
    settle();
    ASSERT_TRUE(presentedDetail());
    EXPECT_FALSE(menuButtonFlipped());
    presentedDetail()->callback(QString());
    settle();
    EXPECT_FALSE(menuButtonFlipped());
}

TEST_F(HomeOpening, WithoutADetailScreenTheHomeComesBack)
{
    // With the scene gone the detail cannot be made. The return normally comes through the
    // detail's callback, so without one the home has to undo its own move, or the sheet and bar
    // would stay hidden.
    kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("DetailController"));
    home->filteredTasksListArray = {{task(1)}};
    home->openTask(0, 0);
    settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(sheetOffset(), 0);
    EXPECT_EQ(kit::View::alpha(home->navigation), 1);
}

TEST_F(HomeOpening, LateCallsAfterTheHomeClosedDoNothing)
{
    home->filteredTasksListArray = {{task(1)}};
    home->openTask(0, 0);
    settle();
    DetailRecorder *detail = presentedDetail();
    ASSERT_TRUE(detail);
    // Copies of the closures, because the detail's own members are gone once it is destroyed. They
    // stand for calls still held elsewhere when the home closes.
    const auto callback = detail->callback;
    const auto refresh = detail->refreshHandleCallBack;
    const auto route = detail->drawPathClosuer;

    // Closed while a second opening animates.
    nav->dismiss(false);
    settle();
    // No settle() after this opening: its animation is still pending when the stack is deleted, so
    // its completion also runs without a home.
    home->openTask(0, 0);
    window.setRootViewController(nullptr);
    delete nav;
    // Cleared so that nothing later reaches the deleted stack through this pointer.
    nav = nullptr;
    settle();
    callback(QString());
    refresh();
    route(QStringLiteral("PNDTask"));
    settle();
    // Nothing is left to inspect; the test passes if none of the late calls touches a destroyed
    // object.
    SUCCEED();
}

TEST_F(HomeOpening, AnAcceptedRideInRangeWithoutTaskCodesIsNotOpened)
{
    auto &state = Singleton::shared();
    // openTaxiScreen() is called here with no list set, so the ride comes from the shared
    // selection. Its coordinates equal the reported fix: distance 0, within the 150 of the
    // auto-arrival rule.
    state.selectedTaskDetails = task(7, 1, 7, fields(true, true, {{"vertical", 1}}));
    ASSERT_TRUE(Singleton::isInTaxiAutoArrivalRange(*state.selectedTaskDetails));
    home->openTaxiScreen(0, 0);
    settle();
    EXPECT_EQ(nav->topViewController(), home);

    // The selected ride and the position stay the same, so the changed screen is due to this flag
    // alone.
    otpForTasks(true);
    home->openTaxiScreen(0, 0);
    settle();
    EXPECT_EQ(HomeBaseController::screenName(nav->topViewController()), QStringLiteral("TaxiController"));
}

TEST_F(HomeOpening, ALongPressPreviewsTheCardThenOpensIt)
{
    // The locale decides the wording of the banner below: under "en" it uses the agent's own word,
    // "Job", and under "fr" the fixed word "task".
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("en"));
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->callTaskAs = QStringLiteral("Job");
    Singleton::shared().fleetDetails = agent;
    QStringList banners;
    Singleton::setMessagePresenter([&banners](const QString &message, ERROR_TYPE) { banners << message; });

    // Day's first group: the routed task's related positions point into it.
    const TaskPtr partner = task(60, 1, 7, fields(true, false, {{"pickup_delivery_relationship", "R1"}}));
    const TaskPtr other = task(61, 1, 7, fields(true, false, {{"pickup_delivery_relationship", "R2"}}));
    NetworkingHelper::shared().dayTasksListArray = {{partner, other}};
    // Only `partner` shares R1 with this task, and position 9 lies past the end of a day group of
    // two. The related list therefore ends up with one entry.
    const TaskPtr routed = task(62, 0, 7, fields(true, false, {{"pickup_delivery_relationship", "R1"}, {"is_routed", 1},
                                                             {"related_job_indexes", QJsonArray{1, 0, 9}}}));
    // Neither optional rules nor a custom field: this is the card that cannot be previewed for
    // lack of data.
    const TaskPtr bare = task(63, 1, 7, fields(false, false));
    const TaskPtr ride = task(64, 1, 7, fields(true, true, {{"vertical", 1}}));
    const Groups list{{routed, bare}, {ride}};
    // The home and its table each keep their own list. Both get the same one, and the table is
    // reloaded and settled, so that a point measured by cardAt() leads to the task meant.
    home->filteredTasksListArray = list;
    home->runningJobsView->filteredTasksListArray = list;
    home->runningJobsView->reloadData();
    settle();

    EXPECT_FALSE(home->previewTaskCard({5, 5000})) << "no row there";
    EXPECT_TRUE(banners.isEmpty());

    EXPECT_FALSE(home->previewTaskCard(cardAt(0, 1)));
    EXPECT_EQ(banners, QStringList{QStringLiteral("This Job has insufficient data")});
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    EXPECT_FALSE(home->previewTaskCard(cardAt(0, 1)));
    EXPECT_EQ(banners.last(), QStringLiteral("This task has insufficient data"));

    kit::ViewController *preview = home->previewTaskCard(cardAt(0, 0));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(dynamic_cast<DetailRecorder *>(preview)->fromForceTouch);
    // Compares pointers: the selection is the very task from the list, not a copy with the same
    // id.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, routed);
    EXPECT_EQ(*Singleton::shared().selectedTaskRelatedArray, QList<TaskPtr>{partner}) << "related R1 tasks, 9 skipped";

    // A ride not yet finished opens its screen at once; the preview still comes.
    otpForTasks(true);
    ASSERT_TRUE(home->previewTaskCard(cardAt(1, 0)));
    EXPECT_EQ(HomeBaseController::screenName(nav->topViewController()), QStringLiteral("TaxiController"));
    EXPECT_EQ(*Singleton::shared().selectedTaskRelatedArray, QList<TaskPtr>{ride}) << "unrouted: its group";
    // Takes the ride screen off again, so the next preview starts from the home.
    nav->popViewController(false);
    settle();

    // Opening the preview: the home moves aside (its menu button flips also on the history copy).
    home->fromHistoryView = true;
    Singleton::shared().fromHistoryView = true;
    ASSERT_TRUE(home->previewTaskCard(cardAt(0, 0)));
    // Cleared between preview and commit, so the count of one below belongs to the commit alone.
    kit::Analytics::clear();
    home->commitTaskPreview();
    settle();
    DetailRecorder *detail = presentedDetail();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(home->forceTouch);
    EXPECT_EQ(taskCardEvents(), 1);
    EXPECT_TRUE(menuButtonFlipped());
    EXPECT_EQ(sheetOffset(), home->view()->height());
    EXPECT_FALSE(detail->updateMarkerClosure);

    // Its return runs at once and brings the home back without re-filtering.
    detail->callback(QString());
    EXPECT_EQ(kit::View::alpha(home->navigation), 1);
    EXPECT_FALSE(menuButtonFlipped());
    // The bar and the button are back before this; the sheet's offset is read only once the clock
    // has run on.
    settle();
    EXPECT_EQ(sheetOffset(), 0);
    // The detail ends the preview as it closes.
    ASSERT_TRUE(detail->clearForceTouch);
    // The flag has survived the return; this closure is what resets it.
    detail->clearForceTouch();
    EXPECT_FALSE(home->forceTouch);
}

TEST_F(HomeOpening, TheChatCountIsAskedOnlyForACustomersTask)
{
    home->filteredTasksListArray = {{task(70), task(71)}};
    const TaskPtr byDispatcher = task(72);
    Singleton::shared().selectedTaskDetails = byDispatcher;
    // Here the group comes first and the row second, the reverse of openTask(). This task carries
    // no "created_by", so nothing is written to it.
    home->fetchTaskChatCount(0, 1);
    EXPECT_TRUE(byDispatcher->selectedjobId.isEmpty());

    const TaskPtr byCustomer = task(73, 1, 7, {{"created_by", 4}});
    Singleton::shared().selectedTaskDetails = byCustomer;
    home->fetchTaskChatCount(0, 1);
    // The id comes from the list, group 0 row 1, but is stored on the selected task.
    EXPECT_EQ(byCustomer->selectedjobId, QStringLiteral("71"));
    home->fetchTaskChatCount(3, 0);
    // Group 3 does not exist, so the id falls back to "0" and replaces the earlier "71".
    EXPECT_EQ(byCustomer->selectedjobId, QStringLiteral("0"));
}

} // namespace drovel::test
