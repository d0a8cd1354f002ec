// Every list or session model a request fills, against the stand-in: a reply to an earlier request
// that lands after a later one's leaves the later one's rows; replies in order both apply.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "availability/AvailabilityController.h"
#include "availability/CalendarViewController.h"
#include "earnings/EarningController.h"
#include "earnings/IncentivesViewC.h"
#include "entry/DrovelInitiate.h"
#include "lists/AvailableTasksVC.h"
#include "lists/NewTasksController.h"
#include "location/AddressController.h"
#include "location/HeatMapViewC.h"
#include "model/AgentWalletModel.h"
#include "model/AvailabilityDay.h"
#include "model/MonthTasksList.h"
#include "model/PaytmModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "notify/AllNotificationsController.h"
#include "notify/NotificationDataObject.h"
#include "notify/PushQueue.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/MapConfig.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "wallet/AgentWalletController.h"
#include "wallet/PaymentTypeViewController.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapView.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <QPointer>
#include <memory>

namespace drovel::test {
namespace {

using Rows = QStringList;

// One list: the request its screen sends, how the screen opens, the two asks (the second while the
// first may still be out), the replies to them, and the rows the list holds.
struct Road {
    // Declared before laterPath because that field's default copies it, and members initialise in
    // declaration order. The braced returns in the road builders also rely on this field order.
    QString path;
    // Nothing runs while a Road is being built. The tests call open, then first, then later, and
    // set the replies up in between.
    std::function<void()> open, first, later;
    QJsonObject earlier, latest;
    // Reads the model afresh at each call, so one Road can be checked both before and after a held
    // reply lands.
    std::function<Rows()> rows;
    // The two must differ, or a comparison could not tell which reply was applied last.
    Rows earlierRows, laterRows;
    // Where the later ask goes, when it is not another request of the list.
    QString laterPath = path;
};

// Declared ahead because the two types need each other: Case points at functions that take the
// fixture, and the fixture takes Case as its parameter type.
class LatestReply;
// Holds a plain function pointer rather than a finished Road, since a Road captures the running
// fixture and the case table exists before any fixture does.
struct Case {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    Road (*road)(LatestReply &);
};

// Wraps a payload in the envelope of a successful reply, so the road builders differ only in their
// data.
QJsonObject accepted(const QJsonValue &data)
{
    return {{"status", 200}, {"message", "ok"}, {"data", data}};
}

// Uses EXPECT because the fatal assertions of googletest cannot be used in a function that returns
// a value. A scene of another class is recorded as a failure and comes back as null.
template <typename Screen>
Screen *opened(kit::ViewController *screen)
{
    auto *typed = qobject_cast<Screen *>(screen);
    EXPECT_TRUE(typed);
    return typed;
}

// An absent id becomes a dash instead of being dropped, so a row that arrived without its id still
// counts in the comparison.
QString number(const std::optional<qint64> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }

// Gives one row per group, taken from its first job: groups [[1], [2]] become "1", "2". An empty
// group gives a dash, which keeps the number of rows equal to the number of groups.
Rows firstJobIds(const QList<QList<std::shared_ptr<TasksAssignedToDate>>> &groups)
{
    Rows ids;
    for (const auto &group : groups)
        ids << (group.isEmpty() ? QStringLiteral("-") : number(group.first()->jobId));
    return ids;
}

// Keeps the list's order, so a comparison fails on reordered entries as well as on wrong ones.
Rows notificationIds(const QList<std::shared_ptr<NotificationDataObject>> &list)
{
    Rows ids;
    for (const auto &entry : list)
        ids << number(entry->job_id);
    return ids;
}

// Keeps count in step with the entries: ids 11 and 12 give a count of 2 and two entries that
// differ only in job_id.
QJsonObject notifications(std::initializer_list<int> ids)
{
    QJsonArray entries;
    for (int id : ids)
        entries << QJsonObject{{"job_id", id}, {"flag", 1}, {"job_type", 0}};
    return accepted(QJsonObject{{"count", int(ids.size())}, {"data", entries}});
}

// The road builders are static, so their addresses fit Case, and public, so the table outside the
// class can name them. Each gets the fixture as an argument and keeps a reference to it in its
// closures, so a Road must not outlive its test.
class LatestReply : public SimScreenFixture, public testing::WithParamInterface<Case> {
public:
    static Road wallet(LatestReply &f);
    static Road pool(LatestReply &f);
    static Road offers(LatestReply &f);
    static Road notificationList(LatestReply &f);
    static Road notificationsCleared(LatestReply &f);
    static Road pendingNotifications(LatestReply &f);
    static Road calendarMonths(LatestReply &f);
    static Road weeklyEarnings(LatestReply &f);
    static Road incentives(LatestReply &f);
    static Road heatMap(LatestReply &f);
    static Road addressSearch(LatestReply &f);
    static Road availabilityWeek(LatestReply &f);
    static Road payoutMethod(LatestReply &f);

protected:
    // Undoes what the roads set in process-wide places, which would otherwise carry over into the
    // next case.
    void TearDown() override
    {
        AgentWalletController::resetWalletState();
        // Replaces the fixed coordinate that the heat map and address roads install with a source
        // that has no fix.
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(); });
        // Set only by the pending notifications road and null otherwise. It goes before the base
        // teardown, so the host is not left running while the fixture is taken down.
        host.reset();
        SimScreenFixture::TearDown();
        // Put back last, so the empty opener of the pending notifications road stays in force
        // until the base teardown is over.
        Singleton::setQueuedPushOpener(&PushQueue::open);
    }

    // Opens the screen, its own first requests (a delayed one too) answered.
    void open(const Road &road)
    {
        road.open();
        // One round is not enough: the clock steps of a drain can release a delayed request, whose
        // reply then needs settling too. The second round covers that, and the last drain runs
        // what its reply queued.
        for (int round = 0; round < 2; ++round) {
            drain();
            ASSERT_TRUE(settleReplies());
        }
        drain();
    }
    // Lets the replies handed over so far run, with the kit clock's short steps after them.
    static void drain()
    {
        // Repeats because a clock step can queue new main-thread work, which the next round then
        // runs. One call moves the kit clock by 3 x 0.5 = 1.5.
        for (int round = 0; round < 3; ++round) {
            kit::Dispatch::drainMain();
            advance(0.5);
        }
    }
    // Performs one ask and waits for its reply to be applied. held is the number of requests the
    // test is deliberately keeping unanswered, which the wait must leave out.
    void ask(const std::function<void()> &act, const QString &path, int held = 0)
    {
        // Counted before acting, because opening the screen has already sent requests to this
        // path. If two were sent, only a third ends the wait below.
        const auto before = sim.requests(path).size();
        act();
        // Proves the act really sent a request. Without this the settling below could finish at
        // once and the rows would be compared too early.
        ASSERT_TRUE(settle([&] { return sim.requests(path).size() > before; }));
        ASSERT_TRUE(settleRepliesBeside(held));
        drain();
    }

    kit::ViewController *pushScene(const QString &identifier) { return push(identifier); }

    // Lives in the fixture because the asks use it after the opening closure has returned.
    std::unique_ptr<DrovelInitiate> host;
};

Road LatestReply::wallet(LatestReply &f)
{
    // A shared slot for the screen, empty until open runs, so closures made now can reach a screen
    // created later. The QPointer inside turns null if the screen is destroyed. The other roads
    // that drive a screen use the same arrangement.
    auto screen = std::make_shared<QPointer<AgentWalletController>>();
    // Builds an ask for one day. The date goes into the shared helper first because the screen's
    // method takes no argument. Only the pointer to the text is captured, so pass string literals.
    const auto day = [screen](const char *date) {
        return [screen, date] {
            NetworkingHelper::shared().currentDateForWallet = QString::fromLatin1(date);
            (*screen)->selectedDateFromCalender();
        };
    };
    const auto walletOf = [](const char *reference) {
        return accepted(QJsonObject{
            {"wallet_balance", QJsonArray{QJsonObject{{"wallet_type", 1}, {"wallet_balance", 25}, {"wallet_name", "WALLET"}}}},
            {"transaction_history", QJsonArray{QJsonObject{{"reference_id", reference}, {"transaction_type", 1}, {"amount", 4}}}}});
    };
    return {api::agentWallet,
            [&f, screen] {
                // Set before the push, so the date is in place as the screen opens, and different
                // from both days asked for later.
                NetworkingHelper::shared().currentDateForWallet = QStringLiteral("2026-12-16");
                *screen = opened<AgentWalletController>(f.pushScene(AgentWalletController::identifier));
            },
            day("2026-12-10"), day("2026-12-03"), walletOf("R-10"), walletOf("R-03"),
            [screen] {
                Rows rows;
                for (const auto &transaction : (*screen)->transactionModel)
                    rows << transaction->referenceId;
                return rows;
            },
            {"R-10"}, {"R-03"}};
}

Road LatestReply::pool(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<AvailableTasksVC>>();
    // One offer with a single pickup, so job 1010 reads back as the single row "1010".
    const auto poolOf = [](int jobId) {
        return accepted(QJsonObject{{"freelancer_tasks", QJsonArray{QJsonObject{{"pickups", QJsonArray{QJsonObject{{"job_id", jobId}}}}}}}});
    };
    return {api::getFreelancerJobs,
            [&f, screen] {
                NetworkingHelper::shared().currentDate = QStringLiteral("2026-12-16");
                *screen = opened<AvailableTasksVC>(f.pushScene(AvailableTasksVC::identifier));
            },
            [screen] { (*screen)->didSelectCalendarDate("2026-12-10"); },
            [screen] { (*screen)->didSelectCalendarDate("2026-12-03"); }, poolOf(1010), poolOf(1003),
            [screen] {
                Rows rows;
                for (const auto &offer : (*screen)->allAvailableTasksBeforeSorting)
                    rows << (offer.isEmpty() ? QStringLiteral("-") : number(offer.first()->jobId));
                return rows;
            },
            {"1010"}, {"1003"}};
}

Road LatestReply::offers(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<NewTasksController>>();
    // Each id gets an inner array of its own, making a group of one: ids 1 and 2 become [[1],
    // [2]], which firstJobIds reads back as "1", "2".
    const auto offersOf = [](std::initializer_list<int> ids) {
        QJsonArray list;
        for (int id : ids)
            list << QJsonArray{QJsonObject{{"job_id", id}}};
        return accepted(QJsonObject{{"new_tasks", list}});
    };
    // Both asks are the same call, so nothing but the order of the requests tells their replies
    // apart. A stale reply applied last would bring offer 1 back.
    const auto askAgain = [screen] { (*screen)->getNewTasksList(); };
    // The later ask comes after offer 1 was taken elsewhere.
    return {api::getNewTasks, [&f, screen] { *screen = opened<NewTasksController>(f.pushScene("NewTasksController")); },
            askAgain, askAgain, offersOf({1, 2}), offersOf({2}),
            [] { return firstJobIds(NetworkingHelper::shared().newTaskListArray); }, {"1", "2"}, {"2"}};
}

Road LatestReply::notificationList(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<AllNotificationsController>>();
    const auto pull = [screen] { (*screen)->HandleRefresh(); };
    return {api::viewAllPushNotifications,
            [&f, screen] { *screen = opened<AllNotificationsController>(f.pushScene(AllNotificationsController::identifier)); },
            pull, pull, notifications({11, 12}), notifications({13}),
            [] { return notificationIds(NetworkingHelper::shared().allNotificationDataArray); }, {"11", "12"}, {"13"}};
}

// Borrows the path, replies and row reader of notificationList, and replaces the steps. Here the
// later act is a clear rather than a second fetch, so a late refresh reply would refill the
// emptied list with 11 and 12.
Road LatestReply::notificationsCleared(LatestReply &f)
{
    Road road = notificationList(f);
    // A slot of its own is needed because the one in notificationList is captured inside its
    // closures and cannot be reached from here. That is why open and first are rebuilt as well.
    auto screen = std::make_shared<QPointer<AllNotificationsController>>();
    road.open = [&f, screen] {
        *screen = opened<AllNotificationsController>(f.pushScene(AllNotificationsController::identifier));
    };
    road.first = [screen] { (*screen)->HandleRefresh(); };
    // "Clear all", which the stand-in takes.
    road.later = [screen] { (*screen)->clearNotification(0); };
    // Must be set by hand, since the borrowed Road already took path as its default. ask() would
    // otherwise count requests on the list's path and miss the clear.
    road.laterPath = api::clearNotifications;
    road.laterRows = {};
    return road;
}

// Drives the host instead of a screen. The path is the one notificationList uses, but the rows
// come from notificationArray, a different list of the shared helper.
Road LatestReply::pendingNotifications(LatestReply &f)
{
    const auto foreground = [&f] { f.host->enteringInForeground(); };
    return {api::viewAllPushNotifications,
            [&f] {
                Singleton::shared().appWindow = f.window.get();
                // The queue stays as the replies left it, none of it opened.
                Singleton::setQueuedPushOpener([] {});
                f.host = std::make_unique<DrovelInitiate>();
                // The opening request is sent here, so open() settles it before the two asks are
                // made.
                f.host->enteringInForeground();
            },
            foreground, foreground, notifications({21, 22}), notifications({23}),
            [] { return notificationIds(NetworkingHelper::shared().notificationArray); }, {"21", "22"}, {"23"}};
}

Road LatestReply::calendarMonths(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<CalendarViewController>>();
    const auto monthOf = [](const char *date) { return accepted(QJsonArray{QJsonObject{{"date", date}, {"total_tasks", 2}}}); };
    const auto next = [screen] { (*screen)->nextMonth(); };
    return {api::viewTasks,
            [&f, screen] {
                // Instantiated by hand rather than through pushScene, because the two properties
                // below have to be set before the screen is presented.
                auto *calendar = opened<CalendarViewController>(
                    kit::Storyboard("Home").instantiateViewController(CalendarViewController::identifier));
                // The property is named by text, so renaming it in the screen would still compile;
                // Qt would then only attach a dynamic property of the old name.
                calendar->setProperty("screenType", int(ScreenType::fromHome));
                calendar->setProperty("isApiHitRequired", true);
                f.nav->present(calendar, false);
                *screen = calendar;
            },
            next, next, monthOf("2027-01-05"), monthOf("2027-02-07"),
            [screen] {
                Rows rows;
                for (const auto &day : (*screen)->datesArray)
                    rows << day->date.value_or("-");
                return rows;
            },
            {"2027-01-05"}, {"2027-02-07"}};
}

Road LatestReply::weeklyEarnings(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<EarningController>>();
    // The total goes in as a number and is compared as text: 10 reads back as "10".
    const auto weekOf = [](int total) {
        return accepted(QJsonObject{{"week_total", total},
                                    {"week_report", QJsonArray{QJsonObject{{"date", "14"}, {"day", "Mon"}, {"total", total}}}},
                                    {"week_tasks", QJsonArray{}}});
    };
    const auto back = [screen] { (*screen)->showPreviousWeek(); };
    return {QStringLiteral("fetch_fleet_weekly_job_report"),
            [&f, screen] {
                *screen = opened<EarningController>(f.pushScene(EarningController::identifier));
                advance(0.5);
            },
            back, back, weekOf(10), weekOf(20), [screen] { return Rows{(*screen)->weekTotal}; }, {"10"}, {"20"}};
}

Road LatestReply::incentives(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<IncentivesViewC>>();
    // Only the incentives figure varies between the two replies; the other fields are the same in
    // both.
    const auto reportOf = [](int incentives) {
        return accepted(QJsonArray{QJsonObject{{"total_tasks", "7"},
                                               {"weekly_report", QJsonArray{QJsonObject{{"incentives", incentives}}}},
                                               {"plan_info", QJsonObject{{"bulk_task_target", QJsonArray{}}, {"pertask_target", QJsonObject{}}}},
                                               {"amount", 30},
                                               {"perTaskAmount", 12}}});
    };
    const auto back = [screen] { (*screen)->leftButtonAction(); };
    return {QStringLiteral("incentive/getIncentiveFleetReport"),
            [&f, screen] { *screen = opened<IncentivesViewC>(f.pushScene(IncentivesViewC::identifier)); }, back, back,
            reportOf(5), reportOf(9),
            [screen] {
                // A missing figure reads as 0, which matches neither 5 nor 9 and so fails the
                // comparison.
                Rows rows;
                for (const QJsonObject &row : (*screen)->arrWeeklyReport)
                    rows << QString::number(row.value("incentives").toInt());
                return rows;
            },
            {"5"}, {"9"}};
}

Road LatestReply::heatMap(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<HeatMapViewC>>();
    const auto pointsAt = [](double latitude) {
        return accepted(QJsonArray{QJsonObject{{"job_latitude", latitude}, {"job_longitude", 76.8}}});
    };
    const auto back = [screen] { (*screen)->previousDay(); };
    return {api::heatMap,
            [&f, screen] {
                // Installed before the push, so a position is available from the moment the screen
                // opens. TearDown replaces it.
                AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(30.7, 76.8)); });
                *screen = opened<HeatMapViewC>(f.pushScene(HeatMapViewC::identifier));
            },
            back, back, pointsAt(30.5), pointsAt(31.5),
            [screen] {
                // Reads the points held by the map layer itself, so the check covers what the
                // layer was given. Latitudes such as 30.5 are exact in binary and print unchanged.
                Rows rows;
                for (const auto &point : (*screen)->heatmapLayer->weightedData())
                    rows << QString::number(point.coordinate.latitude());
                return rows;
            },
            {"30.5"}, {"31.5"}};
}

Road LatestReply::addressSearch(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<AddressController>>();
    // An ask takes two steps: the text is entered first, then the search is called directly, so
    // the request carries the new text.
    const auto search = [screen](const char *text) {
        return [screen, text] {
            (*screen)->textFieldDidChange(QString::fromLatin1(text));
            (*screen)->hitForAutoSearch();
        };
    };
    const auto placesOf = [](const char *address) {
        return accepted(QJsonArray{QJsonObject{{"place_id", "p"}, {"address", address}, {"lat", 30.7}, {"lng", 76.8}}});
    };
    return {QStringLiteral("maps/search"),
            [&f, screen] {
                ASSERT_TRUE(ServerSettings::setMapServiceLoopbackOverride(f.sim.baseUrl() + QStringLiteral("maps/")));
                f.agent->mapConfig = std::make_shared<MapConfig>();
                f.agent->mapConfig->type = 0;
                f.agent->OstrelMaps->ios_fm_key = "fm-key";
                // Stored as text, and at the same place as the fix below, so both sources of a
                // position agree.
                kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "30.7"}, {"longitude", "76.8"}});
                AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(30.7, 76.8)); });
                auto *picker = new AddressController;
                f.nav->pushViewController(picker, false);
                // The picker is settled before it goes into the slot, so no ask can reach it half
                // opened.
                f.settle();
                *screen = picker;
            },
            search("harbour"), search("harbour road"), placesOf("12 Harbour Street"), placesOf("4 Harbour Road"),
            [screen] {
                Rows rows;
                for (const QJsonValue &address : (*screen)->addressArray)
                    rows << address.toString();
                return rows;
            },
            {"12 Harbour Street"}, {"4 Harbour Road"}};
}

Road LatestReply::availabilityWeek(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<AvailabilityController>>();
    // Both replies describe the same day_id and differ only in the hour, 09:00 against 13:00, so
    // the rows show which version of that one day is held.
    const auto weekOf = [](const char *day) {
        return accepted(QJsonObject{{"days", QJsonArray{QJsonObject{{"day_id", 1}, {"date_time", day}}}}, {"availability_days_limit", 7}});
    };
    const auto reload = [screen] { (*screen)->getAvailabilityDataFromServer(); };
    return {QStringLiteral("get_week_availablilty"),
            [&f, screen] { *screen = opened<AvailabilityController>(f.pushScene(AvailabilityController::identifier)); },
            reload, reload, weekOf("2026-12-16 09:00:00"), weekOf("2026-12-16 13:00:00"),
            [] {
                Rows rows;
                for (const auto &day : Singleton::shared().availabilityData)
                    rows << day->dateTime;
                return rows;
            },
            {"2026-12-16 09:00:00"}, {"2026-12-16 13:00:00"}};
}

Road LatestReply::payoutMethod(LatestReply &f)
{
    auto screen = std::make_shared<QPointer<PaymentTypeViewController>>();
    const auto methodOf = [](const char *name) { return accepted(QJsonObject{{"beneficiaryName", name}, {"transferMode", 1}}); };
    const auto refetch = [screen] { (*screen)->fetchPaytmDetails(); };
    return {api::getPaytmDetails,
            [&f, screen] { *screen = opened<PaymentTypeViewController>(f.pushScene(PaymentTypeViewController::identifier)); },
            refetch, refetch, methodOf("Old Name"), methodOf("New Name"),
            [] {
                // The model may be absent, and then the rows are empty: the comparison fails
                // cleanly instead of following a null pointer.
                const auto &method = Singleton::shared().paytmDataModel;
                return method ? Rows{method->beneficiaryName} : Rows{};
            },
            {"Old Name"}, {"New Name"}};
}

TEST_P(LatestReply, AnEarlierRequestAnsweredAfterALaterOneLeavesTheLaterRows)
{
    const Road road = GetParam().road(*this);
    // The opening is answered with the earlier body, so the later rows cannot already be there
    // when the later ask is checked. For the cleared list it also means there is something to
    // clear.
    sim.setReply(road.path, sim::SimReply::json(road.earlier));
    open(road);
    sim.setFailure(road.path, sim::Failure::timeout);
    road.first();
    // The request must have arrived before the failure is lifted, or it would be answered straight
    // away and nothing would be out of order.
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    // Lifting the failure affects new requests only. The one already held stays held, hence the 1
    // passed to ask().
    sim.setFailure(road.path, std::nullopt);
    sim.setReply(road.path, sim::SimReply::json(road.latest));
    ask(road.later, road.laterPath, 1);
    // Checked before the held reply is released, so a later reply that never applied is not
    // mistaken for one that was overwritten. In the wallet case the rows go from R-10 to R-03
    // here.
    ASSERT_EQ(road.rows(), road.laterRows) << "the later reply applies";
    // Now the older request is answered last. The settling and draining after it give its reply
    // every chance to be applied before the rows are compared again.
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(settleReplies());
    drain();
    EXPECT_EQ(road.rows(), road.laterRows);
}

// The counterpart of the test above: it catches a model that protects itself by dropping a first
// reply even when nothing newer has been asked.
TEST_P(LatestReply, RepliesAnsweredInOrderBothApply)
{
    const Road road = GetParam().road(*this);
    // Opens on the latest body, the reverse of the other test, so seeing the earlier rows
    // afterwards proves that the first ask's reply was applied.
    sim.setReply(road.path, sim::SimReply::json(road.latest));
    open(road);
    sim.setReply(road.path, sim::SimReply::json(road.earlier));
    ask(road.first, road.path);
    EXPECT_EQ(road.rows(), road.earlierRows);
    // Changed only once the first ask has settled, so each request meets the reply meant for it.
    sim.setReply(road.path, sim::SimReply::json(road.latest));
    ask(road.later, road.laterPath);
    EXPECT_EQ(road.rows(), road.laterRows);
}

// A new road needs an entry here as well as its declaration in the fixture. Each entry runs
// through both tests, so these 13 make 26.
const Case cases[] = {
    {"Wallet", &LatestReply::wallet},
    {"TaskPool", &LatestReply::pool},
    {"Offers", &LatestReply::offers},
    {"NotificationList", &LatestReply::notificationList},
    {"NotificationsCleared", &LatestReply::notificationsCleared},
    {"UnreadNotifications", &LatestReply::pendingNotifications},
    {"CalendarMonths", &LatestReply::calendarMonths},
    {"WeeklyEarnings", &LatestReply::weeklyEarnings},
    {"Incentives", &LatestReply::incentives},
    {"HeatMap", &LatestReply::heatMap},
    {"AddressSearch", &LatestReply::addressSearch},
    {"AvailabilityWeek", &LatestReply::availabilityWeek},
    {"PayoutMethod", &LatestReply::payoutMethod},
};
// Names each test by its case instead of its index, so a failure reads as the list it concerns,
// for example one ending in /Wallet.
INSTANTIATE_TEST_SUITE_P(Lists, LatestReply, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
} // namespace drovel::test
