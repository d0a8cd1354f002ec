// A refresh of the access token belongs to the session it was sent in: only the agent's own sign-in
// starts a session. The verification screen's "Refresh" asks "fleet_access_token_login" by the
// session's token; when a lost-session reply of another request ends that session meanwhile, the
// refresh's answer puts nothing back, however it comes.
#include "signup/SignupScreenFixture.h"
#include "support/TestEnvironment.h"

#include "signup/UserStateView.h"
#include "signup/VerificationStateController.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>

namespace drovel::test {
namespace {

class TokenRefresh : public SignupScreenFixture<> {};

TEST_F(TokenRefresh, ARefreshAnsweredAfterItsSessionEndedPutsNothingBack)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused with 101");
        SessionEpoch::begin();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        Singleton::shared().fleetDetails =
            std::make_shared<FleetInfoDetails>(QJsonObject{{"fleet_id", 77}, {"registration_status", 4}});
        auto *screen = qobject_cast<VerificationStateController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(VerificationStateController::identifier));
        ASSERT_TRUE(screen);
        const QPointer<VerificationStateController> shown(screen);
        nav->pushViewController(screen, false);
        kit::Clock::advance(3.0);
        ASSERT_TRUE(waitUntil([&] { kit::Dispatch::drainMain(); return screen->userStateView && screen->userStateView->refreshButton; }));

        sim.setFailure("fleet_access_token_login", sim::Failure::timeout);
        screen->userStateView->refreshButton->click();
        ASSERT_TRUE(waitUntil([&] { kit::Dispatch::drainMain(); return sim.heldCount() == 1; }));
        // Another request's 101 ends the session while the refresh is out.
        Singleton::clearUserSession();
        sim.setFailure("fleet_access_token_login", std::nullopt);
        if (accepted)
            sim.answerHeldAsRoutes();
        else
            sim.answerHeld(sim::SimReply::json({{"status", 101}, {"message", "Session expired"}, {"data", QJsonObject()}}));
        settleReplies();
        kit::Dispatch::drainMain();

        EXPECT_FALSE(Singleton::shared().fleetDetails.load()) << "the ended session's agent came back";
        EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
        EXPECT_FALSE(SessionEpoch::open());
        nav->popToRootViewController(false);
        kit::Dispatch::drainMain();
    }
}

} // namespace
} // namespace drovel::test
