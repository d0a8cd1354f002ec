/*
 * Checks the offer cards and the pop-up that lists them, from JSON tasks up to the requests the
 * simulated platform receives. An offer is a list of tasks, and the pop-up holds a list of offers,
 * so a card is addressed as {offer, row}. The card tests call the configure methods directly on a
 * loose cell. The pop-up tests share a fixture that opens the controller on a navigation stack and
 * records the messages, callbacks and job responses it gives out. Time is simulated: countdowns
 * and closing animations move when a test advances the clock, while replies are waited for
 * separately.
 */
#include "PlatformSim.h"
#include "SimTaskBoard.h"
#include "lists/NewTaskCell.h"
#include "lists/NewTasksController.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/NetTest.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

TaskPtr offerTask(const QJsonObject &json)
{
    return TasksAssignedToDate::initWithJSON(json);
}

// One offer of three tasks, not three offers. The first task alone carries accept_button and the
// time limit, although the controls are expected on the last card, so the card has to read them
// from the offer's first task.
QList<QList<TaskPtr>> threeTaskOffer()
{
    return {{offerTask({{"job_id", 1}, {"job_type", 0}, {"accept_button", 1}, {"time_left_in_seconds", 120}}),
             offerTask({{"job_id", 2}, {"job_type", 1}}), offerTask({{"job_id", 3}, {"job_type", 1}})}};
}

// The first drain runs queued work that may start timers, the advance lets those timers fire, and
// the second drain runs what they queued in turn.
void settle(double seconds = 0.3)
{
    kit::Dispatch::drainMain();
    kit::Clock::advance(seconds);
    kit::Dispatch::drainMain();
}

// A ride screen of a later subsystem, as the pop-up reaches it by identifier.
class RideScreen : public kit::ViewController {};

} // namespace

TEST(NewTaskCell, AnOffersCardsStackIntoOneCardWithControlsOnTheLast)
{
    const auto offer = threeTaskOffer();
    struct Row {
        QColor fill;
        QColor border;
        bool connector;
        double top;
        double bottom;
        bool controls;
    };
    // The outer corners are rounded on the first and last rows only, so three cards look like one.
    // The connector runs down from a row to the next, which is why the last row has none.
    const Row rows[] = {{Qt::black, Qt::white, true, 15, 0, false},
                        {Qt::white, Qt::black, true, 0, 0, false},
                        {Qt::white, Qt::black, false, 0, 15, true}};
    for (int row = 0; row < 3; ++row) {
        NewTaskCell cell;
        cell.configureDot({0, row}, offer);
        cell.roundCardCorners({0, row}, offer);
        cell.configureActions({0, row}, offer, false);
        EXPECT_EQ(cell.dotFill(), rows[row].fill) << row;
        EXPECT_EQ(cell.dotBorder(), rows[row].border) << row;
        // The cell is never put on screen, so plain isVisible() would be false whatever the card
        // did; isVisibleTo() asks whether the part would show if the cell did.
        EXPECT_EQ(cell.patternLine->isVisibleTo(&cell), rows[row].connector) << row;
        EXPECT_EQ(cell.topRadius(), rows[row].top) << row;
        EXPECT_EQ(cell.bottomRadius(), rows[row].bottom) << row;
        EXPECT_EQ(cell.accept->isVisibleTo(&cell), rows[row].controls) << row;
        EXPECT_EQ(cell.bottomConstraint, rows[row].controls ? NewTaskCell::bottomConstant : 0) << row;
        EXPECT_EQ(bool(cell.timerButton), rows[row].controls) << row;
    }
    // A lone task is first and last at once: it takes the black dot of a first row, has no
    // connector, and is rounded by 15 at both ends.
    NewTaskCell single;
    const QList<QList<TaskPtr>> one{{offerTask({{"job_id", 4}})}};
    single.configureDot({0, 0}, one);
    single.roundCardCorners({0, 0}, one);
    EXPECT_EQ(single.dotFill(), QColor(Qt::black));
    EXPECT_FALSE(single.patternLine->isVisibleTo(&single));
    EXPECT_EQ(single.topRadius(), 15);
    EXPECT_EQ(single.bottomRadius(), 15);
}

TEST(NewTaskCell, TitlesAndPlacementByAcceptButton)
{
    struct Case {
        std::optional<qint64> acceptButton;
        bool pool;
        QString accept;
        QString decline;
    };
    // The value 2 reads "OK" on an offer but "Acknowledge" in the pool, while 1 reads the same in
    // both. An unlisted value such as 5, or none, gives two empty titles.
    const Case cases[] = {
        {1, false, QStringLiteral("Accept"), QStringLiteral("Decline")},
        {2, false, QStringLiteral("OK"), {}},
        {0, false, QStringLiteral("Acknowledge"), {}},
        {5, false, {}, {}},
        {std::nullopt, false, {}, {}},
        {1, true, QStringLiteral("Accept"), QStringLiteral("Decline")},
        {2, true, QStringLiteral("Acknowledge"), {}},
    };
    for (const Case &c : cases) {
        const auto [accept, decline] = NewTaskCell::actionTitles(c.acceptButton, c.pool);
        EXPECT_EQ(accept, c.accept) << c.acceptButton.value_or(-1) << c.pool;
        EXPECT_EQ(decline, c.decline) << c.acceptButton.value_or(-1) << c.pool;
    }

    const QList<QList<TaskPtr>> ok{{offerTask({{"job_id", 9}, {"accept_button", 2}})}};
    NewTaskCell card;
    // A known width gives a known middle: 375 / 2 is 187 in whole pixels, and the check allows 1
    // for rounding of the button's own centre.
    card.resize(375, 140);
    card.configureActions({0, 0}, ok, false);
    ASSERT_TRUE(card.timerButton);
    EXPECT_EQ(card.timerButton->titleLabel->text(), QStringLiteral("OK"));
    EXPECT_FALSE(card.declineButton->isVisibleTo(&card));
    EXPECT_EQ(card.acceptPlacement(), NewTaskCell::AcceptPlacement::centred);
    const QRect accept = card.accept->geometry();
    EXPECT_NEAR(accept.center().x(), card.width() / 2, 1) << "moved to the card's middle";

    // The layout direction belongs to the whole application, so it is set before the mirrored card
    // is configured and put back straight after; otherwise later tests would run right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    NewTaskCell mirrored;
    mirrored.configureActions({0, 0}, ok, false);
    EXPECT_EQ(mirrored.acceptPlacement(), NewTaskCell::AcceptPlacement::mirrored);
    QApplication::setLayoutDirection(Qt::LeftToRight);

    const QList<QList<TaskPtr>> both{{offerTask({{"job_id", 9}, {"accept_button", 1}})}};
    // The card that was centred for a single button is filled again with two, so the move to the
    // middle has to be undone and the decline button shown again.
    card.configureActions({0, 0}, both, false);
    EXPECT_EQ(card.acceptPlacement(), NewTaskCell::AcceptPlacement::laidOut);
    EXPECT_TRUE(card.declineButton->isVisibleTo(&card));
}

TEST(NewTaskCell, CountdownStartsFromWhatIsLeftAndEndsOnce)
{
    struct Case {
        qint64 limit;
        double madeAgo;
        int seconds;
    };
    // What is left is the limit less the task's age: 120 - 30 = 90. An overdue offer gives 1, not
    // 0 or -30, so its countdown still runs and ends. A limit of zero or below gives 0, which
    // stands for no countdown.
    for (const Case c : {Case{120, 30, 90}, Case{120, 150, 1}, Case{120, 120, 1}, Case{0, 10, 0}, Case{-5, 0, 0}}) {
        const TaskPtr task = offerTask({{"job_id", 1}, {"time_left_in_seconds", c.limit}});
        // The task is made before the clock moves, so the advance becomes its age.
        kit::Clock::advance(c.madeAgo);
        EXPECT_EQ(NewTaskCell::countdownSeconds(*task), c.seconds) << c.limit << " made " << c.madeAgo << " s ago";
    }

    struct Listener : NewTaskCellDelegate {
        QStringList ended;
        void onOfferCountdownFinished(const QString &jobId) override { ended << jobId; }
    } listener;
    const QList<QList<TaskPtr>> offer{{offerTask({{"job_id", 77}, {"accept_button", 1}, {"time_left_in_seconds", 3}}),
                                       offerTask({{"job_id", 78}, {"accept_button", 1}, {"time_left_in_seconds", 3}})}};
    NewTaskCell card;
    card.delegate = &listener;
    // Row 1 is the last of the two, so this is the card that gets the countdown button.
    card.configureActions({0, 1}, offer, false);
    ASSERT_TRUE(card.timerButton);
    EXPECT_EQ(card.timerButton->jobId, QStringLiteral("77")) << "the offer's first task names it";
    kit::Clock::advance(2);
    EXPECT_TRUE(listener.ended.isEmpty());
    // Four seconds have now passed against a limit of three. Comparing the whole list with one
    // entry also shows that the end is reported once.
    kit::Clock::advance(2);
    EXPECT_EQ(listener.ended, QStringList{QStringLiteral("77")});

    // A reused card filled for a row without controls drops its running countdown.
    card.configureActions({0, 1}, offer, false);
    // A QPointer turns null when its object is destroyed, so it can tell the old button's deletion
    // apart from the card merely letting go of it.
    QPointer<TimerButton> running = card.timerButton;
    card.configureActions({0, 0}, offer, false);
    EXPECT_FALSE(card.timerButton);
    // The card forgets the button at once, but the object itself is checked only after queued work
    // has run, which leaves room for a deferred delete.
    settle(1);
    EXPECT_FALSE(running) << "the old countdown button is gone";
    // Far past the 3 s limit: a countdown that had survived the refill would add a second entry to
    // the listener.
    kit::Clock::advance(10);
    EXPECT_EQ(listener.ended.size(), 1);
}

TEST(NewTaskCell, DistanceTexts)
{
    // Distances come in metres: 12345 m is 12.345 km, shown as 12.35, and about 7.67 miles. A
    // trailing zero is dropped but one decimal stays, so 3000 gives 3.0.
    EXPECT_EQ(NewTaskCell::distanceText(12345, true), QStringLiteral(" 12.35 KM Away"));
    EXPECT_EQ(NewTaskCell::distanceText(12345, false), QStringLiteral(" 7.67 Miles Away"));
    EXPECT_EQ(NewTaskCell::distanceText(3000, true), QStringLiteral(" 3.0 KM Away"));
    // 1.005 has no exact binary form and is stored slightly below the half, so plain two-digit
    // formatting would give 1.00. 1004.9 m is truly below the half and still rounds down.
    EXPECT_EQ(NewTaskCell::distanceText(1005, true), QStringLiteral(" 1.01 KM Away")) << "half away from zero";
    EXPECT_EQ(NewTaskCell::distanceText(1004.9, true), QStringLiteral(" 1.0 KM Away"));
}

// Opens the pop-up in a real window and records its three ways out: messages for the user, the
// callback given by the opener, and the job response notification. A test compares these lists to
// tell a single close from a repeated one.
class NewTasksTest : public test::SimTest {
protected:
    void SetUp() override
    {
        test::SimTest::SetUp();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
        Singleton::shared().fleetDetails = agent;
        // The presenter is shared by the whole process and this one writes into the fixture, so
        // TearDown must replace it before the fixture is destroyed. The same holds for the
        // observer below.
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        nav = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
        kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::jobResponse,
                                                             [this](const kit::Notification &n) { responses << n.userInfo; });
    }
    void TearDown() override
    {
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        Singleton::setMessagePresenter(&MessageBanner::show);
        test::SimTest::TearDown();
    }

    // The offers and the fromPush flag are set before presenting because opening acts on them: a
    // normal opening asks the platform for the list, a push opening keeps the given offers and
    // drops the expired ones. newTaskListArray() returns a reference, so assigning to it fills the
    // pop-up's own list.
    NewTasksController *open(bool fromPush = false, QList<QList<TaskPtr>> offers = {})
    {
        auto *popup = dynamic_cast<NewTasksController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("NewTasksController")));
        EXPECT_TRUE(popup);
        popup->fromPush = fromPush;
        popup->newTaskListArray() = offers;
        popup->callback = [this](const QString &text) { callbacks << text; };
        nav->present(popup, false);
        settle();
        return popup;
    }
    // Waits for the stand-in's answer to reach the pop-up.
    void waitForReplies(int count, const QString &path)
    {
        // The count covers the requests recorded so far, not those since the last call, so a
        // second load is awaited with 2.
        EXPECT_TRUE(test::waitUntil([&] { return sim.requests(path).size() >= count; }));
        // A condition that is never true makes this a plain pause. The request is recorded on
        // arrival, while its answer still has to travel back; the false result is expected and not
        // checked.
        test::waitUntil([] { return false; }, 150);
        settle();
    }
    // Wraps the offers as the platform nests them: data, then new_tasks, then one array of tasks
    // per offer.
    void replyOffers(const QList<QJsonArray> &list)
    {
        QJsonArray offers;
        for (const QJsonArray &offer : list)
            offers.append(offer);
        sim.setReply(QStringLiteral("get_new_tasks"),
                     sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"new_tasks", offers}}}}));
    }

    std::shared_ptr<FleetInfoDetails> agent;
    kit::Window window;
    kit::NavigationController *nav = nullptr;
    QStringList messages;
    QStringList callbacks;
    QList<QVariantMap> responses;
};

TEST_F(NewTasksTest, LoadsTheOffersWithHeadersAndTitle)
{
    NewTasksController *popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    ASSERT_EQ(popup->newTaskListArray().size(), 3);
    // One flag per offer, in the same order as the list.
    EXPECT_EQ(popup->forDeliveryShow, (QList<bool>{true, false, true}));
    EXPECT_EQ(NetworkingHelper::shared().newTaskListArray.size(), 3);
    EXPECT_EQ(popup->titleLabel->text(), QStringLiteral("3 Task(s)"));
    // A header stands over the first offer of a block, so the second of two recent offers gets an
    // empty string.
    EXPECT_EQ(popup->headerTitle(0), QStringLiteral("Just Now"));
    EXPECT_EQ(popup->headerTitle(1), QString());
    EXPECT_EQ(popup->headerTitle(2), QStringLiteral("Earlier"));

    const QString dir = qEnvironmentVariable("DROVEL_SCREENSHOTS");
    if (!dir.isEmpty()) {
        const QImage shot = kit::Screenshot::grab(&window);
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/new-tasks-popup.png")));
    }

    agent->callTaskAs = QStringLiteral("Order");
    // The list is shortened through the reference, behind the pop-up's back, so the title has to
    // be refreshed by hand. A single offer switches from the "Task(s)" form to "1 New" with the
    // agent's own word for a task.
    popup->newTaskListArray().resize(1);
    popup->updateTitle();
    EXPECT_EQ(popup->titleLabel->text(), QStringLiteral("1 New Order"));
}

TEST_F(NewTasksTest, MalformedOffersAreSkipped)
{
    const QJsonObject sound{{"job_id", 5}, {"job_type", 1}, {"job_delivery_datetime", "2026-12-13 10:00:00"}};
    // Only the first entry is sound. The others are an empty offer, a task without job_id, a task
    // without a date, a number instead of a task, and a string instead of an offer. The last one
    // holds a sound task beside a bad one: the whole offer is dropped, not trimmed, which is why
    // one offer remains.
    const QJsonObject reply{
        {"status", 200},
        {"data", QJsonObject{{"new_tasks", QJsonArray{QJsonArray{sound}, QJsonArray{}, QJsonArray{QJsonObject{{"job_type", 1}, {"job_delivery_datetime", "2026-12-13 10:00:00"}}},
                                                       QJsonArray{QJsonObject{{"job_id", 6}, {"job_type", 0}}}, QJsonArray{42},
                                                       QStringLiteral("offer"), QJsonArray{sound, QStringLiteral("x")}}}}}};
    const auto offers = NewTasksController::offersFromReply(reply);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().first()->jobId, 5);
    // A successful reply without data counts as having no offers.
    EXPECT_TRUE(NewTasksController::offersFromReply({{"status", 200}}).isEmpty());
}

TEST_F(NewTasksTest, HeadersFollowTheJustNowBlocks)
{
    QList<QList<TaskPtr>> offers;
    // Two recent offers and then two older ones, with job ids 1 to 4 taken from the growing list.
    for (int justNow : {1, 1, 0, 0})
        offers << QList<TaskPtr>{offerTask({{"job_id", offers.size() + 1}, {"just_now", justNow}})};
    NewTasksController *popup = open(true, offers);
    EXPECT_EQ(popup->headerTitle(0), QStringLiteral("Just Now"));
    EXPECT_EQ(popup->headerTitle(1), QString());
    EXPECT_EQ(popup->headerTitle(2), QStringLiteral("Earlier"));
    EXPECT_EQ(popup->headerTitle(3), QString());
    // A missing just_now counts as not recent, so the first header changes to "Earlier". The title
    // is worked out again on the call, with no reload in between.
    popup->newTaskListArray().first().first()->just_now.reset();
    EXPECT_EQ(popup->headerTitle(0), QStringLiteral("Earlier"));
    EXPECT_TRUE(sim.requests(QStringLiteral("get_new_tasks")).isEmpty()) << "a push opening only runs the expiry pass";
}

TEST_F(NewTasksTest, AcceptAndDeclineSendTheirCodesAndTheOfferLeaves)
{
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 3);
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", -33.9}, {"longitude", 151.2}});
    NewTasksController *popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    ASSERT_EQ(popup->newTaskListArray().size(), 3);

    // Offer 1 is job 9201. Accepting it with accept_button 2 sends status 12, and taking it out
    // leaves job 9101 at index 0 for the decline below, which sends status 8.
    popup->acceptAction(1); // accept_button 2: confirmed with OK
    waitForReplies(1, QStringLiteral("change_job_status"));
    popup->declineAction(0);
    waitForReplies(2, QStringLiteral("change_job_status"));
    const auto sent = sim.requests(QStringLiteral("change_job_status"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].parameters.value("job_id").toInteger(), 9201);
    EXPECT_EQ(sent[0].parameters.value("job_status").toInt(), 12);
    // Coordinates travel as text, and negative ones must pass as they are.
    EXPECT_EQ(sent[0].parameters.value("lat").toString(), QStringLiteral("-33.9")) << "south of the equator counts";
    EXPECT_EQ(sent[0].parameters.value("lng").toString(), QStringLiteral("151.2"));
    EXPECT_EQ(sent[1].parameters.value("job_id").toInteger(), 9101);
    EXPECT_EQ(sent[1].parameters.value("job_status").toInt(), 8);
    EXPECT_EQ(sent[1].parameters.value("reason").toString(), QString());
    EXPECT_EQ(sim.taskBoard().status(9201), 12);
    ASSERT_EQ(popup->newTaskListArray().size(), 1);
    EXPECT_EQ(popup->newTaskListArray().first().first()->jobId, 9301);
    EXPECT_EQ(popup->titleLabel->text(), QStringLiteral("1 New Task"));

    popup->getNewTasksList();
    // The second load is told from the first by the count of 2.
    waitForReplies(2, QStringLiteral("get_new_tasks"));
    EXPECT_EQ(popup->newTaskListArray().size(), 1) << "the platform keeps answered offers out";
}

TEST_F(NewTasksTest, DecliningTheLastOfferClosesOnceWithTheResponse)
{
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 1);
    replyOffers({QJsonArray{QJsonObject{{"job_id", 44}, {"job_type", 1}, {"accept_button", 1},
                                        {"job_delivery_datetime", "2026-12-13 10:00:00"}}}});
    // With a single offer in the list, declining it empties the pop-up, and an empty pop-up closes
    // itself.
    NewTasksController *popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    popup->declineAction(0);
    waitForReplies(1, QStringLiteral("change_job_status"));
    const auto sent = sim.requests(QStringLiteral("change_job_status")).first();
    EXPECT_EQ(sent.parameters.value("lat").toString(), QString());
    ASSERT_EQ(responses.size(), 1);
    // The whole map is compared, so an extra or missing key fails too. hasAcceptOrDecline is true
    // because the agent answered; an offer that merely runs out gives false.
    EXPECT_EQ(responses.first(), (QVariantMap{{"gradientShow", true}, {"hasAcceptOrDecline", true}, {"isTimerOn", true}}));
    // The response is already out here, but the callback and the end of the presentation are
    // checked only after the closing has had a second to finish.
    settle(1);
    EXPECT_EQ(callbacks, QStringList{QStringLiteral("Hi")});
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(NewTasksTest, ARideForTodayOpensTheRideScreenAndOneForTomorrowLeaves)
{
    kit::Storyboard::registerScene(QStringLiteral("Home"), QStringLiteral("TaxiController"), [] { return new RideScreen; });
    // Auckland is 13 hours ahead of UTC in December, so 11:30 on the 13th becomes 00:30 on the
    // 14th. Comparing dates in UTC would take today's ride for tomorrow's.
    kit::TimeZones::setCurrentForTests(QStringLiteral("Pacific/Auckland"));
    // 11:30 UTC on the 13th is already the 14th in Auckland, where the device is.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(11, 30), Qt::UTC));
    const QString today = QStringLiteral("2026-12-14 09:00:00");
    const QString tomorrow = QStringLiteral("2026-12-15 09:00:00");
    auto ride = [](qint64 id, const QString &when) {
        return QJsonArray{QJsonObject{{"job_id", id}, {"job_type", 0}, {"vertical", 1}, {"accept_button", 1},
                                      {"job_pickup_datetime", when}}};
    };
    EXPECT_FALSE(NewTasksController::isOtherDate(*offerTask(ride(1, today).first().toObject())));
    EXPECT_TRUE(NewTasksController::isOtherDate(*offerTask(ride(1, tomorrow).first().toObject())));
    // A date that cannot be read counts as another day, so such a ride is not opened.
    EXPECT_TRUE(NewTasksController::isOtherDate(*offerTask(ride(1, QStringLiteral("soon")).first().toObject())));

    replyOffers({ride(61, tomorrow), ride(62, today)});
    sim.setReply(QStringLiteral("view_task_via_id"),
                 sim::SimReply::json({{"status", 200}, {"data", QJsonArray{QJsonObject{{"job_id", 62}, {"vertical", 1}}}}}));
    NewTasksController *popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    popup->acceptAction(0);
    waitForReplies(1, QStringLiteral("change_job_status"));
    EXPECT_TRUE(sim.requests(QStringLiteral("view_task_via_id")).isEmpty()) << "tomorrow's ride simply leaves";
    ASSERT_EQ(popup->newTaskListArray().size(), 1);

    // Job 61 has left the list, so index 0 is now job 62, today's ride. Accepting it leads to a
    // second request for the task's details, and the screen opens from that reply.
    popup->acceptAction(0);
    waitForReplies(2, QStringLiteral("change_job_status"));
    waitForReplies(1, QStringLiteral("view_task_via_id"));
    settle(1);
    EXPECT_EQ(sim.requests(QStringLiteral("view_task_via_id")).first().parameters.value("job_id").toInteger(), 62);
    ASSERT_TRUE(Singleton::shared().selectedTaskDetails);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobId, 62);
    EXPECT_TRUE(dynamic_cast<RideScreen *>(nav->topViewController()));
    EXPECT_TRUE(responses.isEmpty()) << "opening the ride posts no response";
    EXPECT_TRUE(callbacks.isEmpty());
    // The time zone and the scene are registered for the whole process, so both are taken back for
    // later tests.
    kit::TimeZones::setCurrentForTests({});
    kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("TaxiController"));
}

TEST_F(NewTasksTest, ExpiryFromAPushAndTheLastCountdownClosingThePopup)
{
    // The clock moves 50 s after these two are made: 30 - 50 is below zero, so the first has
    // expired, while a limit of 0 means the second never does. The third is made after the move
    // and keeps its full 5 s.
    auto old = offerTask({{"job_id", 1}, {"time_left_in_seconds", 30}});
    auto open0 = offerTask({{"job_id", 2}, {"time_left_in_seconds", 0}});
    kit::Clock::advance(50);
    auto fresh = offerTask({{"job_id", 3}, {"accept_button", 1}, {"time_left_in_seconds", 5}});
    NewTasksController *popup = open(true, {{old}, {open0}, {fresh}});
    ASSERT_EQ(popup->newTaskListArray().size(), 2) << "the 30 s offer made 50 s ago is gone at once";
    EXPECT_EQ(popup->titleLabel->text(), QStringLiteral("2 Task(s)"));

    // A second pass changes nothing: one offer has no limit and the other still has most of its 5
    // s.
    popup->removeExpiredTasks();
    EXPECT_EQ(popup->newTaskListArray().size(), 2);
    settle(6);
    ASSERT_EQ(popup->newTaskListArray().size(), 1) << "the 5 s countdown removed its offer";
    EXPECT_EQ(popup->newTaskListArray().first().first()->jobId, 2);
    // Another offer is still listed, so the pop-up stays open and posts no response.
    EXPECT_TRUE(responses.isEmpty());

    // Job 2 has no countdown of its own, so its end is reported by hand. It is the last offer, and
    // its removal closes the pop-up.
    popup->onOfferCountdownFinished(QStringLiteral("2"));
    settle();
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses.first().value("isTimerOn"), false);
    EXPECT_EQ(responses.first().value("hasAcceptOrDecline"), false);
}

TEST_F(NewTasksTest, LateRepliesAndSecondClosesDoNothing)
{
    replyOffers({QJsonArray{QJsonObject{{"job_id", 44}, {"job_type", 2}, {"accept_button", 1},
                                        {"job_pickup_datetime", "2026-12-13 10:00:00"}}}});
    NewTasksController *popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    // Nothing is awaited between accepting and closing, so the reply arrives when the pop-up has
    // already been dismissed twice.
    popup->acceptAction(0);
    popup->dismissAction();
    popup->dismissAction();
    waitForReplies(1, QStringLiteral("change_job_status"));
    settle(1);
    EXPECT_EQ(responses.size(), 1) << "one close, one response";
    EXPECT_EQ(callbacks.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NewTasksTest, TappingAGoneOfferOrOfflineOrAnExpiredSession)
{
    NewTasksController *popup = open(true, {{offerTask({{"job_id", 1}, {"job_type", 1}})}});
    // With background refresh off, accepting stops before the pop-up marks itself as answered, so
    // hasAcceptOrDecline stays false.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    popup->acceptAction(0);
    EXPECT_FALSE(popup->hasAcceptOrDecline) << "the location check comes first";
    Singleton::shared().isBackgroundRefreshEnabled = true;

    sim.setReply(QStringLiteral("change_job_status"), sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    popup->declineAction(0);
    waitForReplies(1, QStringLiteral("change_job_status"));
    EXPECT_EQ(popup->newTaskListArray().size(), 1) << "an expired session never takes the offer out";
    // The session message arrives as an alert over the pop-up, not through the message presenter.
    auto *alert = dynamic_cast<kit::AlertController *>(popup->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Session expired"));
    // Dismissing from the pop-up takes down the alert it presents, which clears the way for the
    // next step.
    popup->dismiss(false);
    settle();

    // One offer is listed, so index 3 is out of range: the agent gets a message and the pop-up
    // closes.
    popup->acceptAction(3);
    EXPECT_EQ(messages.last(), QStringLiteral("This Task has insufficient data"));
    EXPECT_EQ(responses.size(), 1) << "the pop-up closes";
}

TEST_F(NewTasksTest, AFailedLoadShowsItsMessageAndCloses)
{
    sim.setReply(QStringLiteral("get_new_tasks"), sim::SimReply::json({{"status", 400}, {"message", "Try later"}}));
    // The pop-up may be deleted as it closes, so a QPointer holds it and the last check accepts
    // either a null pointer or an empty list.
    QPointer<NewTasksController> popup = open();
    waitForReplies(1, QStringLiteral("get_new_tasks"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Try later")});
    EXPECT_EQ(responses.size(), 1);
    settle(1);
    EXPECT_EQ(nav->presentedViewController(), nullptr) << "closed";
    EXPECT_TRUE(!popup || popup->newTaskListArray().isEmpty());
}

TEST_F(NewTasksTest, APopUpThatClosesItselfGoesWithWhatItShowsOverIt)
{
    // The list asked again comes back empty, or fails, while an alert is up over the pop-up.
    const QList<sim::SimReply> replies{
        sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"new_tasks", QJsonArray{}}}}}),
        sim::SimReply::json({{"status", 400}, {"message", "Try later"}}),
    };
    for (const sim::SimReply &reply : replies) {
        replyOffers({QJsonArray{QJsonObject{{"job_id", 44}, {"job_type", 1}, {"accept_button", 1},
                                            {"job_delivery_datetime", "2026-12-13 10:00:00"}}}});
        callbacks.clear();
        // Recorded requests carry over from the first round to the second, so the counts are
        // relative: the first round waits for 1 and 2, the second for 3 and 4.
        const qsizetype asked = sim.requests(QStringLiteral("get_new_tasks")).size();
        QPointer<NewTasksController> popup = open();
        waitForReplies(int(asked) + 1, QStringLiteral("get_new_tasks"));
        QPointer<kit::AlertController> alert = new kit::AlertController(QString(), QStringLiteral("Over the offers"));
        popup->present(alert, false);
        settle();
        // The reply is swapped once the first load is in, so the pop-up has an offer and an alert
        // on show when the second answer empties or fails it.
        sim.setReply(QStringLiteral("get_new_tasks"), reply);
        popup->getNewTasksList();
        waitForReplies(int(asked) + 2, QStringLiteral("get_new_tasks"));
        settle(1);
        EXPECT_EQ(nav->presentedViewController(), nullptr) << "the pop-up closed, not only the alert";
        // The alert may be deleted, never drawn or hidden; each of these counts as gone.
        EXPECT_TRUE(!alert || !alert->isViewLoaded() || !alert->view()->isVisibleTo(window.widget()));
        EXPECT_EQ(callbacks, QStringList{QStringLiteral("Hi")});
        EXPECT_TRUE(!popup || !popup->isViewLoaded() || !popup->view()->isVisibleTo(window.widget()));
    }
}

TEST_F(NewTasksTest, ACardFollowsItsAddressWidthAndLanguageAcrossRebuilds)
{
    auto &defaults = kit::UserDefaults::standard();
    defaults.setString(keys::locale, QStringLiteral("en"));
    const TaskPtr task = offerTask({{"job_id", 21}, {"job_type", 1}, {"job_delivery_datetime", "2026-03-05 10:00:00"},
                                    {"customer_username", "Ana"}, {"job_address", "1 Short St"}});
    NewTasksController *popup = open(true, {{task}});
    ASSERT_TRUE(popup->newListTable);
    kit::TableView &table = *popup->newListTable;
    // Asks the table for the cell on each call, because a reload may replace it. A missing cell
    // gives an empty string, which fails the searches for a month name instead of crashing.
    const auto firstLine = [&] {
        auto *cell = qobject_cast<NewTaskCell *>(table.cellForRow({0, 0}));
        return cell ? cell->firstLine->text() : QString();
    };
    const double shortAddress = popup->heightForRow(table, {0, 0});
    EXPECT_TRUE(firstLine().contains(QStringLiteral("Mar"))) << firstLine().toStdString();

    // Same task object, longer text: the rebuilt card must be measured again.
    task->jobAddress = QStringLiteral("Unit 4, 1200 Very Long Boulevard of the Northern Industrial Estate, Building C, "
                                      "Loading Bay 7, behind the second gate on the left past the weighbridge");
    // The task pointer is unchanged, so a height remembered by object alone would still be the
    // short one.
    table.reloadData();
    const double longAddress = popup->heightForRow(table, {0, 0});
    EXPECT_GT(longAddress, shortAddress);
    // Half the width makes the address wrap onto more lines. No reload follows, so the height must
    // depend on the table's current width.
    table.resize(table.width() / 2, table.height());
    EXPECT_GT(popup->heightForRow(table, {0, 0}), longAddress);

    defaults.setString(keys::locale, QStringLiteral("fr"));
    table.reloadData();
    EXPECT_TRUE(firstLine().contains(QStringLiteral("mars"))) << firstLine().toStdString();
    defaults.setString(keys::locale, QStringLiteral("en"));
    table.reloadData();
    EXPECT_TRUE(firstLine().contains(QStringLiteral("Mar"))) << firstLine().toStdString();
    // The search is case-sensitive, so the French "mars" and the English "Mar" cannot be mistaken
    // for each other.
    EXPECT_FALSE(firstLine().contains(QStringLiteral("mars"))) << firstLine().toStdString();
}
