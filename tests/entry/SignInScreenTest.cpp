/*
 * Signs in through the screen's fields and action against a simulated server, then checks what
 * reached one path and what the screen, the defaults and the session secrets hold afterwards. A
 * sign-in can be stopped by the field checks or a missing connection, or be held until a first
 * location fix; otherwise one request goes out. Timers and transitions move with the test clock,
 * whereas requests and answers travel in real time and are polled for with waitUntil, so a test
 * often needs both.
 */
#include "support/NetTest.h"

#include "entry/ForgotPasswordViewController.h"
#include "entry/ServerChoice.h"
#include "entry/SigninViewController.h"

#include "location/LocationTracker.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/ErrorView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/location/LocationManager.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

const QString kPath = QStringLiteral("v2/fleetLoginViaSdk");
// The inner and trailing blanks make a trimmed password fail the comparison, and the text is
// distinctive enough to search for in files.
const QString kPassword = QStringLiteral("s3cret pass ");

QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

// The sign-in screen at the root of its navigation stack, talking to the stand-in. By default the
// tracker already had its first fix, so a sign-in is sent at once.
class SignIn : public test::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        LocationTracker::shared().sendFirstTimeLocation = false;
        kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "51.45"}, {"longitude", "-2.58"}});
        screen = new SigninViewController;
        stack = new kit::NavigationController(screen);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        kit::Dispatch::drainMain();
    }

    // setText bypasses the filter on typed characters, so a user name with a leading blank can get
    // into the field. The drain runs what the action queued before the caller looks.
    void signIn(const QString &user, const QString &password)
    {
        screen->userNameTextField->setText(user);
        screen->passwordTextField->setText(password);
        screen->signInAction();
        kit::Dispatch::drainMain();
    }

    int sent() const { return int(sim.requests(kPath).size()); }

    kit::Window window;
    // Turns null when the screen is deleted, which is how a test sees that the home has replaced
    // it.
    QPointer<SigninViewController> screen;
    kit::NavigationController *stack = nullptr;
};

TEST_F(SignIn, ChecksTheUserNameAndPasswordBeforeSending)
{
    struct Case {
        QString user, password, refusal;
    };
    const QList<Case> cases{
        {"", "pw", "Please enter Username"},
        {" \n ", "pw", "Please enter Username"},
        {"agent", "", "Please enter a password"},
        {"agent", "   ", ""}, // a password of blanks is the platform's to judge
    };
    // The expected count rises only for a row without a refusal. A refused row that sent something
    // would push the real count ahead and fail this wait or a later one.
    int expectedRequests = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.user + "/" + c.password).toStdString());
        // The first two rows expect the same text, so an old banner left up would let the second
        // pass unearned.
        if (Singleton::shared().errorMessageView)
            Singleton::shared().errorMessageView->hideMessage();
        kit::Clock::advance(1);
        signIn(c.user, c.password);
        if (c.refusal.isEmpty())
            ++expectedRequests;
        else
            EXPECT_EQ(bannerText(), c.refusal);
        ASSERT_TRUE(waitUntil([&] { return sent() == expectedRequests; }));
    }
    const auto events = kit::Analytics::events();
    // The event is logged for a refused attempt too: four rows, four events, but one request.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto &e) { return e.name == "sign_in_view_sign_in"; }),
              cases.size());
}

TEST_F(SignIn, SendsTheTypedCredentialsAndKeepsThePasswordNowhere)
{
    // A level of 0.85 is sent as a percentage with one decimal, 85.0.
    kit::Device::setBatteryLevel(0.85);
    signIn(" agent.one ", kPassword);
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    const QJsonObject p = sim.requests(kPath).first().parameters;
    EXPECT_EQ(p.value("login_id").toString(), "agent.one");
    EXPECT_EQ(p.value("password").toString(), kPassword);
    // Only the shape is checked: 52 lower-case hexadecimal digits, with the anchors ruling out
    // anything before or after them.
    EXPECT_TRUE(QRegularExpression("\\A[0-9a-f]{52}\\z").match(p.value("api_key").toString()).hasMatch());
    EXPECT_EQ(p.value("bat_lvl").toString(), "85.0");
    EXPECT_EQ(p.value("device_type").toString(), "681");
    EXPECT_EQ(p.value("app_version").toString(), "SDK 0.0.1");
    EXPECT_EQ(p.value("store_version").toString(), "SDK 0.0.1");
    // The fixture stored 51.45 and -2.58 as the last position, yet this request carries zeros.
    EXPECT_EQ(p.value("latitude").toString(), "0.0");
    EXPECT_EQ(p.value("longitude").toString(), "0.0");
    EXPECT_EQ(p.value("device_token").toString(), "NoDeviceToken");
    EXPECT_EQ(p.value("version").toString(), "v2");
    EXPECT_EQ(p.value("imei_number").toString(), "Permission not granted");
    EXPECT_EQ(p.value("apk_validation").toString(), "1");
    EXPECT_TRUE(p.value("device_desc").toString().contains(" IOS "));
    // The typed name is remembered as typed; the password is in no file the framework writes.
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::useremail), " agent.one ");
    // Flushes the defaults to disk; the wait that follows has a condition that is never true, so
    // it simply gives pending writes 50 ms to land before the search.
    kit::UserDefaults::standard().synchronize();
    waitUntil([] { return false; }, 50);
    QDirIterator files(kit::Paths::home(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8())) << file.fileName().toStdString();
    }
}

TEST_F(SignIn, TheDemoAgentSignsInWithItsPassword)
{
    signIn("demo.agent", "drovel-demo");
    ASSERT_TRUE(waitUntil([] { return !SessionSecrets::accessToken().isEmpty(); }));
    EXPECT_EQ(SessionSecrets::accessToken(), "demo-access-token");
    // The home takes the window, and the sign-in's stack goes with all it shows.
    EXPECT_TRUE(waitUntil([this] { return !screen; }));
}

TEST_F(SignIn, AWrongPasswordShowsThePlatformsMessageAndLeavesTheScreenReady)
{
    signIn("demo.agent", "not-the-password");
    ASSERT_TRUE(waitUntil([] { return bannerText() == "Invalid username or password"; }));
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    // A refused sign-in must undo the busy state, or the user could not try again.
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(screen->signInButton->isEnabled());
    EXPECT_EQ(stack->topViewController(), screen.data());
}

TEST_F(SignIn, OfflineNothingIsSent)
{
    kit::Reachability::shared().force(false);
    signIn("agent", "pw");
    EXPECT_EQ(bannerText(), "Unable to connect with the server. Check your internet connection and try again.");
    // Gives a request sent by mistake time to arrive; an immediate zero would prove nothing.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent(), 0);
}

TEST_F(SignIn, WithoutAFirstFixItWaitsForOneAndSendsOnce)
{
    LocationTracker::shared().sendFirstTimeLocation = true;
    signIn("agent", "pw");
    // Two rounds of the check pass without a fix, and the live timer shows that the sign-in is
    // still held.
    kit::Clock::advance(SigninViewController::locationCheckInterval * 2);
    kit::Dispatch::drainMain();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent(), 0);
    ASSERT_NE(screen->getLocationTimer, nullptr);

    auto &centre = kit::NotificationCenter::defaultCenter();
    // The notification stands for the first fix. It releases the held sign-in and ends the timer,
    // so the second post below finds nothing left to send.
    centre.post(notificationName::getCurentLocationCoordinates);
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    EXPECT_EQ(screen->getLocationTimer, nullptr);
    centre.post(notificationName::getCurentLocationCoordinates);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent(), 1);
}

TEST_F(SignIn, WithLocationUseOffItSendsAtOnce)
{
    LocationTracker::shared().sendFirstTimeLocation = true;
    // With this off there is no fix to wait for, so the flag above no longer holds the sign-in
    // back.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    signIn("agent", "pw");
    EXPECT_TRUE(waitUntil([&] { return sent() == 1; }));
}

TEST_F(SignIn, WhileWaitingADeniedLocationRaisesOneSettingsAlert)
{
    // The fixture cleared the first-fix flag, so the stored position is removed to make the
    // sign-in wait.
    kit::UserDefaults::standard().remove(keys::lastUserLocation);
    signIn("agent", "pw");
    kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::denied);
    kit::Clock::advance(SigninViewController::locationCheckInterval);
    kit::Dispatch::drainMain();
    auto *alert = kit::AlertController::presentedAlert(&window);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Background Location Access Disabled");
    // The next check finds the alert still up and must not stack another, hence the comparison of
    // pointers.
    kit::Clock::advance(SigninViewController::locationCheckInterval);
    kit::Dispatch::drainMain();
    EXPECT_EQ(kit::AlertController::presentedAlert(&window), alert);
    alert->triggerAction("Open Settings");
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(screen->locationAlert, nullptr);
    EXPECT_FALSE(kit::Application::openedURLs().isEmpty());
}

TEST_F(SignIn, TheFormBehavesAsTyped)
{
    // The first character of the user name cannot be a blank; later ones can.
    screen->userNameTextField->clear();
    // Real key events pass through the filter that setText skips: the leading blank is dropped,
    // the letter is taken, and the blank after it is kept.
    QTest::keyClicks(screen->userNameTextField, " a b");
    EXPECT_EQ(screen->userNameTextField->text(), "a b");

    screen->showPasswordAction();
    EXPECT_EQ(screen->passwordTextField->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(screen->showPasswordBtn->isChecked());
    screen->showPasswordAction();
    EXPECT_EQ(screen->passwordTextField->echoMode(), QLineEdit::Password);

    // Device type 3 signs in with a user name or a mobile number.
    EXPECT_EQ(screen->userNameTextField->placeholderText(), "Username/Mobile");
    Singleton::shared().deviceTypeCode = "2";
    auto *other = new SigninViewController;
    stack->pushViewController(other, false);
    kit::Dispatch::drainMain();
    EXPECT_EQ(other->userNameTextField->placeholderText(), "Username");
}

TEST_F(SignIn, TheRememberedNameFillsTheFieldUnlessItIsBlank)
{
    // Blanks around a real name are kept, but a name of nothing else counts as none.
    for (const auto &[stored, shown] : {std::pair<QString, QString>{" agent ", " agent "}, {"   ", ""}}) {
        kit::UserDefaults::standard().setString(keys::useremail, stored);
        auto *other = new SigninViewController;
        stack->pushViewController(other, false);
        kit::Dispatch::drainMain();
        EXPECT_EQ(other->userNameTextField->text(), shown);
    }
}

TEST_F(SignIn, KeyboardObserversAreAddedOnceWhateverTheScreenGoesThrough)
{
    auto &centre = kit::NotificationCenter::defaultCenter();
    // The baseline already includes this screen's observer. Adding it again on each return from
    // the forgot-password screen would raise the count by three over the loop.
    const int before = centre.observerCount(kit::Keyboard::willShowNotification);
    for (int i = 0; i < 3; ++i) {
        screen->forgotAction();
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
        ASSERT_NE(qobject_cast<ForgotPasswordViewController *>(stack->topViewController()), nullptr);
        test::closeTopScreen(*stack);
    }
    // The forgot-password screens are gone, and with them their observers; this screen kept its one.
    EXPECT_EQ(centre.observerCount(kit::Keyboard::willShowNotification), before);

    // The resting edge is the reference for both checks. A keyboard 300 high lifts the button by
    // 300, give or take 2, and hiding it must restore the edge exactly, so the layout does not
    // drift.
    const double resting = screen->signInButton->geometry().bottom();
    kit::Keyboard::show(300);
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_NEAR(screen->signInButton->geometry().bottom(), resting - 300, 2);
    kit::Keyboard::hide();
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(screen->signInButton->geometry().bottom(), resting);
}

TEST_F(SignIn, TheSignUpEntryShowsWhenTheServerScreenAskedForIt)
{
    EXPECT_TRUE(screen->signupBackgroundView->isHidden());
    // The option is set after the first screen was built, so a second is opened to pick it up.
    // Sign-up then takes the place of the sign-in button.
    ServerChoice::setShowSignupOption(true);
    auto *other = new SigninViewController;
    stack->pushViewController(other, false);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(other->signupBackgroundView->isHidden());
    EXPECT_TRUE(other->signInButton->isHidden());
}

TEST_F(SignIn, TheHiddenServerSwitchMirrorsTheStoredAddress)
{
    EXPECT_TRUE(screen->segmentControl->isHidden());
    // The start-up writes the production address (here the stand-in's): the third segment.
    EXPECT_EQ(screen->selectedSegment(), 2);

    kit::UserDefaults::standard().setString(keys::selectedServer, ServerChoice::customServerAddress());
    auto *other = new SigninViewController;
    stack->pushViewController(other, false);
    kit::Dispatch::drainMain();
    EXPECT_EQ(other->selectedSegment(), 4);
    // Switching stores the address at the same index in the list, so the segments and
    // serverSwitchAddresses must keep one order.
    other->valueChanged(1);
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::selectedServer), SigninViewController::serverSwitchAddresses()[1]);
}

} // namespace
