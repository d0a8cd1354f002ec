// The side menu's duty switch against the stand-in: what a tap sends, the duty shown before the
// platform answers, the duty left after each kind of answer, the pop-up message and the face check
// before going on duty.
#include "MenuListFixture.h"

#include "state/AgentPosition.h"
#include "state/SessionSecrets.h"

#include "kit/media/ImagePicker.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/core/Reachability.h"

#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::MenuListFixture;

namespace {

class MenuListDuty : public MenuListFixture {
protected:
    DutySwitch *dutySwitch() const
    {
        MenuListCell *row = cell(0);
        return row ? row->switchButton.data() : nullptr;
    }
    QString dutyTitle() const { return cell(0) ? cell(0)->titleLabel->text() : QString(); }
    void tap() { dutySwitch()->click(); }
    // The tap's request has been answered and the answer applied.
    bool answered()
    {
        const bool done = test::waitUntil([this] { return menu && dutySwitch() && dutySwitch()->isEnabled(); });
        kit::Dispatch::drainMain();
        return done;
    }
    QList<sim::RecordedRequest> sent() const { return sim.requests("change_fleet_status"); }
    static bool tracking() { return kit::LocationManager::shared().isUpdatingLocation(); }
    static QStringList dutyToggles()
    {
        QStringList words;
        for (const kit::LoggedEvent &e : kit::Analytics::events())
            if (e.name == "task_list_duty_toggle")
                words << e.parameters.value("Status").toString();
        return words;
    }
    // Back to an off-duty agent with a fresh menu and a stand-in that confirms.
    void resetDuty(qint64 duty = 0)
    {
        sim.clearReply("change_fleet_status");
        sim.setFailure("change_fleet_status", std::nullopt);
        sim::SimDuty::of(sim).setStatusReply(200);
        // A lost session ended the one before: signed in again, with a fix.
        if (!Singleton::shared().fleetDetails.load()) {
            test::signInAgent();
            SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
            kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
            fixAt(-41.2865, 174.7762);
        }
        changeAgent([duty](FleetInfoDetails &a) {
            a.isAvailable = duty;
            a.faceAuthentication = 0;
        });
        kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, duty);
        reopenMenu();
        sim.clearRequests();
    }
};

TEST_F(MenuListDuty, OpeningShowsTheStoredDutyAndLogsIt)
{
    for (qint64 duty : {0, 1, 1}) {
        changeAgent([duty](FleetInfoDetails &a) { a.isAvailable = duty; });
        kit::Analytics::clear();
        reopenMenu(true);
        EXPECT_EQ(dutyToggles(), QStringList{duty ? "ON" : "OFF"}) << "each opening";
        EXPECT_EQ(menu->fleetStatus(), duty);
        EXPECT_EQ(menu->onDutyActivation(), 1 - duty);
        EXPECT_EQ(dutySwitch()->isChecked(), duty == 1);
        EXPECT_EQ(dutyTitle(), duty ? "On Duty" : "Off Duty");
    }
    // The dispatcher's change reaches the open menu through the home.
    changeAgent([](FleetInfoDetails &a) { a.isAvailable = 0; });
    home->updateOnOffDuty();
    EXPECT_EQ(dutyTitle(), "Off Duty");
    EXPECT_FALSE(dutySwitch()->isChecked());
}

// Both directions: the state flips before the answer, the parameters carry "is_available" as text
// and "from_agent_app" as the number 1, and the confirmation keeps the new state.
TEST_F(MenuListDuty, ATapChangesDutyAtOnceAndTheConfirmationKeepsIt)
{
    struct Case {
        qint64 from;
        QString isAvailable;
    };
    for (const Case &c : {Case{0, "1"}, Case{1, "0"}}) {
        SCOPED_TRACE(c.from);
        resetDuty(c.from);
        // Going off duty never asks for a face check, whatever the settings say.
        changeAgent([](FleetInfoDetails &a) { a.faceAuthentication = 1; });
        if (c.from == 0)
            changeAgent([](FleetInfoDetails &a) { a.faceAuthentication = 0; });
        const qint64 to = 1 - c.from;
        tap();
        EXPECT_EQ(sessionDuty(), to);
        EXPECT_EQ(storedDuty(), to);
        EXPECT_EQ(dutySwitch()->isChecked(), to == 1);
        EXPECT_FALSE(dutySwitch()->isEnabled());
        EXPECT_EQ(tracking(), to == 1);
        EXPECT_EQ(dutyToggles(), (QStringList{c.from ? "ON" : "OFF", to ? "ON" : "OFF"}));

        ASSERT_TRUE(answered());
        ASSERT_EQ(sent().size(), 1);
        const QJsonObject p = sent().first().parameters;
        EXPECT_EQ(p.value("is_available"), c.isAvailable);
        EXPECT_EQ(p.value("from_agent_app"), 1);
        EXPECT_DOUBLE_EQ(p.value("latitude").toDouble(), -41.2865);
        EXPECT_DOUBLE_EQ(p.value("longitude").toDouble(), 174.7762);
        EXPECT_EQ(sim::SimDuty::of(sim).duty(sim::PlatformSim::defaultAccessToken), to);
        EXPECT_EQ(sessionDuty(), to);
        EXPECT_EQ(menu->fleetStatus(), to);
        EXPECT_EQ(dutyTitle(), to ? "On Duty" : "Off Duty");
        EXPECT_TRUE(messages.isEmpty());
    }
}

// Whatever the platform did not confirm with a 200 puts the old duty back with the switch usable;
// a 101 has ended the session, and the home's alert tells the agent instead of the banner.
TEST_F(MenuListDuty, UnconfirmedChangesRevert)
{
    struct Case {
        const char *name;
        std::function<void(sim::PlatformSim &)> arrange;
        QString message; // in the error banner
        QString alert;   // the home's session alert
    };
    const QList<Case> cases{
        {"refused with 400", [](sim::PlatformSim &s) { sim::SimDuty::of(s).setStatusReply(400, "Complete your documents"); },
         "Complete your documents", {}},
        {"status as text",
         [](sim::PlatformSim &s) { s.setReply("change_fleet_status", sim::SimReply::json({{"status", "fine"}})); },
         "Unable to process the request. Please try again", {}},
        {"expired session", [](sim::PlatformSim &s) { sim::SimDuty::of(s).setStatusReply(101, "Session expired"); }, {},
         "Session expired"},
        {"expired session without a message",
         [](sim::PlatformSim &s) { s.setReply("change_fleet_status", sim::SimReply::json({{"status", 101}})); }, {},
         "Invalid Access Token"},
        {"not JSON", [](sim::PlatformSim &s) { s.setFailure("change_fleet_status", sim::Failure::htmlBody); },
         "Unable to process the request. Please try again", {}},
        {"network lost mid change",
         [](sim::PlatformSim &s) { s.setFailure("change_fleet_status", sim::Failure::dropConnection); },
         "Unable to process the request. Please try again", {}},
    };
    for (qint64 from : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (from ? " (going off duty)" : " (going on duty)"));
            resetDuty(from);
            c.arrange(sim);
            tap();
            EXPECT_EQ(storedDuty(), 1 - from);
            ASSERT_TRUE(answered());
            if (!c.alert.isEmpty()) {
                // A lost session ends as its reply lands; the alert only tells the agent.
                EXPECT_FALSE(Singleton::shared().fleetDetails.load());
                EXPECT_EQ(messages, QStringList());
                ASSERT_NE(alert(), nullptr);
                EXPECT_EQ(alert()->message(), c.alert);
                alert()->dismiss(false);
                kit::Clock::advance(1);
                kit::Dispatch::drainMain();
                continue;
            }
            EXPECT_EQ(sessionDuty(), from);
            EXPECT_EQ(storedDuty(), from);
            EXPECT_EQ(menu->fleetStatus(), from);
            EXPECT_EQ(dutySwitch()->isChecked(), from == 1);
            EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            if (c.alert.isEmpty()) {
                EXPECT_EQ(dutyTitle(), from ? "On Duty" : "Off Duty");
                EXPECT_EQ(tracking(), from == 1);
                EXPECT_EQ(alert(), nullptr);
            } else {
                ASSERT_NE(alert(), nullptr);
                EXPECT_EQ(alert()->message(), c.alert);
                alert()->dismiss(false);
                kit::Clock::advance(1);
                kit::Dispatch::drainMain();
            }
            EXPECT_NE(sim::SimDuty::of(sim).duty(sim::PlatformSim::defaultAccessToken), 1 - from);
        }
    }
}

// A 210 is let through as a success: the new duty stays, the switch is usable and nothing is shown.
TEST_F(MenuListDuty, A210KeepsTheNewDutyWithoutAWord)
{
    for (qint64 from : {0, 1}) {
        SCOPED_TRACE(from ? "going off duty" : "going on duty");
        resetDuty(from);
        sim.setReply("change_fleet_status", sim::SimReply::json({{"status", 210}, {"message", "Pending review"}}));
        tap();
        ASSERT_TRUE(answered());
        EXPECT_EQ(sessionDuty(), 1 - from);
        EXPECT_EQ(storedDuty(), 1 - from);
        EXPECT_EQ(menu->fleetStatus(), 1 - from);
        EXPECT_EQ(dutySwitch()->isChecked(), from == 0);
        EXPECT_EQ(tracking(), from == 0);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(alert(), nullptr);
    }
}

// Taps that must not reach the platform, and where each leaves the switch: never disabled.
TEST_F(MenuListDuty, BlockedTapsSendNothing)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QStringList messages;
        bool warning;
    };
    const QList<Case> cases{
        {"background refresh off", [] { Singleton::shared().isBackgroundRefreshEnabled = false; }, {}, true},
        {"location services off", [] { Singleton::shared().isLocationEnabled = false; }, {}, true},
        {"offline: silently back", [] { kit::Reachability::shared().force(false); }, {}, false},
        {"no token", [] { SessionSecrets::setAccessToken(QString()); },
         {"Unable to process the request. Please try again"}, false},
        {"no position",
         [] {
             LocationTracker::shared().myLocation.reset();
             AgentPosition::setCurrentFixSource({});
             kit::UserDefaults::standard().remove(keys::lastUserLocation);
         },
         {"Location not available"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetDuty(0);
        c.arrange();
        tap();
        kit::Dispatch::drainMain();
        EXPECT_FALSE(dutySwitch()->isChecked());
        EXPECT_TRUE(dutySwitch()->isEnabled());
        EXPECT_EQ(dutyTitle(), "Off Duty");
        EXPECT_EQ(sessionDuty(), 0);
        EXPECT_EQ(storedDuty(), 0);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(alert() != nullptr, c.warning);
        if (alert()) {
            alert()->triggerAction("Cancel");
            kit::Clock::advance(1);
        }
        Singleton::shared().isBackgroundRefreshEnabled = true;
        Singleton::shared().isLocationEnabled = true;
        kit::Reachability::shared().force(true);
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        fixAt(-41.2865, 174.7762);
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(MenuListDuty, TheConfirmationsPopUpMessageShowsOnlyWhenActiveAndNotEmpty)
{
    struct Case {
        const char *name;
        std::optional<QJsonObject> popUp;
        std::optional<QString> alert;
    };
    const QList<Case> cases{
        {"active with a message", QJsonObject{{"is_active", 1}, {"message", "Drive safe"}}, QString("Drive safe")},
        {"active without a message: the title only", QJsonObject{{"is_active", 1}}, QString()},
        {"active, empty message", QJsonObject{{"is_active", 1}, {"message", ""}}, std::nullopt},
        {"inactive", QJsonObject{{"is_active", 0}, {"message", "Drive safe"}}, std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetDuty(0);
        sim::SimDuty::of(sim).setPopUpMessage(c.popUp);
        tap();
        ASSERT_TRUE(answered());
        EXPECT_EQ(sessionDuty(), 1);
        ASSERT_EQ(alert() != nullptr, c.alert.has_value());
        if (!alert())
            continue;
        EXPECT_EQ(alert()->alertTitle(), "Alert");
        EXPECT_EQ(alert()->message(), *c.alert);
        EXPECT_EQ(alert()->actionTitles(), QStringList{"OK"});
        alert()->triggerAction("OK");
        kit::Clock::advance(1);
    }
}

// Going on duty with the face check asked for (or its setting absent) runs the home's check and
// sends nothing until the check passes; the home then runs the menu's change.
TEST_F(MenuListDuty, TheFaceCheckGatesGoingOnDuty)
{
    auto camera = std::make_shared<kit::ImagePickerProvider>();
    camera->answer = kit::ImagePickerProvider::Answer::cancel;
    kit::ImagePicker::setProvider(camera);
    for (const std::optional<qint64> face : {std::optional<qint64>(1), std::optional<qint64>()}) {
        SCOPED_TRACE(face ? "face check on" : "face check setting absent");
        resetDuty(0);
        changeAgent([face](FleetInfoDetails &a) {
            a.faceAuthentication = face;
            a.isFaceProfileImage = 1;
        });
        camera->requests.clear();
        tap();
        // The home tells the agent first, then opens the camera.
        for (int i = 0; i < 20 && camera->requests.isEmpty(); ++i) {
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.5);
        }
        EXPECT_EQ(camera->requests.size(), 1) << "the home's selfie camera";
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(sessionDuty(), 0);
        EXPECT_FALSE(dutySwitch()->isChecked()); // the stored state while the check runs

        home->goOnDutyAfterFaceCheck();
        EXPECT_EQ(sessionDuty(), 1);
        ASSERT_TRUE(answered());
        ASSERT_EQ(sent().size(), 1);
        EXPECT_EQ(sent().first().parameters.value("is_available"), "1");
        EXPECT_EQ(dutyTitle(), "On Duty");
    }

    // A check that passes after the network went: the offline answer puts the old duty back.
    resetDuty(0);
    changeAgent([](FleetInfoDetails &a) { a.faceAuthentication = 1; });
    tap();
    kit::Dispatch::drainMain();
    kit::Reachability::shared().force(false);
    home->goOnDutyAfterFaceCheck();
    ASSERT_TRUE(answered());
    EXPECT_EQ(sessionDuty(), 0);
    EXPECT_EQ(dutyTitle(), "Off Duty");
    EXPECT_EQ(messages.value(messages.size() - 1),
              "Unable to connect with the server. Check your internet connection and try again.");
    EXPECT_TRUE(sent().isEmpty());
}

} // namespace
