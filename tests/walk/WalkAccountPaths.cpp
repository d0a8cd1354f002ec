// The walk's steps toward the account's request paths it has not sent yet: each road is the agent's
// own, from the screen that offers it, and its requests are answered as the walk answers any.
#include "Walk.h"

#include "availability/EditScheduleController.h"
#include "entry/SigninViewController.h"
#include "home/HomeBaseController.h"
#include "profile/ProfileTextView.h"
#include "signup/OTPController.h"
#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "state/Singleton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"
#include "util/NotificationNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>

namespace drovel::test {

struct Walk::AccountRoad {
    const char *name;
    QStringList paths;
    bool (Walk::*drive)();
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
        {"settings", {api::setNotificationTone, api::submitFleetRight}, &Walk::settingsRoad},
        {"the menu", {api::getSupportEmail, api::getTeamsTagsOnsignup}, &Walk::menuRoad},
        {"travel summary", {api::getFleetHistory}, &Walk::travelSummaryRoad},
        {"duty accepted", {api::changeFleetStatus}, &Walk::dutyAcceptedRoad},
        {"log out", {api::fleetLogout}, &Walk::logOutRoad},
        {"relaunch", {api::fleetAccessTokenLogin, api::getAppTranslations}, &Walk::relaunchRoad},
        {"forgot password", {api::fleetForgotPasswordFromEmail}, &Walk::forgotPasswordRoad},
        {"sign-up", {api::fleetSignup, api::verifyFleetSignupOtp, api::resendSignupOtp, api::submitSignupTemplate, api::getTeamsTagsOnsignup,
                     api::acknowledgeSignupVerification, api::insertCheckrFleet, api::updateFleetConsent, api::viewSignupFleet},
         &Walk::signUpRoad},
    };
    return roads;
}

QSet<QString> Walk::pathsTakenIn() const
{
    QSet<QString> taken;
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it)
        taken.insert(it.key());
    for (const Pending &p : std::as_const(m_pending))
        taken.insert(p.path);
    return taken;
}

bool Walk::reachUnsentAccountPath()
{
    const QSet<QString> taken = pathsTakenIn();
    QList<const AccountRoad *> open;
    for (const AccountRoad &road : accountRoads()) {
        // The duty switch is sent often: its road is for an accepted answer.
        const bool unmet = road.paths == QStringList{api::changeFleetStatus}
            ? !m_outcomes.value(api::changeFleetStatus).contains(int(Answer::accepted))
            : std::any_of(road.paths.begin(), road.paths.end(), [&taken](const QString &p) { return !taken.contains(p); });
        // A road tried twice in this walk is left: what it could reach, it has.
        if (unmet && m_roadTries.value(QString::fromLatin1(road.name)) < 2)
            open << &road;
    }
    if (open.isEmpty())
        return false;
    const AccountRoad *road = open.at(std::uniform_int_distribution<int>(0, int(open.size()) - 1)(m_rng));
    ++m_roadTries[QString::fromLatin1(road->name)];
    m_action.clear();
    const bool went = (this->*road->drive)();
    settle();
    adopt();
    QSet<QString> reached = pathsTakenIn();
    reached.subtract(taken);
    QStringList sent(reached.begin(), reached.end());
    std::sort(sent.begin(), sent.end());
    m_action = QStringLiteral("toward %1: %2%3new paths: %4")
                   .arg(QString::fromLatin1(road->name), went ? QString() : QStringLiteral("not there; "), m_action,
                        sent.isEmpty() ? QStringLiteral("nothing") : sent.join(QLatin1Char(' ')));
    // An agent the road signed out (or signed up as another) is the demo agent again, so the walk goes on.
    if (!signedIn() || road->drive == &Walk::signUpRoad || road->drive == &Walk::forgotPasswordRoad)
        signIn();
    return went;
}

// ---- The agent's means ----

bool Walk::pressLabelled(const QStringList &labels)
{
    QWidget *root = workRoot();
    if (!root)
        return false;
    QWidget *window = m_window->widget();
    const QList<QWidget *> targets = tapTargets();
    // Below the fold too: the agent scrolls to it.
    QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    for (const QString &label : labels)
        for (QAbstractButton *button : std::as_const(buttons)) {
            if (!button->isEnabled() || !button->isVisibleTo(window)
                || button->text().remove(QLatin1Char('&')).trimmed().compare(label, Qt::CaseInsensitive) != 0)
                continue;
            noteOffered(targets, button);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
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

kit::ViewController *Walk::openForRoad(const QString &scene, bool push)
{
    if (!signedIn())
        return nullptr;
    kit::Reachability::shared().force(true);
    settle();
    adopt();
    const QString doing = m_action;
    const QPointer<kit::ViewController> screen = presentScene(scene, push);
    m_action = doing + QStringLiteral("open %1, ").arg(scene.section(QLatin1Char('/'), 1));
    m_window->widget()->activateWindow();
    advance(0.5);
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
    // The name changed, then saved; then edited again and let go.
    if (QWidget *root = workRoot()) {
        QWidget *window = m_window->widget();
        for (QWidget *field : root->findChildren<QWidget *>()) {
            const auto *line = qobject_cast<QLineEdit *>(field);
            const auto *text = qobject_cast<QTextEdit *>(field);
            const auto *plain = qobject_cast<QPlainTextEdit *>(field);
            const bool editable = (line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly())
                || qobject_cast<ProfileTextView *>(field);
            if (editable && field->isEnabled() && field->isVisibleTo(window)) {
                QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
                QTest::keyClicks(field, QStringLiteral(" Walker"));
                m_action += QStringLiteral("typed in, ");
                break;
            }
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
    if (!openForRoad(QStringLiteral("Home/BankDetails"), true))
        return false;
    answerWhileHeld({api::getStripeDetailsFleet}, 12);
    fillForm();
    pickAll();
    if (pressLabelled({QStringLiteral("Submit")}))
        answerWhileHeld({api::registerStripeAccount, api::updateStripeDetailsFleet, api::updateStripeDocsFleet}, 12);
    if (qobject_cast<kit::AlertController *>(topScreen()))
        pressLabelled({QStringLiteral("OK")});
    if (pressLabelled({QStringLiteral("Delete")}) && pressLabelled({QStringLiteral("Delete")}))
        answerWhileHeld({api::deleteStripeAccount}, 12);
    return true;
}

bool Walk::paytmRoad()
{
    const QPointer<kit::ViewController> methods = openForRoad(QStringLiteral("Home/PaymentTypeViewController"), true);
    if (!methods)
        return false;
    answerWhileHeld({api::getPaytmDetails, api::getPaytmTransactionLogs}, 12);
    // The method's "Change" opens its form; without one registered, the form is opened on its own.
    if (pressLabelled({QStringLiteral("Change")}) || openForRoad(QStringLiteral("Home/PaytmDetailViewController"), true)) {
        fillForm();
        if (pressLabelled({QStringLiteral("Save")}))
            answerWhileHeld({api::registerPaytmAccount}, 12);
        for (int i = 0; i < 3 && methods && topScreen() != methods; ++i)
            goBack();
    }
    if (methods && topScreen() == methods && pressLabelled({QStringLiteral("Delete")}) && pressLabelled({QStringLiteral("OK")}))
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
    // The week first, then one of its days opened for editing, as the availability screen opens it.
    const QPointer<kit::ViewController> week = openForRoad(QStringLiteral("Home/AvailabilityController"), true);
    if (!week)
        return false;
    answerWhileHeld({api::getWeekAvailablilty}, 12);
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
    QList<QWidget *> slots;
    for (QWidget *w : tapTargets())
        if (qstrcmp(w->metaObject()->className(), "drovel::availbilityCollectionCell") == 0)
            slots << w;
    for (int i = 0; i < slots.size() && i < 6 && !schedule->saveCancelButton; ++i) {
        const QPointer<QWidget> slot = slots.at(i);
        if (!slot)
            break;
        noteOffered(slots, slot);
        QTest::mouseClick(slot, Qt::LeftButton, {}, slot->rect().center());
        advance(0.5);
        m_action += QStringLiteral("a slot, ");
    }
    if (pressLabelled({QStringLiteral("Save")}))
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
        fillForm();
        if (!pressLabelled({QStringLiteral("Submit")})) {
            // A list of choices: its second row (the first is often the one already chosen).
            QList<QWidget *> choices;
            for (QWidget *w : tapTargets())
                if (!qobject_cast<QAbstractButton *>(w))
                    choices << w;
            if (!choices.isEmpty()) {
                QWidget *choice = choices.at(std::min<qsizetype>(1, choices.size() - 1));
                QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
                advance(0.5);
            }
        }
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
    answerIn(sent, Answer::accepted, 0);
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
    fillForm();
    if (pressLabelled({QStringLiteral("Submit")}))
        answerWhileHeld({api::fleetForgotPasswordFromEmail}, 12);
    return true;
}

bool Walk::signUpRoad()
{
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
    for (int round = 0; round < 8; ++round) {
        const QString doing = m_action;
        for (int page = 0; page < 4; ++page) {
            fillForm();
            if (!scrollSomewhere())
                break;
        }
        m_action = doing;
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
        fillForm();
        pickAll();
        if (!resent && pressLabelled({QStringLiteral("Resend OTP")})) {
            resent = true;
            answerWhileHeld(family, 12);
        }
        if (!pressLabelled({QStringLiteral("Sign up"), QStringLiteral("Verify"), QStringLiteral("Continue"), QStringLiteral("Submit"),
                            QStringLiteral("I AGREE"), QStringLiteral("Save"), QStringLiteral("Refresh")}))
            break;
        answerWhileHeld(family, 12);
        if (qobject_cast<kit::AlertController *>(topScreen()) && !pressLabelled({QStringLiteral("OK")}))
            break;
    }
    // The new agent's consents, as their screens ask them of an agent signed up.
    for (const auto &[scene, label] : {std::pair{QStringLiteral("Home/TNCVC"), QStringLiteral("I AGREE")},
                                       std::pair{QStringLiteral("Main/CheckrTNCVC"), QStringLiteral("Submit")}})
        if (signedIn() && openForRoad(scene, false)) {
            fillForm();
            if (pressLabelled({label}))
                answerWhileHeld(family, 12);
        }
    return true;
}

} // namespace drovel::test
