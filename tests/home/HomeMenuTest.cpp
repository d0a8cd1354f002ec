#include "HomeMenuTest.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/StripeDetails.h"
#include "util/Texts.h"
#include "widgets/SideMenu.h"

#include "kit/core/Analytics.h"
#include "kit/core/Reachability.h"

#include <QLabel>
#include <QToolButton>
#include <QUrl>

using namespace drovel;
using namespace drovel::test;

namespace {

// Repeated names are kept, so callers can count them and catch an event logged twice.
QStringList eventNames(const QList<kit::LoggedEvent> &events)
{
    QStringList names;
    for (const kit::LoggedEvent &e : events)
        names << e.name;
    return names;
}

// One row of the side menu and what tapping it opens.
struct RowCase {
    int row;
    QString identifier;
    bool presented;         // else pushed on the home screen's stack
    double closesAfter;     // seconds until the menu closes
    bool closesWhenMissing; // the menu closes even when the screen is not there
    QString event;          // logged on both loggers when the screen opens
};

// Rows 1, 2, 12 and 13 are absent because they are checked separately below. Row 6 appears with
// its plain outcome, the bank form; the account that leads to the history instead has its own
// test.
const QList<RowCase> rowCases{
    {3, "AvailableTasksVC", false, 0.35, false, {}},
    {4, "AvailabilityController", false, 0.35, true, "calendar_availability_button"},
    {5, "EarningController", false, 1.0, true, {}},
    {6, "BankDetails", false, 1.0, false, {}},
    {7, "AgentWalletController", false, 1.0, false, "task_list_action_icon_settings"},
    {8, "IncentivesViewC", false, 1.0, true, "InCentives"},
    {9, "CapactiyManagementViewController", false, 1.0, true, {}},
    {10, "PaymentTypeViewController", false, 1.0, false, {}},
    {11, "HeatMapViewC", false, 0.35, false, {}},
    {14, "SettingViewController", false, 1.0, true, "task_list_action_icon_settings"},
    {15, "TutorialController", true, 0, true, "task_list_action_icon_tutorials"},
    {17, "InvoiceController", true, 0.35, true, {}},
};

class HomeMenuRows : public HomeMenuFixture {
protected:
    void SetUp() override
    {
        HomeMenuFixture::SetUp();
        // Exactly one web page is listed, so the row at countBeforeAppWebToken exists and the one
        // after it is already past the end.
        agent->app_web_view_token = QList<FleetInfoDetails::AppWebViewToken>{{QStringLiteral("Docs"), QStringLiteral("https://docs.example.com/agent")}};
    }
    // Back to the home screen with the menu open and no events logged.
    void reset()
    {
        // The order matters: the longest closing delay in the table is 1.0 s, so the two seconds
        // let a close still pending from the last row run out before the menu is reopened, where
        // it would shut the new one. The logs are cleared last, so nothing from the reset is
        // counted.
        dismissPresented();
        stack->popToRootViewController(false);
        settle(2);
        openMenu();
        kit::Analytics::clear();
        kit::CrashReports::clear();
    }
    // The menu is open just before the delay and closed just after it.
    void expectMenuClosesAfter(double seconds)
    {
        // Time runs from this call, not from the tap. For 0.35 the menu must be open at 0.30 and
        // gone at 0.40; for 0 there is no earlier moment to check, so only the second half runs.
        if (seconds > 0) {
            settle(seconds - 0.05);
            EXPECT_TRUE(home->menuView) << "still open before " << seconds << " s";
        }
        settle(0.1);
        EXPECT_FALSE(home->menuView) << "closed after " << seconds << " s";
    }
};

TEST_F(HomeMenuRows, EachRowOpensItsScreenAndClosesTheMenu)
{
    for (const RowCase &c : rowCases)
        record(c.identifier);
    record<RecordingTutorial>("TutorialController");
    record("AllNotificationsController");
    home->navigationYPos = 12;
    for (const RowCase &c : rowCases) {
        SCOPED_TRACE(QStringLiteral("row %1").arg(c.row).toStdString());
        reset();
        home->openMenuRow(c.row);
        settle();
        kit::ViewController *opened = c.presented ? presented() : top();
        // Stops the test here, since the following lines dereference the screen.
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->storyboardIdentifier(), c.identifier);
        // A presented screen must leave the stack alone, with the home still on top.
        if (c.presented) {
            EXPECT_EQ(top(), home.data());
        }
        expectMenuClosesAfter(c.closesAfter);
        if (!c.event.isEmpty()) {
            // One entry in each logger: a count of 0 or 2 fails, which a plain contains check
            // would not tell apart.
            EXPECT_EQ(eventNames(kit::Analytics::events()).count(c.event), 1);
            EXPECT_EQ(eventNames(kit::CrashReports::events()).count(c.event), 1);
        }
        if (auto *tutorial = dynamic_cast<RecordingTutorial *>(opened)) {
            EXPECT_EQ(tutorial->start, TUTORIAL_START_POINT::FULL_TUTORIAL);
            EXPECT_EQ(tutorial->placement, qMakePair(12.0, home->navigationHeight));
        }
    }
    // The notifications row is checked only for the screen it presents, not for when the menu
    // closes.
    reset();
    home->openMenuRow(1);
    settle(0.5);
    ASSERT_TRUE(presented());
    EXPECT_EQ(presented()->storyboardIdentifier(), "AllNotificationsController");
}

TEST_F(HomeMenuRows, RowsWhoseScreenIsMissingOpenNothing)
{
    // Without their scenes the rows have nothing to build, which separates rows that close the
    // menu regardless, such as 4, from those that leave it open, such as 3.
    for (const RowCase &c : rowCases)
        kit::Storyboard::unregisterScene(HomeBaseController::storyboardName, c.identifier);
    for (const RowCase &c : rowCases) {
        SCOPED_TRACE(QStringLiteral("row %1").arg(c.row).toStdString());
        reset();
        home->openMenuRow(c.row);
        // Just beyond the longest delay of 1.0 s, so a late close would be seen.
        settle(1.1);
        EXPECT_EQ(top(), home.data());
        EXPECT_FALSE(presented());
        EXPECT_EQ(!home->menuView, c.closesWhenMissing);
    }
}

TEST_F(HomeMenuRows, TheDutyRowAndRowsPastTheWebPagesDoNothing)
{
    // Registered so that a page opened by mistake would show up as a presented screen.
    record("InvoiceController");
    for (int row : {0, -1, HomeBaseController::countBeforeAppWebToken + 1, 99}) {
        home->openMenuRow(row);
        settle(1.1);
        EXPECT_EQ(top(), home.data()) << row;
        EXPECT_FALSE(presented()) << row;
        EXPECT_TRUE(home->menuView) << row;
    }
}

// The page's address comes from the platform's settings: anything but a web address stays shut.
TEST_F(HomeMenuRows, WebPageRowsOpenOnlyHttpAddresses)
{
    record("InvoiceController");
    // Each address is paired with whether it may open. An upper-case scheme is accepted, while a
    // missing host, a space in the host and a missing scheme are refused along with the other
    // schemes.
    const QList<QPair<QString, bool>> addresses{
        {"https://docs.example.com/agent?lang=en", true},
        {"HTTP://docs.example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"tel:+61400000000", false},
        {"mailto:help@example.com", false},
        {"https://", false},
        {"http://docs example.com", false},
        {"ftp://docs.example.com", false},
        {"docs.example.com", false},
    };
    for (const auto &[url, opens] : addresses) {
        SCOPED_TRACE(url.toStdString());
        dismissPresented();
        // Lets the close started by an accepted address finish before the menu is opened again.
        settle(1);
        openMenu();
        agent->app_web_view_token = QList<FleetInfoDetails::AppWebViewToken>{{QStringLiteral("Page"), url}};
        home->openMenuRow(HomeBaseController::countBeforeAppWebToken);
        settle(0.4);
        kit::ViewController *page = presented();
        EXPECT_EQ(page != nullptr, opens);
        // The menu closes only along with an opened page; a refused address leaves it as it was.
        EXPECT_EQ(!home->menuView, opens);
        if (page && opens) {
            EXPECT_EQ(page->property("titleName").toString(), "Page");
            // Both sides are QUrl values, which lower-case the scheme, so the "HTTP" address still
            // compares equal.
            EXPECT_EQ(page->property("webUrl").toUrl(), QUrl(url));
        }
    }
    // An entry without an address opens nothing either.
    agent->app_web_view_token = QList<FleetInfoDetails::AppWebViewToken>{{QStringLiteral("Page"), std::nullopt}};
    dismissPresented();
    settle(1);
    home->openMenuRow(HomeBaseController::countBeforeAppWebToken);
    settle(0.4);
    EXPECT_FALSE(presented());
}

TEST_F(HomeMenuRows, HistoryRowPushesAHistoryCopyOfTheHomeScreen)
{
    // A known date, so the copy into currentDateForHistory can be recognised below.
    NetworkingHelper::shared().currentDate = QStringLiteral("2026-03-02");
    kit::Reachability::shared().force(false);
    home->openMenuRow(2);
    settle(1);
    EXPECT_EQ(top(), home.data()) << "offline: nothing opens";
    EXPECT_EQ(messages, QStringList{serverUnreachableText()});
    EXPECT_TRUE(home->menuView);

    // The offline tap left the menu open, so the row can be tapped again without reopening it.
    kit::Reachability::shared().force(true);
    home->openMenuRow(2);
    settle();
    auto *history = qobject_cast<HomeBaseController *>(top());
    ASSERT_TRUE(history);
    // The pushed screen is of the same class as the home, so only the pointers tell them apart.
    EXPECT_NE(history, home.data());
    EXPECT_TRUE(history->fromHistoryView);
    // The home's own flag stays false although the shared one on Singleton turns true.
    EXPECT_FALSE(home->fromHistoryView);
    EXPECT_TRUE(Singleton::shared().fromHistoryView);
    EXPECT_EQ(NetworkingHelper::shared().currentDateForHistory, QStringLiteral("2026-03-02"));
    expectMenuClosesAfter(0.35);
}

TEST_F(HomeMenuRows, PayoutRowChoosesHistoryOnlyForAReadyAccountTheFormSaysNotNeeded)
{
    record("TransactionHistory");
    record("BankDetails");
    struct Case {
        std::optional<qint64> bankInfoRequired;
        qint64 stripeStatus;
        QString opens;
    };
    // Only the pair 0 and 1 leads to the history. A missing bankInfoRequired is not taken as 0,
    // and a status of 0 sends even an account with nothing required to the form.
    for (const Case &c : {Case{0, 1, "TransactionHistory"}, Case{std::nullopt, 1, "BankDetails"},
                          Case{1, 1, "BankDetails"}, Case{0, 0, "BankDetails"}}) {
        SCOPED_TRACE(c.opens.toStdString() + " " + std::to_string(c.bankInfoRequired.value_or(-1)));
        reset();
        agent->bankInfoRequired = c.bankInfoRequired;
        // A new details object for each case, so no status carries over from the one before.
        agent->stripeDetails = std::make_shared<StripeDetails>();
        agent->stripeDetails->status = c.stripeStatus;
        home->openMenuRow(6);
        settle();
        ASSERT_EQ(top()->storyboardIdentifier(), c.opens);
        if (c.opens == "BankDetails") {
            // The form is told where it was opened from and gets the home as its delegate.
            EXPECT_TRUE(top()->property("fromSideMenu").toBool());
            EXPECT_EQ(top()->property("delegate").value<QObject *>(), home.data());
        }
    }
}

TEST_F(HomeMenuRows, ChatRowsNeedTheAgentsChatToken)
{
    QList<HomeBaseController::MenuChat> opened;
    // The opener holds references to this test's locals, so it has to be cleared before the test
    // returns.
    HomeBaseController::setMenuChatOpener([&](HomeBaseController::MenuChat which, kit::ViewController &from) {
        EXPECT_EQ(&from, home.data());
        opened << which;
    });
    agent->murmo_token.clear();
    home->openMenuRow(12);
    home->openMenuRow(13);
    settle(1);
    EXPECT_TRUE(opened.isEmpty());
    // One message for each tapped row, and neither reaches the opener.
    EXPECT_EQ(messages, (QStringList{invalidText(), invalidText()}));
    EXPECT_TRUE(home->menuView) << "the menu stays open";

    agent->murmo_token = QStringLiteral("chat-token");
    home->openMenuRow(12);
    home->openMenuRow(13);
    EXPECT_EQ(opened, (QList<HomeBaseController::MenuChat>{HomeBaseController::MenuChat::operatorChat,
                                                           HomeBaseController::MenuChat::announcements}));
    expectMenuClosesAfter(0.35);
    HomeBaseController::setMenuChatOpener({});
}

TEST_F(HomeMenuRows, TutorialRowDoesNothingOnTheHistoryCopy)
{
    record("TutorialController");
    // Only the shared flag is set, not the home's own fromHistoryView, so it is the shared one
    // that the row must obey.
    Singleton::shared().fromHistoryView = true;
    home->openMenuRow(15);
    settle(1);
    EXPECT_FALSE(presented());
    EXPECT_TRUE(home->menuView) << "not even the menu closes";
    EXPECT_FALSE(eventNames(kit::Analytics::events()).contains("task_list_action_icon_tutorials"));
}

TEST_F(HomeMenuRows, CreateTaskOpensOnlyOnline)
{
    record("CreateNewOrder");
    // A null entry is enough, as only the size matters: offline it must stay at 1, and opening the
    // screen must empty the list.
    Singleton::shared().createTaskArray.append(nullptr);
    kit::Reachability::shared().force(false);
    home->openCreateTask();
    settle(1);
    EXPECT_EQ(top(), home.data());
    EXPECT_EQ(Singleton::shared().createTaskArray.size(), 1);

    kit::Reachability::shared().force(true);
    home->openCreateTask();
    settle();
    EXPECT_EQ(top()->storyboardIdentifier(), "CreateNewOrder");
    EXPECT_TRUE(Singleton::shared().createTaskArray.isEmpty());
    EXPECT_EQ(eventNames(kit::Analytics::events()).count("task_list_new_task"), 1);
    expectMenuClosesAfter(0.35);
}

// The menu closes over the list it leaves: the slide-up icon shows only when there is a task.
TEST_F(HomeMenuRows, ClosingTheMenuShowsTheSlideIconOnlyOverTasks)
{
    QToolButton *icon = home->runningJobsView->slideUpIcon;
    ASSERT_TRUE(icon);
    home->filteredTasksListArray.clear();
    home->hideMenuView();
    settle(0.1);
    EXPECT_TRUE(icon->isHidden()) << "empty list";
    EXPECT_FALSE(home->menuView);

    // The outer list is no longer empty here, so checking its size alone would wrongly show the
    // icon; the groups' contents count.
    home->filteredTasksListArray = {{}};
    openMenu();
    home->hideMenuView();
    settle(0.1);
    EXPECT_TRUE(icon->isHidden()) << "one empty group";

    home->filteredTasksListArray = {{TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 5}})}};
    openMenu();
    home->hideMenuView();
    settle(0.1);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(home->mapIndex, 0);
}

} // namespace

namespace {

// The menu's own view stand-in: titles, a chat title and the notifications row's label.
class FakeMenu : public QWidget, public SideMenu {
public:
    // The pointer is only stored and handed back, so the menu does not own the home.
    void setDelegate(HomeBaseController *home) override { m_home = home; }
    HomeBaseController *delegate() const override { return m_home; }
    kit::TableView *menuTable() const override { return nullptr; }
    QStringList menuListArray() const override { return titles; }
    std::optional<QString> murmoTitle() const override { return chatTitle; }
    QLabel *notificationCountLabel() const override { return label; }
    void applyDutyStatus() override {}
    void changeFleetStatus() override {}

    // "Support Chat" sits at index 6, away from the default row, so a lookup by title cannot be
    // confused with the fallback.
    QStringList titles{"On Duty", "Notifications", "History", "Available Task", "Schedule", "Earnings", "Support Chat"};
    std::optional<QString> chatTitle;
    // The label is a child of the menu and is deleted with it, even after a test sets this pointer
    // to null.
    QLabel *label = new QLabel(this);
    HomeBaseController *m_home = nullptr;
};

TEST(SideMenu, TheChatRowIsFoundByItsTitleElseRowFour)
{
    FakeMenu menu;
    EXPECT_EQ(SideMenu::of(&menu), &menu);
    QWidget plain;
    // A widget that does not implement SideMenu yields null, so callers must check the result.
    EXPECT_EQ(SideMenu::of(&plain), nullptr);
    EXPECT_EQ(menu.chatRow(), SideMenu::defaultChatRow) << "no chat title";
    menu.chatTitle = QStringLiteral("Support Chat");
    EXPECT_EQ(menu.chatRow(), 6);
    // A title that is set but matches no row falls back just as an absent one does.
    menu.chatTitle = QStringLiteral("Chat with us");
    EXPECT_EQ(menu.chatRow(), SideMenu::defaultChatRow) << "a title the rows do not list";
    menu.showNotificationCount(12);
    EXPECT_EQ(menu.label->text(), "12");
    menu.label = nullptr;
    menu.showNotificationCount(3); // no cell for the row yet: nothing to show it on
}

} // namespace
