// Screens' answers that settle more than their drawing, each answered with the screen open and again
// after it has gone: both end with the overlay down, the session ended exactly on a lost one and the
// same session lists; only the drawing differs.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "availability/EditScheduleController.h"
#include "create/AddDeliveryPoint.h"
#include "create/CreateNewOrder.h"
#include "create/CreateTaskModel.h"
#include "detail/TaskOTPController.h"
#include "earnings/CompletedTaskEarningController.h"
#include "earnings/IncentivesViewC.h"
#include "model/AvailabilityDay.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "notify/AllNotificationsController.h"
#include "state/FleetInfoDetails.h"
#include "state/PointFormScreen.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "wallet/BankDetails.h"
#include "wallet/PaymentTypeViewController.h"
#include "widgets/ActivityIndicator.h"

#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>

namespace drovel::test {
namespace {

// The ways the held request is answered in each row: the row's own reply or the route's for
// accepted, status 101 for sessionLost, status 201 for refused.
enum class Answer { accepted, sessionLost, refused };

// Used only in the trace label, where the lost session shows as its status code, 101.
const char *nameOf(Answer answer)
{
    switch (answer) {
    case Answer::accepted: return "accepted";
    case Answer::sessionLost: return "101";
    case Answer::refused: return "refused";
    }
    // Reached only by a value outside the enumerators, so each path returns a string.
    return "";
}

// What outlives the screen, read once its answer has settled.
struct Settled {
    // Read from the access token: an empty one counts as signed out. The defaults are also what
    // run() returns when no screen could be made, a case instantiate() has already reported as a
    // failure.
    bool signedIn = true;
    bool overlay = false;
    QString lists; // what the site keeps in the session's lists

    // Compares all three fields, so a single EXPECT_EQ covers the session, the overlay and the
    // lists.
    bool operator==(const Settled &) const = default;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Settled;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const Settled &s, std::ostream *os)
{
    *os << "{signed in " << s.signedIn << ", overlay " << s.overlay << ", lists \"" << s.lists.toStdString() << "\"}";
}

// Runs one row of the table at a time: opens a screen on a fresh stack, holds its request, closes
// the screen or leaves it, answers, then reads what is left.
class ScreenAnswers : public SimScreenFixture {
protected:
    // One row: how to reach a screen's request, and what should remain after each answer.
    struct Site {
        const char *name;
        // Must be the path the screen really sends to. The hold is set by this path, so with
        // another one nothing is held and run() fails at its wait.
        QString path;
        // Makes and shows the screen, with any session data it needs. A null result ends the run
        // early.
        std::function<kit::ViewController *()> open;
        // Sends the request; none: the screen asks as it loads.
        std::function<void(kit::ViewController &)> ask;
        // The platform's accepted reply; none: as the stand-in's route answers it.
        std::optional<QJsonObject> accepted;
        // Called after the answer has settled, when the screen may already be deleted, so it reads
        // the shared objects and never the screen.
        std::function<QString()> lists;
        // Depends on the answer alone and not on whether the screen was closed, which is the very
        // thing the test claims.
        std::function<QString(Answer)> listsAfter;
    };

    void SetUp() override
    {
        // Comes first, because the lines below use the fixture's agent and window.
        SimScreenFixture::SetUp();
        // A known start for the payout account row, which expects 1 after an accepted reply and 0
        // after a refusal.
        agent->bankInfoRequired = 0;
        agent->stripeDetails = std::make_shared<StripeDetails>();
        agent->stripeDetails->country = QStringLiteral("CA");
        Singleton::shared().appWindow = window.get();
    }
    void TearDown() override
    {
        // These lists live in shared objects that outlast the test, so what a row left in them
        // would otherwise reach the next test.
        Singleton::shared().createTaskArray.clear();
        Singleton::shared().availabilityData.clear();
        NetworkingHelper::shared().allNotificationDataArray.clear();
        SimScreenFixture::TearDown();
    }

    // A fresh stack for each row: an alert or a log-out leaves the old one behind.
    void freshSession()
    {
        // A sign-in: a session of its own begins.
        SessionEpoch::begin();
        // A run answered with 101 leaves the token empty, so it is set again here; without it the
        // next run would start signed out.
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // Put back for the same reason: after a lost session the payout row finds no agent.
        Singleton::shared().fleetDetails = agent;
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        settle();
    }
    // The cast gives null when the storyboard makes nothing or a screen of another class. That is
    // reported here and null is passed on, so callers check before they set fields.
    template <typename Screen>
    Screen *instantiate(const QString &identifier)
    {
        auto *screen = qobject_cast<Screen *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(identifier));
        EXPECT_TRUE(screen) << identifier.toStdString();
        return screen;
    }
    // Passes a null screen through untouched, so that run() can stop on it.
    kit::ViewController *pushed(kit::ViewController *screen)
    {
        if (screen)
            nav->pushViewController(screen, false);
        settle();
        return screen;
    }
    kit::ViewController *presented(kit::ViewController *screen)
    {
        if (screen)
            nav->present(screen, false);
        settle();
        return screen;
    }
    // Closes the screen whichever way the row opened it, then makes sure that it is really
    // deleted.
    void closeScreen()
    {
        // Asked first because a presented screen is not on the stack: popping would leave it up.
        if (nav->presentedViewController())
            nav->dismiss(false);
        else
            nav->popViewController(false);
        settle();
        // Objects given to deleteLater() wait for a deferred-delete event, which nested event
        // processing may not deliver. Sending it here lets the caller check at once that the
        // screen is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds the reply for the held request. Only the status and message tell a lost session from
    // a refusal; the data is empty in both.
    static QJsonObject replyFor(Answer answer, const std::optional<QJsonObject> &accepted)
    {
        switch (answer) {
        case Answer::sessionLost: return {{"status", 101}, {"message", "Session ended"}, {"data", QJsonObject()}};
        case Answer::refused: return {{"status", 201}, {"message", "Not allowed"}, {"data", QJsonObject()}};
        case Answer::accepted: break;
        }
        // The empty object is only a fallback: run() lets the route answer when an accepted row
        // has no reply of its own.
        return accepted.value_or(QJsonObject());
    }

    // Order matters here: the request is held, the overlay is seen up, the screen is closed if
    // asked, and only then does the answer arrive. The result is read once replies and timers have
    // settled.
    Settled run(const Site &site, Answer answer, bool closeFirst)
    {
        freshSession();
        // A screen that asks as it loads sends its request during open(), so the hold has to be in
        // place before that.
        if (!site.ask)
            sim.setFailure(site.path, sim::Failure::timeout);
        kit::ViewController *screen = site.open();
        if (!screen)
            return {};
        // Turns null when the screen is deleted, which a plain pointer could not show.
        QPointer<kit::ViewController> alive(screen);
        if (site.ask) {
            // Set only after opening, so that whatever the screen loads first is answered as usual
            // and the one request held is the one ask() sends.
            sim.setFailure(site.path, sim::Failure::timeout);
            site.ask(*screen);
        }
        // Exactly one, so the answer below can only go to the request under test.
        EXPECT_TRUE(settle([&] { return sim.heldCount() == 1; })) << "no request held";
        // The overlay appears only after its delay. Waiting twice that long proves it was up,
        // without which finding it down at the end would show nothing.
        advance(ActivityIndicator::showDelay * 2);
        EXPECT_TRUE(ActivityIndicator::shared().isShowing()) << "no overlay while the request is out";
        // Lifted before the answer, so that a further request to the same path, sent because of
        // the reply, is not held as well.
        sim.setFailure(site.path, std::nullopt);
        if (closeFirst) {
            closeScreen();
            EXPECT_FALSE(alive) << "the screen is still there";
        }
        if (answer == Answer::accepted && !site.accepted)
            sim.answerHeldAsRoutes();
        else
            sim.answerHeld(sim::SimReply::json(replyFor(answer, site.accepted)));
        settleReplies();
        settle();
        advance(1);
        const Settled out{!SessionSecrets::accessToken().isEmpty(), ActivityIndicator::shared().isShowing(), site.lists()};
        advance(1);
        return out;
    }
};

// A day of 96 quarter-hour slots, all open.
AvailabilityDayPtr openDay(const QDate &date)
{
    QJsonArray slots;
    // Slot 3 starts at minute 45 and reads 00:45-01:00. Slot 95 starts at 1425 and ends at 1440,
    // where the remainder by 24 turns hour 24 into 00, giving 23:45-00:00; QTime has no hour 24.
    for (int slot = 0; slot < 96; ++slot) {
        const auto at = [](int minutes) { return QTime(minutes / 60 % 24, minutes % 60).toString(QStringLiteral("HH:mm")); };
        slots.append(QJsonObject{{"slot_timming", at(slot * 15) + QLatin1Char('-') + at(slot * 15 + 15)}, {"available_status", 0}});
    }
    return std::make_shared<AvailabilityDay>(
        QJsonObject{{"date_time", date.toString(Qt::ISODate)}, {"is_day_blocked", 0}, {"slots", slots}});
}

// Nine rows, three answers and two states of the screen make 54 runs, each in a session of its
// own.
TEST_F(ScreenAnswers, TheScreenOpenOrGoneEndsAlikeButForTheDrawing)
{
    // For rows that keep nothing in the session's lists: both sides are then empty strings, and
    // only the session and the overlay are compared.
    const auto none = [] { return QString(); };
    const auto noneAfter = [](Answer) { return QString(); };
    const QJsonObject ok{{"status", 200}, {"message", "Done"}, {"data", QJsonObject()}};

    const QList<Site> sites{
        {"the task edit", QStringLiteral("fleet/edit_task"),
         [this] {
             auto *form = instantiate<AddDeliveryPoint>(PointFormScreen::identifier);
             if (form) {
                 form->selectedTaskIndex = 1;
                 form->editTask = true;
                 form->taskData = TasksAssignedToDate::initWithJSON(
                     {{"job_id", 4821}, {"job_type", 1}, {"job_status", 0}, {"customer_username", "Ana Ruiz"},
                      {"customer_phone", "5550100123"}, {"job_address", "12 Quay Street"},
                      {"job_latitude", "53.34"}, {"job_longitude", "-6.26"}, {"job_time", "2020-01-02 10:00:00"},
                      {"job_delivery_datetime", "2020-01-02 11:00:00"}});
             }
             return pushed(form);
         },
         [](kit::ViewController &screen) { qobject_cast<AddDeliveryPoint *>(&screen)->saveDeliveryPoint(); }, ok, none,
         noneAfter},
        {"a new order", QStringLiteral("fleet_create_multiple_tasks"),
         [this] {
             // A single point, so the count reads 1 when the order is refused and 0 once it is
             // created or the session is lost.
             auto pickup = std::make_shared<CreateTaskModel>();
             pickup->has_pickup = 1;
             pickup->name = QStringLiteral("Carlton Books");
             Singleton::shared().createTaskArray = {pickup};
             return pushed(instantiate<CreateNewOrder>(CreateNewOrder::identifier));
         },
         [](kit::ViewController &screen) { qobject_cast<CreateNewOrder *>(&screen)->createTaskAction(); }, ok,
         [] { return QStringLiteral("%1 points").arg(Singleton::shared().createTaskArray.size()); },
         // Created points are not listed again, or they would be sent twice.
         [](Answer answer) { return answer == Answer::refused ? QStringLiteral("1 points") : QStringLiteral("0 points"); }},
        {"a rating", QStringLiteral("add_ratings"),
         [this] {
             auto *summary = instantiate<CompletedTaskEarningController>(CompletedTaskEarningController::identifier);
             if (summary) {
                 summary->setProperty("jobId", QStringLiteral("4411"));
                 summary->finalRating = 3;
             }
             return presented(summary);
         },
         [](kit::ViewController &screen) { qobject_cast<CompletedTaskEarningController *>(&screen)->submitRating(); },
         std::nullopt, none, noneAfter},
        {"the incentives", QStringLiteral("incentive/getIncentiveFleetReport"),
         [this] { return pushed(instantiate<IncentivesViewC>(IncentivesViewC::identifier)); }, {}, std::nullopt, none,
         noneAfter},
        {"clearing the notifications", QStringLiteral("clear_notifications"),
         [this] {
             // Emptied first, or entries left by an earlier run would end the wait below before
             // this screen has loaded its own.
             NetworkingHelper::shared().allNotificationDataArray.clear();
             kit::ViewController *screen = presented(instantiate<AllNotificationsController>(AllNotificationsController::identifier));
             EXPECT_TRUE(settle([] { return !NetworkingHelper::shared().allNotificationDataArray.isEmpty(); }));
             settleReplies();
             return screen;
         },
         [](kit::ViewController &screen) { qobject_cast<AllNotificationsController *>(&screen)->clearNotification(0); },
         ok,
         [] {
             const NetworkingHelper &net = NetworkingHelper::shared();
             return QStringLiteral("%1 listed, count %2").arg(net.allNotificationDataArray.size()).arg(net.notificationCount);
         },
         [](Answer answer) {
             return answer == Answer::refused ? QStringLiteral("8 listed, count 8") : QStringLiteral("0 listed, count 0");
         }},
        {"the payout account", QStringLiteral("get_stripe_details_fleet"),
         [this] {
             auto *account = instantiate<BankDetails>(BankDetails::identifier);
             if (account)
                 account->setProperty("fromSideMenu", true);
             return pushed(account);
         },
         {}, std::nullopt,
         [] {
             // Null after a lost session, hence the check. A missing value shows as -1, so it
             // cannot pass for the 0 expected after a refusal.
             const auto agent = Singleton::shared().fleetDetails.load();
             return agent ? QStringLiteral("account required %1").arg(agent->bankInfoRequired.value_or(-1)) : QStringLiteral("no agent");
         },
         // The stand-in has no account for the agent yet.
         [](Answer answer) {
             return answer == Answer::accepted      ? QStringLiteral("account required 1")
                    : answer == Answer::sessionLost ? QStringLiteral("no agent")
                                                    : QStringLiteral("account required 0");
         }},
        {"the payout log", QStringLiteral("fleet/get_paytm_transaction_logs"),
         [this] {
             kit::ViewController *screen = pushed(instantiate<PaymentTypeViewController>(PaymentTypeViewController::identifier));
             // The screen's first load has to be sent and answered before the row asks again, so
             // that only the second request is held.
             EXPECT_TRUE(settle([&] { return !sim.requests(QStringLiteral("fleet/get_paytm_transaction_logs")).isEmpty(); }));
             settleReplies();
             // Goes just past the paging guard, since a fetch within it may not be sent.
             advance(PaymentTypeViewController::pagingGuard + 0.1);
             return screen;
         },
         [](kit::ViewController &screen) { qobject_cast<PaymentTypeViewController *>(&screen)->fetchTransactionLogs(); },
         std::nullopt, none, noneAfter},
        {"the task code", QStringLiteral("verify_task_otp"),
         [this] {
             auto *code = instantiate<TaskOTPController>(TaskOTPController::identifier);
             if (code)
                 code->setSelectedJob(TasksAssignedToDate::initWithJSON({{"job_id", 990001}}));
             return presented(code);
         },
         [](kit::ViewController &screen) {
             auto &code = *qobject_cast<TaskOTPController *>(&screen);
             // Every field gets a digit before the code is sent for verification.
             for (QLineEdit *field : code.fields())
                 field->setText(QStringLiteral("4"));
             code.verifyTaskOTP();
         },
         ok, none, noneAfter},
        {"the day's schedule", QStringLiteral("set_day_availablilty"),
         [this] {
             // Built anew for each run, because an accepted save changes a slot and a lost session
             // empties the list.
             Singleton::shared().availabilityData = {openDay(QDate(2026, 12, 16)), openDay(QDate(2026, 12, 17))};
             pushed(new kit::ViewController); // the week screen's place
             auto *editor = instantiate<EditScheduleController>(EditScheduleController::identifier);
             if (editor) {
                 // The date and the weekday index name the same day: 17 December is the second
                 // entry of the list above, index 1.
                 editor->selectedDate = QStringLiteral("Thu, 17 Dec 2026");
                 editor->availabilityStatus = true;
                 editor->weekday = 1;
             }
             return pushed(editor);
         },
         [](kit::ViewController &screen) {
             auto &editor = *qobject_cast<EditScheduleController *>(&screen);
             // Picks item 3, the 00:45-01:00 slot, which is the one the row reads back afterwards
             // as week[1]->slots[3].
             editor.didSelectItem(*editor.availabilityCollectionView, {0, 3});
             editor.saveTapped();
         },
         std::nullopt,
         [] {
             // A lost session leaves the list empty, so the size is checked before the second day
             // is read.
             const auto &week = Singleton::shared().availabilityData;
             return week.size() < 2 ? QStringLiteral("no week")
                                    : QStringLiteral("slot confirmed as %1").arg(week[1]->slots[3]->lastAvailabilityStatus.value_or(-1));
         },
         [](Answer answer) {
             return answer == Answer::accepted      ? QStringLiteral("slot confirmed as 1")
                    : answer == Answer::sessionLost ? QStringLiteral("no week")
                                                    : QStringLiteral("slot confirmed as 0");
         }},
    };

    for (const Site &site : sites) {
        for (const Answer answer : {Answer::accepted, Answer::sessionLost, Answer::refused}) {
            // Computed once for both states of the screen, so an open and a closed one are held to
            // the same result. The overlay is expected down in each case.
            const Settled expected{answer != Answer::sessionLost, false, site.listsAfter(answer)};
            for (const bool gone : {false, true}) {
                // Names the row, the answer and the state of the screen in any failure, including
                // those raised inside run().
                SCOPED_TRACE(std::string(site.name) + ", " + nameOf(answer) + (gone ? ", screen gone" : ", screen open"));
                EXPECT_EQ(run(site, answer, gone), expected);
            }
        }
    }
}

} // namespace
} // namespace drovel::test
