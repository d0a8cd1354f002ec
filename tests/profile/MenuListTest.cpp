// The side menu over the home screen: which rows the agent's settings show, their titles, badges,
// the footer's buttons, the agent's web pages, and what a tap reaches on the home screen.
#include "MenuListFixture.h"

#include "net/NetworkingHelper.h"
#include "util/Texts.h"

#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::MenuListFixture;

namespace {

using Change = std::function<void(FleetInfoDetails &)>;

// Every row the settings can hide, shown.
void everythingOn(FleetInfoDetails &a)
{
    // changeAgent copies the session's current agent, so a field that is not assigned here keeps
    // what an earlier case left in it: agent_hourly_earnings and paytm_agent_commision stay at 0
    // once a case has set them. The values below are chosen so that such leftovers hide nothing. A
    // new setting that hides a row needs its "shown" value added here, or the table's cases begin
    // to depend on their order.
    a.activeTasks = 1;
    // Row 3 needs more than this flag: clearing showFreelancerTask hides it while isFreelancingOn
    // is still true.
    a.isFreelancingOn = true;
    a.showFreelancerTask = true;
    // Enough to show row 5 by itself, even with agent_hourly_earnings left at 0.
    a.isEarning = 1;
    a.stripeConnect = 1;
    // Carries two rows, 7 and 8: the incentives row needs this set to 1 as well as
    // agent_incentives.
    a.agentWallet = 1;
    a.agent_incentives = 1;
    a.capacity_management = 1;
    a.paytm = 1;
    // Keeps row 10 shown whatever the commission is, since a commission of 0 hides that row for a
    // merchant and not for others.
    a.is_merchant = 0;
    a.isHeatMapEnabled = 1;
    a.murmo_chat = 1;
}

// Adds the one row condition that lives in the Singleton and not in the agent's profile, so
// neither everythingOn nor changeAgent covers it.
class MenuListRows : public MenuListFixture {
protected:
    void SetUp() override
    {
        MenuListFixture::SetUp();
        // Shows row 4. The base SetUp has already opened a menu by now, so the tests reopen it
        // before they look at the rows.
        Singleton::shared().availabilityViewStatus = 1;
    }
};

// Only a setting that is present and 0 hides a "shown unless" row; rows keep their numbers.
TEST_F(MenuListRows, TheAgentsSettingsHideRowsByHeight)
{
    struct Case {
        const char *name;
        Change change;
        // Row numbers in ascending order, as hiddenRows() collects them. The lists are compared
        // whole, so a row that is not listed is thereby expected to have a height.
        QList<int> hidden;
    };
    const QList<Case> cases{
        {"everything on", [](FleetInfoDetails &) {}, {}},
        {"history off", [](FleetInfoDetails &a) { a.activeTasks = 0; }, {2}},
        {"history setting absent", [](FleetInfoDetails &a) { a.activeTasks.reset(); }, {}},
        {"freelancer without its tasks", [](FleetInfoDetails &a) { a.showFreelancerTask = false; }, {3}},
        {"schedule not viewable", [](FleetInfoDetails &) { Singleton::shared().availabilityViewStatus = 0; }, {4}},
        {"hourly earnings only",
         [](FleetInfoDetails &a) {
             // Either kind of earnings is enough for row 5, so turning this one off hides nothing
             // while the hourly one is 1. The next case turns both off and loses the row.
             a.isEarning = 0;
             a.agent_hourly_earnings = 1;
         },
         {}},
        {"no earnings",
         [](FleetInfoDetails &a) {
             a.isEarning = 0;
             a.agent_hourly_earnings = 0;
         },
         {5}},
        {"stripe off", [](FleetInfoDetails &a) { a.stripeConnect = 0; }, {6}},
        {"wallet off: incentives go with it", [](FleetInfoDetails &a) { a.agentWallet = 0; }, {7, 8}},
        {"wallet absent: incentives need it on", [](FleetInfoDetails &a) { a.agentWallet.reset(); }, {8}},
        {"incentives off", [](FleetInfoDetails &a) { a.agent_incentives = 0; }, {8}},
        {"capacity off", [](FleetInfoDetails &a) { a.capacity_management = 0; }, {9}},
        {"payouts off", [](FleetInfoDetails &a) { a.paytm = 0; }, {10}},
        {"merchant without commission",
         [](FleetInfoDetails &a) {
             // Both conditions are needed to hide row 10 while paytm is 1: being a merchant, and a
             // commission that is present and 0. The two cases after this one each break one of
             // them and keep the row.
             a.is_merchant = 1;
             a.paytm_agent_commision = 0;
         },
         {10}},
        {"no merchant, no commission", [](FleetInfoDetails &a) { a.paytm_agent_commision = 0; }, {}},
        {"merchant, commission absent",
         [](FleetInfoDetails &a) {
             a.is_merchant = 1;
             // The reset matters, because the case before left a 0 in the copied agent. With that
             // 0 this would be the "merchant without commission" case again and row 10 would go.
             a.paytm_agent_commision.reset();
         },
         {}},
        {"heat map off", [](FleetInfoDetails &a) { a.isHeatMapEnabled = 0; }, {11}},
        {"chat off: both chat rows go", [](FleetInfoDetails &a) { a.murmo_chat = 0; }, {12, 13}},
        {"every switch absent",
         [](FleetInfoDetails &a) {
             // Absent switches leave their rows shown, with one exception: row 8 goes although
             // agent_incentives is still 1, because an absent wallet does not count as on.
             a.activeTasks.reset();
             a.stripeConnect.reset();
             a.agentWallet.reset();
             a.capacity_management.reset();
             a.paytm.reset();
             a.isHeatMapEnabled.reset();
             a.murmo_chat.reset();
         },
         {8}},
        {"a blank agent",
         [](FleetInfoDetails &a) {
             // Replaces the whole copy, wiping what everythingOn just set. An agent built from an
             // empty object is not the same as one whose settings were reset: rows 2, 6, 7 and 9
             // to 13 are hidden here but shown in the case before. A case added after this one
             // starts from the blank agent plus everythingOn.
             a = FleetInfoDetails(QJsonObject());
             Singleton::shared().availabilityViewStatus = 0;
         },
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the "schedule not viewable" case. It has to come before changeAgent, because a
        // case's own change runs inside that call and may set the status to 0.
        Singleton::shared().availabilityViewStatus = 1;
        changeAgent([&](FleetInfoDetails &a) {
            // Applied before the case's change, so that each case states just its difference from
            // a full menu.
            everythingOn(a);
            c.change(a);
        });
        reopenMenu();
        // Hiding a row takes its height and not its place: even the blank agent, with 12 rows
        // hidden, keeps the full count. Code that addresses rows by number relies on this.
        ASSERT_EQ(menu->menuTable()->numberOfRows(0), MenuList::fixedRowCount);
        EXPECT_EQ(hiddenRows(), c.hidden);
    }
}

TEST_F(MenuListRows, TitlesFollowTheAgentsWordsInEnglishOnly)
{
    struct Case {
        const char *name;
        QString language;
        QString callTaskAs;
        // Absent and empty are both tried, and both must fall back to "Chat with us", so a blank
        // row title never appears.
        std::optional<QString> callMurmoAs;
        // Put before the wallet title with a space, "Driver" giving "Driver Wallet"; when empty,
        // the title is "Wallet" with no leading space. Unlike callTaskAs, this word is still used
        // when the language is "fr".
        QString callFleetAs;
        QString row3, row7, row12, createButton;
    };
    // The expected row 3 and button texts for the "fr" case are taken from the text helpers while
    // that language is set, so the test does not spell out translations. This must happen before
    // the table below is built, as the table copies both strings.
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    const QString otherAvailable = availableText() + " " + taskText();
    const QString otherCreate = createTaskText();
    kit::UserDefaults::standard().remove(keys::locale);
    const QList<Case> cases{
        {"English, own words", "en", "Delivery", QString("Support desk"), "Driver", "Available Delivery", "Driver Wallet",
         "Support desk", "Create a Delivery"},
        {"English, no word for a task", "en", "", std::nullopt, "", "Available Task", "Wallet", "Chat with us",
         "Create a Task"},
        {"English, empty chat title", "en", "Job", QString(""), "Agent", "Available Job", "Agent Wallet", "Chat with us",
         "Create a Job"},
        {"another language ignores the word for a task", "fr", "Delivery", std::nullopt, "Driver", otherAvailable,
         "Driver " + walletText(), chatWithUsText(), otherCreate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before reopenMenu(), so that the fresh menu is built in the case's language.
        kit::UserDefaults::standard().setString(keys::locale, c.language);
        changeAgent([&](FleetInfoDetails &a) {
            everythingOn(a);
            a.callTaskAs = c.callTaskAs;
            a.callMurmoAs = c.callMurmoAs;
            a.callFleetAs = c.callFleetAs;
            a.isCreateTaskAvailable = 1;
        });
        reopenMenu();
        const QStringList titles = menu->menuListArray();
        EXPECT_EQ(titles.value(3), c.row3);
        EXPECT_EQ(titles.value(7), c.row7);
        EXPECT_EQ(titles.value(12), c.row12);
        // The titles array alone does not prove what the agent sees, so the cell's label is
        // checked too. cell() scrolls to the row first and can return null, hence the assertion
        // before it is dereferenced.
        ASSERT_NE(cell(12), nullptr);
        EXPECT_EQ(cell(12)->titleLabel->text(), c.row12);
        ASSERT_TRUE(menu->createTaskButton);
        EXPECT_EQ(menu->createTaskButton->text(), c.createButton);
        // The home finds the chat row whatever it is called.
        EXPECT_EQ(menu->chatRow(), 12);
    }
    // The locale is kept in the defaults and not in the agent, so neither changeAgent nor
    // reopenMenu would undo it.
    kit::UserDefaults::standard().remove(keys::locale);
}

// Notifications, chats and announcements show a red badge only for a count; the payout row names
// the agent's method.
TEST_F(MenuListRows, BadgesShowCountsAndThePayoutMethod)
{
    changeAgent(everythingOn);
    // The three counts differ, 7, 12 and 0, so a row that read another row's count would show the
    // wrong number or a badge it should not have.
    NetworkingHelper::shared().notificationCount = 7;
    Singleton::shared().countOfUnreadChats = 12;
    Singleton::shared().countOfUnreadAnnouncements = 0;
    reopenMenu();
    for (int row : {1, 12}) {
        SCOPED_TRACE(row);
        ASSERT_NE(cell(row), nullptr);
        EXPECT_FALSE(cell(row)->countOuterView->isHidden());
        EXPECT_EQ(kit::View::backgroundColor(cell(row)->countOuterView), QColor(229, 57, 53));
    }
    EXPECT_EQ(cell(1)->countLabel->text(), "7");
    EXPECT_EQ(cell(12)->countLabel->text(), "12");
    EXPECT_TRUE(cell(13)->countOuterView->isHidden());
    // Rows 1, 12 and 13 are left out because they carry counts, row 0 because it holds the duty
    // switch, and row 10 because the payout row uses the same badge view for the name of the
    // method.
    const QList<int> plainRows{2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 15, 16};
    for (int row : plainRows)
        EXPECT_TRUE(cell(row)->countOuterView->isHidden()) << row;

    // The home's refreshes: the notification badge goes with a count of 0, the chat rows follow
    // the new counts.
    NetworkingHelper::shared().notificationCount = 0;
    // No reopening here: the home has to reach the menu that is already open and update its cells
    // in place.
    home->setNotificationBadgeCount();
    EXPECT_TRUE(cell(1)->countOuterView->isHidden());
    // The chat and announcement counts trade places, from 12 and 0 to 0 and 3, so one call must
    // both remove a badge and bring one up.
    Singleton::shared().countOfUnreadChats = 0;
    Singleton::shared().countOfUnreadAnnouncements = 3;
    home->updateChatCount();
    EXPECT_TRUE(cell(12)->countOuterView->isHidden());
    ASSERT_FALSE(cell(13)->countOuterView->isHidden());
    EXPECT_EQ(cell(13)->countLabel->text(), "3");

    struct Payout {
        // Modes 1, 2 and 3 have names; 0, the unknown 9 and an absent mode all read "Not
        // Selected".
        std::optional<qint64> mode;
        QString text;
    };
    const QList<Payout> payouts{{1, "UPI"}, {2, "Bank Details"}, {3, "Paytm"}, {0, "Not Selected"},
                                {9, "Not Selected"}, {std::nullopt, "Not Selected"}};
    for (const Payout &p : payouts) {
        // Just the mode changes. The rest of the agent still comes from everythingOn above, which
        // keeps the payout row shown.
        changeAgent([&](FleetInfoDetails &a) { a.paytm_transfer_mode = p.mode; });
        reopenMenu();
        ASSERT_NE(cell(MenuList::payoutRow), nullptr);
        // Visible even for "Not Selected", unlike the count badges, which disappear at 0.
        EXPECT_FALSE(cell(MenuList::payoutRow)->countOuterView->isHidden());
        EXPECT_EQ(cell(MenuList::payoutRow)->countLabel->text(), p.text);
    }
}

// The footer: create when the agent may create tasks, scan when either barcode setting is 1; both
// make it half as tall again and put the scan button below the create button.
TEST_F(MenuListRows, TheFooterHoldsTheButtonsTheSettingsWant)
{
    struct Case {
        const char *name;
        // Either of the last two settings brings the scan button, and having both still makes one
        // button.
        qint64 createTasks, scanToAssign, automaticBarcode;
        bool create, scan;
    };
    const QList<Case> cases{
        {"neither", 0, 0, 0, false, false},
        {"create only", 1, 0, 0, true, false},
        {"scan to assign only", 0, 1, 0, false, true},
        {"automatic barcode only", 0, 0, 1, false, true},
        {"both", 1, 1, 1, true, true},
    };
    // The sizes are proportions of a 375-point width. At exactly that width the footer is 130
    // high, the first button starts at 25 and a button is 62 high; on other widths they scale
    // together.
    const double w = constants::screenWidth();
    const double phoneFooter = w * 130 / 375;
    const double firstY = w * 25 / 375;
    const double buttonHeight = w * 62 / 375;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        changeAgent([&](FleetInfoDetails &a) {
            a.isCreateTaskAvailable = c.createTasks;
            a.isScanToAssignAvailable = c.scanToAssign;
            a.automaticBarcode = c.automaticBarcode;
        });
        reopenMenu();
        QWidget *footer = menu->menuTable()->footerView(0);
        EXPECT_EQ(footer != nullptr, c.create || c.scan);
        // The buttons belong to the menu just loaded, so one from an earlier case cannot satisfy
        // this check.
        EXPECT_EQ(bool(menu->createTaskButton), c.create);
        EXPECT_EQ(bool(menu->scanToAssignButton), c.scan);
        // With neither button there is no footer view, so there is no height or position to check.
        if (!footer)
            continue;
        // At a width of 375 this is 195 with both buttons and 130 with one.
        EXPECT_DOUBLE_EQ(menu->footerHeight, c.create && c.scan ? phoneFooter * 1.5 : phoneFooter);
        if (c.scan) {
            EXPECT_EQ(menu->scanToAssignButton->text(), "Scan to assign");
            // Alone, the scan button takes the first place, at 25 for a width of 375. Below the
            // create button it starts at 2 * 25 + 62 - 5 = 107. The cast cuts off the fraction,
            // because a widget's position is a whole number.
            EXPECT_EQ(menu->scanToAssignButton->y(), int(c.create ? 2 * firstY + buttonHeight - 5 : firstY));
        }
    }
}

// The header clears the notch of a screen exactly 812 points high, and only there.
TEST_F(MenuListRows, TheHeaderMovesDownOnlyOn812PointScreens)
{
    // The first half of the test depends on the environment starting with this height; if that
    // default changes, this line tells why the next two fail.
    EXPECT_EQ(kit::Device::screenSize().height(), 812);
    EXPECT_EQ(menu->navigationTopConstraint, 20);
    EXPECT_EQ(menu->navigationView->y(), 20);
    // A menu is loaded afresh for the new size; the one already open is not expected to move.
    kit::Device::setScreenSize(QSize(375, 667));
    reopenMenu();
    EXPECT_EQ(menu->navigationTopConstraint, 0);
    EXPECT_EQ(menu->navigationView->y(), 0);
}

// Only entries with a name and an http(s) address become rows, after the 17 fixed ones; each row
// opens its own entry.
TEST_F(MenuListRows, TheAgentsWebPagesFollowTheFixedRows)
{
    using Page = FleetInfoDetails::AppWebViewToken;
    // Two of the seven pass, the first and the last, with rejected ones between them. A menu that
    // numbered its rows by the unfiltered list would therefore open the wrong entry for "Depot
    // map".
    const QList<Page> entries{
        {QString("Rate card"), QString("https://example.com/rates")},
        {QString("Script"), QString("javascript:alert(1)")},
        {QString("Local file"), QString("file:///etc/passwd")},
        {std::nullopt, QString("https://example.com/nameless")},
        {QString("No address"), std::nullopt},
        {QString("Another app"), QString("tel://123")},
        {QString("Depot map"), QString("http://depot.example.com/map")},
    };
    struct Case {
        const char *name;
        std::optional<qint64> appWebView;
        QList<Page> entries;
        // Tells pages being off, which gives 0, from pages being on with nothing to list, which
        // still gives the fixed count.
        int countBefore;
        QStringList pages;
    };
    const QList<Case> cases{
        {"pages off", 0, entries, 0, {}},
        {"pages setting absent", std::nullopt, entries, 0, {}},
        {"pages on, empty list", 1, {}, MenuList::fixedRowCount, {}},
        {"pages on", 1, entries, MenuList::fixedRowCount, {"Rate card", "Depot map"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        changeAgent([&](FleetInfoDetails &a) {
            a.app_web_view = c.appWebView;
            a.app_web_view_token = c.entries;
        });
        reopenMenu();
        EXPECT_EQ(menu->countBeforeAppWebToken, c.countBefore);
        // mid() gives an empty list when the titles end at the fixed rows, so the cases without
        // pages need no branch of their own.
        EXPECT_EQ(menu->menuListArray().mid(MenuList::fixedRowCount), c.pages);
        EXPECT_EQ(menu->menuTable()->numberOfRows(0), MenuList::fixedRowCount + c.pages.size());
    }

    record(QStringLiteral("InvoiceController"));
    // Uses the menu left open by the last case, which must stay the one with pages on. With 17
    // fixed rows this taps row 18, the second page that passed the filter, which is entry 6 of the
    // original list.
    menu->menuTable()->tapItem(kit::IndexPath{0, MenuList::fixedRowCount + 1});
    kit::ViewController *page = presented();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("titleName").toString(), "Depot map");
    EXPECT_EQ(page->property("webUrl").toUrl(), QUrl("http://depot.example.com/map"));
}

// Each row calls the home's operation for it; row 0 is the switch's and opens nothing.
TEST_F(MenuListRows, RowsAndButtonsReachTheHomesOperations)
{
    // Starts from everythingOn so that the tapped rows have a height, and adds the right to create
    // tasks, without which createTaskButton would not exist.
    changeAgent([](FleetInfoDetails &a) {
        everythingOn(a);
        a.isCreateTaskAvailable = 1;
        a.showTeams = 0;
        a.isTeamEnabled = 0;
        a.showTags = 0;
        a.isTagsEnabled = 0;
    });
    reopenMenu();
    // Plain recording screens take the place of the real ones, so the test sees which screen was
    // opened without running it. TearDown unregisters them and restores the real scenes.
    for (const QString &id : {QStringLiteral("SettingViewController"), QStringLiteral("ProfileViewController"),
                              QStringLiteral("CreateNewOrder")})
        record(id);

    menu->menuTable()->tapItem(kit::IndexPath{0, 0});
    // The home alone is on the stack, so nothing was pushed.
    EXPECT_EQ(stack->viewControllers().size(), 1);
    menu->menuTable()->tapItem(kit::IndexPath{0, 14});
    EXPECT_EQ(HomeBaseController::screenName(stack->topViewController()), "SettingViewController");

    // Without location rights the header and footer buttons only warn.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    // The settings screen is on top by now, and the open menu's buttons are still used, so the
    // menu must outlive the tap on row 14. Neither click may change the top screen.
    menu->profileButton->click();
    menu->createTaskButton->click();
    EXPECT_EQ(HomeBaseController::screenName(stack->topViewController()), "SettingViewController");
    ASSERT_NE(alert(), nullptr);
    // The warning is answered and the clock run on before the flag is restored, so that the clicks
    // below start with the alert dealt with.
    alert()->triggerAction(alert()->actionTitles().last());
    kit::Clock::advance(1);

    Singleton::shared().isBackgroundRefreshEnabled = true;
    menu->profileButton->click();
    // Waits until no request is running and the main queue is drained, so the check holds even if
    // the screen opens only after a reply.
    settle();
    EXPECT_EQ(HomeBaseController::screenName(stack->topViewController()), "ProfileViewController");
    menu->createTaskButton->click();
    settle();
    EXPECT_EQ(HomeBaseController::screenName(stack->topViewController()), "CreateNewOrder");

    // The close button hides the menu through the home, within the half-second transition.
    reopenMenu();
    menu->closeButton->click();
    // One second is longer than the transition, so the home must have let go of the menu by the
    // next line.
    settle(1);
    EXPECT_FALSE(home->menuView);
}

// The open menu over the home, for an on-duty agent with counts and both footer buttons.
TEST_F(MenuListRows, Screenshot)
{
    changeAgent([](FleetInfoDetails &a) {
        everythingOn(a);
        a.isAvailable = 1;
        a.callTaskAs = QStringLiteral("Delivery");
        a.callFleetAs = QStringLiteral("Driver");
        a.callMurmoAs = QStringLiteral("Dispatch chat");
        a.isCreateTaskAvailable = 1;
        a.isScanToAssignAvailable = 1;
        // Mode 2 puts "Bank Details" in the payout row's badge.
        a.paytm_transfer_mode = 2;
        a.app_web_view = 1;
        a.app_web_view_token = QList<FleetInfoDetails::AppWebViewToken>{
            {QString("Rate card"), QString("https://example.com/rates")}};
    });
    NetworkingHelper::shared().notificationCount = 4;
    Singleton::shared().countOfUnreadChats = 2;
    reopenMenu();
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    // The variable lets a run collect the pictures in a chosen folder; otherwise they go to the
    // test's own home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : test::testHome();
    // Checks just that the picture was written. Nothing is compared with a reference image, so a
    // change in looks does not fail the test.
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + QStringLiteral("/side-menu.png")));
    // Scrolled to the end: the web page row and the footer's buttons.
    menu->menuTable()->scrollToRow(kit::IndexPath{0, MenuList::fixedRowCount}, kit::ItemListView::ScrollPosition::top);
    // The footer lies below the last row, so scrolling to a row may not bring it fully into view;
    // the bar is moved to its end as well.
    menu->menuTable()->verticalScrollBar()->setValue(menu->menuTable()->verticalScrollBar()->maximum());
    kit::Dispatch::drainMain();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + QStringLiteral("/side-menu-footer.png")));
}

} // namespace
