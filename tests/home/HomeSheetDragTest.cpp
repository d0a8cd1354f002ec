// The list sheet follows the agent's drag and snaps expanded or collapsed.
#include "HomeSheetFixture.h"

#include "widgets/JobListTable.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

#include <QScrollBar>

namespace drovel::test {

using HomeSheetDrag = HomeSheetFixture;

// Each row sets its own list, starting offset and scroll position before the drag, so a row
// doesn't depend on where the one before left the sheet.
TEST_F(HomeSheetDrag, ThresholdsAndRefusals)
{
    struct Case {
        const char *name;
        bool startCollapsed;
        Groups list;
        bool tableScrolled;
        double dy;
        double expected;
    };
    const Groups two{{task(1)}, {task(2)}};
    // The fixture's limit is 0.4 * 375 = 150 points: 160 passes it and 140 falls short. From
    // collapsed the limit plays no part, as -20 is enough to expand.
    const Case cases[] = {
        {"down past 0.4 x width collapses", false, two, false, 160, collapsed},
        {"down short of it springs back", false, two, false, 140, 0},
        {"up from collapsed, however little, expands", true, two, false, -20, 0},
        {"down from collapsed stays collapsed", true, two, false, 60, collapsed},
        {"a scrolled list ignores the drag", false, two, true, 300, 0},
        {"one empty group ignores the drag", false, Groups{{}}, false, 300, 0},
        {"no list ignores the drag", false, Groups{}, false, 300, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        home->filteredTasksListArray = c.list;
        kit::View::setTranslation(home->runningJobsView, {0, c.startCollapsed ? collapsed : 0});
        kit::TableView *table = home->runningJobsView->taskListTable;
        // The range comes first because a scroll bar clamps its value to its range: with a range
        // of 0 to 0, the 40 would become 0 and the scrolled row would drag an unscrolled table.
        table->verticalScrollBar()->setRange(0, 1000);
        table->verticalScrollBar()->setValue(c.tableScrolled ? 40 : 0);
        drag(c.dy);
        EXPECT_EQ(sheetOffset(), c.expected);
    }
}

TEST_F(HomeSheetDrag, TheSheetFollowsTheFingerThenSetsScrollingAndTheDirectionButton)
{
    home->filteredTasksListArray = {{task(1)}, {task(2)}};
    QWidget *sheet = home->runningJobsView;
    const auto inSheet = [sheet](QPoint p) { return sheet->mapFromParent(p); };
    kit::Touch::press(sheet, inSheet({150, 200}));
    kit::Touch::move(sheet, inSheet({150, 260}));
    kit::Touch::move(sheet, inSheet({150, 300}));
    // If the sheet has already moved 60, the finger at 300 is only 40 past the press in the
    // sheet's own coordinates, so measuring there would lose part of the drag.
    EXPECT_EQ(sheetOffset(), 100) << "measured in the home's view, not the moving sheet's";
    // The last move was 100 points down, short of the limit of 150. The release at 400 makes it
    // 200, which is what collapses the sheet.
    kit::Touch::release(sheet, inSheet({150, 400}));
    settle();
    EXPECT_EQ(sheetOffset(), collapsed);
    EXPECT_FALSE(home->runningJobsView->taskListTable->verticalScrollBar()->isEnabled());
    EXPECT_EQ(kit::View::alpha(home->directionButton), 1);
    EXPECT_EQ(home->runningJobsView->slideUpIcon->property("turned").toBool(), false);

    // Starts from the collapsed sheet left above, so scrolling, the direction button and the icon
    // must all switch back.
    drag(-30);
    EXPECT_EQ(sheetOffset(), 0);
    EXPECT_TRUE(home->runningJobsView->taskListTable->verticalScrollBar()->isEnabled());
    EXPECT_EQ(kit::View::alpha(home->directionButton), 0);
    EXPECT_EQ(home->runningJobsView->slideUpIcon->property("turned").toBool(), true);
}

TEST_F(HomeSheetDrag, OnePanGestureHoweverOftenTheSheetIsSetUp)
{
    // The fixture has already set the table up once, so these are the second and third times.
    home->setUpJobListTable();
    home->setUpJobListTable();
    const auto pans = home->runningJobsView->findChildren<kit::PanGestureRecognizer *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(pans.size(), 1);
}

TEST_F(HomeSheetDrag, APreviewOrTheOpenMenuHoldsTheSheetStill)
{
    home->filteredTasksListArray = {{task(1)}};
    // A drag of 300 is twice the limit and the list isn't empty, so only the preview flag, and
    // later the menu, can hold the sheet.
    home->forceTouch = true;
    drag(300);
    EXPECT_EQ(sheetOffset(), 0);
    home->forceTouch = false;
    QWidget menu;
    home->menuView = &menu;
    drag(300);
    EXPECT_EQ(sheetOffset(), 0);
    // The menu is a local widget, so the home must let go of it before the test body ends.
    home->menuView = nullptr;
}

} // namespace drovel::test
