// The alert after a lost session only tells the agent: the session ended as its reply landed, so the
// alert's "OK" ends nothing, however late it is tapped. Every screen's form of it, tapped once the
// agent has signed in again, leaves the new session alone.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "detail/DetailController.h"
#include "entry/SessionStore.h"
#include "home/HomeBaseController.h"
#include "profile/ProfileViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/SignOutAlert.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"

namespace drovel::test {
namespace {

class SessionAlerts : public SimScreenFixture {};

struct Form {
    const char *name;
    QString identifier; // the screen that shows it, made from the storyboard "Home"; empty: none
    std::function<void(kit::ViewController *screen, kit::ViewController *top)> show;
};

TEST_F(SessionAlerts, OkAfterTheNextSignInEndsNothing)
{
    kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    Singleton::shared().appWindow = window.get();
    const QString message = QStringLiteral("Session expired");
    const QList<Form> forms{
        {"a screen's sign-out alert", {}, [&](kit::ViewController *, kit::ViewController *top) { presentSignOutAlert(top, message); }},
        {"the window's log-out alert", {}, [&](kit::ViewController *, kit::ViewController *) { Singleton::shared().showLogoutAlert(message); }},
        {"the home's alert", QStringLiteral("HomeBaseController"),
         [&](kit::ViewController *screen, kit::ViewController *) { qobject_cast<HomeBaseController *>(screen)->showAlertMessage(message); }},
        {"the detail's alert", QStringLiteral("DetailController"),
         [&](kit::ViewController *screen, kit::ViewController *) { qobject_cast<DetailController *>(screen)->showSessionExpiredAlert(message); }},
        {"the profile's alert", QStringLiteral("ProfileViewController"),
         [&](kit::ViewController *screen, kit::ViewController *) { qobject_cast<ProfileViewController *>(screen)->showResponseAlert(message); }},
    };
    for (const Form &form : forms) {
        SCOPED_TRACE(form.name);
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        kit::ViewController *screen = nullptr;
        if (!form.identifier.isEmpty()) {
            screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(form.identifier);
            ASSERT_TRUE(screen);
            nav->pushViewController(screen, false);
            settle();
        }
        // A 101 ends the session as it lands; its screen tells the agent.
        Singleton::clearUserSession();
        form.show(screen, nav->topViewController());
        settle();
        kit::AlertController *alert = kit::AlertController::presentedAlert(window.get());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), message);

        // The agent signs in again before tapping "OK".
        SessionStore::storeSession(std::make_shared<FleetInfoDetails>(
            QJsonObject{{"fleet_id", 77}, {"access_token", sim::PlatformSim::defaultAccessToken}}));
        const quint64 session = SessionEpoch::current();
        alert->triggerAction(okText());
        settle();
        pause(50);
        EXPECT_EQ(SessionSecrets::accessToken(), sim::PlatformSim::defaultAccessToken) << "the new session ended";
        EXPECT_TRUE(Singleton::shared().fleetDetails.load());
        EXPECT_EQ(SessionEpoch::current(), session);
        EXPECT_EQ(window->rootViewController(), nav) << "the new session's screens were replaced";
        settleReplies();
    }
    Singleton::shared().appWindow = nullptr;
}

} // namespace
} // namespace drovel::test
