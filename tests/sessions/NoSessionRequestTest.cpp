// A request sent with no session belongs to none. After a session ends its screens stay, and the
// ones that ask the platform as they open send their requests with no session; whenever such a
// reply lands, after the agent has signed in again through the sign-in screen or through the host,
// it applies nothing and ends nothing: the new session holds.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "entry/DrovelInitiate.h"
#include "entry/SigninViewController.h"
#include "location/LocationTracker.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/Storyboard.h"

#include <QLineEdit>
#include <QPointer>

namespace drovel::test {
namespace {

// The screens that ask the platform as they open, a session or none.
const QStringList kAskingScreens{
    QStringLiteral("AgentWalletController"),   QStringLiteral("AllNotificationsController"),
    QStringLiteral("AvailabilityController"),  QStringLiteral("AvailableTasksVC"),
    QStringLiteral("CapactiyManagementViewController"), QStringLiteral("EarningController"),
    QStringLiteral("EarningDetailController"), QStringLiteral("HeatMapViewC"),
    QStringLiteral("IncentivesViewC"),         QStringLiteral("NewTasksController"),
    QStringLiteral("PaymentTypeViewController"), QStringLiteral("SettingViewController"),
    QStringLiteral("TransactionHistory"),      QStringLiteral("calendarViewController"),
};

const QString kSignInPath = QStringLiteral("v2/fleetLoginViaSdk");
const QString kAgentToken = QStringLiteral("sim-access-token");

enum class SignIn { throughScreen, throughHost };
enum class Reply { sessionLost, accepted };

// What a reply would have changed: the session's lists and records, the screen's lists, an alert
// over the window, the banner.
QString applied(kit::ViewController *screen, kit::Window *window, const QStringList &messages)
{
    const Singleton &s = Singleton::shared();
    const NetworkingHelper &net = NetworkingHelper::shared();
    QStringList parts{QStringLiteral("week %1").arg(s.availabilityData.size()),
                      QStringLiteral("capacity %1").arg(bool(s.capacityDataModel)),
                      QStringLiteral("wallet %1").arg(bool(s.agentWalletModel)),
                      QStringLiteral("payout %1").arg(bool(s.paytmDataModel)),
                      QStringLiteral("offers %1").arg(net.newTaskListArray.size()),
                      QStringLiteral("notifications %1/%2").arg(net.allNotificationDataArray.size()).arg(net.notificationCount),
                      QStringLiteral("alert %1").arg(kit::AlertController::presentedAlert(window) != nullptr),
                      QStringLiteral("banner %1").arg(messages.join(QLatin1Char('|')))};
    if (screen)
        for (const kit::ItemListView *list : screen->view()->findChildren<kit::ItemListView *>()) {
            int items = 0;
            for (int section = 0; section < list->numberOfSections(); ++section)
                items += list->numberOfItems(section);
            parts << QStringLiteral("list %1").arg(items);
        }
    return parts.join(QStringLiteral(", "));
}

class NoSessionRequests : public SimScreenFixture {
protected:
    void SetUp() override
    {
        SimScreenFixture::SetUp();
        // A sign-in stays on its screen: the home is not what is looked at here.
        m_home = kit::Storyboard::factory(QStringLiteral("Home"), QStringLiteral("HomeNavigation"));
        kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("HomeNavigation"));
        Singleton::shared().appWindow = window.get();
        // Every request waits for the test, but the sign-in's.
        sim.setFailureChooser([](const QString &path) -> std::optional<sim::Failure> {
            if (path == kSignInPath || path.startsWith(QLatin1String("tiles/")))
                return std::nullopt;
            return sim::Failure::timeout;
        });
    }
    void TearDown() override
    {
        sim.setFailureChooser({});
        answerEverything();
        Singleton::clearUserSession();
        settle();
        if (m_home)
            kit::Storyboard::registerScene(QStringLiteral("Home"), QStringLiteral("HomeNavigation"), m_home);
        Singleton::shared().appWindow = nullptr;
        SimScreenFixture::TearDown();
    }

    void answerEverything()
    {
        while (sim.heldCount() > 0) {
            sim.answerHeldAsRoutes();
            settleReplies();
            settle();
        }
    }

    QList<quint64> heldIds() const
    {
        QList<quint64> ids;
        for (const sim::PlatformSim::HeldRequest &held : sim.heldRequests())
            ids << held.id;
        return ids;
    }

    bool signIn(SignIn road)
    {
        // The tracker has had its first fix: the sign-in screen sends at once.
        LocationTracker::shared().sendFirstTimeLocation = false;
        kit::UserDefaults::standard().setDictionary(keys::lastUserLocation,
                                                    {{"latitude", "51.45"}, {"longitude", "-2.58"}});
        if (road == SignIn::throughScreen) {
            auto *screen = new SigninViewController;
            nav->pushViewController(screen, false);
            settle();
            screen->userNameTextField->setText(QStringLiteral("sim.agent"));
            screen->passwordTextField->setText(QStringLiteral("sim-password"));
            screen->signInAction();
        } else {
            bool heard = false;
            m_host.initialize(QStringLiteral("sim.agent"), SILENT_TYPE::hide, QStringLiteral("3"), QStringLiteral("sim-api-key"),
                              QStringLiteral("push-token"), [&heard](bool success, const QString &) { heard = success; });
            if (!settle([&] { return heard; }))
                return false;
        }
        return settle([] { return SessionSecrets::accessToken() == kAgentToken && Singleton::shared().fleetDetails.load(); });
    }

    DrovelInitiate m_host;

private:
    kit::Storyboard::Factory m_home;
};

TEST_F(NoSessionRequests, ARequestAskedWithNoSessionAppliesNothingToTheNextOne)
{
    for (const QString &identifier : kAskingScreens)
        for (const SignIn road : {SignIn::throughScreen, SignIn::throughHost})
            for (const Reply reply : {Reply::sessionLost, Reply::accepted}) {
                SCOPED_TRACE(identifier.toStdString() + (road == SignIn::throughScreen ? ", the sign-in screen" : ", the host")
                             + (reply == Reply::sessionLost ? ", 101" : ", accepted"));
                // The last session ends (a 101 of another request); its screens stay.
                Singleton::clearUserSession();
                settle();
                const QPointer<kit::ViewController> screen = push(identifier);
                ASSERT_TRUE(screen);
                // Some screens ask a moment after they have opened.
                ASSERT_TRUE(settle([&] {
                    advance(0.1);
                    return sim.heldCount() > 0;
                })) << "the screen asked nothing as it opened";
                const QList<quint64> askedWithNone = heldIds();

                ASSERT_TRUE(signIn(road));
                const quint64 session = SessionEpoch::current();
                const QString before = applied(screen, window.get(), messages);

                // The platform answers the requests of no session: a lost session, or as it would
                // answer a valid one.
                if (reply == Reply::accepted)
                    sim.issueToken(QString());
                for (const quint64 id : askedWithNone)
                    sim.answerHeld(id, reply == Reply::accepted ? std::nullopt
                                                                : std::optional(sim::SimReply::json(
                                                                      {{"status", 101}, {"message", "Session expired"}, {"data", QJsonObject()}})));
                settleReplies();
                settle();
                if (reply == Reply::accepted)
                    sim.revokeToken(QString());

                EXPECT_EQ(SessionSecrets::accessToken(), kAgentToken) << "the new session ended";
                EXPECT_TRUE(Singleton::shared().fleetDetails.load());
                EXPECT_EQ(SessionEpoch::current(), session);
                EXPECT_TRUE(SessionEpoch::open());
                EXPECT_EQ(applied(screen, window.get(), messages), before);

                answerEverything();
                nav->popToRootViewController(false);
                settle();
                messages.clear();
            }
}

} // namespace
} // namespace drovel::test
