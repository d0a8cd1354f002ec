/*
 * Drives the tutorial overlay over a bare root controller on a clock the tests move by hand,
 * checking which pages each start point shows, what moves between them and what closes the
 * overlay. open() presents a fresh overlay and gives it a start point, settle() runs a page change
 * to its end, and next() does both the tap and the wait. Whether the overlay is still up is read
 * from the root and not from the overlay. Some tests first write the agent, the locale or the
 * day's list into shared objects that the overlay reads.
 */
#include "support/TestEnvironment.h"

#include "entry/PageControl.h"
#include "entry/TutorialArrow.h"
#include "entry/TutorialController.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace drovel;
using Step = TutorialController::Step;
using Start = TUTORIAL_START_POINT;

namespace {

// The overlay presented over a root screen, as the home screen presents it.
class Tutorial : public testing::Test {
protected:
    void SetUp() override
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }

    // The start point is set after presenting, and the wait that follows brings the first page in,
    // so callers find the overlay at rest on page 0.
    TutorialController *open(Start start)
    {
        overlay = new TutorialController;
        overlay->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        root->present(overlay, false);
        overlay->setTutorialStartPoint(start);
        settle();
        return overlay;
    }

    // Lets the three phases of a page change run out.
    static void settle()
    {
        // The extra 0.1 puts the clock past the end of the third phase rather than right on it.
        // The main queue is drained afterwards, so work posted during the phases has run before a
        // test looks.
        kit::Clock::advance(3 * TutorialController::phaseDuration + 0.1);
        kit::Dispatch::drainMain();
    }

    // On the last page the same action closes the overlay, so a caller must read what it needs
    // before this call.
    void next()
    {
        overlay->nextPageAction();
        settle();
    }

    // Asks the root, so the answer holds even when the overlay itself has been destroyed.
    bool isOpen() { return root->presentedViewController() != nullptr; }

    kit::Window window;
    kit::ViewController *root = new kit::ViewController;
    // Turns null by itself when the overlay is destroyed, which may happen on closing.
    QPointer<TutorialController> overlay;
};

TEST_F(Tutorial, EachStartPointShowsItsPagesInOrderAndClosesAfterTheLast)
{
    struct Case {
        Start start;
        QList<Step> pages;
    };
    // The full tutorial is six pages, so its change limit is 5, the index of the last page; a
    // single page gives a limit of 0 and has "Done" from the start.
    const QList<Case> cases{
        {Start::ALL_CLEAR, {Step::menu, Step::calendar}},
        {Start::NEW_TASK, {Step::menu, Step::calendar, Step::newTask}},
        {Start::ONLY_ASSIGNED, {Step::menu, Step::calendar, Step::taskDetails, Step::swipeDown, Step::filter}},
        {Start::ONLY_NEW_TASK, {Step::newTask}},
        {Start::AFTER_ACCEPT, {Step::taskDetails, Step::swipeDown, Step::filter}},
        {Start::FULL_TUTORIAL,
         {Step::menu, Step::calendar, Step::taskDetails, Step::swipeDown, Step::filter, Step::newTask}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.start));
        open(c.start);
        EXPECT_EQ(overlay->pageNumber->numberOfPages(), c.pages.size());
        EXPECT_EQ(overlay->pageChangeLimit, c.pages.size() - 1);
        QList<Step> shown;
        for (int page = 0; page < c.pages.size(); ++page) {
            // Page, step and title are read before next(), because the last turn of the loop
            // closes the overlay. With ALL_CLEAR, page 0 says "Next", page 1 says "Done", and the
            // second next() leaves nothing open.
            shown.append(overlay->shownStep().value_or(Step::menu));
            EXPECT_EQ(overlay->nextButton->text(), page == c.pages.size() - 1 ? "Done" : "Next");
            EXPECT_EQ(overlay->pageNumber->currentPage(), page);
            next();
        }
        EXPECT_EQ(shown, c.pages);
        EXPECT_FALSE(isOpen());
    }
}

TEST_F(Tutorial, OnlyNewTaskHasNoButtonsAndATapClosesIt)
{
    open(Start::ONLY_NEW_TASK);
    EXPECT_TRUE(overlay->skipButton->isHidden());
    EXPECT_TRUE(overlay->nextButton->isHidden());
    EXPECT_TRUE(overlay->pageNumber->isHidden());
    EXPECT_TRUE(overlay->downArrow->isBouncing());
    // With a single page both directions lead past an end, so neither swipe may move or close
    // anything; only the tap does.
    overlay->swipe(true);
    overlay->swipe(false);
    settle();
    EXPECT_TRUE(isOpen());
    overlay->tapGestureAction();
    EXPECT_FALSE(isOpen());
}

TEST_F(Tutorial, SwipesMoveBetweenPagesButNeverPastEitherEndAndNeverClose)
{
    open(Start::FULL_TUTORIAL);
    overlay->swipe(false); // back from the first page: nothing
    settle();
    EXPECT_EQ(overlay->pageNumber->currentPage(), 0);
    EXPECT_EQ(overlay->shownStep(), Step::menu);

    // Two forward swipes go from page 0 to page 2. Each is settled before the next, since a page
    // change takes three phases.
    overlay->swipe(true);
    settle();
    overlay->swipe(true);
    settle();
    EXPECT_EQ(overlay->shownStep(), Step::taskDetails);
    overlay->swipe(false);
    // The text leaves towards the other side on the way back.
    kit::Clock::advance(TutorialController::phaseDuration + 0.05);
    kit::Dispatch::drainMain();
    // A little over one phase into the way back, the left edge of the text must lie right of the
    // middle of the view.
    EXPECT_GT(overlay->tutorialText->pos().x(), overlay->view()->width() / 2);
    settle();
    EXPECT_EQ(overlay->shownStep(), Step::calendar);
    EXPECT_EQ(overlay->nextButton->text(), "Next");

    // From page 1 four swipes reach page 5; the other two have nowhere to go and must not close
    // the overlay as the "Done" button would.
    for (int i = 0; i < 6; ++i) {
        overlay->swipe(true);
        settle();
    }
    EXPECT_EQ(overlay->pageNumber->currentPage(), 5);
    EXPECT_EQ(overlay->shownStep(), Step::newTask);
    EXPECT_TRUE(isOpen());
    overlay->skipAction();
    EXPECT_FALSE(isOpen());
}

TEST_F(Tutorial, NoTouchReachesTheOverlayWhileAPageIsOnItsWayIn)
{
    open(Start::ALL_CLEAR);
    overlay->nextPageAction();
    EXPECT_FALSE(overlay->nextButton->isEnabled());
    // Stops inside the third phase, where settle() would run past it: the button must take taps
    // again before the page change is over.
    kit::Clock::advance(2 * TutorialController::phaseDuration + 0.05);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(overlay->nextButton->isEnabled());
    EXPECT_TRUE(overlay->centerArrow->isBouncing());
    EXPECT_FALSE(overlay->leftArrow->isBouncing());
}

TEST_F(Tutorial, WithoutAStartPointNothingMoves)
{
    // Built by hand because open() would set a start point. Without one, both the button's action
    // and a swipe must do nothing.
    overlay = new TutorialController;
    root->present(overlay, false);
    overlay->nextPageAction();
    overlay->swipe(true);
    settle();
    EXPECT_FALSE(overlay->shownStep().has_value());
    EXPECT_EQ(overlay->pageNumber->currentPage(), 0);
}

TEST_F(Tutorial, TextsFollowTheAgentsWordForATaskInEnglishOnly)
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->callTaskAs = "Job";
    Singleton::shared().fleetDetails = agent;
    kit::UserDefaults::standard().setString(keys::locale, "en");
    EXPECT_EQ(TutorialController::stepText(Step::swipeDown), "You can swipe down the job(s) lists from here, to see a bigger map");
    EXPECT_EQ(TutorialController::stepText(Step::filter), "You can filter your job(s) from here");
    EXPECT_EQ(TutorialController::stepText(Step::taskDetails), "To see the details of a job, simply tap on it");
    EXPECT_EQ(TutorialController::newButtonTitle(), "1 New Job");

    // Nothing is reopened between the halves: the text functions are static and take the new
    // locale on their next call. The agent's word stays "Job" but is ignored.
    kit::UserDefaults::standard().setString(keys::locale, "fr");
    EXPECT_EQ(TutorialController::stepText(Step::swipeDown), "You can swipe down the tasks lists from here, to see a bigger map");
    EXPECT_EQ(TutorialController::newButtonTitle(), "1 New Task");
}

TEST_F(Tutorial, ADayWithoutTasksShowsTheMadeUpDemoTask)
{
    NetworkingHelper::shared().dayTasksListArray = {{}};
    open(Start::AFTER_ACCEPT);
    EXPECT_EQ(overlay->taskObject->jobPickupAddress, "3126, Mountains, US");
    EXPECT_EQ(overlay->taskObject->deliveryJobId, 123);

    auto listed = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 9}});
    NetworkingHelper::shared().dayTasksListArray = {{listed}};
    auto *second = new TutorialController;
    // Loading the view is enough to fill taskObject; neither presenting nor a start point is
    // needed. The comparison is of pointers, so it must be the listed object and not a copy.
    second->view();
    EXPECT_EQ(second->taskObject, listed);
    // Never presented, so the test has to delete it.
    delete second;
}

} // namespace
