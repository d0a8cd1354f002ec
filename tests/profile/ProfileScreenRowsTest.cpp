/*
 * Checks what the profile screen's table and bar show for different agents: row counts, field
 * texts, the subscription section, the sign-up footer, the no-network strip and the header's
 * controls. The table-driven tests change the agent or a switch, open a new screen, compare it and
 * pop back to the root before the next case. Changes come before open(), so each screen is built
 * from its own case's values. The last test renders the whole window to an image file.
 */
#include "ProfileScreenFixture.h"

#include "state/Constants.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/Screenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

using namespace drovel;
using namespace drovel::test;

namespace {

using ProfileScreenRows = ProfileScreenFixture;

// View mode has five rows when both lists show, and a sixth, the password, when at least one is
// hidden; hiding both still gives six. Edit mode has eight rows either way. Hidden list rows keep
// their place in the count, so rows 3 and 4 mean team and tags in every case.
TEST_F(ProfileScreenRows, RowCountsByModeAndByTheListsShown)
{
    const struct {
        const char *what;
        bool edit;
        // A missing switch counts as off: the case with nullopt expects the row hidden although
        // its list has an entry.
        std::optional<qint64> showTeams;
        QStringList teams;
        std::optional<qint64> showTags;
        QStringList tags;
        int rows;
        bool teamRow;
        bool tagsRow;
    } cases[] = {
        {"view, both lists: no password row", false, 1, {"North"}, 1, {"Bike"}, 5, true, true},
        {"view, teams switched off", false, 0, {"North"}, 1, {"Bike"}, 6, false, true},
        {"view, no tags to choose", false, 1, {"North"}, 1, {}, 6, true, false},
        {"view, switches missing", false, std::nullopt, {"North"}, std::nullopt, {"Bike"}, 6, false, false},
        {"edit, both lists", true, 1, {"North"}, 1, {"Bike"}, 8, true, true},
        {"edit, neither list", true, 0, {}, 0, {}, 8, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        agent->showTeams = c.showTeams;
        agent->teamsArray = c.teams;
        agent->showTags = c.showTags;
        agent->tagsArray = c.tags;
        open();
        if (c.edit)
            enterEditMode();
        ASSERT_EQ(screen->tableView->numberOfSections(), 1);
        EXPECT_EQ(screen->tableView->numberOfRows(0), c.rows);
        // A hidden list row is a blank, 0.01-high row; a shown one is a row cell of its own height.
        for (const auto &[row, shown] : {std::pair{3, c.teamRow}, std::pair{4, c.tagsRow}}) {
            // A blank row is not a ProfileViewCell, so the cast inside cell() gives null for it.
            EXPECT_EQ(cell(row) != nullptr, shown) << "row " << row;
            if (shown) {
                EXPECT_GT(screen->heightForRowAt({0, row}), 20) << "row " << row;
            } else {
                EXPECT_DOUBLE_EQ(screen->heightForRowAt({0, row}), 0.01) << "row " << row;
            }
        }
        // Returns to the root so that the next open() pushes its screen onto a stack without the
        // previous case's one.
        stack->popToRootViewController(false);
        settle();
    }
}

TEST_F(ProfileScreenRows, RowsShowTheEditableCopy)
{
    open();
    EXPECT_EQ(field(0).text(), "Dana Reyes");
    EXPECT_EQ(field(1).text(), "+61 400 123 456");
    EXPECT_EQ(field(2).text(), "dana.reyes@example.com");
    EXPECT_EQ(field(3).text(), "North");
    EXPECT_EQ(field(4).text(), "Bike");
    for (int row = 0; row < 5; ++row) {
        // The field's tag is its row number, by which the screen can tell the fields apart.
        EXPECT_EQ(field(row).tag(), row);
        EXPECT_FALSE(field(row).isEditable()) << "row " << row;
        EXPECT_EQ(cell(row)->delegate, screen.data());
    }
    // The copy is the screen's own: the session record stays as it was.
    EXPECT_NE(&screen->updatedUserDetails, Singleton::shared().fleetDetails.get());
    EXPECT_TRUE(screen->updatedUserDetails.oldPassword.isEmpty());

    // Without the lists, row 5 is the masked password whatever the buffers hold.
    agent->showTeams = 0;
    // Hiding one list is enough to bring the password row back: six rows, the last at index 5. The
    // new screen is needed to pick up the changed switch.
    stack->popToRootViewController(false);
    open();
    // Compares the displayed text, not text(), because the mask is what the agent sees.
    EXPECT_EQ(field(5).displayText(), "******");
    EXPECT_EQ(cell(5)->cellLabel->text(), "Password");
}

// The section appears only for agent type 2 with at least one plan value. Each field needs its own
// value: a non-empty name or description, both dates for validity, and a task count other than -2.
// A count of -1 still earns a row, so Gold with -1 gives two rows and Gold with -2 gives one.
TEST_F(ProfileScreenRows, SubscriptionSectionOnlyForPlanAgents)
{
    const struct {
        const char *what;
        qint64 agentType;
        const char *name;
        const char *description;
        qint64 tasks;
        const char *start;
        const char *end;
        QList<SubscriptionPlanFields> fields;
    } cases[] = {
        {"name only", 2, "Gold", "", -2, "", "", {SubscriptionPlanFields::planName}},
        {"unlimited tasks count", 2, "Gold", "", -1, "", "",
         {SubscriptionPlanFields::planName, SubscriptionPlanFields::numberOfTasks}},
        {"everything", 2, "Gold", "Priority dispatch", 25, "2026-01-01T00:00:00.000Z", "2026-12-31T00:00:00.000Z",
         {SubscriptionPlanFields::planName, SubscriptionPlanFields::planDescription, SubscriptionPlanFields::numberOfTasks,
          SubscriptionPlanFields::validityOfPlan}},
        {"one date is no validity", 2, "", "", -2, "2026-01-01T00:00:00.000Z", "", {}},
        {"no plan values", 2, "", "", -2, "", "", {}},
        {"another agent type", 1, "Gold", "Priority dispatch", 25, "2026-01-01T00:00:00.000Z",
         "2026-12-31T00:00:00.000Z", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        agent->agentType = c.agentType;
        agent->subscriptionPlanName = c.name;
        agent->subscriptionPlanDescription = c.description;
        agent->numberOfTasksInSubscriptedPlan = c.tasks;
        agent->startDateOfSubscriptionPlan = c.start;
        agent->endDateOfSubscriptionPlan = c.end;
        open();
        EXPECT_EQ(screen->subscriptionPlanFields, c.fields);
        // Without plan fields the whole section is left out rather than shown empty, so only the
        // profile section remains.
        const int sections = c.fields.isEmpty() ? 1 : 2;
        ASSERT_EQ(screen->tableView->numberOfSections(), sections);
        if (sections == 2) {
            EXPECT_EQ(screen->tableView->numberOfRows(1), c.fields.size());
            EXPECT_DOUBLE_EQ(screen->heightForHeaderInSection(1), 36);
            const auto labels = screen->tableView->headerView(1)->findChildren<QLabel *>();
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels.first()->text(), "SUBSCRIPTION DETAILS");
            auto *plan = qobject_cast<ProfileViewCell *>(screen->tableView->anyCellAt({1, 0}));
            if (plan) {
                EXPECT_FALSE(plan->textView->isEditable());
            }
        }
        stack->popToRootViewController(false);
        settle();
    }
}

// The footer is 30 high only when the server switch is on and the agent's fleet_signup is 1; a 0
// or a missing value gives height 0 and no label.
TEST_F(ProfileScreenRows, SignupFooterNeedsTheSwitchAndTheAgentsSignup)
{
    const struct {
        bool signupSwitch;
        std::optional<qint64> fleetSignup;
        double height;
    } cases[] = {{true, 1, 30}, {false, 1, 0}, {true, 0, 0}, {true, std::nullopt, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.signupSwitch << " " << c.fleetSignup.value_or(-1));
        ServerChoice::setShowSignupOption(c.signupSwitch);
        agent->fleet_signup = c.fleetSignup;
        open();
        EXPECT_DOUBLE_EQ(screen->footerHeight, c.height);
        EXPECT_DOUBLE_EQ(screen->heightForFooterInSection(0), c.height);
        QWidget *footer = screen->tableView->footerView(0);
        // The table may have no footer view at all, which counts as no labels.
        const auto labels = footer ? footer->findChildren<QLabel *>() : QList<QLabel *>();
        EXPECT_EQ(labels.size(), c.height > 0 ? 1 : 0);
        if (!labels.isEmpty()) {
            EXPECT_EQ(labels.first()->text(), "Additional Information");
        }
        stack->popToRootViewController(false);
        settle();
    }
}

TEST_F(ProfileScreenRows, BarNoNetworkStripAndTheHiddenLogoutButton)
{
    open();
    ASSERT_TRUE(screen->navigation);
    EXPECT_EQ(screen->navigation->titleLabel->text(), "MY PROFILE");
    EXPECT_EQ(screen->navigation->editButton->text(), "Logout");
    EXPECT_TRUE(screen->navigation->editButton->isHidden());
    // The screen is the bar's delegate, so the bar's buttons report back to it.
    EXPECT_EQ(screen->navigation->delegate, screen.data());
    // The Save button waits below the screen in view mode.
    EXPECT_GE(screen->doneButton->mapTo(screen->view(), QPoint(0, 0)).y(), screen->view()->height());

    // One no-network strip under the bar at a time; it goes when it says it has closed.
    screen->showNoInternetView();
    // A QPointer clears itself when the strip is destroyed, which lets the later checks tell a
    // deleted strip from one merely dropped by the screen.
    QPointer<NoInternetConnectionView> strip = screen->internetToast;
    ASSERT_TRUE(strip);
    screen->showNoInternetView();
    EXPECT_EQ(screen->internetToast, strip);
    EXPECT_EQ(strip->parentWidget(), screen->view());
    EXPECT_EQ(strip->y(), int(constants::navigationBarHeight()));
    screen->removeInternetToast();
    // Runs deletions that Qt has queued with deleteLater, so the strip is really gone before the
    // pointers are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(screen->internetToast);
    EXPECT_FALSE(strip);

    screen->backAction();
    // Lets a second pass on the test clock before counting, after which only the root controller
    // is left on the stack.
    settle(1);
    EXPECT_EQ(stack->viewControllers().size(), 1);
}

TEST_F(ProfileScreenRows, HeaderIsBuiltOnceAndFollowsTheProfileRights)
{
    open();
    ProfileHeaderView *header = screen->headerView;
    ASSERT_NE(header, nullptr);
    // The fixture sets no rights of its own, and in that state both the edit button and the camera
    // image show.
    EXPECT_FALSE(header->editButton->isHidden());
    EXPECT_FALSE(header->cameraImage->isHidden());
    EXPECT_EQ(header->headerLabel->text(), "ACCOUNT DETAILS");
    // Reloads hand the table the same header; it outlives every one of them.
    screen->tableView->reloadData();
    screen->setEditMode(false);
    EXPECT_EQ(screen->profileHeaderView(), header);
    EXPECT_TRUE(header->isVisible());

    // The edit button toggles the mode.
    header->editButton->click();
    settle(0.5);
    EXPECT_TRUE(screen->isEditEnabled);

    stack->popToRootViewController(false);
    settle();
    const struct {
        bool update;
        bool picture;
    } rights[] = {{false, true}, {true, false}, {false, false}};
    // The two rights are independent: update governs the edit button and updateProfilePic the
    // camera image. The pairs cover each right alone and neither, so swapping the two would fail
    // the first case.
    for (const auto &r : rights) {
        setProfileRights(r.update, r.picture);
        open();
        EXPECT_EQ(screen->headerView->editButton->isHidden(), !r.update);
        EXPECT_EQ(screen->headerView->cameraImage->isHidden(), !r.picture);
        stack->popToRootViewController(false);
        settle();
    }
}

// Tags are off so that the password row shows, and the plan and sign-up values add the second
// section and the footer to the picture. The image goes to the folder named by DROVEL_SCREENSHOTS,
// or to the test home when that is unset. Only the saving is checked, not how the picture looks.
TEST_F(ProfileScreenRows, ScreenshotOfTheViewMode)
{
    agent->showTags = 0;
    agent->agentType = 2;
    agent->subscriptionPlanName = "Gold";
    agent->numberOfTasksInSubscriptedPlan = 25;
    agent->fleet_signup = 1;
    ServerChoice::setShowSignupOption(true);
    open();
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/profile.png"));
}

} // namespace
