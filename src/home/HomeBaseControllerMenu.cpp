/*
 * Opens the screen behind a side menu row, the profile or the new-order form, and takes the menu
 * down afterwards. openMenuRow picks an opener by row number; openers of pushed storyboard screens
 * go through pushMenuScene, while the chat, web page and tutorial rows take other routes. The
 * agent's record comes from the shared Singleton and can be null, so the openers that need it
 * check it first. Closing ends in hideMenuView, which also puts the sheet, map and new-task button
 * back; hideMenuViewAfter runs it late, so the menu stays up while the new screen opens.
 */
#include "home/HomeBaseController.h"

#include "home/Logging.h"
#include "lists/AvailableTasksVC.h"
#include "location/HeatMapViewC.h"
#include "location/PathSummaryView.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/AuxillaryDates.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/JobListTable.h"
#include "widgets/SideMenu.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/chat/ChatKit.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QToolButton>
#include <QUrl>

namespace drovel {

namespace {

// Screens whose own opening takes longer keep the menu a little longer behind them.
constexpr double closeAfterSlowPush = 1.0;

// One opener for the whole process, created on first use and shared by all homes. It starts empty,
// and openMenuChat then falls back to openWithChatKit; setting an empty function later brings that
// fallback back.
std::function<void(HomeBaseController::MenuChat, kit::ViewController &)> &menuChatOpener()
{
    static std::function<void(HomeBaseController::MenuChat, kit::ViewController &)> open;
    return open;
}

void openWithChatKit(HomeBaseController::MenuChat which, kit::ViewController &from)
{
    if (which == HomeBaseController::MenuChat::announcements) {
        qCInfo(lcHome) << "the chat kit has no announcements screen";
        return;
    }
    from.present(kit::ChatKit::shared().makeConversationList(), true);
}

// "Present and 0" (a missing switch counts as on).
bool isOff(const FleetInfoDetails::Number &value)
{
    return value && *value == 0;
}

// The teams and tags a 200 carries are the session's, kept whether or not the home is still there.
// Answers how the reply read.
ActionAnswer keepTeamsAndTags(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    Singleton &session = Singleton::shared();
    if (!answer.accepted() || !session.fleetDetails)
        return answer;
    const QJsonObject data = json::object(reply, replyKey::data).value_or(QJsonObject());
    const std::optional<QStringList> tags = json::textList(data, QStringLiteral("tags"));
    const std::optional<QStringList> teams = json::textList(data, QStringLiteral("teams"));
    // Each list is stored only if the reply holds it: with teams present and tags absent,
    // teamsArray is replaced and tagsArray keeps its earlier value. With neither, the record is
    // not touched.
    if (tags || teams) {
        session.changeFleetDetails([&](FleetInfoDetails &record) {
            if (tags)
                record.tagsArray = tags;
            if (teams)
                record.teamsArray = teams;
        });
    }
    return answer;
}
} // namespace

void HomeBaseController::logMenuEvent(const QString &name)
{
    kit::Analytics::logEvent(name);
    kit::CrashReports::logCustomEvent(name);
}

// Answers the pushed screen, or null when the home is on no navigation stack or the scene cannot
// be made. Openers that close the menu only on success test this result. prepare runs only once a
// screen exists and before the push, so what it sets is in place when the screen appears.
kit::ViewController *HomeBaseController::pushMenuScene(const QString &identifier,
                                                       const std::function<void(kit::ViewController &)> &prepare,
                                                       bool animated)
{
    kit::NavigationController *stack = navigationController();
    kit::ViewController *screen = stack ? kit::Storyboard(storyboardName).instantiateViewController(identifier) : nullptr;
    if (!screen) {
        qCInfo(lcHome) << "no scene" << identifier << "to open from the menu";
        return nullptr;
    }
    if (prepare)
        prepare(*screen);
    stack->pushViewController(screen, animated);
    return screen;
}

void HomeBaseController::hideMenuViewAfter(double seconds)
{
    // The home may be destroyed during the delay. The QPointer is then null and the call is
    // dropped, where a captured this would dangle.
    kit::Dispatch::mainAfter(seconds, [self = QPointer<HomeBaseController>(this)] {
        if (self)
            self->hideMenuView();
    });
}

void HomeBaseController::setMenuChatOpener(std::function<void(MenuChat, kit::ViewController &)> open)
{
    menuChatOpener() = std::move(open);
}

void HomeBaseController::openMenuRow(int row)
{
    switch (row) {
    case 0: return;
    case 1: openNotifications(); return;
    case 2: openTaskHistory(); return;
    case 3: openAvailableTasks(); return;
    case 4: openAvailability(); return;
    case 5: openEarnings(); return;
    case 6: openTransactionsOrBankDetails(); return;
    case 7: openAgentWallet(); return;
    case 8: openIncentives(); return;
    case 9: openCapacityManagement(); return;
    case 10: openPaymentTypes(); return;
    case 11: openHeatMap(); return;
    case 12: openChatFromMenu(); return;
    case 13: openChatSecondFromMenu(); return;
    case 14: openSettings(); return;
    case 15: openTutorials(); return;
    case 16: requestSupportEmail(); return;
    default: break;
    }
    const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get();
    // Turns the row into a position in the record's list of web pages: the row equal to
    // countBeforeAppWebToken is page 0. The constant has to agree with the switch above. If it
    // were 16, row 17 would give index 1 and page 0 could not be reached, as row 16 is already
    // taken.
    const qsizetype index = row - countBeforeAppWebToken;
    if (index < 0 || !agent || !agent->app_web_view_token || index >= agent->app_web_view_token->size())
        return;
    const FleetInfoDetails::AppWebViewToken &page = agent->app_web_view_token->at(index);
    if (page.name && page.url)
        openAppWebView(*page.name, *page.url);
}

void HomeBaseController::openTaskHistory()
{
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    kit::NavigationController *stack = navigationController();
    if (!stack)
        return;
    auto *history = new HomeBaseController;
    history->setStoryboardIdentifier(identifier);
    // Both flags are needed: the copy's own one steers its new-task button and detail transitions,
    // the shared one is what openTutorials reads. They are set before the push, so the copy knows
    // its role when it is shown.
    history->fromHistoryView = true;
    Singleton::shared().fromHistoryView = true;
    NetworkingHelper &helper = NetworkingHelper::shared();
    helper.currentDateForHistory = helper.currentDate;
    stack->pushViewController(history, true);
    hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openAvailableTasks()
{
    if (pushMenuScene(AvailableTasksVC::identifier))
        hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openAvailability()
{
    // The event is logged only when the screen opened, but the menu closes either way;
    // openAvailableTasks leaves it open on failure.
    if (pushMenuScene(QStringLiteral("AvailabilityController")))
        logMenuEvent(QStringLiteral("calendar_availability_button"));
    hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openEarnings()
{
    pushMenuScene(QStringLiteral("EarningController"));
    hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openTransactionsOrBankDetails()
{
    const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get();
    if (!agent)
        return;
    // Only a platform that says the bank details are not needed, with an account set up, skips the form.
    const bool accountReady = isOff(agent->bankInfoRequired) && agent->stripeDetails && agent->stripeDetails->status == 1;
    // With status 1 and bankInfoRequired missing, accountReady is false and the form opens; with
    // status 1 and a present 0, the history does. The form learns its delegate and where it was
    // opened from before it is pushed.
    const kit::ViewController *screen =
        accountReady ? pushMenuScene(QStringLiteral("TransactionHistory"))
                     : pushMenuScene(QStringLiteral("BankDetails"), [this](kit::ViewController &form) {
                           form.setProperty("delegate", QVariant::fromValue<QObject *>(this));
                           form.setProperty("fromSideMenu", true);
                       });
    if (screen)
        hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openAgentWallet()
{
    logMenuEvent(QStringLiteral("task_list_action_icon_settings"));
    const auto wallet = pushMenuScene(QStringLiteral("AgentWalletController"), [](kit::ViewController &) {
        NetworkingHelper::shared().currentDateForWallet = Auxillary::todayDateString();
    });
    if (wallet)
        hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openIncentives()
{
    logMenuEvent(QStringLiteral("InCentives"));
    pushMenuScene(QStringLiteral("IncentivesViewC"));
    hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openCapacityManagement()
{
    pushMenuScene(QStringLiteral("CapactiyManagementViewController"));
    hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openPaymentTypes()
{
    if (pushMenuScene(QStringLiteral("PaymentTypeViewController")))
        hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openHeatMap()
{
    if (pushMenuScene(HeatMapViewC::identifier))
        hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openSettings()
{
    logMenuEvent(QStringLiteral("task_list_action_icon_settings"));
    pushMenuScene(QStringLiteral("SettingViewController"));
    hideMenuViewAfter(closeAfterSlowPush);
}

void HomeBaseController::openChatFromMenu()
{
    openMenuChat(MenuChat::operatorChat);
}

void HomeBaseController::openChatSecondFromMenu()
{
    openMenuChat(MenuChat::announcements);
}

void HomeBaseController::openMenuChat(MenuChat which)
{
    const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get();
    if (!agent)
        return;
    // Without a token the menu stays open under the error, because closing is scheduled only after
    // this check.
    if (agent->murmo_token.isEmpty()) {
        Singleton::shared().showErrorMessage(invalidText(), ERROR_TYPE::error);
        return;
    }
    hideMenuViewAfter(menuCloseDelay);
    if (menuChatOpener())
        menuChatOpener()(which, *this);
    else
        openWithChatKit(which, *this);
}

void HomeBaseController::openTutorials()
{
    // The row does nothing while the history flag is set. Otherwise the menu is closed directly,
    // not after a delay, so the home is being put back before the tutorial is presented.
    if (Singleton::shared().fromHistoryView)
        return;
    hideMenuView();
    logMenuEvent(QStringLiteral("task_list_action_icon_tutorials"));
    presentTutorial(TUTORIAL_START_POINT::FULL_TUTORIAL);
}

void HomeBaseController::openAppWebView(const QString &name, const QString &url)
{
    if (!SideMenu::isWebPageAddress(url)) {
        qCInfo(lcHome) << "a menu web page without a web address is not opened";
        return;
    }
    if (kit::ViewController *page = kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("InvoiceController"))) {
        page->setProperty("titleName", name);
        page->setProperty("webUrl", QUrl(url, QUrl::StrictMode));
        present(page, true);
    }
    hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openProfile()
{
    logMenuEvent(QStringLiteral("task_list_action_icon_profile"));
    const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get();
    if (!agent)
        return;
    // The lists are fetched unless all four switches are present and 0. If three are 0 and
    // isTagsEnabled is missing, the missing one counts as on and the request is sent.
    if (isOff(agent->showTeams) && isOff(agent->isTeamEnabled) && isOff(agent->showTags) && isOff(agent->isTagsEnabled)) {
        openProfileScreen();
        return;
    }
    // The reply is handled in two steps: storing the lists takes no home, and only the second
    // step, which shows an alert or pushes the profile, is handed one.
    NetworkingHelper::shared().sendRequest(
        api::getTeamsTagsOnsignup, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}}, http::post,
        settleThenDraw(
            this, [](bool success, const QJsonObject &reply) { keepTeamsAndTags(success, reply); },
            [](HomeBaseController &home, bool success, const QJsonObject &reply) { home.onTeamsTagsResponse(success, reply); }),
        Ask().showingOverlay());
}

// Only an expired session keeps the profile closed. A reply that failed in another way still opens
// it, with the teams and tags the record already had.
void HomeBaseController::onTeamsTagsResponse(bool success, const QJsonObject &reply)
{
    if (const ActionAnswer answer = ActionAnswer::read(success, reply); answer.sessionExpired()) {
        showAlertMessage(answer.message);
        return;
    }
    openProfileScreen();
}

void HomeBaseController::openProfileScreen()
{
    pushMenuScene(QStringLiteral("ProfileViewController"));
    hideMenuViewAfter(menuCloseDelay);
}

void HomeBaseController::openCreateTask()
{
    if (!IJReachability::isConnectedToNetwork()) {
        showInternetToast();
        return;
    }
    logMenuEvent(QStringLiteral("task_list_new_task"));
    Singleton::shared().createTaskArray.clear();
    pushMenuScene(QStringLiteral("CreateNewOrder"), {}, false);
    hideMenuViewAfter(menuCloseDelay);
}

// Can be called with no menu open: the views are tested before use, and a repeated call sets the
// same values again.
void HomeBaseController::hideMenuView()
{
    const bool listIsEmpty = filteredTasksListArray.isEmpty();
    showSwitchButtonView(listIsEmpty ? 10 : 25);
    QToolButton *slideUpIcon = runningJobsView ? runningJobsView->slideUpIcon.data() : nullptr;
    if (listIsEmpty && slideUpIcon)
        slideUpIcon->hide();
    if (pathSummaryView && !pathSummaryView->isHidden())
        hidePathSummaryView();
    if (!runningJobsView)
        return;
    setListScrollEnabled(true);
    mapIndex = 0;
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    QPointer<HomeBaseController> self(this);
    kit::animate(
        0,
        [self] {
            if (!self)
                return;
            if (self->googleMapView)
                kit::View::setAlpha(self->googleMapView, 1);
            if (self->menuView)
                kit::View::setAlpha(self->menuView, 0);
            if (self->runningJobsView) {
                kit::View::setTranslation(self->runningJobsView, {});
                self->runningJobsView->show();
            }
            if (self->newButton)
                kit::View::setTranslation(self->newButton, {});
        },
        [self](bool) {
            if (!self || !self->menuView)
                return;
            // deleteLater destroys the widget only once control is back in the event loop, so the
            // pointer is cleared by hand. Until it is null, updateNewTaskButton takes the menu to
            // be open and leaves the button where it is.
            self->menuView->hide();
            self->menuView->deleteLater();
            self->menuView = nullptr;
        });
    // A list of one empty group has nothing to slide up to either.
    const bool nothingListed = listIsEmpty || (filteredTasksListArray.size() == 1 && filteredTasksListArray.first().isEmpty());
    // Has the last word on the icon. For a list holding one empty group listIsEmpty is false, so
    // the step at the top left the icon alone and this test hides it; one group with a task in it
    // shows it.
    if (slideUpIcon)
        slideUpIcon->setVisible(!nothingListed);
}

} // namespace drovel
