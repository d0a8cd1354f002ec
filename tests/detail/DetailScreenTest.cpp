// The detail screen's shell and status controls: where the sheet rests and how a drag moves it,
// closing, the status-button hint and fan, the keyboard, and which controls a task gets.
#include "DetailScreenFixture.h"

#include "SimTaskBoard.h"

#include "widgets/ChangeStatusViewController.h"
#include "widgets/CustomSlider.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusModel.h"
#include "model/CustomFields.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "util/DefaultsKeys.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace drovel::test {
namespace {

// An empty value gives a rule that exists but holds nothing, which is a different input from a
// null rule pointer; tests that need "no rule at all" assign nullptr themselves.
AppOptionalFieldsPtr ruleOf(std::optional<qint64> value)
{
    auto r = std::make_shared<AppOptionalFields>(QJsonObject());
    r->value = value;
    return r;
}

// How far the sheet is shifted down from its expanded place: 0 is fully open, minimizeOrigin is
// minimised.
double sheetOffset(const DetailController &screen) { return kit::View::translation(screen.jobDetailsView).y(); }

// A finger on the sheet from one height of the screen to another, in steps, as the screen sees it.
void drag(JobDetailView *sheet, double fromY, double toY)
{
    QWidget *parent = sheet->parentWidget();
    // Heights are given in the parent's coordinates and mapped again for every event, because the
    // sheet moves under the finger. A local point computed once would travel with the sheet and
    // distort the distance.
    const auto local = [&](double y) { return sheet->mapFrom(parent, QPointF(100, y)).toPoint(); };
    kit::Touch::press(sheet, local(fromY));
    const int steps = 8;
    // Counts from 1 because the press already stands at fromY, and ends exactly at toY. A drag of
    // 99 goes in moves of 12.375, each rounded to a whole point after mapping.
    for (int i = 1; i <= steps; ++i)
        kit::Touch::move(sheet, local(fromY + (toY - fromY) * i / steps));
    kit::Touch::release(sheet, local(toY));
}

// Null both when nothing is presented and when the presented controller is not an alert, so one
// assertion covers the two.
kit::AlertController *shownAlert(kit::ViewController *over)
{
    return qobject_cast<kit::AlertController *>(over->presentedViewController());
}

// Replaces the signed-in agent's profile with a changed copy, as the session does.
void changeAgent(const std::function<void(FleetInfoDetails &)> &change)
{
    // Works on a copy and swaps the pointer afterwards, so code that still holds the old profile
    // never sees it half changed.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    change(*agent);
    Singleton::shared().fleetDetails = agent;
}

class DetailScreen : public DetailScreenFixture {};

} // namespace

TEST(DetailSheetGeometry, RestingPlacesFollowTheScreenAndTheTask)
{
    struct Case {
        QSizeF screen;
        bool finished;
        bool pad;
        double threshold, initial, minimised;
    };
    // The thresholds are 4/15 of the width: 375 gives 100, 414 gives 110.4. The phone rows for an
    // open task fit height - 135 - 0.4 x width, so 667 - 135 - 150 = 382. A finished task rests
    // lower, by 100 on the 375-wide phone and by 80 on the pad, while the threshold and the
    // initial place stay the same.
    const Case cases[] = {
        {{375, 667}, false, false, 100, 379, 382},
        {{375, 667}, true, false, 100, 379, 482},
        {{414, 896}, false, false, 110.4, 638.164992, 595.4},
        {{768, 1024}, false, true, 204.8, 889.192448, 689},
        {{768, 1024}, true, true, 204.8, 889.192448, 769},
    };
    for (const Case &c : cases) {
        const auto g = DetailController::sheetGeometry(c.screen, c.finished, c.pad);
        EXPECT_NEAR(g.maxTranslatingPointToMinimize, c.threshold, 1e-6) << c.screen.width();
        EXPECT_NEAR(g.initialMinimizeOrigin, c.initial, 1e-3) << c.screen.width();
        EXPECT_NEAR(g.minimizeOrigin, c.minimised, 1e-6) << c.screen.width() << c.finished;
        // This origin hangs on the height alone, so neither the finished flag nor the pad flag may
        // move it.
        EXPECT_EQ(g.signatureDetailViewOrigin, c.screen.height() - 115);
    }
}

TEST_F(DetailScreen, OpensExpandedWithTheTaskTitleAndItsTable)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen && screen->jobDetailsView);
    EXPECT_EQ(sheetOffset(*screen), 0);
    EXPECT_EQ(kit::View::alpha(screen->jobDetailsView), 1);
    // The id comes from the showcase file; other tests use the same number to set the task's
    // status on the server side.
    EXPECT_EQ(screen->jobId, 990001);
    EXPECT_GT(screen->model->sections.size(), 20);
    // The status model is shared by the whole process, so opening a screen has to make that screen
    // its delegate, or status actions would reach another one.
    EXPECT_EQ(Singleton::shared().statusModel->delegate(), screen);
    // The direction button waits for the minimised sheet.
    EXPECT_EQ(kit::View::alpha(screen->directionButton), 0);
}

TEST_F(DetailScreen, ADragBeyondTheThresholdMinimisesAndAShorterOneSpringsBack)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen);
    JobDetailView *sheet = screen->jobDetailsView;
    // Grips the sheet 40 below its top edge, measured while it is expanded.
    const double top = kit::View::frame(sheet).y() + 40;
    // The screen is 375 wide, which puts the threshold at 100: 99 falls short and the sheet
    // returns to 0, 101 passes it and the sheet goes to minimizeOrigin.
    drag(sheet, top, top + 99);
    EXPECT_EQ(sheetOffset(*screen), 0);
    drag(sheet, top, top + 101);
    EXPECT_EQ(sheetOffset(*screen), screen->minimizeOrigin);
    EXPECT_TRUE(screen->model->showListCell);
    EXPECT_EQ(kit::View::alpha(screen->directionButton), 1);

    // From the minimised sheet the first move clears the summary row; down returns, up opens.
    const double low = kit::View::frame(sheet).y() + 40;
    const auto local = [&](double y) { return sheet->mapFrom(sheet->parentWidget(), QPointF(100, y)).toPoint(); };
    kit::Touch::press(sheet, local(low));
    kit::Touch::move(sheet, local(low + 20));
    // Checked between move and release, since the summary row has to be gone as soon as the drag
    // begins, not when it ends.
    EXPECT_FALSE(screen->model->showListCell);
    kit::Touch::release(sheet, local(low + 20));
    EXPECT_EQ(sheetOffset(*screen), screen->minimizeOrigin);
    // Sixty upwards is enough to open the sheet, although going down took more than 100.
    drag(sheet, low, low - 60);
    EXPECT_EQ(sheetOffset(*screen), 0);
}

TEST_F(DetailScreen, AScrolledTableKeepsTheSheetStill)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen);
    JobDetailView *sheet = screen->jobDetailsView;
    sheet->detailsTable->verticalScrollBar()->setValue(200);
    // A scroll bar clamps its value to its range, so a table too short to scroll would stay at 0.
    // The check makes sure the drag below really meets a scrolled table.
    ASSERT_NE(sheet->detailsTable->verticalScrollBar()->value(), 0);
    const double top = kit::View::frame(sheet).y() + 40;
    // Twice the threshold, so the distance cannot be the reason why the sheet stays.
    drag(sheet, top, top + 200);
    EXPECT_EQ(sheetOffset(*screen), 0);
}

TEST_F(DetailScreen, AFinishedTaskMinimisesLowerAndNeverShowsTheDirectionButton)
{
    DetailController *open_ = open(showcase(4));
    ASSERT_TRUE(open_);
    const double openOrigin = open_->minimizeOrigin;
    // The first detail has to be gone before the next open(), which presents over the same home
    // controller.
    open_->dismiss(false);
    settle();
    DetailController *done = open(showcase(2));
    ASSERT_TRUE(done);
    // Only the share of the width differs between the two states: 375 x (0.4 - 0.1333) = 100, the
    // same gap as between 382 and 482 in the geometry cases.
    EXPECT_NEAR(done->minimizeOrigin - openOrigin, 375 * (0.4 - 0.13333333333333333), 1e-6);
    // Toggling the expanded sheet minimises it, which for an open task would bring the direction
    // button to alpha 1.
    done->toggleDetailSheet();
    EXPECT_EQ(sheetOffset(*done), done->minimizeOrigin);
    EXPECT_EQ(kit::View::alpha(done->directionButton), 0);
}

TEST_F(DetailScreen, ClosingCallsBackWithHiAndPostsFilterDataOnlyAfterTheDismissal)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen);
    QStringList order;
    bool forceTouchCleared = false;
    screen->clearForceTouch = [&] { forceTouchCleared = true; };
    screen->callback = [&](const QString &text) {
        // Notes whether the detail was still presented at the moment of the call, so the order of
        // dismissal and callback shows up in the text itself.
        order << QStringLiteral("callback ") + text + (home->presentedViewController() ? " shown" : " gone");
    };
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::filterData,
                                                         [&](const kit::Notification &) { order << "filterData"; });
    screen->dismissDetail();
    // Waits for both entries, because the callback and the notification come after dismissDetail()
    // and not necessarily within it.
    settle([&] { return order.size() == 2; });
    // The observer writes to locals of this test, so it has to be removed before they go out of
    // scope.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    EXPECT_TRUE(forceTouchCleared);
    // The exact list proves three things together: the callback ran once, it ran after the detail
    // had gone, and filterData followed it.
    EXPECT_EQ(order, (QStringList{"callback Hi gone", "filterData"}));
}

TEST_F(DetailScreen, TheBackButtonAsksOnlyWhileRequestsRun)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen);
    int stopAudio = 0;
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::stopAudio,
                                                         [&](const kit::Notification &) { ++stopAudio; });
    // The argument is the number of running requests. With two of them the screen asks first, and
    // the audio is already stopped while the question is up.
    screen->confirmCloseWhileUploading(2);
    kit::AlertController *alert = shownAlert(screen);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), uploadInProgressText());
    EXPECT_EQ(stopAudio, 1);
    // Answering no takes away the alert alone; the detail has to remain presented over home.
    alert->triggerAction(noText());
    settle();
    EXPECT_EQ(home->presentedViewController(), screen);

    // With no request running there is no question, and the same call closes the screen directly.
    screen->confirmCloseWhileUploading(0);
    settle([&] { return !home->presentedViewController(); });
    EXPECT_FALSE(home->presentedViewController());
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

TEST_F(DetailScreen, YesCancelsTheUploadsAndCloses)
{
    DetailController *screen = open(showcase());
    ASSERT_TRUE(screen);
    // Kept as a bare address to tell who posted the notification. It is compared and never
    // dereferenced, so it does no harm if the screen has been destroyed by then.
    const void *pushedBy = nullptr;
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::pushNotification,
                                                         [&](const kit::Notification &n) { pushedBy = n.object; });
    screen->confirmCloseWhileUploading(1);
    ASSERT_TRUE(shownAlert(screen));
    shownAlert(screen)->triggerAction(yesText());
    settle([&] { return !home->presentedViewController(); });
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    EXPECT_EQ(pushedBy, static_cast<const void *>(screen));
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(DetailScreen, AFinishedTaskClosesAtOnceWhateverRuns)
{
    DetailController *screen = open(showcase(3));
    ASSERT_TRUE(screen);
    // Status 3 counts as finished, so the screen goes without an alert; an alert would leave it
    // presented and the wait below would run out.
    screen->closeDetailScreen();
    settle([&] { return !home->presentedViewController(); });
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(DetailScreen, TheButtonHintShowsOnElevenOpeningsOfAnOpenTask)
{
    auto &defaults = kit::UserDefaults::standard();
    const QString key = QStringLiteral("buttonCountOnTaskDetailToShow");
    struct Case {
        qint64 shownBefore;
        qint64 status;
        qint64 after;
    };
    // The counter goes up by one per opening until it reaches 11: 0 becomes 1, 10 becomes 11, and
    // 11 stays. Statuses 2 and 9 belong to ended tasks, so a counter of 3 is left at 3 even though
    // the hint still has openings to spare.
    for (const Case &c : {Case{0, 1, 1}, Case{10, 4, 11}, Case{11, 1, 11}, Case{3, 2, 3}, Case{3, 9, 3}}) {
        defaults.setInteger(key, c.shownBefore);
        TaskPtr task = showcase(c.status);
        // The slider is switched on and hiding of cancel switched off in every case, so the status
        // and the stored counter are all that differ.
        task->sliderOptionalField = ruleOf(1);
        task->hideCancelOptionalField = ruleOf(0);
        DetailController *screen = open(task);
        ASSERT_TRUE(screen);
        EXPECT_EQ(defaults.integer(key), c.after) << c.shownBefore << " " << c.status;
        // Closed before the next round, so that each open() presents over a bare home and counts
        // as an opening of its own.
        screen->dismiss(false);
        settle();
    }
}

TEST_F(DetailScreen, TheTranslucentLayerClosesAnOpenFanAndHidingAClosedOneDoesNothing)
{
    TaskPtr task = showcase(1);
    task->sliderOptionalField = ruleOf(0);
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    // Hiding before anything was opened must leave the layer at alpha 0 and not disturb the
    // opening that follows.
    screen->statusControls->hideTransLayer();
    EXPECT_EQ(kit::View::alpha(screen->statusControls->transLayer), 0);
    screen->moreOptionAction();
    EXPECT_EQ(kit::View::alpha(screen->statusControls->transLayer), 1);
    // A negative y is upwards: the open fan lifts the button above its resting place, and closing
    // brings the shift back to 0.
    EXPECT_LT(kit::View::translation(screen->statusControls->positiveStatusButton).y(), 0);
    kit::Touch::tap(screen->statusControls->transLayer);
    EXPECT_EQ(kit::View::alpha(screen->statusControls->transLayer), 0);
    EXPECT_EQ(kit::View::translation(screen->statusControls->positiveStatusButton).y(), 0);
}

TEST_F(DetailScreen, TheSliderRuleChoosesTheControls)
{
    // Value 1 alone brings the slider. The rule set to 0 or 2, and a task without the rule, all
    // get the buttons.
    for (const std::optional<qint64> &value : {std::optional<qint64>(1), std::optional<qint64>(0), std::optional<qint64>(2),
                                               std::optional<qint64>()}) {
        TaskPtr task = showcase(1);
        // The empty case passes a null pointer, so it covers a missing rule and not a rule without
        // a value.
        task->sliderOptionalField = value ? ruleOf(value) : nullptr;
        DetailController *screen = open(task);
        ASSERT_TRUE(screen);
        // Comparing an empty optional with 1 is false, so the missing rule falls on the side of
        // the buttons without a special case.
        const bool slider = value == 1;
        EXPECT_EQ(bool(screen->statusControls->slider), slider) << value.value_or(-1);
        EXPECT_EQ(screen->statusControls->positiveStatusButton->isVisibleTo(screen->view()), !slider) << value.value_or(-1);
        screen->dismiss(false);
        settle();
    }
}

TEST_F(DetailScreen, ARideWithoutFieldsSetsUpNoControlsAndNoOverlay)
{
    TaskPtr task = showcase(1);
    task->vertical = 1;
    // An empty list, not an absent one. Together with vertical 1 it makes the ride without fields,
    // which gets no slider even though the rule below asks for one.
    task->customFieldArray = QList<CustomFieldsPtr>();
    task->sliderOptionalField = ruleOf(1);
    Singleton::shared().selectedTaskDetails = task;
    // Built directly and never presented, so showTaskControls() is the only step that runs. The
    // task has to be selected first, because the controller is given none.
    DetailController screen;
    screen.showTaskControls();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_FALSE(screen.statusControls->slider);
}

TEST_F(DetailScreen, TheKeyboardLiftsTheTableOnlyWhileAFieldIsEdited)
{
    TaskPtr task = showcase(4);
    task->sliderOptionalField = ruleOf(1);
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    JobDetailView *sheet = screen->jobDetailsView;
    const double resting = sheet->bottomConstraintOfDetailTable;
    kit::Keyboard::show(300);
    // No field is being edited yet, so the keyboard must leave the table where it was.
    EXPECT_EQ(sheet->bottomConstraintOfDetailTable, resting);
    kit::Keyboard::hide();

    // Points at the section right after those that come before the custom fields, as if the agent
    // were typing in the first of them.
    sheet->currentIndexPath = kit::IndexPath{screen->model->countBeforeCustomFields.value_or(0), 0};
    kit::Keyboard::show(300);
    // The keyboard's height plus 40: 300 + 40 = 340.
    EXPECT_EQ(sheet->bottomConstraintOfDetailTable, 340);
    EXPECT_EQ(Singleton::shared().keyboardSize.height(), 300);
    kit::Keyboard::hide();
    // Hiding does not go back to a remembered value but to one chosen by the controls: 90 with the
    // slider here, 70 with the buttons at the end of this test.
    EXPECT_EQ(sheet->bottomConstraintOfDetailTable, 90);
    EXPECT_EQ(Singleton::shared().keyboardSize.height(), 0);
    screen->dismiss(false);
    settle();

    // The same task object is opened again with the other rule, so the controls are the one
    // difference between the halves.
    task->sliderOptionalField = ruleOf(0);
    screen = open(task);
    ASSERT_TRUE(screen);
    screen->jobDetailsView->currentIndexPath = kit::IndexPath{1, 0};
    kit::Keyboard::show(300);
    kit::Keyboard::hide();
    EXPECT_EQ(screen->jobDetailsView->bottomConstraintOfDetailTable, 70);
}

TEST_F(DetailScreen, TheLastSectionIsNotScrolledToForTheKeyboard)
{
    DetailController *screen = open(showcase(4));
    ASSERT_TRUE(screen);
    kit::TableView *table = screen->jobDetailsView->detailsTable;
    // Section indexes start at 0, so the last one is the count less one.
    const int last = int(screen->model->sections.size()) - 1;
    screen->jobDetailsView->currentIndexPath = kit::IndexPath{last, 0};
    table->verticalScrollBar()->setValue(0);
    // With the last section as the current one the call does nothing, and the table stays at the
    // top.
    screen->scrollToCurrentField();
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    int withRows = last - 1;
    // The index path names row 0, so the section needs at least one row. The search goes back from
    // the last but one and stops at section 0 at the latest.
    while (withRows > 0 && table->numberOfRows(withRows) == 0)
        --withRows;
    screen->jobDetailsView->currentIndexPath = kit::IndexPath{withRows, 0};
    screen->scrollToCurrentField();
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
}

TEST_F(DetailScreen, ADeliveryWhosePickupIsOpenAsksAboutThePickupWithoutWaiting)
{
    // The change has to come before open(), so the screen is built with the agent's new settings.
    changeAgent([](FleetInfoDetails &a) { a.isDefaultSorted = true; });
    TaskPtr pickup = showcase(1);
    pickup->jobId = 990100;
    pickup->pickupDeliveryRelationship = QStringLiteral("pair-1");
    TaskPtr delivery = showcase(1);
    delivery->jobType = 1;
    delivery->isRouted = 0;
    delivery->pickupDeliveryRelationship = QStringLiteral("pair-1");
    delivery->sliderOptionalField = ruleOf(0);
    // The pickup is filed under the relation it shares with the delivery, which is how the
    // delivery finds it. Status 1 keeps it open, and its own job id keeps the two tasks apart.
    Singleton::shared().allUnsuccessfulJob[0][QStringLiteral("pair-1")] = {pickup};
    DetailController *screen = open(delivery);
    ASSERT_TRUE(screen);
    screen->isAnyRemainingPickup = true;
    screen->checkPickupBeforeStatusChange();
    settle();
    // The question must come without the waiting view, so both are checked: no waiting view, and
    // an alert over the detail.
    EXPECT_FALSE(screen->statusControls->waitingView->isVisibleTo(screen->view()));
    EXPECT_TRUE(shownAlert(screen));
    // This map lives in the singleton and would otherwise offer the pair to later tests.
    Singleton::shared().allUnsuccessfulJob.clear();
}

TEST_F(DetailScreen, TheDeliveryBarcodeRuleOpensTheScannerWithTypingInsteadOfAChange)
{
    TaskPtr task = showcase(4);
    task->jobType = 1;
    // The barcode is not verified yet and the delivery rule demands it, so the positive action has
    // to stop at the scanner.
    task->barCodeVerified = 0;
    task->verifyBarecodeAtDelivery = 1;
    task->barcode = QStringLiteral("8412345678905");
    task->sliderOptionalField = ruleOf(0);
    changeAgent([](FleetInfoDetails &a) { a.automaticBarcode = 1; });
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    // Forgets the requests made while opening, so the empty list below speaks for the positive
    // action alone.
    sim.clearRequests();
    screen->positiveAction();
    settle();
    EXPECT_TRUE(screen->scanView);
    EXPECT_TRUE(sim.requests(QStringLiteral("change_job_status")).isEmpty());
}

namespace {
// The agent stands this many degrees of latitude north of the showcase task (about 111 m each
// thousandth).
void standNorthOfTheTask(double degrees)
{
    // The longitude equals the task's, so the distance is purely the one in latitude: 0.001 is
    // about 111 m, 0.002 about 222 m and 0.01 about 1.1 km.
    kit::UserDefaults::standard().setDictionary(keys::lastUserLocation,
                                                {{"latitude", -37.815340 + degrees}, {"longitude", 144.963230}});
}
} // namespace

TEST_F(DetailScreen, TheCompletionRadiusStopsOnlyAnAgentFartherThanIt)
{
    struct Case {
        const char *name;
        qint64 status;
        std::optional<qint64> radius;
        double north;
        std::optional<qint64> arrivedStep;
        bool refused;
    };
    // The limit holds for status 4, and for status 1 when the agent has no arrival step: 222 m
    // against a radius of 100 is refused, 111 m against 500 passes. A missing radius and a radius
    // of 0 both mean no limit, so even 1.1 km passes. A started task with an arrival step and a
    // finished task are not measured.
    const Case cases[] = {
        {"inside", 4, 500, 0.001, 1, false},
        {"farther", 4, 100, 0.002, 1, true},
        {"no radius", 4, std::nullopt, 0.01, 1, false},
        {"radius 0", 4, 0, 0.01, 1, false},
        {"started, arrival step on", 1, 100, 0.01, 1, false},
        {"started, no arrival step", 1, 100, 0.01, 0, true},
        {"finished", 2, 100, 0.01, 1, false},
    };
    for (const Case &c : cases) {
        TaskPtr task = showcase(c.status);
        task->successfulRadius = c.radius ? ruleOf(c.radius) : nullptr;
        task->arrivedOptionalField = ruleOf(c.arrivedStep);
        standNorthOfTheTask(c.north);
        DetailController *screen = open(task);
        ASSERT_TRUE(screen);
        // Texts from earlier cases would satisfy the check below, so the list starts empty each
        // time.
        messages.clear();
        screen->validateStatusAction();
        // A case without a radius builds the text with 0 in it, which must not appear either.
        const QString range = QStringLiteral("You should be in the range of %1 meters to complete this Task").arg(c.radius.value_or(0));
        EXPECT_EQ(messages.contains(range), c.refused) << c.name;
        if (c.refused) {
            // A refusal also has to bring the status controls back into view; a change that was
            // let through may leave them in another state.
            EXPECT_EQ(Singleton::shared().statusModel->viewShowStatus, 2) << c.name;
        }
        // A change let through goes to the platform: its answer lands in this case, not the next,
        // and what it opens over the detail goes with the detail.
        ASSERT_TRUE(settleReplies()) << c.name;
        home->dismiss(false);
        settle([&] { return !home->presentedViewController(); });
    }
    // The stored position outlives the fixture, so it is removed for the tests that expect none.
    kit::UserDefaults::standard().remove(keys::lastUserLocation);
}

TEST_F(DetailScreen, AWrongDeliveryBarcodeRestoresTheStatus)
{
    TaskPtr task = showcase(4);
    task->barcode = QStringLiteral("8412345678905");
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    // Puts the task in the state of a completion already marked. The 4 passed below is the status
    // to return to when the codes differ, here in their last digit alone.
    task->jobStatus = 2;
    screen->checkDeliveryBarcode(QStringLiteral("8412345678906"), 4);
    // value(0) gives an empty string when nothing was shown, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(messages.value(0), QStringLiteral("Barcode didn't match. Please retry!"));
    EXPECT_EQ(task->jobStatus, 4);
    EXPECT_EQ(Singleton::shared().statusModel->viewShowStatus, 2);
}

TEST_F(DetailScreen, ATaskThatIsNotNextShowsTheStripInsteadOfButtons)
{
    changeAgent([](FleetInfoDetails &a) {
        a.isDefaultSorted = true;
        // With no word of the agent's own for a task, the strip falls back to "Task", which the
        // expected text relies on.
        a.callTaskAs = QString();
    });
    TaskPtr task = showcase(1);
    task->sliderOptionalField = ruleOf(0);
    task->isRouted = 0;
    task->jobType = 1;
    task->pickupDeliveryRelationship = QStringLiteral("pair-9");
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    screen->refreshStatusButtons();
    QLabel *strip = nullptr;
    // The strip has no member of its own to read, so it is found among the labels by its tag
    // property, 201.
    for (QLabel *label : screen->view()->findChildren<QLabel *>())
        if (label->property("tag").toInt() == 201)
            strip = label;
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->text(), QStringLiteral("Please complete the previous Task before you can start this one."));
    EXPECT_FALSE(screen->statusControls->positiveStatusButton->isVisibleTo(screen->view()));
}

TEST_F(DetailScreen, TheStatusListSendsItsChoiceAndClosesOnlyForAnEndingOne)
{
    struct Case {
        qint64 from;
        qint64 to;
        bool closes;
    };
    // From 0 to 7 the task goes on and the screen stays; from 4 to 2 the task ends and the screen
    // closes.
    for (const Case &c : {Case{0, 7, false}, Case{4, 2, true}}) {
        // The server's copy has to start from the same status as the local task, since the change
        // is sent to it and answered by it.
        sim.taskBoard().setStatus(990001, int(c.from));
        DetailController *screen = open(showcase(c.from));
        ASSERT_TRUE(screen);
        sim.clearRequests();
        messages.clear();
        // An empty reason means there is none, and the parameter must then be left out of the
        // request altogether.
        screen->requestStatusChange(c.to, QString());
        ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty(); })) << c.to;
        ASSERT_TRUE(settleReplies()) << c.to;
        const auto sent = sim.requests(QStringLiteral("fleet/change_job_status"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].parameters.value("job_id").toInteger(), 990001);
        EXPECT_FALSE(sent[0].parameters.contains("reason"));
        // For the change that keeps the screen open the condition is true at once, so this is a
        // single drain and not a wait for a dismissal that never comes.
        settle([&] { return !home->presentedViewController() || !c.closes; });
        EXPECT_EQ(home->presentedViewController() == nullptr, c.closes) << c.to;
        // The local task takes the new status as well, so the list and the detail agree without a
        // reload.
        EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, c.to);
        if (home->presentedViewController()) {
            home->dismiss(false);
            settle();
        }
    }
}

// Without network the status list hears the no-connection text at once, as the ride's does, and
// nothing is sent.
TEST_F(DetailScreen, WithoutNetworkTheStatusListSaysSo)
{
    sim.taskBoard().setStatus(990001, 4);
    DetailController *screen = open(showcase(4));
    ASSERT_TRUE(screen);
    sim.clearRequests();
    messages.clear();
    // Cut off only after opening, so the loss of the network concerns the status change and not
    // the loading of the screen.
    kit::Reachability::shared().force(false);
    screen->requestStatusChange(2, QString());
    ASSERT_TRUE(settle([&] { return messages.contains(serverUnreachableText()); }));
    // Comparing the whole list also proves that the text came once and that no other message
    // joined it.
    EXPECT_EQ(messages, QStringList{serverUnreachableText()});
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_TRUE(sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty());
    // A change that could not be sent must not mark the local task: it keeps status 4.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 4);
}

TEST_F(DetailScreen, ReasonsAreAskedFromTheAgentsListOrByAlert)
{
    changeAgent([](FleetInfoDetails &a) { a.cancelReasons = {QStringLiteral("Closed"), QStringLiteral("Refused")}; });
    DetailController *screen = open(showcase(4));
    ASSERT_TRUE(screen);
    // With reasons in the agent's profile the list controller appears instead of a typed alert,
    // and "Other" is added behind the agent's own entries.
    screen->askFailOrCancelReason(4, addReasonText());
    ASSERT_TRUE(screen->changeStatusVC);
    EXPECT_EQ(screen->changeStatusVC->cancelReasons, (QStringList{"Closed", "Refused", "Other"}));
    EXPECT_TRUE(screen->changeStatusVC->isFromSlider);
    // Takes the list away before the second part asks again by another road.
    screen->clearStatusView();

    // Without the agent's reasons: spaces are no reason on the negative road, but are sent from the list.
    changeAgent([](FleetInfoDetails &a) { a.cancelReasons.clear(); });
    sim.clearRequests();
    // Status 9 is requested with a title for the question and no reason yet, so the screen has to
    // ask before it sends anything.
    screen->requestStatusChange(9, addReasonText());
    auto *alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_TRUE(alert && !alert->textFields().isEmpty());
    alert->textFields().first()->setText(QStringLiteral("   "));
    // Actions are picked by their title, and the alert shows this one in capitals.
    alert->triggerAction(submitText().toUpper());
    ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty(); }));
    // The three spaces arrive unchanged: this road neither trims the typed text nor turns it down.
    EXPECT_EQ(sim.requests(QStringLiteral("fleet/change_job_status")).first().parameters.value("reason").toString(),
              QStringLiteral("   "));

    // The canceled task closed its screen; the next one asks on the negative road.
    settle([&] { return !home->presentedViewController(); });
    screen = open(showcase(4));
    ASSERT_TRUE(screen);
    sim.clearRequests();
    screen->askFailOrCancelReason(4, addReasonText());
    alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_TRUE(alert && !alert->textFields().isEmpty());
    // The same three spaces now count as no reason, so submitting them sends nothing.
    alert->textFields().first()->setText(QStringLiteral("   "));
    alert->triggerAction(submitText().toUpper());
    // Gives a request that might wrongly have been sent time to show up before the lists are
    // checked. Both paths are looked at, so a change cannot pass unnoticed by the other one.
    settleReplies();
    EXPECT_TRUE(sim.requests(QStringLiteral("change_job_status")).isEmpty());
    EXPECT_TRUE(sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty());
}

TEST_F(DetailScreen, AFailWhoseReasonGoesUnaskedGivesTheTaskItsStatusBack)
{
    // "Failed" marks the task while its reason is asked, from the agent's list or typed; the detail
    // closed with the question up leaves no mark and sends nothing.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "the agent's list" : "typed");
        changeAgent([listed](FleetInfoDetails &a) {
            a.cancelReasons = listed ? QStringList{QStringLiteral("Closed")} : QStringList{};
        });
        DetailController *screen = open(showcase(4));
        ASSERT_TRUE(screen);
        // The QPointer turns null when the controller is destroyed, which tells a closed screen
        // that still lives from one that is really gone.
        const QPointer<DetailController> shown(screen);
        // A shared pointer keeps the task alive past its screen, so its status can be read at the
        // end.
        const TaskPtr task = Singleton::shared().selectedTaskDetails;
        sim.clearRequests();
        ASSERT_TRUE(Singleton::shared().statusModel->negativeAction(failedText()));
        // The task changes from 4 to 3 before any reason is given; this early mark is what has to
        // be undone.
        EXPECT_EQ(task->jobStatus, 3) << "marked while asked";
        if (listed)
            ASSERT_TRUE(screen->changeStatusVC);
        else
            ASSERT_TRUE(qobject_cast<kit::AlertController *>(screen->presentedViewController()));
        // Dismissing from home removes the detail together with the question above it, and no
        // answer is ever given.
        home->dismiss(false);
        settle([&] { return !home->presentedViewController(); });
        // Objects given to deleteLater() wait for the event loop. Delivering those events here
        // destroys the controller now, so the restored status is read after its end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_FALSE(shown);
        EXPECT_EQ(task->jobStatus, 4);
        EXPECT_TRUE(sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty());
        EXPECT_TRUE(sim.requests(QStringLiteral("change_job_status")).isEmpty());
    }
}

TEST_F(DetailScreen, WithoutAJobTheChangeGoesWithoutItsId)
{
    DetailController *screen = open(showcase(4));
    ASSERT_TRUE(screen);
    // The id is optional, and an empty one must leave the parameter out rather than send 0 or a
    // blank.
    screen->jobId.reset();
    sim.clearRequests();
    screen->changeJobStatus(1, QString());
    ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("fleet/change_job_status")).isEmpty(); }));
    EXPECT_FALSE(sim.requests(QStringLiteral("fleet/change_job_status")).first().parameters.contains("job_id"));
}

TEST_F(DetailScreen, AFinishedPickupMovesToItsDeliveryOrPointsToIt)
{
    TaskPtr pickup = showcase(2);
    pickup->jobType = 0;
    // Names the delivery by its job id, 990002, which ties the two tasks together in both halves
    // of this test.
    pickup->deliveryJobId = 990002;
    pickup->isRouted = 0;
    TaskPtr delivery = showcase(7);
    delivery->jobId = 990002;
    delivery->jobType = 1;
    int pointed = 0;
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::pickupDeliveryTask,
                                                         [&](const kit::Notification &) { ++pointed; });
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup, delivery};
    DetailController *screen = open(pickup);
    ASSERT_TRUE(screen);
    // With the delivery in the related list, the finished pickup hands over to it: the selection
    // and the screen's job id both change, and no pointer to the delivery is posted.
    screen->handleStatusChanged(false);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, delivery);
    EXPECT_EQ(screen->jobId, 990002);
    EXPECT_EQ(pointed, 0);

    // Without a next task the controls point to the delivery.
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup};
    // The first half moved the selection and the id to the delivery, so both are set back to the
    // pickup before the second run.
    Singleton::shared().selectedTaskDetails = pickup;
    screen->jobId = pickup->jobId;
    screen->handleStatusChanged(false);
    EXPECT_EQ(pointed, 1);
    const auto &statusModel = Singleton::shared().statusModel;
    EXPECT_EQ(statusModel->viewShowStatus, 3);
    EXPECT_EQ(statusModel->acceptTitle, goToDeliveryText());
    // There is one thing left to do, so the controls offer a single button and no title for a
    // second.
    EXPECT_FALSE(statusModel->rejectTitle.has_value());
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    Singleton::shared().selectedTaskRelatedArray.reset();
}

TEST_F(DetailScreen, RoutedTasksAdvanceOnlyInRouteOrder)
{
    const auto routed = [](qint64 id, qint64 routeValue) {
        TaskPtr t = showcase(1);
        t->jobId = id;
        t->isRouted = 1;
        t->routeValue = routeValue;
        return t;
    };
    DetailController *screen = open(routed(1, 5));
    ASSERT_TRUE(screen);
    struct Case {
        qint64 ownRoute, nextRoute;
        bool last;
        bool advances;
    };
    // The next task is taken when its route value does not exceed the finished one's: 5 after 5
    // and 5 after 6 advance, 5 after 4 does not. In the last case there is no other task in the
    // list, and its next value of 0 is not used.
    for (const Case &c : {Case{5, 5, false, true}, Case{6, 5, false, true}, Case{4, 5, false, false}, Case{5, 0, true, false}}) {
        TaskPtr own = routed(1, c.ownRoute);
        QList<TaskPtr> related{own};
        if (!c.last)
            related << routed(2, c.nextRoute);
        Singleton::shared().selectedTaskRelatedArray = related;
        Singleton::shared().selectedTaskDetails = own;
        // An advance in an earlier round leaves 2 here, so the id is reset for each case.
        screen->jobId = 1;
        EXPECT_EQ(screen->advanceToNextRelatedTask(), c.advances) << c.ownRoute << " " << c.nextRoute;
        // The id has to agree with the returned answer: 2 after an advance, still 1 after a
        // refusal.
        EXPECT_EQ(screen->jobId, c.advances ? 2 : 1);
    }
    Singleton::shared().selectedTaskRelatedArray.reset();
}

TEST_F(DetailScreen, TheSummarysEndClosesOrContinuesWithoutTheInvoice)
{
    DetailController *screen = open(showcase(2));
    ASSERT_TRUE(screen);
    int responses = 0;
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::jobResponse,
                                                         [&](const kit::Notification &) { ++responses; });
    // Ending the summary has to post jobResponse once and close the detail; counting the posts
    // would expose a second one.
    screen->onCompletionSummaryDismissed(true);
    settle([&] { return !home->presentedViewController(); });
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    EXPECT_EQ(responses, 1);
    EXPECT_FALSE(home->presentedViewController());
}

} // namespace drovel::test
