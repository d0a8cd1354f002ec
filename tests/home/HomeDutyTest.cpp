// The off-duty strip's switch against the stand-in: what a tap sends, the duty the agent sees before
// the platform answers, and the duty left after each kind of answer.
#include "PlatformSim.h"
#include "SimDuty.h"

#include "home/SwitchButtonView.h"
#include "home/SwitchButtonViewDelegate.h"
#include "location/LocationTracker.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/location/LocationManager.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {

class RecordingDelegate : public SwitchButtonViewDelegate {
public:
    // Counts rather than flags, so that a second call for one tap fails the test too.
    int faceChecks = 0;
    int hides = 0;
    QStringList alerts;
    void checkFaceAuthentication() override { ++faceChecks; }
    void hideSwitchButtonView() override { ++hides; }
    void showAlertMessage(const QString &message) override { alerts << message; }
};

// A signed-in agent off duty, south of the equator, with the strip in the window as the home
// screen shows it.
class HomeDuty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // Zero has to be set: a setting that is absent asks for the face check, and no tap would
        // reach the platform.
        setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 0; });
        kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
        fixAt(-37.8136, 144.9631);

        window = std::make_unique<kit::Window>();
        window->setRootViewController(new kit::ViewController);
        Singleton::shared().appWindow = window.get();
        // The root view owns the strip, so it goes with the window; the QPointer then turns null.
        strip = new SwitchButtonView(window->rootViewController()->view());
        strip->delegate = &delegate;
        strip->applyDutyStatus();
        // Drops whatever the setup logged, so dutyToggles() tells of the taps alone.
        kit::Analytics::clear();
    }

    // The window goes first and takes the strip with it. The presenter is put back because the
    // test's own one holds a pointer to this fixture, which is about to end.
    void TearDown() override
    {
        window.reset();
        Singleton::setMessagePresenter(&MessageBanner::show);
        sim.stop();
    }

    // Puts a new agent in the session instead of changing the present one, so nothing set by an
    // earlier case carries over. The duty starts at 0 and the change is applied last, so it may
    // override any default given here.
    static void setAgent(const std::function<void(FleetInfoDetails &)> &change)
    {
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetId = 77;
        agent->isAvailable = 0;
        change(*agent);
        Singleton::shared().fleetDetails = agent;
    }

    // The fix goes through the tracker's own update and is then set directly as well, so
    // myLocation holds exactly this one whatever the update made of it.
    static void fixAt(double latitude, double longitude)
    {
        kit::Location fix;
        fix.coordinate = QGeoCoordinate(latitude, longitude);
        fix.horizontalAccuracy = 5;
        fix.timestamp = QDateTime::currentDateTimeUtc();
        LocationTracker::shared().didUpdateLocations({fix});
        LocationTracker::shared().myLocation = fix;
    }

    // Needs an agent in the session. After a lost session there is none, so a test must look at
    // fleetDetails before it calls this.
    static std::optional<qint64> sessionDuty() { return Singleton::shared().fleetDetails->isAvailable; }
    static qint64 storedDuty() { return kit::UserDefaults::standard().integer(keys::userAvailableStatus); }
    static bool tracking() { return kit::LocationManager::shared().isUpdatingLocation(); }

    // Keeps the order of logging and passes over events of other names, so a test can check the
    // sequence as well as the number.
    static QStringList dutyToggles()
    {
        QStringList words;
        for (const kit::LoggedEvent &e : kit::Analytics::events())
            if (e.name == "task_list_duty_toggle")
                words << e.parameters.value("Status").toString();
        return words;
    }

    // The click runs its handler before it returns, so checks placed straight after tap() see the
    // state before any answer.
    void tap() { strip->switchButton->click(); }

    // The tap's request has been answered and the answer applied.
    bool answered() { return test::waitUntil([this] { return strip && strip->switchButton->isEnabled(); }); }

    // Requests add up over a whole test, so one check after a loop covers all of its cases.
    QList<sim::RecordedRequest> sent() const { return sim.requests("change_fleet_status"); }

    sim::PlatformSim sim;
    std::unique_ptr<kit::Window> window;
    QPointer<SwitchButtonView> strip;
    RecordingDelegate delegate;
    QStringList messages;
};

TEST_F(HomeDuty, ATapGoesOnDutyAtOnceAndTheConfirmationRemovesTheStrip)
{
    tap();
    // Before the answer: on duty everywhere the agent looks, and tracked.
    EXPECT_EQ(sessionDuty(), 1);
    // The session and the stored setting are separate copies of the duty. Both must change with
    // the tap, or a screen reading the other one would still show the agent off duty.
    EXPECT_EQ(storedDuty(), 1);
    EXPECT_TRUE(strip->switchButton->isChecked());
    EXPECT_FALSE(strip->switchButton->isEnabled());
    EXPECT_TRUE(tracking());
    // One tap logs two events. A tap stopped by the face check or by being offline logs the first
    // alone, which is how the blocked cases tell the two stages apart.
    EXPECT_EQ(dutyToggles(), (QStringList{"OFF", "ON"}));

    ASSERT_TRUE(answered());
    ASSERT_EQ(sent().size(), 1);
    const QJsonObject p = sent().first().parameters;
    // The type matters as well as the value: is_available goes out as the text "1", from_agent_app
    // as the number 1, and QJsonValue does not treat the two as equal.
    EXPECT_EQ(p.value("is_available"), "1");
    EXPECT_EQ(p.value("from_agent_app"), 1);
    EXPECT_DOUBLE_EQ(p.value("latitude").toDouble(), -37.8136);
    EXPECT_DOUBLE_EQ(p.value("longitude").toDouble(), 144.9631);
    EXPECT_EQ(sim::SimDuty::of(sim).duty(sim::PlatformSim::defaultAccessToken), 1);
    // The recording delegate only counts the call and removes nothing, so the strip can still be
    // examined below.
    EXPECT_EQ(delegate.hides, 1);
    EXPECT_EQ(sessionDuty(), 1);
    EXPECT_TRUE(strip->switchButton->isChecked());
    EXPECT_TRUE(messages.isEmpty());
}

// Taps that must not reach the platform, and where each leaves the switch.
TEST_F(HomeDuty, BlockedTapsSendNothing)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int faceChecks;
        QStringList messages;
        QStringList toggles;
    };
    // The cases follow how far a tap gets. With background refresh or location off it ends before
    // anything is logged or shown; offline it logs "OFF" and shows a banner; with a face check it
    // logs "OFF" and calls the delegate once. An absent face check setting counts as required.
    const QList<Case> cases{
        {"background refresh off", [] { Singleton::shared().isBackgroundRefreshEnabled = false; }, 0, {}, {}},
        {"location services off", [] { Singleton::shared().isLocationEnabled = false; }, 0, {}, {}},
        {"offline", [] { kit::Reachability::shared().force(false); }, 0,
         {"Unable to connect with the server. Check your internet connection and try again."}, {"OFF"}},
        {"face check required", [] { setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 1; }); }, 1, {}, {"OFF"}},
        {"face check setting missing", [] { setAgent([](FleetInfoDetails &a) { a.faceAuthentication.reset(); }); }, 1,
         {}, {"OFF"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change settings shared by the whole app, so each one starts by putting all of
        // them back; c.arrange() must come after this.
        Singleton::shared().isBackgroundRefreshEnabled = true;
        Singleton::shared().isLocationEnabled = true;
        kit::Reachability::shared().force(true);
        setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 0; });
        delegate.faceChecks = 0;
        messages.clear();
        kit::Analytics::clear();

        c.arrange();
        tap();
        // The switch may turn back a moment after the tap. The result of the wait is not used,
        // because the next line reports a switch that stayed on.
        test::waitUntil([this] { return !strip->switchButton->isChecked(); }, 2000);
        EXPECT_FALSE(strip->switchButton->isChecked());
        EXPECT_TRUE(strip->switchButton->isEnabled());
        EXPECT_EQ(delegate.faceChecks, c.faceChecks);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(dutyToggles(), c.toggles);
        EXPECT_EQ(sessionDuty(), 0);
    }
    // Checked once at the end, it covers all the cases, since no recorded request is cleared
    // between them.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(HomeDuty, TheFaceCheckRunsTheChangeTheSwitchWasAboutToMake)
{
    setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 1; });
    tap();
    ASSERT_EQ(delegate.faceChecks, 1);
    EXPECT_FALSE(strip->switchButton->isChecked()); // the stored state while the check runs

    // Called as the home screen would after a passed check, with no second tap. The switch is
    // showing off at this point, yet the change goes to on duty: the strip turns the switch on and
    // sends "1".
    strip->changeFleetStatus();
    EXPECT_TRUE(strip->switchButton->isChecked());
    ASSERT_TRUE(answered());
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().parameters.value("is_available"), "1");
}

// Whatever the platform did not confirm leaves the agent off duty, untracked, with the switch
// usable again; a 101 has ended the session, and the screen's alert tells the agent.
TEST_F(HomeDuty, UnconfirmedChangesRevertToOffDuty)
{
    struct Case {
        const char *name;
        std::function<void(sim::PlatformSim &)> arrange;
        QString message;     // shown in the error banner
        QString alert;       // the screen's session alert
        // False means that tracking is not checked for the case, not that it must still be
        // running.
        bool trackingStopped;
    };
    // A refusal shows the platform's own message as a banner. A body that is not JSON and a lost
    // connection share one general message. A 101 shows no banner: its message goes to the
    // screen's alert, or "Invalid Access Token" when it has none.
    const QList<Case> cases{
        {"refused with 400", [](sim::PlatformSim &s) { sim::SimDuty::of(s).setStatusReply(400, "Complete your documents"); },
         "Complete your documents", {}, true},
        {"expired session", [](sim::PlatformSim &s) { sim::SimDuty::of(s).setStatusReply(101, "Session expired"); }, {},
         "Session expired", false},
        {"expired session without a message",
         [](sim::PlatformSim &s) {
             // Given as a whole reply so that the body holds the status and no message at all.
             s.setReply("change_fleet_status", sim::SimReply::json({{"status", 101}}));
         },
         {}, "Invalid Access Token", false},
        {"not JSON", [](sim::PlatformSim &s) { s.setFailure("change_fleet_status", sim::Failure::htmlBody); },
         "Unable to process the request. Please try again", {}, true},
        {"network lost mid change",
         [](sim::PlatformSim &s) { s.setFailure("change_fleet_status", sim::Failure::dropConnection); },
         "Unable to process the request. Please try again", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A lost session has ended the one before: each case starts signed in, with a fix.
        SessionEpoch::begin();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 0; });
        kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
        kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
        fixAt(-37.8136, 144.9631);
        // Comes after the agent and the stored duty are back at 0, so the switch starts off and
        // the tap asks for on duty.
        strip->applyDutyStatus();
        // A reply or failure set by the case before would otherwise still answer this one. All
        // three are cleared before c.arrange() sets its own.
        sim.clearReply("change_fleet_status");
        sim.setFailure("change_fleet_status", std::nullopt);
        sim::SimDuty::of(sim).setStatusReply(200);
        messages.clear();
        delegate.alerts.clear();
        c.arrange(sim);

        tap();
        // Shows that the duty did change with the tap, so the 0 found after the answer is a change
        // taken back and not one that never happened.
        EXPECT_EQ(storedDuty(), 1);
        ASSERT_TRUE(answered());
        // A lost session ends as its reply lands; the screen's alert only tells the agent.
        if (!c.alert.isEmpty())
            EXPECT_FALSE(Singleton::shared().fleetDetails.load());
        else
            EXPECT_EQ(sessionDuty(), 0);
        EXPECT_EQ(storedDuty(), 0);
        EXPECT_FALSE(strip->switchButton->isChecked());
        EXPECT_EQ(strip->fleetStatus(), 0);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(delegate.alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        // Skipped for the two 101 cases, which make no claim about tracking.
        if (c.trackingStopped)
            EXPECT_FALSE(tracking());
        EXPECT_EQ(delegate.hides, 0);
        EXPECT_NE(sim::SimDuty::of(sim).duty(sim::PlatformSim::defaultAccessToken), 1);
    }
}

// A 210 is let through as a success: the agent stays on duty and tracked, the strip stays and
// nothing is shown.
TEST_F(HomeDuty, A210KeepsTheNewDutyWithoutAWord)
{
    sim.setReply("change_fleet_status", sim::SimReply::json({{"status", 210}, {"message", "Pending review"}}));
    tap();
    ASSERT_TRUE(answered());
    EXPECT_EQ(sessionDuty(), 1);
    EXPECT_EQ(storedDuty(), 1);
    EXPECT_EQ(strip->fleetStatus(), 1);
    EXPECT_TRUE(strip->switchButton->isChecked());
    EXPECT_TRUE(tracking());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(delegate.alerts.isEmpty());
    // This is where a 210 differs from a full confirmation, which asks the delegate to hide the
    // strip once.
    EXPECT_EQ(delegate.hides, 0);
}

TEST_F(HomeDuty, WithoutPositionOrTokenTheSwitchComesBackWithAMessage)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
    };
    // The case without a position comes last: the loop restores the token each time but not the
    // position.
    const QList<Case> cases{
        {"no token", [] { SessionSecrets::setAccessToken(QString()); }, "Unable to process the request. Please try again"},
        {"no position",
         [] {
             // Three places are emptied, the tracker's fix, the current fix source and the last
             // stored location, so that no earlier position can be picked up in place of the
             // tracker's.
             LocationTracker::shared().myLocation.reset();
             AgentPosition::setCurrentFixSource({});
             kit::UserDefaults::standard().remove(keys::lastUserLocation);
         },
         "Location not available"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        messages.clear();
        c.arrange();
        tap();
        // Read without waiting: these taps end before tap() returns, as there is no request to
        // wait for.
        EXPECT_TRUE(strip->switchButton->isEnabled());
        EXPECT_FALSE(strip->switchButton->isChecked());
        EXPECT_EQ(sessionDuty(), 0);
        EXPECT_EQ(storedDuty(), 0);
        EXPECT_EQ(messages, QStringList{c.message});
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(HomeDuty, TheConfirmationsPopUpMessageShowsOnlyWhenActiveAndNotEmpty)
{
    struct Case {
        const char *name;
        // None means a confirmation without any pop-up. For the alert, none means that nothing
        // shows, while a null QString means an alert with no text.
        std::optional<QJsonObject> popUp;
        std::optional<QString> alert;
    };
    // An active pop-up without a message still shows an alert, with empty text, whereas one whose
    // message is "" shows none. A flag of 0 or no flag at all shows none, even with a message.
    const QList<Case> cases{
        {"active with a message", QJsonObject{{"is_active", 1}, {"message", "Stay safe"}}, QString("Stay safe")},
        {"active without a message", QJsonObject{{"is_active", 1}}, QString()},
        {"active, empty message", QJsonObject{{"is_active", 1}, {"message", ""}}, std::nullopt},
        {"inactive", QJsonObject{{"is_active", 0}, {"message", "Stay safe"}}, std::nullopt},
        {"no activity flag", QJsonObject{{"message", "Stay safe"}}, std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended on duty. A new agent at 0, applied to the strip, makes the next
        // tap ask for on duty again.
        setAgent([](FleetInfoDetails &a) { a.faceAuthentication = 0; });
        strip->applyDutyStatus();
        sim::SimDuty::of(sim).setPopUpMessage(c.popUp);
        tap();
        ASSERT_TRUE(answered());
        auto *alert = kit::AlertController::presentedAlert(window.get());
        ASSERT_EQ(alert != nullptr, c.alert.has_value());
        if (!alert)
            continue;
        EXPECT_EQ(alert->alertTitle(), "Alert");
        EXPECT_EQ(alert->message(), *c.alert);
        EXPECT_EQ(alert->actionTitles(), QStringList{"OK"});
        EXPECT_TRUE(alert->triggerAction("OK"));
        // Moves the manual clock on so that the alert is gone; left up, it would be taken for the
        // next case's alert.
        kit::Clock::advance(1);
        ASSERT_EQ(kit::AlertController::presentedAlert(window.get()), nullptr);
    }
}

TEST_F(HomeDuty, AReplyAfterTheStripHasGoneStillPutsTheDutyRight)
{
    sim.setFailure("change_fleet_status", sim::Failure::dropConnection);
    tap();
    EXPECT_EQ(storedDuty(), 1);
    // Deleted while its request is still on the way. answered() can no longer hold, because it
    // needs the strip, so the test waits for the stored duty to return to 0.
    delete strip.data();
    ASSERT_TRUE(test::waitUntil([] { return storedDuty() == 0; }));
    EXPECT_EQ(sessionDuty(), 0);
    EXPECT_FALSE(tracking());
}

} // namespace

namespace {

// The strip as the home screen shows it (full width less 10, its background coloured), off duty
// and while a change is on its way.
TEST(HomeDutyStrip, Screenshot)
{
    QWidget screen;
    screen.resize(375, 140);
    kit::View::setBackgroundColor(&screen, QColor(236, 239, 243));
    // Two strips, one above the other: off duty at 15 and pending at 80. With a left edge of 5 and
    // a width of 365, 5 remains on each side of the 375.
    const QList<bool> pending{false, true};
    for (int i = 0; i < pending.size(); ++i) {
        auto *strip = new SwitchButtonView(&screen);
        strip->setGeometry(5, 15 + i * 65, 365, SwitchButtonView::stripHeight);
        kit::View::setBackgroundColor(strip->outerView, QColor(38, 50, 72));
        kit::View::setCornerRadius(strip->outerView, 6);
        // The pending look is set directly, without a tap or a request: checked and disabled is
        // the state a tap leaves until its answer.
        strip->switchButton->setChecked(pending[i]);
        strip->switchButton->setEnabled(!pending[i]);
    }
    // Saved to the folder named in the environment when one is set, otherwise to the test's own
    // home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : test::testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&screen), dir + QStringLiteral("/home-duty-strip.png")));
}

} // namespace
