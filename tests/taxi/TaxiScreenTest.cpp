// The taxi ride screen against the stand-in: the ride-state table, the guarded status road and its
// replies, leaving taxi mode, the panel's clock and distance, contact actions, the sheet's drag, the
// menu, the destination and the reasons of the left slide.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "SimTaskBoard.h"

#include "taxi/TaxiController.h"
#include "taxi/TaxiDetailView.h"

#include "widgets/ChangeStatusViewController.h"
#include "widgets/CustomSlider.h"
#include "widgets/InvoiceModel.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "detail/TaskOTPController.h"
#include "widgets/UserDetailCell.h"
#include "location/LocationPoint.h"
#include "location/LocationTracker.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/NetworkingHelper.h"
#include "notify/ChatPushHooks.h"
#include "notify/NotificationDataObject.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CellButton.h"
#include "widgets/navigationBar.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace drovel::test {
namespace {

// The store is shared by the whole process, so what a test writes here lasts until it is removed.
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

constexpr qint64 kRide = 990101;
// These must be the pickup coordinates of the ride fixture, because the arrival check measures the
// agent's distance from them.
constexpr double kPickupLatitude = 40.4206;
constexpr double kPickupLongitude = -3.7065;

// The agent this many metres north of the pickup (one degree of latitude is about 111,195 m).
void standNorthOfPickup(double metres)
{
    // Only the latitude moves, so the distance is a plain division: 600 m is about 0.0054 degrees.
    defaults().setDictionary(keys::lastUserLocation,
                             {{"latitude", kPickupLatitude + metres / 111195.0}, {"longitude", kPickupLongitude}});
}

class TaxiScreen : public SimScreenFixture {
protected:
    void SetUp() override
    {
        SimScreenFixture::SetUp();
        // A flag left set would make the first slide wait for an upload that does not exist, and
        // leftover points would add an upload of their own.
        defaults().setBool(keys::isHitInProgress, false);
        defaults().setArray(keys::locationArray, {});
        defaults().setInteger(keys::mapStyle, 0);
        // Fifty metres is well inside the pickup distance, so arrival is allowed unless a test
        // moves the agent away.
        standNorthOfPickup(50);
        // The address of the posted list serves as the observer's identity for both names, so a
        // single call in TearDown removes them together.
        for (const QString &name : {notificationName::filterData, notificationName::jobResponse})
            kit::NotificationCenter::defaultCenter().addObserver(&posted, name,
                                                                 [this, name](const auto &) { posted << name; });
        sim.taskBoard().setStatus(kRide, 7);
    }
    void TearDown() override
    {
        // The callbacks capture the fixture, so they have to be gone before it is destroyed.
        kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&posted));
        defaults().remove(keys::lastUserLocation);
        defaults().setArray(keys::locationArray, {});
        defaults().setBool(keys::isHitInProgress, false);
        LocationTracker::shared().myLocation.reset();
        Singleton::shared().isTaxiTask = false;
        SimScreenFixture::TearDown();
    }

    // The demo's ride, in the given status, as the selected task.
    TaskPtr select(qint64 status, const std::function<void(QJsonObject &)> &change = {})
    {
        QJsonObject json = sim.readFixture(QStringLiteral("taxi_ride_task.json"));
        // The status goes in before the caller's change runs, so a change can still override it.
        json.insert(QStringLiteral("job_status"), status);
        if (change)
            change(json);
        auto task = std::make_shared<TasksAssignedToDate>(json);
        // The history starts out empty, so a test can count the lines that an accepted change
        // adds.
        task->taskHistoryArray = QList<TaskHistoryPtr>();
        Singleton::shared().selectedTaskDetails = task;
        // The platform's board gets the same status as the task in memory, so both sides start in
        // step.
        sim.taskBoard().setStatus(kRide, int(status));
        return task;
    }

    // The task must be selected before the push, as the screen takes its state from the singleton
    // while it is built. The change edits the fixture's JSON before the task is made from it.
    TaxiController *open(qint64 status, const std::function<void(QJsonObject &)> &change = {})
    {
        select(status, change);
        ride = qobject_cast<TaxiController *>(push(QStringLiteral("TaxiController")));
        return ride;
    }

    // Slides right and waits until the change is off its road.
    void slide()
    {
        // A slide may close and delete the ride, so the wait also ends when the pointer has gone
        // null; asking the ride first would read a deleted object.
        ride->sliderDidSwipePositive();
        settle([this] { return !ride || !ride->isChangingStatus(); });
    }

    // The statuses are listed in the order sent. A status sent as a number would appear as an
    // empty string, so comparing with "4" also checks that it went as text.
    QStringList sentStatuses() const
    {
        QStringList out;
        for (const QJsonObject &p : asked(QStringLiteral("change_job_status")))
            out << p.value(QStringLiteral("job_status")).toString();
        return out;
    }

    // Once the screen is deleted the pointer is null and this is false, so it covers both a popped
    // ride and a destroyed one.
    bool onStack() const { return nav->viewControllers().contains(ride.data()); }

    // The pointer clears itself when the screen is deleted, which is how tests see that the ride
    // is really gone and not just off the stack.
    QPointer<TaxiController> ride;
    QStringList posted;
};

} // namespace

TEST_F(TaxiScreen, EachRideStateSetsItsTitlesBarAndTimer)
{
    // The number in accept is the rule put into the task; accept_ is the title expected on the
    // button.
    struct Case {
        qint64 status;
        qint64 accept;
        QString accept_, reject, state, loading, title;
        bool backHidden, timer;
    };
    // Status 0 appears three times because its accept rule decides: 1 offers accept and decline, 0
    // only an acknowledgement, and 2 skips both and goes straight to arriving. The ride clock runs
    // only in status 1.
    const QList<Case> cases{
        {0, 1, "Accept", "Decline", "Accepted", "Accepting...", "Lucía Moreno", false, false},
        {0, 0, "Acknowledge", "", "Acknowledged", "Acknowledging...", "Lucía Moreno", false, false},
        {0, 2, "Arrive", "Cancel", "Arrived", "Arriving...", "Pick Lucía Moreno", true, false},
        {7, 1, "Arrive", "Cancel", "Arrive", "Arriving...", "Pick Lucía Moreno", false, false},
        {4, 1, "Start", "Cancel", "Started", "Starting...", "Pick Lucía Moreno", true, false},
        {1, 1, "Successful", "Fail", "Successful", "Completing...", "Drop Lucía Moreno", true, true},
    };
    for (const Case &c : cases) {
        open(c.status, [&](QJsonObject &json) {
            // Qt's JSON values are copies, so the edited array has to be put back into the fields
            // and the fields into the task, or the change would be lost.
            QJsonObject fields = json.value("fields").toObject();
            QJsonArray rules = fields.value("app_optional_fields").toArray();
            rules.replace(0, QJsonObject{{"label", "accept"}, {"value", c.accept}});
            fields.insert("app_optional_fields", rules);
            json.insert("fields", fields);
        });
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->acceptTitle, c.accept_) << c.status;
        EXPECT_EQ(ride->rejectTitle, c.reject) << c.status;
        EXPECT_EQ(ride->stateTitle, c.state) << c.status;
        EXPECT_EQ(ride->loadingTitle, c.loading) << c.status;
        EXPECT_EQ(ride->navigation->titleLabel->text(), c.title) << c.status;
        EXPECT_EQ(ride->navigation->backButton->isHidden(), c.backHidden) << c.status;
        // The dark map's blur is behind the bar's content, never a window of its own.
        ASSERT_TRUE(ride->navigation->blurEffectView);
        EXPECT_EQ(ride->navigation->blurEffectView->parentWidget(), static_cast<QWidget *>(ride->navigation)) << c.status;
        EXPECT_EQ(bool(ride->rideTimer), c.timer) << c.status;
        EXPECT_TRUE(Singleton::shared().isTaxiTask);
        EXPECT_FALSE(ride->slider->isHidden());
        // The ride is popped after each round, so the next one opens on the same stack as the
        // first.
        nav->popViewController(false);
        settle();
    }
}

// Views the ride hides while it is set up (the time panel, the slide bar) cast no shadow on its map:
// read as the window shows them, without drawing them first.
TEST_F(TaxiScreen, AViewItHidesShowsNoShadow)
{
    for (const qint64 status : {2, 3, 4, 7, 9}) {
        SCOPED_TRACE(status);
        open(status);
        // The ride itself must be visible first: Qt reports every child of an unshown parent as
        // not visible, and then all views would count as hidden.
        ASSERT_TRUE(ride && ride->view()->isVisible());
        int hidden = 0;
        for (QWidget *view : ride->view()->findChildren<QWidget *>()) {
            // A view that casts a shadow carries the shadow's widget in this property. Views
            // without one give null and are skipped.
            const auto *shadow = qobject_cast<QWidget *>(view->property("kitShadowCaster").value<QObject *>());
            if (!shadow || view->isVisible())
                continue;
            ++hidden;
            EXPECT_FALSE(shadow->isVisible()) << view->metaObject()->className() << " " << view->objectName().toStdString();
        }
        // If no hidden view had a shadow, the loop would have checked nothing, so at least one is
        // demanded for each status.
        EXPECT_GT(hidden, 0) << "a hidden view with a shadow to look at";
        nav->popViewController(false);
        settle();
    }
}

TEST_F(TaxiScreen, ArrivalNeedsThePickupWithinItsDistance)
{
    open(7);
    // At 600 m the slide is refused on the device: a message appears and no request leaves.
    standNorthOfPickup(600);
    slide();
    EXPECT_TRUE(sentStatuses().isEmpty());
    EXPECT_TRUE(messages.contains("You can mark arrived only once you reach near the pick up location"));

    standNorthOfPickup(499.9);
    slide();
    // After an accepted arrival the screen takes the titles of status 4, so its state title shows
    // that the reply has been handled.
    ASSERT_TRUE(settle([&] { return ride->stateTitle == QStringLiteral("Started"); }));
    EXPECT_EQ(sentStatuses(), QStringList{"4"});
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    EXPECT_EQ(task->jobStatus, 4);
    // The history was empty at the start, so this single line comes from the accepted change.
    ASSERT_EQ(task->taskHistoryArray->size(), 1);
    EXPECT_EQ(task->taskHistoryArray->first()->taskDescription, QStringLiteral("Arrived at"));
    // The expected day is fixed, so the history line must take its time from the test's clock and
    // not from the machine's.
    EXPECT_EQ(task->taskHistoryArray->first()->creationDatetime->left(10), QStringLiteral("2026-12-16"));
}

TEST_F(TaxiScreen, TheFlushRemovesOnlyAcknowledgedPointsAndKeepsThoseQueuedMeanwhile)
{
    open(4);
    defaults().setArray(keys::locationArray,
                        {QVariantMap{{"lat", -37.81}, {"lng", 144.96}, {"tm_stmp", "1765879100000"}},
                         QVariantMap{{"lat", -37.82}, {"lng", 144.97}, {"tm_stmp", "1765879101000"}},
                         QVariantMap{{"lat", -37.83}, {"lng", 144.98}, {"tm_stmp", "1765879102000"}}});
    sim.withholdLocationPoints({QStringLiteral("1765879101000")});
    ride->sliderDidSwipePositive();
    // A fix arrives while the upload is on its way.
    ASSERT_TRUE(defaults().boolValue(keys::isHitInProgress));
    // The new fix gets the current clock time, which becomes its timestamp in the queue and
    // identifies it further down.
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(-37.84, 144.99);
    fix.horizontalAccuracy = 5;
    fix.timestamp = kit::Clock::now();
    // With these two defaults set the tracker puts the fix into its queue. They are needed for
    // this one call and are removed right after it.
    defaults().setInteger(keys::batteryUsage, 1);
    defaults().setInteger(keys::userAvailableStatus, 1);
    LocationTracker::shared().didUpdateLocations({fix});
    defaults().remove(keys::batteryUsage);
    defaults().remove(keys::userAvailableStatus);
    // The three points being uploaded are still in the queue beside the new one: they leave it
    // only once acknowledged.
    ASSERT_EQ(LocationTracker::shared().queue().size(), 4);
    ASSERT_TRUE(settle([&] { return !ride->isChangingStatus(); }));

    QStringList left;
    for (const LocationPoint &p : LocationTracker::shared().queue().points())
        left << p.tmStmp;
    // Of four points the two acknowledged are gone. The withheld one and the late one remain, in
    // their old order.
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.first(), QStringLiteral("1765879101000"));
    EXPECT_EQ(left.last(), LocationPoint::timestampText(double(fix.timestamp.toMSecsSinceEpoch())));
    // A point left unacknowledged does not hold the change back; it is still sent, and once.
    EXPECT_EQ(sentStatuses(), QStringList{"1"});
    EXPECT_FALSE(defaults().boolValue(keys::isHitInProgress));
    sim.withholdLocationPoints({});
}

TEST_F(TaxiScreen, AnUploadInFlightIsWaitedForFifteenTimesThenTheChangeStops)
{
    open(4);
    // No upload stands behind this flag, so nothing will clear it and the change has to run into
    // its own limit.
    defaults().setBool(keys::isHitInProgress, true);
    ride->sliderDidSwipePositive();
    // The clock moves in steps of one second because the ride looks at the flag again each second;
    // this takes it one step short of the limit.
    for (int second = 0; second < 14; ++second)
        advance(1);
    EXPECT_TRUE(ride->isChangingStatus()) << "still waiting after 14 s";
    advance(1);
    EXPECT_FALSE(ride->isChangingStatus());
    // Fifteen waits leave the count at 16, one above the number of seconds.
    EXPECT_EQ(ride->hitProgessCount, 16);
    EXPECT_TRUE(messages.contains("Unable to process the request. Please try again"));
    EXPECT_TRUE(sentStatuses().isEmpty());

    // The next slide sends the change once, the road free again.
    defaults().setBool(keys::isHitInProgress, false);
    // Only one status goes out in total, so the change given up earlier is not sent late along
    // with this one.
    slide();
    EXPECT_EQ(sentStatuses(), QStringList{"1"});
}

// A change waiting on an upload in flight whose session ends meanwhile goes no further: when the
// upload is done the ride sends nothing and its road is free.
TEST_F(TaxiScreen, AChangeWhoseSessionEndedWhileItWaitedSendsNothing)
{
    open(4);
    defaults().setBool(keys::isHitInProgress, true);
    ride->sliderDidSwipePositive();
    advance(1);
    ASSERT_TRUE(ride->isChangingStatus()) << "waiting";
    // The session ends while the change is still waiting, and only then is the flag cleared. At
    // the next tick nothing but the ended session can stop the change.
    SessionEpoch::advance();
    defaults().setBool(keys::isHitInProgress, false);
    // Two seconds are allowed, so a step that was wrongly scheduled would have time to show
    // itself.
    advance(1);
    advance(1);
    settleReplies();
    EXPECT_FALSE(ride->isChangingStatus());
    EXPECT_TRUE(sentStatuses().isEmpty());
    // Neither the points nor the status may go out, as both would belong to the session that is
    // over.
    EXPECT_TRUE(asked(QStringLiteral("update_fleet_location")).isEmpty());
}

TEST_F(TaxiScreen, ASlideWhileAChangeIsOnItsRoadStartsNothing)
{
    open(4);
    // The flag holds the first change in its wait, so the next two attempts are sure to meet it on
    // its road.
    defaults().setBool(keys::isHitInProgress, true);
    ride->sliderDidSwipePositive();
    // A change can also be started without the slide, and this entry must respect the running
    // change too.
    ride->advanceRide(false);
    ride->sliderDidSwipePositive();
    defaults().setBool(keys::isHitInProgress, false);
    advance(1);
    ASSERT_TRUE(settle([&] { return !ride->isChangingStatus(); }));
    // One status sent means that the extra attempts were dropped and not queued behind the first.
    EXPECT_EQ(sentStatuses(), QStringList{"1"});
}

TEST_F(TaxiScreen, ALostNetworkRestoresTheButtonAndClearsTheFlag)
{
    open(4);
    // The queue needs a point, or there would be nothing to upload and no connection to lose.
    defaults().setArray(keys::locationArray, {QVariantMap{{"lat", -37.81}, {"lng", 144.96}, {"tm_stmp", "1765879100000"}}});
    sim.setFailure(QStringLiteral("update_fleet_location"), sim::Failure::dropConnection);
    ride->sliderDidSwipePositive();
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("update_fleet_location")).size() >= 1; }));
    settleReplies();
    kit::Reachability::shared().force(false);
    advance(1);
    advance(1);
    ASSERT_TRUE(settle([&] { return !ride->isChangingStatus(); }));
    // If the flag stayed set, the next slide would wait for an upload that had already failed.
    EXPECT_FALSE(defaults().boolValue(keys::isHitInProgress));
    EXPECT_TRUE(ride->internetToast);
    EXPECT_EQ(LocationTracker::shared().queue().size(), 1) << "no point lost";
    // The titles go back to those of status 4, so the agent can slide again.
    EXPECT_EQ(ride->acceptTitle, QStringLiteral("Start"));

    // With the network and the upload restored the same ride sends its change, which shows that
    // the failure left nothing locked.
    kit::Reachability::shared().force(true);
    sim.setFailure(QStringLiteral("update_fleet_location"), std::nullopt);
    slide();
    EXPECT_EQ(sentStatuses(), QStringList{"1"});
}

// The change's overlay belongs to its road: up while the road waits or asks, and down however it
// ends, also when the ride has closed during a wait between two of its steps.
TEST_F(TaxiScreen, TheChangesOverlayComesDownHoweverItsRoadEnds)
{
    const QString upload = QStringLiteral("update_fleet_location");
    struct Case {
        const char *name;
        bool uploadInFlight; // the road first waits for another upload
        bool flushLost;      // the flush never reaches the platform: tried again in a second
        bool closeRide;      // the ride closes during the wait
        int seconds;         // on the clock after that
        bool recovers = false; // what the road waits for is over after its first second
    };
    // The seconds fit each ending: 15 is the limit for waiting on another upload, 20 leaves room
    // for the retries to run out, and the recovering rows get one second of trouble and two to
    // finish.
    const Case cases[] = {
        {"a flush tried again, the ride closed meanwhile", false, true, true, 2},
        {"a wait for an upload, the ride closed meanwhile", true, false, true, 2},
        {"a wait for an upload given up", true, false, false, 15},
        {"a flush tried again until the road gives up", false, true, false, 20},
        {"a flush tried again until it is sent", false, true, false, 3, true},
        {"a wait for an upload that ends", true, false, false, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(4);
        // Opening the ride may already have sent requests. They are cleared so that the wait below
        // sees only the upload of this change.
        sim.clearRequests();
        defaults().setBool(keys::isHitInProgress, c.uploadInFlight);
        if (c.flushLost) {
            defaults().setArray(keys::locationArray,
                                {QVariantMap{{"lat", -37.81}, {"lng", 144.96}, {"tm_stmp", "1765879100000"}}});
            sim.setFailure(upload, sim::Failure::dropConnection);
        }
        ride->sliderDidSwipePositive();
        if (c.flushLost) {
            // The first try must have failed before the ride closes, so that it closes in the
            // pause between two tries.
            ASSERT_TRUE(settle([&] { return !sim.requests(upload).isEmpty(); }));
            settleReplies();
        }
        kit::Dispatch::drainMain(); // the overlay's hold reaches it, then its show delay runs
        // The overlay appears only after its delay, so the clock moves past it; twice the delay
        // leaves a margin.
        advance(ActivityIndicator::showDelay * 2);
        EXPECT_TRUE(ActivityIndicator::shared().isShowing()) << "no overlay while the change is on its road";
        if (c.closeRide) {
            closeTopScreen(*nav);
            // The screen must really be deleted here; a ride still alive could take its overlay
            // down by itself.
            ASSERT_FALSE(ride);
        }
        for (int second = 0; second < c.seconds; ++second) {
            // One second has passed at this point, so the road has met the obstacle at least once
            // before it is lifted.
            if (second == 1 && c.recovers) {
                sim.setFailure(upload, std::nullopt);
                defaults().setBool(keys::isHitInProgress, false);
            }
            advance(1);
            settleReplies();
        }
        EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); })) << "the overlay is left up";

        sim.setFailure(upload, std::nullopt);
        defaults().setBool(keys::isHitInProgress, false);
        defaults().setArray(keys::locationArray, {});
        if (ride)
            nav->popViewController(false);
        settle();
    }
}

TEST_F(TaxiScreen, RepliesEndInTheirBranches)
{
    // 501: the task is cleared, the screen closes and "jobResponse" is posted.
    open(4);
    // This reply takes the ride away from the agent, so the task in memory has to go as well as
    // the screen.
    sim.setReply(QStringLiteral("change_job_status"),
                 sim::SimReply::json({{"status", 501}, {"message", "Task reassigned"}, {"data", QJsonObject()}}));
    slide();
    EXPECT_TRUE(messages.contains("Task reassigned"));
    EXPECT_FALSE(Singleton::shared().selectedTaskDetails);
    EXPECT_TRUE(posted.contains(notificationName::jobResponse));
    EXPECT_FALSE(onStack());

    // A refusal keeps the status and shows the message; HTML and a status as text end the same way.
    const QList<sim::SimReply> refusals{
        sim::SimReply::json({{"status", 201}, {"message", "Not allowed"}, {"data", QJsonObject()}}),
        sim::SimReply::json({{"status", "200"}, {"message", "Not allowed"}, {"data", QJsonArray()}}),
    };
    // The second reply carries "200" as text. Only a number counts as success, so it ends as a
    // refusal just as 201 does.
    for (const sim::SimReply &reply : refusals) {
        open(4);
        sim.setReply(QStringLiteral("change_job_status"), reply);
        slide();
        // The status in memory changes only on acceptance, so after a refusal it is still the 4
        // the ride opened with.
        EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 4);
        EXPECT_TRUE(onStack());
        EXPECT_EQ(ride->acceptTitle, QStringLiteral("Start"));
        nav->popViewController(false);
        settle();
    }
    // The fixed reply is taken away first, so that this round meets only the HTML body.
    sim.clearReply(QStringLiteral("change_job_status"));
    open(4);
    sim.setFailure(QStringLiteral("change_job_status"), sim::Failure::htmlBody);
    slide();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 4);
    EXPECT_FALSE(ride->isChangingStatus());
    sim.setFailure(QStringLiteral("change_job_status"), std::nullopt);
}

TEST_F(TaxiScreen, ACompletedRideLeavesTaxiModeAndTheHomeHearsOfIt)
{
    open(1);
    // The positive slide of a started ride sends status 2 and ends the ride.
    slide();
    EXPECT_EQ(sentStatuses(), QStringList{"2"});
    EXPECT_FALSE(onStack());
    EXPECT_FALSE(Singleton::shared().isTaxiTask);
    // The home is told a moment after the ride closes and not during the slide, so the
    // notification must still be absent here and present 0.4 s later.
    EXPECT_FALSE(posted.contains(notificationName::filterData));
    advance(0.4);
    EXPECT_TRUE(posted.contains(notificationName::filterData));
    EXPECT_FALSE(Singleton::shared().selectedTaskDetails);
    // The stand-in's completion carries earnings: the summary opens over the task list.
    ASSERT_TRUE(nav->presentedViewController());
    EXPECT_EQ(nav->presentedViewController()->property("jobId").toString(), QStringLiteral("990101"));
    EXPECT_EQ(nav->presentedViewController()->property("completedTask").toBool(), false);
}

TEST_F(TaxiScreen, WithInvoicingTheInvoiceIsAskedEverySecondWhilePaymentIsPending)
{
    // The screen's asks and the answers it took, counted where they happen: the next ask is timed
    // from an answer, so the clock moves only once the answer is in, however slow the machine.
    struct Counts {
        // Asks and answers are counted apart because the pause of one second runs from an answer,
        // not from the request before it.
        int asks = 0;
        int answers = 0;
    };
    class CountingInvoiceModel : public InvoiceModel {
    public:
        // The counts are shared and not owned by the model, which is deleted with the screen; the
        // test still reads them afterwards.
        CountingInvoiceModel(QObject *parent, std::shared_ptr<Counts> counts) : InvoiceModel(parent), m_counts(counts) {}
        // The override changes nothing in the request. It counts the ask, wraps the completion to
        // count the answer and passes the rest on.
        void getInvoiceHTML(bool showLoader, Completion completion, Completion settled) override
        {
            ++m_counts->asks;
            InvoiceModel::getInvoiceHTML(
                showLoader,
                [counts = m_counts, completion](const InvoiceResult &result) {
                    // The lambda holds the counts by value and does not use the model, so a reply
                    // that comes after the model has gone can still be counted.
                    ++counts->answers;
                    completion(result);
                },
                settled);
        }

    private:
        std::shared_ptr<Counts> m_counts;
    };

    agent->has_invoicing_module = 1;
    open(1);
    const auto counts = std::make_shared<Counts>();
    // The counting model goes in before the slide, so that the first ask is counted too. The ride
    // is its parent and deletes it.
    ride->invoiceModel = new CountingInvoiceModel(ride, counts);
    Singleton::shared().selectedTaskDetails->invoiceHtml = QStringLiteral("<p>Invoice</p>");
    // Payment never completes in this reply, so the ride keeps asking until it is closed.
    sim.setReply(QStringLiteral("get_extras"),
                 sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"is_payment_complete", 0}}}}));
    slide();
    ASSERT_TRUE(settle([&] { return counts->answers == 1; }));
    EXPECT_EQ(sim.requests(QStringLiteral("get_extras")).size(), 1);
    EXPECT_TRUE(onStack()) << "the screen stays for the invoice";
    // The clock stops just short of the second and then completes it: 0.9 s brings no new ask,
    // another 0.1 s brings the second one.
    advance(0.9);
    EXPECT_EQ(counts->asks, 1) << "not before the second is out";
    advance(0.1);
    EXPECT_EQ(counts->asks, 2);
    ASSERT_TRUE(settle([&] { return counts->answers == 2; }));
    EXPECT_EQ(sim.requests(QStringLiteral("get_extras")).size(), 2);
    // Closing the ride must stop the timer; a whole second later the count is still 2.
    nav->popViewController(false);
    settle();
    advance(1);
    EXPECT_EQ(counts->asks, 2) << "no asking once the screen went";
}

TEST_F(TaxiScreen, ACompletedRidesInvoiceClosesWithBack)
{
    agent->has_invoicing_module = 1;
    open(1);
    Singleton::shared().selectedTaskDetails->invoiceHtml = QStringLiteral("<p>Invoice</p>");
    slide();
    // The invoice is pushed once the replies are in, so the test waits until it is the top screen.
    ASSERT_TRUE(settle([&] { return nav->topViewController() && nav->topViewController()->storyboardIdentifier() == "InvoiceController"; }));
    // The back action belongs to the delegate interface and not to the controller type the stack
    // returns, hence the dynamic cast.
    auto *invoice = dynamic_cast<NavigationDelegate *>(nav->topViewController());
    ASSERT_TRUE(invoice);
    const qsizetype depth = nav->viewControllers().size();
    invoice->backAction();
    settle();
    // Back takes exactly one screen off the stack, and the screen below is not another invoice.
    EXPECT_EQ(nav->viewControllers().size(), depth - 1);
    EXPECT_NE(nav->topViewController()->storyboardIdentifier(), QStringLiteral("InvoiceController"));
}

// A reply that comes after the ride screen has gone still settles what outlives the screen: the
// tracker's upload and its points, a status change the platform accepted (the task in memory holds
// it), the progress overlay.
TEST_F(TaxiScreen, RepliesAfterTheRideScreenHasGoneStillSettleTheirState)
{
    // Each row names a request the ride can have in flight, how to start it, and the state that
    // must be reached although the screen is gone.
    struct Case {
        const char *name;
        const char *path;
        std::function<void(TaxiController &)> start;
        std::function<bool()> settled;
    };
    // For the export and the call nothing but the overlay is left to settle, so their condition
    // holds at once.
    const auto always = [] { return true; };
    // The rows capture this variable by reference, so it is declared before them and takes each
    // round's task after the ride opens.
    TaskPtr selected;
    const Case cases[] = {
        {"location flush", "update_fleet_location", [](TaxiController &screen) { screen.sliderDidSwipePositive(); },
         [] { return !defaults().boolValue(keys::isHitInProgress) && LocationTracker::shared().queue().isEmpty(); }},
        {"status with a reason", "fleet/change_job_status",
         [](TaxiController &screen) { screen.sendFleetStatusChange(3, QStringLiteral("Closed")); },
         [&selected] { return selected->jobStatus == 3 && selected->taskHistoryArray->size() == 1; }},
        {"status by the slide", "change_job_status",
         [](TaxiController &screen) { screen.sendTaxiStatus(1, QString()); },
         [&selected] { return selected->jobStatus == 1 && selected->taskHistoryArray->size() == 1; }},
        {"task export", "fleet/export_task_pdf", [](TaxiController &screen) { screen.exportTaskPDF(); }, always},
        {"video call", "generate_fleet_to_customer_opentok_session",
         [](TaxiController &screen) { screen.taxiDetailsView->showVideoController(); }, always},
        {"destination", "update_custom_fields",
         [](TaxiController &screen) {
             screen.didPickAddress(QGeoCoordinate(-37.8497, 144.9687), QStringLiteral("Albert Park Lake"), 0);
         },
         [this] { return sim.requests(QStringLiteral("update_custom_fields")).size() == 3; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(4);
        ASSERT_TRUE(ride->taxiDetailsView);
        selected = Singleton::shared().selectedTaskDetails;
        defaults().setArray(keys::locationArray,
                            {QVariantMap{{"lat", -37.81}, {"lng", 144.96}, {"tm_stmp", "1765879100000"}},
                             QVariantMap{{"lat", -37.82}, {"lng", 144.97}, {"tm_stmp", "1765879101000"}}});
        // Requests from opening the ride are dropped, so the wait below is for the one this row
        // starts.
        sim.clearRequests();
        c.start(*ride);
        // Gone before the answer: the overlay it put up is still to come down.
        closeTopScreen(*nav);
        ASSERT_FALSE(ride);
        // The request must have arrived before its result is judged, or a state that was never
        // touched could pass as settled.
        ASSERT_TRUE(settle([&] { return !sim.requests(QString::fromUtf8(c.path)).isEmpty(); }));
        EXPECT_TRUE(settle(c.settled)) << "what the ride left in flight stays unsettled";
        settleReplies();
        // The clock moves past the show delay before the check, since an overlay still waiting to
        // appear would otherwise go unnoticed.
        advance(ActivityIndicator::showDelay * 2);
        EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
        EXPECT_TRUE(asked(QStringLiteral("fleet/change_job_status")).isEmpty() || QString::fromUtf8(c.name) != "location flush");
        advance(ActivityIndicator::showDelay * 2);
        defaults().setArray(keys::locationArray, {});
        defaults().setBool(keys::isHitInProgress, false);
    }
}

// On a ride the pop-up belongs to the navigation controller: a ride screen gone meanwhile hears nothing.
TEST_F(TaxiScreen, TheCodePopUpOutlivingTheRideCallsNoOne)
{
    // The pop-up is presented by the navigation controller, so closing the ride leaves it on
    // screen with its delegate gone.
    open(4);
    ride->presentTaskOTP(Singleton::shared().selectedTaskDetails);
    auto *popup = qobject_cast<TaskOTPController *>(nav->presentedViewController());
    ASSERT_TRUE(popup);
    // This second pointer proves that the pop-up is still alive; the raw pointer used after the
    // ride closes depends on that.
    QPointer<TaskOTPController> alive(popup);
    closeTopScreen(*nav);
    ASSERT_FALSE(ride);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(popup->delegate);
    // Cancelling has no one to report to now, but the pop-up must still dismiss itself.
    popup->cancelAction();
    settle([&] { return !nav->presentedViewController(); });
    EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(TaxiScreen, APushThatFinishesTheRideClosesItAndTellsTheHomeLater)
{
    open(1);
    // The task in memory already holds the final status when the ride is told of the update, as it
    // would after a push.
    Singleton::shared().selectedTaskDetails->jobStatus = 3;
    NetworkingHelper::shared().notificationJobId = kRide;
    ride->handleTaskUpdate();
    EXPECT_FALSE(onStack());
    advance(0.4);
    EXPECT_TRUE(posted.contains(notificationName::filterData));
    // The job id lives in a shared helper, so it is set back to -1 for the tests that follow.
    NetworkingHelper::shared().notificationJobId = -1;
}

TEST_F(TaxiScreen, TheClockResumesFromTheStoredTimeAndTheDistanceAddsSmallMoves)
{
    // The stored time has to be on the task before the screen is built, so the ride is pushed by
    // hand here and not through open.
    select(1)->travelledTime = 125;
    ride = qobject_cast<TaxiController *>(push(QStringLiteral("TaxiController")));
    advance(1);
    // The first tick restores 125 seconds as 00:02:05 without adding to it; the second tick starts
    // counting.
    EXPECT_EQ(ride->timeLabel->text(), QStringLiteral("00:02:05"));
    advance(1);
    EXPECT_EQ(ride->timeLabel->text(), QStringLiteral("00:02:06"));
    // Two metres a second for five minutes: six hundred metres, though no single tick shows a change.
    for (int tick = 0; tick < 300; ++tick) {
        // A tick adds 2 m, or 0.002 km, which is finer than the label's hundredths. A sum rebuilt
        // from the rounded label would drift; the true one goes from 50 m to 650 m, which makes
        // 0.60 km.
        standNorthOfPickup(50 + 2.0 * (tick + 1));
        advance(1);
    }
    EXPECT_EQ(ride->distanceLabel->text(), QStringLiteral("0.60 km(s)"));
    EXPECT_EQ(ride->destinationLabelInTimeDetail->text(), QStringLiteral("Museo del Prado, Madrid"));
}

TEST_F(TaxiScreen, CallsMaskingAndTheCarrierCheck)
{
    open(7);
    // The rule is set on the task after the ride has opened, so it must be read at the time of the
    // call.
    const auto masking = [](qint64 value) {
        Singleton::shared().selectedTaskDetails->setRuleValue(&TasksAssignedToDate::maskingOptionalField, value);
    };
    // Masking: the platform calls, never the sheet.
    masking(1);
    // With masking the platform needs only the job id, so the call works even though the task has
    // no phone number.
    Singleton::shared().selectedTaskDetails->customerPhone.reset();
    ride->callCustomer(11);
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("masking")).size() == 1; }));
    EXPECT_EQ(asked(QStringLiteral("masking")).first().value("job_id").toInteger(), kRide);
    // No call sheet may appear, because it would offer to dial the customer directly.
    EXPECT_FALSE(nav->presentedViewController());

    // A plain call dials the number without its spaces, once the carrier allows it.
    masking(0);
    Singleton::shared().selectedTaskDetails->customerPhone = QStringLiteral("+34 612 345 678");
    kit::Application::setSchemeInstalled(QStringLiteral("tel"), true);
    // This code stands for a device without a usable carrier here: the call is refused with a
    // message even though the tel scheme is installed.
    kit::Device::setCarrierNetworkCode(QStringLiteral("65535"));
    ride->placePhoneCall(QUrl(QStringLiteral("tel://+34612345678")));
    EXPECT_TRUE(messages.contains("Calling facility not available on this device."));
    kit::Device::setCarrierNetworkCode(QStringLiteral("01"));
    // The count is taken before the sheet opens, so the wait below ends on the URL this call adds.
    const int opened = int(kit::Application::openedURLs().size());
    ride->callCustomer(11);
    auto *sheet = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->triggerAction(QStringLiteral("Call"));
    settle([&] { return kit::Application::openedURLs().size() > opened; });
    EXPECT_EQ(kit::Application::openedURLs().last().toString().toStdString(), "tel:+34612345678");

    // An all-digit number is dialled and texted as the number, never as an address.
    Singleton::shared().selectedTaskDetails->customerPhone = QStringLiteral("5550101");
    // The first sheet must be gone, or the next lookup would return it in place of the new one.
    settle([&] { return !nav->presentedViewController(); });
    ride->callCustomer(11);
    sheet = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->triggerAction(QStringLiteral("Call"));
    settle([&] { return kit::Application::openedURLs().last().toString().contains(QStringLiteral("5550101")); });
    EXPECT_EQ(kit::Application::openedURLs().last().toString().toStdString(), "tel:5550101");
    kit::Application::setSchemeInstalled(QStringLiteral("sms"), true);
    ride->messageCustomer();
    settle([&] { return kit::Application::openedURLs().last().scheme() == QStringLiteral("sms"); });
    EXPECT_EQ(kit::Application::openedURLs().last().toString().toStdString(), "sms:5550101");
    // The carrier code is a setting of the whole process and is cleared for later tests.
    kit::Device::setCarrierNetworkCode(std::nullopt);
}

TEST_F(TaxiScreen, TheCallSheetAnchorsToItsRowOnATablet)
{
    open(1);
    // The anchor is worked out from the table's laid-out rows, so the table is loaded and settled
    // before it is asked for.
    ride->taxiDetailsView->detailsTable->reloadData();
    settle();
    // Row 1 of section 0 is the customer; a section past the table's gives nothing.
    const QRectF anchor = ride->callSheetAnchor(1);
    // The anchor is a single point and not the row's whole frame, and it lies to the right of the
    // sheet's left edge.
    EXPECT_EQ(anchor.size(), QSizeF(1, 1));
    EXPECT_GT(anchor.x(), ride->taxiDetailsView->x());
    // A value that leads to no row gives an empty rectangle instead of an anchor in the wrong
    // place.
    EXPECT_EQ(ride->callSheetAnchor(75), QRectF());
    EXPECT_EQ(ride->callSheetAnchor(23), QRectF());
}

TEST_F(TaxiScreen, TheSheetDragFollowsItsThreshold)
{
    open(7);
    // The threshold is read from the ride, so the test follows its layout and carries no number of
    // its own.
    const double limit = ride->maxTranslatingPointToMinimize;
    const auto release = [&](double t) {
        // Each drag begins with the sheet fully open, so one release cannot influence the next.
        kit::View::setTranslation(ride->taxiDetailsView, {0, 0});
        ride->dragSheet(kit::GestureRecognizer::State::began, 0);
        ride->dragSheet(kit::GestureRecognizer::State::changed, t);
        ride->dragSheet(kit::GestureRecognizer::State::ended, t);
        settle();
        return kit::View::translation(ride->taxiDetailsView).y();
    };
    // The comparison is strict: a drag has to go past the threshold, not just reach it.
    EXPECT_EQ(release(limit), 0) << "exactly the threshold springs back";
    EXPECT_EQ(release(limit + 1), ride->minimizeOrigin) << "one point more minimises";

    // A minimised sheet released without moving stays where it was.
    kit::View::setTranslation(ride->taxiDetailsView, {0, ride->minimizeOrigin});
    // No change comes between the start and the end, so nothing has been dragged and the sheet
    // must not jump to the open position.
    ride->dragSheet(kit::GestureRecognizer::State::began, 0);
    ride->dragSheet(kit::GestureRecognizer::State::ended, 0);
    settle();
    EXPECT_EQ(kit::View::translation(ride->taxiDetailsView).y(), ride->minimizeOrigin);
}

TEST_F(TaxiScreen, TheMenuOffersWhatTheRightsAndStatusAllow)
{
    // The agent may update tasks and change their status, so an entry absent below is absent
    // because of the ride's status.
    auto rights = std::make_shared<FleetActions>(QJsonObject{{"action_type", 1}, {"update", 1}, {"change_job_status", 1}});
    agent->fleetActions.insert(1, rights);
    // The agent's own word for a task is used in the entries, as in "Export Ride".
    agent->callTaskAs = QStringLiteral("Ride");
    struct Case {
        qint64 status;
        QStringList items;
    };
    // In status 2 or 9 the same rights leave only the export, whereas status 7 offers editing and
    // the status change too.
    const QList<Case> cases{{7, {"Export Ride", "Edit Ride", "Change Ride Status"}}, {2, {"Export Ride"}},
                            {9, {"Export Ride"}}};
    for (const Case &c : cases) {
        open(c.status);
        EXPECT_EQ(ride->editDropdown->menuCellText, c.items) << c.status;
        nav->popViewController(false);
        settle();
    }
    // The rights and the word are cleared again, as other tests expect an agent without them.
    agent->fleetActions.clear();
    agent->callTaskAs.clear();
}

TEST_F(TaxiScreen, ADestinationPickedOfflineShowsAndStopsAfterTheFirstField)
{
    open(7);
    // The network goes off before the address is picked, so the first field already fails and the
    // other two are not tried.
    kit::Reachability::shared().force(false);
    ride->didPickAddress(QGeoCoordinate(-37.8497, 144.9687), QStringLiteral("Albert Park Lake"), 0);
    settle();
    // The picked address is kept on the ride even though it could not be sent.
    EXPECT_EQ(ride->taxiModel->destinationAddress, QStringLiteral("Albert Park Lake"));
    EXPECT_TRUE(ride->internetToast);
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
    // In status 7 the ride still heads for the pickup, so a new destination leaves the end marker
    // where it is.
    EXPECT_EQ(ride->endPointMarker->position(), QGeoCoordinate(kPickupLatitude, kPickupLongitude));
    kit::Reachability::shared().force(true);

    // Online the three fields go in order, and the stand-in keeps them on the task.
    ride->didPickAddress(QGeoCoordinate(-37.8497, 144.9687), QStringLiteral("Albert Park Lake"), 0);
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("update_custom_fields")).size() == 3; }));
    QStringList labels;
    // Label and value are joined, so one comparison covers order and content: address first, then
    // longitude, then latitude.
    for (const QJsonObject &p : asked(QStringLiteral("update_custom_fields")))
        labels << p.value("custom_field_label").toString() + "=" + p.value("data").toString();
    EXPECT_EQ(labels, (QStringList{"destinationAddress=Albert Park Lake", "destinationLongitude=144.9687",
                                   "destinationLatitude=-37.8497"}));
}

TEST_F(TaxiScreen, TheCustomerBadgeFollowsTheChatCount)
{
    // Chat is switched on before the ride opens, so the customer's row is built with it.
    agent->murmo_chat = 1;
    open(7);
    auto *sheet = ride->taxiDetailsView.data();
    kit::TableView &table = *sheet->detailsTable;
    // The cell is asked for directly, which makes it the one whose badge the sheet updates from
    // here on.
    auto *cell = qobject_cast<UserDetailCell *>(sheet->cellForRow(table, {0, 1}));
    ASSERT_TRUE(cell);
    sheet->peerChatUnreadCountChanged(QString(), 12);
    EXPECT_EQ(cell->unreadCount->text(), QStringLiteral("12"));
    EXPECT_FALSE(cell->unreadCount->isHidden());
    // A negative count says nothing about the chat and leaves the 12 standing; only zero hides the
    // badge and clears its text.
    sheet->peerChatUnreadCountChanged(QString(), -1);
    EXPECT_EQ(cell->unreadCount->text(), QStringLiteral("12"));
    sheet->peerChatUnreadCountChanged(QString(), 0);
    EXPECT_TRUE(cell->unreadCount->isHidden());
    EXPECT_TRUE(cell->unreadCount->text().isEmpty());
    // The badge is held weakly: a count after the cell went changes nothing.
    delete cell;
    Singleton::shared().countOfUnreadP2PChats(5);
    agent->murmo_chat = 0;
}

TEST_F(TaxiScreen, ADeclineWaitsForThePlatformThenClosesTheRide)
{
    open(0);
    ASSERT_EQ(ride->rejectTitle, QStringLiteral("Decline"));
    ride->sliderDidSwipeNegative();
    // A decline does not mark the task ahead of the answer, unlike a cancel, which sets status 9
    // while the reason is being asked.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 0) << "kept until the platform accepts";
    ASSERT_TRUE(settle([&] { return !ride || !ride->isChangingStatus(); }));
    // Declining is status 8 and goes out without asking for a reason.
    EXPECT_EQ(sentStatuses(), QStringList{"8"});
    EXPECT_FALSE(onStack());
}

TEST_F(TaxiScreen, ACancelAsksForAReasonFromTheListOrTyped)
{
    // A configured list of reasons decides the form of the question: the list when there is one, a
    // text field otherwise.
    agent->cancelReasons = {QStringLiteral("Rider no-show"), QStringLiteral("Wrong address")};
    open(7);
    ride->sliderDidSwipeNegative();
    ASSERT_TRUE(ride->changeStatusVC);
    // "Other" is added after the agent's own reasons.
    EXPECT_EQ(ride->changeStatusVC->cancelReasons, (QStringList{"Rider no-show", "Wrong address", "Other"}));
    ride->didCancelSliderReason(7);
    // Clearing the view without a reason chosen takes back the mark the slide had set, so the ride
    // is in status 7 again.
    ride->clearStatusView();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 7);

    // Without configured reasons: an empty text asks again, a typed one is sent untrimmed.
    agent->cancelReasons.clear();
    ride->sliderDidSwipeNegative();
    auto *alert = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(alert);
    // Text made only of blanks counts as empty: nothing is sent, and a new alert says in its
    // placeholder that a reason is required.
    alert->textFields().first()->setText(QStringLiteral("   "));
    alert->triggerAction(QStringLiteral("SUBMIT"));
    settle();
    alert = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textFields().first()->placeholderText(), QStringLiteral("Giving a reason is Mandatory."));
    EXPECT_TRUE(sentStatuses().isEmpty());
    alert->textFields().first()->setText(QStringLiteral(" Rider unwell "));
    alert->triggerAction(QStringLiteral("SUBMIT"));
    ASSERT_TRUE(settle([&] { return !sentStatuses().isEmpty(); }));
    // Cancelling sends status 9, and the reason keeps its blanks at both ends although blanks were
    // ignored when testing for an empty one.
    EXPECT_EQ(asked(QStringLiteral("change_job_status")).first().value("job_status").toString(), QStringLiteral("9"));
    EXPECT_EQ(asked(QStringLiteral("change_job_status")).first().value("reason").toString(), QStringLiteral(" Rider unwell "));
}

TEST_F(TaxiScreen, ACancelWhoseReasonGoesUnaskedGivesTheRideItsStatusBack)
{
    // The slide marks the ride cancelled while its reason is asked, from the agent's list or typed.
    // The question gone unanswered (the list with the ride's screen, the typed one dismissed after
    // it) leaves no mark and sends nothing.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "the agent's list" : "typed");
        agent->cancelReasons = listed ? QStringList{QStringLiteral("Rider no-show")} : QStringList{};
        open(7);
        // The test holds the task itself, so it can still look at the status after the ride and
        // its views have gone.
        const TaskPtr task = Singleton::shared().selectedTaskDetails;
        ride->sliderDidSwipeNegative();
        EXPECT_EQ(task->jobStatus, 9) << "marked while asked";
        if (listed)
            ASSERT_TRUE(ride->changeStatusVC);
        else
            ASSERT_TRUE(qobject_cast<kit::AlertController *>(nav->presentedViewController()));
        closeTopScreen(*nav);
        ASSERT_FALSE(ride);
        // The typed question is presented by the navigation controller and outlives the ride, so
        // it has to be dismissed separately; the list went with the screen.
        if (nav->presentedViewController())
            nav->dismiss(false);
        // Objects passed to deleteLater go only when the event loop reaches them. Sending those
        // events now makes sure that the question is destroyed before the status is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(task->jobStatus, 7);
        EXPECT_TRUE(sentStatuses().isEmpty());
    }
}

TEST_F(TaxiScreen, TheStatusListSendsItsOwnRoadAndHistoryLine)
{
    open(7);
    ride->dictionary.insert(QStringLiteral("description"), QStringLiteral("Accepted at"));
    // Status 3 needs a reason, so the text field opens first and nothing is sent until it is
    // submitted.
    ride->didSelectJobStatus(3, QStringLiteral("Add a reason"));
    auto *alert = qobject_cast<kit::AlertController *>(nav->presentedViewController());
    ASSERT_TRUE(alert);
    alert->textFields().first()->setText(QStringLiteral("Flat tyre"));
    alert->triggerAction(QStringLiteral("SUBMIT"));
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("fleet/change_job_status")).size() == 1; }));
    const QJsonObject body = asked(QStringLiteral("fleet/change_job_status")).first();
    EXPECT_EQ(body.value("reason").toString(), QStringLiteral("Flat tyre"));
    // This road sends the status as a number, whereas the slide's road sends it as text.
    EXPECT_EQ(body.value("job_status").toInteger(), 3);
    // A ride set to status 3 is over, so the screen closes once the platform has accepted.
    ASSERT_TRUE(settle([&] { return !onStack(); }));

    // Any other status goes without a reason key.
    open(7);
    // The prompt is passed here too but not used: status 4 is sent at once.
    ride->didSelectJobStatus(4, QStringLiteral("Add a reason"));
    // Requests are counted from the start of the test, so two means one for this ride.
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("fleet/change_job_status")).size() == 2; }));
    EXPECT_FALSE(asked(QStringLiteral("fleet/change_job_status")).last().contains("reason"));
    // The ride goes on after this status, so the task stays selected and gains its history line.
    ASSERT_TRUE(settle([&] { return Singleton::shared().selectedTaskDetails->jobStatus == 4; }));
    const TaskPtr arrived = Singleton::shared().selectedTaskDetails;
    ASSERT_FALSE(arrived->taskHistoryArray->isEmpty());
    EXPECT_EQ(arrived->taskHistoryArray->last()->taskDescription, QStringLiteral("Arrived at"));
}

TEST_F(TaxiScreen, RoutesAreDrawnFramedOrSkippedByTheReply)
{
    open(7);
    const QGeoCoordinate from(-37.8136, 144.9631);
    const QGeoCoordinate to(-37.8304, 144.9796);
    // What the ride drew while opening is removed, so the counts below belong to this reply alone.
    ride->googleMapView->clear();
    ride->onDirectionsResponse({{"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", "_p~iF~ps|U_ulLnnqC"},
                                                                                        {"distance", 1200}}}}}}},
                               from, to);
    settle();
    EXPECT_EQ(ride->googleMapView->polylines().size(), 1);
    EXPECT_EQ(ride->googleMapView->markers().size(), 1);
    EXPECT_EQ(ride->googleMapView->markers().first()->position(), to);

    // A path whose points cannot be read draws no line, but the marker at the end point is still
    // set.
    ride->googleMapView->clear();
    ride->onDirectionsResponse({{"data", QJsonObject{{"paths", QJsonArray{QJsonObject{{"points", "x"}, {"distance", -1}}}}}}},
                               from, to);
    settle();
    EXPECT_TRUE(ride->googleMapView->polylines().isEmpty());
    EXPECT_EQ(ride->googleMapView->markers().size(), 1);

    // Replies of any shape end somewhere without drawing a line.
    for (const QJsonObject &reply : {QJsonObject(), QJsonObject{{"data", QJsonArray()}}, QJsonObject{{"data", "<html>"}},
                                     QJsonObject{{"data", QJsonObject{{"paths", QJsonArray{1}}}}}}) {
        // Both handlers get each reply: an object without data, data that is a list, data that is
        // text, and a path that is a bare number.
        ride->googleMapView->clear();
        ride->onDirectionsResponse(reply, from, to);
        ride->handleGoogleDirections(reply, from, to);
        settle();
        EXPECT_TRUE(ride->googleMapView->polylines().isEmpty());
    }
}

TEST_F(TaxiScreen, OnlyTheChatKitsOwnPushIsHandedToIt)
{
    QList<QJsonObject> handed;
    // The hooks are installed for the whole process, so the current ones are kept and put back at
    // the end.
    ChatPushHooks saved = ChatPushHooks::installed();
    ChatPushHooks hooks;
    // Here a push counts as the chat's own when it has a chat_id. The task push below has none, so
    // it must not be handed over.
    hooks.isChatPush = [](const QJsonObject &payload) { return payload.contains(QStringLiteral("chat_id")); };
    hooks.handlePush = [&](const QJsonObject &payload) { handed << payload; };
    ChatPushHooks::install(hooks);
    auto taskPush = std::make_shared<NotificationDataObject>(QJsonObject{{"flag", 1}, {"job_id", 5}});
    NetworkingHelper::shared().notificationArray = {taskPush};
    // The flag has to be set before the ride opens, since opening is when it is looked at and
    // cleared.
    Singleton::shared().fromPush = true;
    open(7);
    settle();
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_FALSE(Singleton::shared().fromPush);
    NetworkingHelper::shared().notificationArray.clear();
    ChatPushHooks::install(saved);
}

TEST_F(TaxiScreen, TheExportedPdfIsStoredUnderTheAskedJobAndOnlyAFreshOneIsShown)
{
    const QString pdf = Singleton::agentFilePath(QStringLiteral("990101.pdf"));
    // An older file is removed first, so the preview can only come from this export.
    QFile::remove(pdf);
    open(4);
    // The lambda gives null when nothing, or another kind of screen, is presented, so it serves
    // both as a condition and as access to the preview.
    const auto preview = [&] { return qobject_cast<kit::DocumentPreview *>(nav->presentedViewController()); };
    ride->handleEditMenuAction(EditType::exportTask);
    ASSERT_TRUE(settle([&] { return preview(); }));
    EXPECT_EQ(preview()->path(), pdf);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->exportTaskLocalURL, QUrl::fromLocalFile(pdf).toString());
    // The preview is closed here so that the checks further down can tell whether a new one opens.
    nav->dismiss(false);
    settle([&] { return !preview(); });

    // A link that is no address downloads nothing; a download that fails shows no older file.
    sim.setReply(QStringLiteral("fleet/export_task_pdf"),
                 sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", "not a link"}}));
    // The reply says success but its data is not a link, so the ride reports a corrupted file and
    // starts no download.
    ride->handleEditMenuAction(EditType::exportTask);
    settleReplies();
    EXPECT_TRUE(messages.contains("File is corrupted"));
    EXPECT_FALSE(preview());
    // The file from the first export is still on disk under this job's name. A failed download
    // must report that nothing was found and not show that older copy.
    ride->taskActions.storeExportedPDF(true, QStringLiteral("/nonexistent/download.pdf"), kRide);
    EXPECT_TRUE(settle([&] { return messages.contains("File not found"); }));
    EXPECT_FALSE(preview());
    sim.clearReply(QStringLiteral("fleet/export_task_pdf"));
    QFile::remove(pdf);
}

TEST_F(TaxiScreen, AStartedRideDrawsItsRouteToTheDestination)
{
    // The stored time of an earlier directions call is removed, so this ride starts as if none had
    // been made.
    kit::UserDefaults::standard().remove(QStringLiteral("lastTimeDirectionAPICalled"));
    ASSERT_TRUE(ServerSettings::setMapServiceLoopbackOverride(sim.baseUrl() + QStringLiteral("maps/")));
    open(1);
    // The line appears only after the reply has been handled, so the test waits for it before
    // looking at the marker.
    ASSERT_TRUE(settle([&] { return !ride->googleMapView->polylines().isEmpty(); }));
    ASSERT_EQ(ride->googleMapView->markers().size(), 1);
    EXPECT_EQ(ride->googleMapView->markers().first()->position(), QGeoCoordinate(40.4138, -3.6921));
    EXPECT_FALSE(sim.requests(QStringLiteral("maps/directions")).isEmpty());
}

TEST_F(TaxiScreen, FixesAndDestinationsSouthOfTheEquatorCount)
{
    open(1, [](QJsonObject &json) {
        QJsonObject fields = json.value("fields").toObject();
        QJsonArray custom = fields.value("custom_field").toArray();
        // Each entry is copied, changed and put back at its place, as editing the copy alone would
        // leave the array as it was.
        for (qsizetype i = 0; i < custom.size(); ++i) {
            QJsonObject field = custom.at(i).toObject();
            if (field.value("label") == "destinationLatitude")
                field.insert("data", "-37.8304");
            if (field.value("label") == "destinationLongitude")
                field.insert("data", "144.9796");
            custom.replace(i, field);
        }
        fields.insert("custom_field", custom);
        json.insert("fields", fields);
    });
    // Both points have a negative latitude, which must count as a real position and not as an
    // absent one.
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(-37.8136, 144.9631);
    LocationTracker::shared().myLocation = fix;
    EXPECT_EQ(TaxiController::currentLocation()->coordinate, fix.coordinate);
    // In status 1 the target is the destination, so the values written into the custom fields come
    // back here as numbers.
    EXPECT_EQ(ride->taxiModel->rideTargetCoordinate(), QGeoCoordinate(-37.8304, 144.9796));
    ride->layoutPanelControls();
    EXPECT_EQ(kit::View::alpha(ride->directionButton), 1) << "the direction button shows for a southern destination";
    const int opened = int(kit::Application::openedURLs().size());
    // With this map setting the directions open as a URL that carries the destination and the
    // driving mode.
    defaults().setInteger(keys::navigationMap, 2);
    ride->directionAction();
    ASSERT_EQ(kit::Application::openedURLs().size(), opened + 1);
    EXPECT_TRUE(kit::Application::openedURLs().last().toString().contains("daddr=-37.8304,144.9796"));
    EXPECT_TRUE(kit::Application::openedURLs().last().toString().contains("mode=driving"));
    // The setting is put back to 0 because it is stored in the shared defaults.
    defaults().setInteger(keys::navigationMap, 0);
}

TEST_F(TaxiScreen, TheSummaryOpensOnlyWithEarningsPricingOrARating)
{
    // Ratings are switched on for the agent in all three rows, so the reply alone decides whether
    // the summary opens.
    agent->rating_comments = 1;
    struct Case {
        QJsonObject data;
        bool opens;
    };
    // A total of "0" is no earning and opens nothing. The rating flag, sent as text, or a list of
    // price lines is enough on its own.
    const QList<Case> cases{
        {{{"job_id", kRide}, {"total_fields", "0"}}, false},
        {{{"job_id", kRide}, {"is_rating_comment_enabled", "1"}}, true},
        {{{"job_id", kRide}, {"customer_formula_fields", QJsonArray{QJsonObject{{"key", "Fare"}, {"value", "12"}}}}}, true},
    };
    for (const Case &c : cases) {
        // The task is kept in a variable because completing the ride clears the selected one, and
        // its total is still to be checked.
        const TaskPtr task = select(1);
        // The total is set before the screen is built, so it stands for an amount the task already
        // had when the reply arrives.
        task->driverJobTotal = QStringLiteral("7.50");
        ride = qobject_cast<TaxiController *>(push(QStringLiteral("TaxiController")));
        sim.setReply(QStringLiteral("change_job_status"),
                     sim::SimReply::json({{"status", 200}, {"message", "Status updated"}, {"data", c.data}}));
        slide();
        EXPECT_EQ(nav->presentedViewController() != nullptr, c.opens) << QJsonDocument(c.data).toJson().constData();
        EXPECT_EQ(task->driverJobTotal, QStringLiteral("7.50")) << "a total of \"0\" leaves the task's";
        if (nav->presentedViewController())
            nav->dismiss(false);
        // The delayed message to the home is let through before the next round, so it cannot fall
        // into a ride that has just opened.
        advance(0.4);
        settle();
    }
    sim.clearReply(QStringLiteral("change_job_status"));
    agent->rating_comments = 0;
}

} // namespace drovel::test
