// The button counting offered tasks, and the offers pop-up it opens.
#include "HomeSheetFixture.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/JobListTable.h"

#include "kit/ui/AlertController.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

namespace drovel::test {
namespace {

// Adds control over the two sources of the button's label, the offered groups and the count shown,
// and over the agent's word for a task.
class HomeSheetNewTask : public HomeSheetFixture {
protected:
    // The two arguments are independent so that a test can make them disagree. Each group holds
    // one task, with ids from 100 up: three groups give 100, 101 and 102.
    void offer(int groups, qint64 shown)
    {
        auto &offers = NetworkingHelper::shared().newTaskListArray;
        offers.clear();
        for (int i = 0; i < groups; ++i)
            offers.append({task(100 + i)});
        home->core().newTaskCount = shown;
    }
    void callTasksAs(const QString &word)
    {
        // Copies the current agent and stores the copy, so the word changes without touching an
        // object that others may hold. An agent must already be stored, as the pointer is
        // dereferenced.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->callTaskAs = word;
        Singleton::shared().fleetDetails = agent;
    }
    // 0 means the button is in its place; an offset equal to its own height means it has slid out
    // below.
    double buttonOffset() const { return kit::View::translation(home->newButton).y(); }
    double buttonHeight() const { return kit::View::frame(home->newButton).height(); }
};

} // namespace

TEST_F(HomeSheetNewTask, LabelByLanguageTaskWordAndNumberOfOffers)
{
    struct Case {
        const char *language;
        const char *word;
        int offers;
        qint64 shown;
        const char *label;
    };
    // The label is the count, two spaces and a wording that depends on the language, the agent's
    // word and the number of groups. The agent's word shows in the English rows but not in the
    // French ones, where Job gives New Task or Tasks.
    const Case cases[] = {
        {"en", "Parcel", 3, 3, "3  Parcel(s)"},
        {"en", "", 1, 1, "1  New Task"},
        {"en", "Job", 1, 4, "4  New Job"}, // the number is the platform's count, the wording the list's
        {"fr", "Job", 1, 1, "1  New Task"},
        {"fr", "Job", 2, 2, "2  Tasks"},
    };
    // With this flag set, an update may open the pop-up instead of only labelling the button.
    home->isItFirstTimeForNewTaskButton = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        kit::UserDefaults::standard().setString(keys::locale, QString::fromLatin1(c.language));
        callTasksAs(QString::fromLatin1(c.word));
        offer(c.offers, c.shown);
        home->updateNewTaskButton();
        EXPECT_EQ(home->newButton->text(), QString::fromUtf8(c.label));
        EXPECT_FALSE(home->newButton->isHidden());
    }
}

// The steps build on each other: each changes one condition and leaves the rest as the step before
// had it.
TEST_F(HomeSheetNewTask, HiddenStatesAndTheSlideIn)
{
    home->isItFirstTimeForNewTaskButton = false;
    home->styleNewTaskButton();
    EXPECT_EQ(buttonOffset(), buttonHeight()) << "out of view below its place";

    home->updateNewTaskButton();
    EXPECT_TRUE(home->newButton->isHidden()) << "no offers";

    offer(2, 2);
    home->fromHistoryView = true;
    home->updateNewTaskButton();
    EXPECT_TRUE(home->newButton->isHidden()) << "history copy";
    home->fromHistoryView = false;

    home->core().hasAcceptOrDeclineActionTaken = false;
    home->core().isTimerOn = false;
    home->updateNewTaskButton();
    EXPECT_TRUE(home->newButton->isHidden()) << "no offer answered and no countdown running";
    // The countdown alone is enough: hasAcceptOrDeclineActionTaken stays false from here on, yet
    // the button is expected to show.
    home->core().isTimerOn = true;

    // The open menu keeps the button where it is while its label follows.
    QWidget menu;
    home->menuView = &menu;
    // Puts the button back below its place, so the offset check further down can tell that the
    // update didn't slide it in.
    home->styleNewTaskButton();
    offer(3, 3);
    home->updateNewTaskButton();
    settle();
    EXPECT_FALSE(home->newButton->isHidden());
    EXPECT_TRUE(home->newButton->text().startsWith(QStringLiteral("3  ")));
    EXPECT_EQ(buttonOffset(), buttonHeight());
    home->menuView = nullptr;

    // The same update as before, now without a menu, so the slide to 0 comes from that difference
    // alone.
    home->updateNewTaskButton();
    settle();
    EXPECT_EQ(buttonOffset(), 0);
}

// The taxi pass goes first and must not use up the first-time flag, or the second pass would have
// no first offers to open the pop-up for.
TEST_F(HomeSheetNewTask, TheFirstOffersOpenThePopUpOnceAndNeverInTaxiMode)
{
    offer(1, 1);
    Singleton::shared().isTaxiTask = true;
    home->updateNewTaskButton();
    settle();
    EXPECT_FALSE(home->offersPopup);
    EXPECT_FALSE(home->newButton->isHidden());

    Singleton::shared().isTaxiTask = false;
    home->updateNewTaskButton();
    settle();
    ASSERT_TRUE(home->offersPopup);
    EXPECT_TRUE(home->isOffersPopupOpen());
    EXPECT_TRUE(NetworkingHelper::shared().newTaskListArray.isEmpty()) << "the pop-up fetches its own";
    EXPECT_FALSE(home->isItFirstTimeForNewTaskButton);

    // Closing it brings the sheet up and the button back to the offers left.
    auto *popup = qobject_cast<NewTasksController *>(home->offersPopup.data());
    // The sheet is collapsed and given a task first, so an offset of 0 afterwards shows that the
    // callback raised it.
    kit::View::setTranslation(home->runningJobsView, {0, collapsed});
    home->filteredTasksListArray = {{task(1)}};
    popup->dismiss(false);
    // The dismissal only closes the screen; the callback is what tells the home. The button then
    // hides because the offers were emptied at opening and the recorder fetches none.
    popup->callback(QStringLiteral("Hi"));
    settle();
    EXPECT_EQ(sheetOffset(), 0);
    EXPECT_EQ(kit::View::alpha(home->directionButton), 0);
    EXPECT_TRUE(home->newButton->isHidden());
}

TEST_F(HomeSheetNewTask, TheTapSlidesTheButtonOutThenOpensThePopUpUnlessLocationIsOff)
{
    home->isItFirstTimeForNewTaskButton = false;
    home->styleNewTaskButton();
    offer(1, 1);
    home->updateNewTaskButton();
    // The button has to be in place before the tap, so that staying at 0 and sliding out by its
    // height can be told apart.
    settle();

    Singleton::shared().appWindow = &window;
    Singleton::shared().isLocationEnabled = false;
    home->newButton->click();
    settle();
    EXPECT_EQ(buttonOffset(), 0) << "the button stays";
    EXPECT_FALSE(home->offersPopup);
    EXPECT_TRUE(qobject_cast<kit::AlertController *>(nav->presentedViewController())) << "the location warning";
    // The warning must be gone before the second tap, so that the pop-up isn't opened over it.
    nav->dismiss(false);
    settle();

    Singleton::shared().isLocationEnabled = true;
    home->newButton->click();
    settle();
    EXPECT_EQ(buttonOffset(), buttonHeight());
    EXPECT_TRUE(home->isOffersPopupOpen());
}

TEST_F(HomeSheetNewTask, TheHistoryCopyNeverOpensThePopUp)
{
    home->fromHistoryView = true;
    // Both ways to the pop-up are called directly, since the history copy hides the button and a
    // tap couldn't test them.
    home->presentNewTasks();
    home->openOffersAfterButtonSlide(true);
    settle();
    EXPECT_FALSE(home->offersPopup);
}

} // namespace drovel::test
