// The walk's steps toward the account's request paths it has not sent yet: each road is the agent's
// own, from the screen that offers it, and its requests are answered as the walk answers any.
#include "Walk.h"

#include "availability/EditScheduleController.h"
#include "entry/ForgotPasswordViewController.h"
#include "entry/ServerChoice.h"
#include "entry/SigninViewController.h"
#include "home/HomeBaseController.h"
#include "profile/ProfileHeaderView.h"
#include "profile/ProfileTextView.h"
#include "profile/ProfileViewController.h"
#include "profile/SettingDropDown.h"
#include "signup/OTPController.h"
#include "signup/SignupCell.h"
#include "signup/SignupTemplateController.h"
#include "signup/SignupViewController.h"
#include "signup/TNCVC.h"
#include "wallet/BankDetails.h"
#include "wallet/SelectionPatymMeathTableViewCell.h"
#include "widgets/navigationBar.h"
#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "state/Singleton.h"
#include "widgets/TemplateController.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace drovel::test {

namespace {

// A build that offers sign-up (the option the custom server's screen sets), for one road: the
// sign-in screen shows its "Sign up" and an agent's profile its sign-up details.
struct SignupOffered {
    const bool was = ServerChoice::showSignupOption();
    SignupOffered() { ServerChoice::setShowSignupOption(true); }
    ~SignupOffered() { ServerChoice::setShowSignupOption(was); }
    SignupOffered(const SignupOffered &) = delete;
    SignupOffered &operator=(const SignupOffered &) = delete;
};

} // namespace

struct Walk::AccountRoad {
    const char *name;
    QStringList paths;
    bool (Walk::*drive)();
    bool asAnother = false; // it signs the demo agent out, or another agent in
};

const QList<Walk::AccountRoad> &Walk::accountRoads()
{
    static const QList<AccountRoad> roads = {
        {"notifications cleared", {api::clearNotifications}, &Walk::clearNotificationsRoad},
        {"profile edited", {api::editProfileInformation2}, &Walk::editProfileRoad},
        {"bank account", {api::getStripeDetailsFleet, api::registerStripeAccount, api::updateStripeDetailsFleet, api::deleteStripeAccount},
         &Walk::stripeRoad},
        {"payout method", {api::registerPaytmAccount, api::deletePaytmAccount}, &Walk::paytmRoad},
        {"earnings", {api::fetchFleetJobReport, api::fetchFleetWeeklyJobReport}, &Walk::earningsRoad},
        {"a day's availability", {api::setDayAvailablilty}, &Walk::scheduleRoad},
        {"settings", {api::setNotificationTone}, &Walk::settingsRoad},
        {"a right exercised", {api::submitFleetRight}, &Walk::rightsRoad, true},
        {"the menu", {api::getSupportEmail, api::getTeamsTagsOnsignup}, &Walk::menuRoad},
        {"travel summary", {api::getFleetHistory}, &Walk::travelSummaryRoad},
        {"duty accepted", {api::changeFleetStatus}, &Walk::dutyAcceptedRoad},
        {"log out", {api::fleetLogout}, &Walk::logOutRoad},
        {"relaunch", {api::fleetAccessTokenLogin, api::getAppTranslations}, &Walk::relaunchRoad},
        {"forgot password", {api::fleetForgotPasswordFromEmail, api::usersForgotPasswordFromEmail}, &Walk::forgotPasswordRoad, true},
        {"sign-up details", {api::viewSignupFleet}, &Walk::signupDetailsRoad, true},
        {"sign-up", {api::fleetSignup, api::verifyFleetSignupOtp, api::resendSignupOtp, api::submitSignupTemplate, api::getTeamsTagsOnsignup,
                     api::acknowledgeSignupVerification, api::insertCheckrFleet, api::updateFleetConsent},
         &Walk::signUpRoad, true},
        {"a customer rated", {api::addRatings}, &Walk::ratingRoad, true},
        {"a customer's call", {api::getCallLogData}, &Walk::incomingCallRoad},
        {"face check", {api::compareFaceImage, api::addFaceCompareAttempts}, &Walk::faceCheckBeforeDuty},
    };
    return roads;
}

QSet<QString> Walk::pathsTakenIn() const
{
    QSet<QString> taken;
    // Dealing by path, a path is done once it has been dealt every outcome.
    if (m_dealByPath) {
        for (auto it = m_dealtByPath.cbegin(); it != m_dealtByPath.cend(); ++it)
            if (dealtEveryOutcome(it.key()))
                taken.insert(it.key());
        return taken;
    }
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it)
        taken.insert(it.key());
    for (const Pending &p : std::as_const(m_pending))
        taken.insert(p.path);
    return taken;
}

bool Walk::leftUndealt(const QString &road, const QStringList &paths, int tries)
{
    // Its tries counted from the last that dealt its paths an outcome not dealt before: a chain of
    // screens (the sign-up's) meets each step's outcomes before its next step is asked at all.
    qsizetype dealt = 0;
    for (const QString &path : paths)
        dealt += m_dealtByPath.value(path).size();
    if (dealt > m_roadDealt.value(road)) {
        m_roadDealt[road] = dealt;
        m_roadTries[road] = 0;
    }
    return m_roadTries.value(road) >= tries;
}

bool Walk::reachUnsentAccountPath()
{
    // A few roads a step: each is short on the clock, and a walk of the CI's length meets them all.
    constexpr int kRoadsPerStep = 3;
    QStringList done;
    bool wentAny = false;
    for (int n = 0; n < kRoadsPerStep; ++n) {
        const QSet<QString> taken = pathsTakenIn();
        QList<const AccountRoad *> open;
        for (const AccountRoad &road : accountRoads()) {
            if (m_asAnother && road.asAnother != *m_asAnother)
                continue;
            // The duty switch is sent often: its road is for an accepted answer.
            const bool unmet = road.paths == QStringList{api::changeFleetStatus} && !m_dealByPath
                ? !m_outcomes.value(api::changeFleetStatus).contains(int(Answer::accepted))
                : std::any_of(road.paths.begin(), road.paths.end(), [&taken](const QString &p) { return !taken.contains(p); });
            // A road tried twice in this walk is left: what it could reach, it has. Dealing by path, a
            // road may need each outcome of the paths before its own (its screen's first asks), so it
            // is left only after many tries that dealt its own paths nothing new.
            const QString name = QString::fromLatin1(road.name);
            const bool left = m_dealByPath ? leftUndealt(name, road.paths, 3 * kAnswerKinds) : m_roadTries.value(name) >= 2;
            if (unmet && !left)
                open << &road;
        }
        if (open.isEmpty())
            break;
        const AccountRoad *road = open.at(std::uniform_int_distribution<int>(0, int(open.size()) - 1)(m_rng));
        ++m_roadTries[QString::fromLatin1(road->name)];
        m_action.clear();
        const bool went = (this->*road->drive)();
        wentAny = wentAny || went;
        settle();
        adopt();
        QSet<QString> reached = pathsTakenIn();
        reached.subtract(taken);
        QStringList sent(reached.begin(), reached.end());
        std::sort(sent.begin(), sent.end());
        done << QStringLiteral("toward %1: %2%3new paths: %4")
                    .arg(QString::fromLatin1(road->name), went ? QString() : QStringLiteral("not there; "), m_action,
                         sent.isEmpty() ? QStringLiteral("nothing") : sent.join(QLatin1Char(' ')));
        // An agent the road signed out (or signed up as another) is the demo agent again, so the walk goes on.
        if (!signedIn() || road->asAnother)
            signIn();
    }
    if (done.isEmpty())
        return false;
    m_action = done.join(QStringLiteral("; "));
    return wentAny;
}

// ---- The agent's means ----

bool Walk::pressLabelled(const QStringList &labels)
{
    QWidget *root = workRoot();
    if (!root)
        return false;
    QWidget *window = m_window->widget();
    const QList<QWidget *> targets = tapTargets();
    // Below the fold too.
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        buttons << button;
    noteOffered(targets, nullptr);
    for (const QString &label : labels)
        for (const QPointer<QAbstractButton> &button : std::as_const(buttons)) {
            if (!tappable(button, window)
                || button->text().remove(QLatin1Char('&')).trimmed().compare(label, Qt::CaseInsensitive) != 0)
                continue;
            // Scrolled up to, as the agent would; one it then cannot reach is not pressed.
            if (!tapShown(button))
                continue;
            advance(0.5);
            m_action += QStringLiteral("\"%1\", ").arg(label);
            return true;
        }
    return false;
}

void Walk::answerWhileHeld(const QStringList &paths, double seconds)
{
    for (double waited = 0; waited < seconds; waited += 0.5) {
        settle();
        adopt();
        const bool held = std::any_of(m_pending.cbegin(), m_pending.cend(), [&paths](const Pending &p) {
            return paths.contains(p.path) && p.answer != Answer::never;
        });
        if (!held)
            return;
        advance(0.5);
    }
}

bool Walk::chooseListed()
{
    kit::ViewController *top = topScreen();
    QPointer<QLineEdit> search;
    QPointer<kit::TableView> rows;
    if (auto *picker = qobject_cast<TemplateController *>(top)) {
        search = picker->templateSearchBar;
        rows = picker->templateTableView;
    } else if (auto *sheet = qobject_cast<SettingDropDown *>(top)) {
        search = sheet->settingText;
        rows = sheet->tableView;
    }
    if (!rows)
        return false;
    // What the form typed into the search is erased and the keyboard put away, so every choice shows.
    if (search && !search->text().isEmpty()) {
        search->clear();
        kit::Dispatch::drainMain();
    }
    if (QWidget *focused = m_window->widget()->focusWidget())
        focused->clearFocus();
    kit::Keyboard::hide();
    advance(0.5);
    const QPointer<kit::ViewController> picker = top;
    // The second row where there is one: the first is often the one already chosen.
    for (int tries = 0; tries < 2 && picker && topScreen() == picker; ++tries) {
        const int count = rows ? rows->numberOfRows(0) : 0;
        if (count == 0)
            break;
        const kit::IndexPath path{0, std::min(1, count - 1)};
        rows->scrollToRow(path, kit::TableView::ScrollPosition::none);
        kit::Dispatch::drainMain();
        QWidget *cell = rows->cellForRow(path);
        if (!cell)
            break;
        noteOffered(rows->visibleCells(), cell);
        tapShown(cell);
        advance(1);
    }
    m_action += QStringLiteral("a row chosen, ");
    if (picker && topScreen() == picker)
        goBack();
    return true;
}

void Walk::fillEveryPage()
{
    // Down the form a page at a time, as the agent scrolls: what it does is told by the caller.
    const QString doing = m_action;
    for (int page = 0; page < 4; ++page) {
        fillPage();
        if (!scrollSomewhere())
            break;
    }
    m_action = doing;
}

void Walk::fillPage()
{
    fillForm();
    for (int i = 0; i < 6 && chooseListed(); ++i)
        fillForm();
}

void Walk::acceptHeld(const QStringList &paths)
{
    settle();
    adopt();
    const qint64 now = kit::Clock::nowMSecs();
    for (Pending &p : m_pending)
        if (paths.contains(p.path) && !m_claimed.contains(p.path)) {
            p.answer = roadAnswer(p);
            p.dueMs = now;
        }
    answerWhileHeld(paths, 12);
}

void Walk::acceptSince(quint64 mark)
{
    settle();
    adopt();
    QStringList paths;
    for (const Pending &p : std::as_const(m_pending))
        if (p.id > mark)
            paths << p.path;
    if (!paths.isEmpty())
        acceptHeld(paths);
}

kit::ViewController *Walk::openForRoad(const QString &scene, bool push)
{
    if (!signedIn())
        return nullptr;
    kit::Reachability::shared().force(true);
    settle();
    adopt();
    const QString doing = m_action;
    const quint64 mark = lastSeen();
    const QPointer<kit::ViewController> screen = presentScene(scene, push);
    m_action = doing + QStringLiteral("open %1, ").arg(scene.section(QLatin1Char('/'), 1));
    m_window->widget()->activateWindow();
    advance(0.5);
    acceptSince(mark);
    return screen && topScreen() == screen ? screen.data() : nullptr;
}

kit::ViewController *Walk::signedOutAtSignIn()
{
    // The agent leaves the session (the walk's end of it, as in its other moments), then the
    // sign-in screen is what the app shows.
    if (signedIn()) {
        takeStoreAhead();
        Singleton::clearUserSession();
        kit::Dispatch::drainMain();
    }
    kit::Reachability::shared().force(true);
    auto *screen = qobject_cast<SigninViewController *>(
        kit::Storyboard(SigninViewController::storyboardName).instantiateViewController(SigninViewController::identifier));
    if (!screen)
        return nullptr;
    m_window->setRootViewController(new kit::NavigationController(screen));
    // The agent's window is the one typed into (a screen of another window may have had the keys).
    m_window->widget()->activateWindow();
    advance(0.5);
    return topScreen() == screen ? screen : nullptr;
}

// ---- The roads ----

bool Walk::clearNotificationsRoad()
{
    if (!openForRoad(QStringLiteral("Home/AllNotificationsController"), false))
        return false;
    answerWhileHeld({api::viewAllPushNotifications}, 12);
    if (pressLabelled({QStringLiteral("Clear")}) && pressLabelled({QStringLiteral("Clear all notification")}))
        answerWhileHeld({api::clearNotifications}, 12);
    return true;
}

bool Walk::editProfileRoad()
{
    if (!openForRoad(QStringLiteral("Home/ProfileViewController"), true))
        return false;
    if (!pressLabelled({QStringLiteral("Edit")}))
        return true;
    // The name changed (its row's value, the first the agent may edit now: the rows are made again
    // for editing), then saved; then edited again and let go.
    if (QWidget *root = workRoot()) {
        ProfileTextView *name = nullptr;
        for (ProfileTextView *value : root->findChildren<ProfileTextView *>())
            if (value->isEditable() && value->isVisibleTo(m_window->widget()) && (!name || value->tag() < name->tag()))
                name = value;
        if (name) {
            tapShown(name);
            if (!name->isEditing())
                fail(Invariant::touch, QStringLiteral("the profile's name, tapped, was not the row being edited"));
            QTest::keyClicks(name, QStringLiteral(" Walker"));
            m_action += QStringLiteral("typed in, ");
        }
    }
    if (pressLabelled({QStringLiteral("Save")}))
        answerWhileHeld({api::editProfileInformation2}, 12);
    if (pressLabelled({QStringLiteral("Edit")}))
        pressLabelled({QStringLiteral("Cancel")});
    return true;
}

bool Walk::stripeRoad()
{
    // The menu's bank row: a new account registered; opened again, what the platform still asks for
    // given (the address, a document); once verified, opened through its transfers and deleted. Each
    // saving is taken, as the next visit needs it; the deletion is answered as the walk answers.
    QPointer<kit::ViewController> form = openPayoutAccount();
    if (!form)
        return false;
    for (int visit = 0; visit < 4 && form; ++visit) {
        auto *account = qobject_cast<BankDetails *>(form.data());
        if (account->statusLabel && account->statusLabel->text() == verifiedText()) {
            if (account->deleteButton && tapShown(account->deleteButton)) {
                advance(0.5);
                m_action += QStringLiteral("the account's delete, ");
                if (pressLabelled({deleteIOSText()}))
                    answerWhileHeld({api::deleteStripeAccount}, 12);
            }
            break;
        }
        // Not verified yet, its transfers are a tap away: looked at once, then the form again.
        if (!m_payoutHistorySeen && account->navigation && account->navigation->editButton
            && account->navigation->editButton->text() == historyText()
            && account->navigation->editButton->isVisibleTo(m_window->widget())) {
            m_payoutHistorySeen = true;
            takingAnswers({api::readTransferHistoryFleet}, [&] {
                const bool tapped = tapShown(account->navigation->editButton);
                advance(0.5);
                return tapped;
            });
            m_action += QStringLiteral("the account's history, ");
            for (int i = 0; i < 3 && form && topScreen() != form; ++i)
                goBack();
            if (!form || topScreen() != form)
                break;
        }
        fillPayoutAccount(form);
        if (!takingAnswers({api::registerStripeAccount, api::updateStripeDocsFleet, api::updateStripeDetailsFleet},
                           [this] { return pressLabelled({submitText()}); }))
            break;
        if (qobject_cast<kit::AlertController *>(topScreen()))
            pressLabelled({okText()});
        // A form sent back with a message is as far as the walk's filling goes.
        if (form && topScreen() == form)
            break;
        form = openPayoutAccount();
    }
    return true;
}

bool Walk::paytmRoad()
{
    const QStringList asks{api::getPaytmDetails, api::getPaytmTransactionLogs};
    const QPointer<kit::ViewController> methods = openMenuRowForRoad(10, QStringLiteral("the menu's payout methods"), asks);
    if (!methods)
        return false;
    // The screen opens on the payouts' log: the methods are the other tab's.
    const QString methodTab = QStringLiteral("Payment Method");
    pressLabelled({methodTab});
    // The registered method's "Change" opens its form; without one, a method's box opens its form.
    bool formOpen = pressLabelled({QStringLiteral("Change")});
    if (!formOpen && workRoot())
        for (auto *row : workRoot()->findChildren<SelectionPatymMeathTableViewCell *>())
            if (row->checkBoxBtn && row->checkBoxBtn->isVisibleTo(m_window->widget()) && tapShown(row->checkBoxBtn)) {
                advance(0.5);
                m_action += QStringLiteral("a method's box, ");
                formOpen = true;
                break;
            }
    if (formOpen && methods && topScreen() != methods) {
        fillPage();
        // Taken, so the method registered shows its "Change" and "Delete".
        takingAnswers(QStringList{api::registerPaytmAccount} + asks, [this] { return pressLabelled({saveText()}); });
        for (int i = 0; i < 3 && methods && topScreen() != methods; ++i)
            goBack();
        pressLabelled({methodTab});
    }
    if (methods && topScreen() == methods && pressLabelled({QStringLiteral("Delete")}) && pressLabelled({okText()}))
        answerWhileHeld({api::deletePaytmAccount}, 12);
    return true;
}

bool Walk::earningsRoad()
{
    if (!openForRoad(QStringLiteral("Home/EarningController"), true))
        return false;
    answerWhileHeld({api::fetchFleetWeeklyJobReport}, 12);
    for (const QString &tab : {QStringLiteral("HOURLY EARNINGS"), QStringLiteral("TASK EARNINGS")})
        if (pressLabelled({tab}))
            answerWhileHeld({api::fetchFleetWeeklyJobReport, api::fetchFleetJobReport}, 12);
    return true;
}

bool Walk::scheduleRoad()
{
    // The menu's availability row pushes the week on the home's stack, where a day's editor is
    // pushed in its turn (a week presented over another screen has no stack to push it on).
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    HomeBaseController *home = backToHome();
    if (!home)
        return false;
    // The week the editor starts from is the platform's: its ask is taken.
    m_calm = true;
    home->openMenuRow(4);
    advance(0.5);
    answerWhileHeld({api::getWeekAvailablilty}, 12);
    m_calm = false;
    const QPointer<kit::ViewController> week = topScreen();
    if (!week || week == home)
        return false;
    m_action += QStringLiteral("the menu's availability, ");
    QList<QWidget *> days;
    for (QWidget *w : tapTargets())
        if (!qobject_cast<QAbstractButton *>(w))
            days << w;
    for (int i = 0; i < days.size() && i < 8 && week && topScreen() == week; ++i) {
        const QPointer<QWidget> day = days.at(i);
        if (!day)
            break;
        noteOffered(days, day);
        QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
        advance(0.5);
    }
    const QPointer<EditScheduleController> schedule = qobject_cast<EditScheduleController *>(topScreen());
    if (!schedule)
        return true;
    m_action += QStringLiteral("a day, ");
    // Slots of the day changed until the save bar comes up (a busy slot changes nothing), then saved.
    const auto changeSlots = [&] {
        QList<QWidget *> slots;
        for (QWidget *w : tapTargets())
            if (qstrcmp(w->metaObject()->className(), "drovel::availbilityCollectionCell") == 0)
                slots << w;
        for (int i = 0; i < slots.size() && i < 6 && schedule && !schedule->saveCancelButton; ++i) {
            const QPointer<QWidget> slot = slots.at(i);
            if (!slot)
                break;
            noteOffered(slots, slot);
            QTest::mouseClick(slot, Qt::LeftButton, {}, slot->rect().center());
            advance(0.5);
            m_action += QStringLiteral("a slot, ");
        }
    };
    changeSlots();
    // Once, the changes are reset and made again.
    if (!m_scheduleReset && schedule && pressLabelled({QStringLiteral("Reset")})) {
        m_scheduleReset = true;
        m_action += QStringLiteral("\"Reset\", ");
        changeSlots();
    }
    if (schedule && pressLabelled({QStringLiteral("Save")}))
        answerWhileHeld({api::setDayAvailablilty}, 12);
    return true;
}

bool Walk::settingsRoad()
{
    const QPointer<kit::ViewController> settings = openForRoad(QStringLiteral("Home/SettingViewController"), true);
    if (!settings)
        return false;
    // Each row in turn: a choice picked from what it opens, a reason typed into what it asks.
    for (int row = 0; row < 10 && settings && topScreen() == settings; ++row) {
        QList<QWidget *> rows;
        for (QWidget *w : tapTargets())
            if (!controlKey(w).isEmpty() && !qobject_cast<QAbstractButton *>(w))
                rows << w;
        if (row >= rows.size())
            break;
        QWidget *target = rows.at(row);
        noteOffered(rows, target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        advance(0.5);
        if (topScreen() == settings)
            continue;
        if (auto *sheet = qobject_cast<SettingDropDown *>(topScreen())) {
            // The tone and the rights are the roads here; a language or a map's choice would change
            // the screens the walk goes on with.
            const QString kind = sheet->settingText ? sheet->settingText->placeholderText() : QString();
            if (!kind.contains(QStringLiteral("Ringtone"), Qt::CaseInsensitive) && !kind.contains(QStringLiteral("right"), Qt::CaseInsensitive)) {
                goBack();
                continue;
            }
            chooseListed();
            if (qobject_cast<kit::AlertController *>(topScreen())) {
                // Once, the reason asked is dropped: the row is chosen again and its reason sent.
                if (!m_reasonDiscarded && pressLabelled({QStringLiteral("Discard")})) {
                    m_reasonDiscarded = true;
                    m_action += QStringLiteral("the reason discarded, ");
                    for (int i = 0; i < 3 && settings && topScreen() != settings; ++i)
                        goBack();
                    --row;
                    continue;
                }
                fillForm();
            }
        } else {
            fillForm();
        }
        pressLabelled({QStringLiteral("Submit")});
        answerWhileHeld({api::setNotificationTone, api::submitFleetRight}, 12);
        for (int i = 0; i < 3 && settings && topScreen() != settings; ++i)
            goBack();
    }
    return true;
}

bool Walk::menuRoad()
{
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    HomeBaseController *home = backToHome();
    if (!home)
        return false;
    // The menu's rows: the support mail, then the profile (which asks for the teams first).
    home->openMenuRow(16);
    answerWhileHeld({api::getSupportEmail}, 12);
    for (int i = 0; i < 3 && homeScreen() && topScreen() != homeScreen(); ++i)
        goBack();
    if (homeScreen() && topScreen() == homeScreen()) {
        homeScreen()->openProfile();
        answerWhileHeld({api::getTeamsTagsOnsignup}, 12);
    }
    m_action += QStringLiteral("the menu's support mail and profile, ");
    return true;
}

bool Walk::travelSummaryRoad()
{
    if (!signedIn() || !backToHome())
        return false;
    const QPointer<kit::ViewController> calendar = openForRoad(QStringLiteral("Home/calendarViewController"), false);
    if (!calendar)
        return false;
    // A day of the month picked, then its travel summary, which the home draws.
    QList<QWidget *> days;
    for (QWidget *w : tapTargets())
        if (!qobject_cast<QAbstractButton *>(w))
            days << w;
    if (!days.isEmpty()) {
        QWidget *day = days.at(days.size() / 2);
        noteOffered(days, day);
        QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
        advance(0.5);
    }
    if (pressLabelled({QStringLiteral("Travel Summary")}))
        answerWhileHeld({api::getFleetHistory}, 12);
    return true;
}

bool Walk::dutyAcceptedRoad()
{
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    if (!LocationTracker::shared().myLocation) {
        const TaskPtr near = Singleton::shared().selectedTaskDetails;
        standAt(near ? placeOf(*near, false) : QGeoCoordinate(-37.8136, 144.9631));
    }
    settle();
    adopt();
    const quint64 mark = lastSeen();
    // The host's duty switch, and the platform takes it.
    m_claimed.insert(api::changeFleetStatus);
    m_host.changeFleetStatus([](bool, const QString &, const QString &) {});
    Pending *sent = awaitSent(mark, api::changeFleetStatus, 3);
    m_claimed.remove(api::changeFleetStatus);
    if (!sent)
        return false;
    answerIn(sent, roadAnswer(*sent), 0);
    answerWhileHeld({api::changeFleetStatus}, 3);
    m_action += QStringLiteral("the duty switch, taken, ");
    return true;
}

bool Walk::logOutRoad()
{
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    logOut();
    answerWhileHeld({api::fleetLogout}, 12);
    m_action += QStringLiteral(", ");
    return true;
}

bool Walk::relaunchRoad()
{
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    // The host starts the framework again over the session it kept: the start-up screen signs in
    // with the kept token once it has a fix, and loads the platform's texts.
    m_host.trigerDrovel([](bool, const QString &) {});
    advance(0.5);
    kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates);
    answerWhileHeld({api::fleetAccessTokenLogin}, 12);
    // The texts follow the log-in's answer, once the device's token has been waited for.
    advance(5);
    answerWhileHeld({api::getAppTranslations}, 12);
    m_action += QStringLiteral("the host starts the framework again, ");
    return true;
}

bool Walk::forgotPasswordRoad()
{
    auto *signin = qobject_cast<SigninViewController *>(signedOutAtSignIn());
    if (!signin || !signin->forgetButton)
        return false;
    QTest::mouseClick(signin->forgetButton, Qt::LeftButton, {}, signin->forgetButton->rect().center());
    advance(0.5);
    m_action += QStringLiteral("signed out, \"Forgot?\", ");
    // The screen puts the keyboard on its address, and a tap on it would take it away (told in the
    // closing note): the agent types straight in.
    auto *forgot = qobject_cast<ForgotPasswordViewController *>(topScreen());
    if (forgot && forgot->emailID && forgot->emailID->text().isEmpty()) {
        QTest::keyClicks(forgot->emailID, QStringLiteral("demo.agent@example.com"));
        m_action += QStringLiteral("typed the address, ");
    }
    // The screen asks for whoever its user type names: the path that has met fewer outcomes.
    if (forgot
        && m_outcomes.value(api::usersForgotPasswordFromEmail).size() < m_outcomes.value(api::fleetForgotPasswordFromEmail).size()) {
        forgot->userType = 1;
        m_action += QStringLiteral("a user's address, ");
    }
    fillForm();
    if (pressLabelled({QStringLiteral("Submit")}))
        answerWhileHeld({api::fleetForgotPasswordFromEmail, api::usersForgotPasswordFromEmail}, 12);
    return true;
}

bool Walk::signUpRoad()
{
    const SignupOffered offered;
    auto *signin = qobject_cast<SigninViewController *>(signedOutAtSignIn());
    if (!signin || !signin->signupButton)
        return false;
    QTest::mouseClick(signin->signupButton, Qt::LeftButton, {}, signin->signupButton->rect().center());
    advance(0.5);
    m_action += QStringLiteral("signed out, \"Sign up\", ");
    const QStringList family{api::fleetSignup,         api::verifyFleetSignupOtp,       api::resendSignupOtp,
                             api::submitSignupTemplate, api::getTeamsTagsOnsignup,        api::acknowledgeSignupVerification,
                             api::insertCheckrFleet,    api::updateFleetConsent,          api::viewSignupFleet};
    // Screen after screen of the sign-up, each filled in and sent on, as far as the answers let it.
    bool resent = false;
    QString refused; // the screen whose form was last sent back with a message
    for (int round = 0; round < 8; ++round) {
        // The template and what follows it are a road of their own.
        if (qobject_cast<SignupTemplateController *>(topScreen()))
            break;
        if (auto *form = qobject_cast<SignupViewController *>(topScreen())) {
            // A login id of its own each time it is sent: a sign-up the platform took but the form did
            // not (its answer a 210) has taken the last one, and the platform refuses a login id taken.
            if (SignupCell *first = form->cellAt(0); first && first->signupField && first->signupField->isVisible()) {
                QLineEdit *login = first->signupField;
                QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
                login->selectAll();
                QTest::keyClicks(login, QStringLiteral("walker%1").arg(++m_signUps));
                login->clearFocus();
                kit::Dispatch::drainMain();
            }
        }
        fillEveryPage();
        if (auto *otp = qobject_cast<OTPController *>(topScreen())) {
            // The code the message brought, a digit in each box.
            const QList<QPointer<QLineEdit>> boxes{otp->firstField, otp->secondField, otp->thirdField, otp->fourthField};
            for (int i = 0; i < boxes.size(); ++i)
                if (boxes.at(i) && boxes.at(i)->isVisible()) {
                    QTest::mouseClick(boxes.at(i), Qt::LeftButton, {}, boxes.at(i)->rect().center());
                    QTest::keyClick(boxes.at(i), char('1' + i));
                }
            kit::Dispatch::drainMain();
        }
        fillPage();
        pickAll();
        // Each screen of it goes on from the one before's answer: they are taken.
        if (!resent && pressLabelled({QStringLiteral("Resend OTP")})) {
            resent = true;
            acceptHeld(family);
        }
        const QString page = screenName();
        if (!pressLabelled({QStringLiteral("Sign up"), QStringLiteral("Verify"), QStringLiteral("Continue"), QStringLiteral("Submit"),
                            QStringLiteral("I AGREE"), QStringLiteral("Save"), QStringLiteral("Refresh")}))
            break;
        acceptHeld(family);
        if (qobject_cast<kit::AlertController *>(topScreen())) {
            // A form sent back twice over is as far as the walk's filling goes.
            if (!pressLabelled({QStringLiteral("OK")}) || std::exchange(refused, page) == page)
                break;
        }
    }
    // The template filled and sent, the background check consented to, the office's decision
    // acknowledged: the new agent is at home.
    // Past the template every answer is taken as the platform would give an agent who goes on: a
    // drawn one read before the road could answer it (a 210 the form takes as no answer) would end
    // the road before its consent and decision.
    m_roadAccepts = QSet<QString>(family.begin(), family.end());
    acceptUploads(true);
    const quint64 mark = lastSeen();
    if (signUpTemplate() && signUpCheckr(mark))
        signUpDecided();
    m_roadAccepts.clear();
    acceptUploads(false);
    // The new agent's terms, as the home asks them of an agent who has not accepted them.
    if (signedIn()) {
        auto *terms = qobject_cast<TNCVC *>(openForRoad(QStringLiteral("Home/TNCVC"), false));
        if (terms && terms->checkButton && tapForRoad(terms->checkButton) && pressLabelled({QStringLiteral("I AGREE")}))
            acceptHeld(family);
    }
    return true;
}

} // namespace drovel::test

namespace drovel::test {

bool Walk::rightsRoad()
{
    // The demo agent's fleet offers no rights to exercise; this agent's does: its settings' rows.
    if (!signedIn())
        return false;
    takeStoreAhead();
    if (!signInAs(QStringLiteral("account.agent"), QStringLiteral("account-password")))
        return false;
    m_action += QStringLiteral("account.agent signs in, ");
    return settingsRoad();
}

bool Walk::signupDetailsRoad()
{
    // An agent who signed up: the profile's footer opens the details the sign-up took.
    if (!signedIn())
        return false;
    const SignupOffered offered;
    takeStoreAhead();
    if (!signInAs(QStringLiteral("account.agent"), QStringLiteral("account-password")))
        return false;
    m_action += QStringLiteral("account.agent signs in, ");
    HomeBaseController *home = backToHome();
    if (!home)
        return true;
    const quint64 mark = lastSeen();
    home->openProfile();
    advance(0.5);
    acceptSince(mark);
    // The footer is below the rows: the agent scrolls to the end.
    if (auto *profile = qobject_cast<ProfileViewController *>(topScreen()); profile && profile->tableView) {
        const int rows = profile->tableView->numberOfRows(0);
        if (rows > 0)
            profile->tableView->scrollToRow({0, rows - 1}, kit::TableView::ScrollPosition::bottom);
        ++m_gestures[QStringLiteral("scroll")];
        advance(0.5);
    }
    QWidget *root = workRoot();
    QWidget *footer = nullptr;
    if (root)
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->text().compare(QStringLiteral("Additional Information"), Qt::CaseInsensitive) == 0 && label->parentWidget()
                && label->isVisibleTo(m_window->widget()))
                footer = label->parentWidget();
    if (footer) {
        tapShown(footer);
        advance(0.5);
        m_action += QStringLiteral("the profile's sign-up details, ");
        acceptHeld({api::viewSignupFleet});
    }
    return true;
}

} // namespace drovel::test
