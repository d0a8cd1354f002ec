// Profile and settings requests answered after their screen has gone: the session keeps what they
// carry, a log-out the agent asked for still happens, and the overlay they raised comes down.
#include "ProfileSaveFixture.h"
#include "SettingFixture.h"

#include "model/TasksAssignedToDate.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "util/AuxillaryDates.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "support/HeldReply.h"

#include <QJsonDocument>
#include <QPointer>

using namespace drovel;

namespace {

bool overlayShowing() { return ActivityIndicator::shared().isShowing(); }

// Lets the held answer and what follows it run, and the overlay's delayed show fall due.
void answerLands()
{
    test::waitUntil(
        [] {
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.5);
            return false;
        },
        1500);
    kit::Dispatch::drainMain();
}

class ProfileGone : public test::ProfileSaveFixture {
protected:
    void close() { stack->popViewController(false); }
    bool signedOut() const { return !session() && SessionSecrets::accessToken().isEmpty(); }
    bool onSignIn() const
    {
        auto *root = qobject_cast<kit::NavigationController *>(window.rootViewController());
        return root && root != stack && root->topViewController()
               && QByteArray(root->topViewController()->metaObject()->className()) == "drovel::SigninViewController";
    }
};

// The sync pass before a log-out, with the profile closed while the platform takes the changes: a
// pass that sends everything still logs the agent out; a failed one leaves the choice to the agent,
// so nothing ends.
struct SyncGoneCase {
    const char *name;
    int syncStatus;
    bool loggedOut;
};

class ProfileLogoutSyncGone : public ProfileGone, public testing::WithParamInterface<SyncGoneCase> {};

TEST_P(ProfileLogoutSyncGone, TheLogoutTheAgentAskedForIsTheSessions)
{
    const SyncGoneCase &c = GetParam();
    QJsonObject json = QJsonDocument::fromJson(test::fixture(QStringLiteral("tasks/pickup.json"))).object();
    json.insert(QStringLiteral("job_id"), 31);
    auto &store = DatabaseManager::shared();
    ASSERT_TRUE(store.saveTask(*TasksAssignedToDate::initWithJSON(json), 31, Auxillary::todayDateString(), 0));
    ASSERT_TRUE(store.saveUnsyncedTask(31, 1, "30.5", "76.25", "", "Started"));

    if (c.syncStatus != 200)
        sim.setReply("update_offline_data", sim::SimReply::json({{"status", c.syncStatus}, {"message", "Task locked"}}));
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "update_offline_data", [&] { screen->syncThenLogout(); }, [&] { close(); }, screen));
    sim.answerHeldAsRoutes();
    if (c.loggedOut)
        EXPECT_TRUE(test::waitUntil([&] {
            kit::Dispatch::drainMain();
            return signedOut() && onSignIn();
        })) << "the agent is still signed in";
    answerLands();
    EXPECT_EQ(signedOut(), c.loggedOut);
    EXPECT_EQ(sim.requests("fleet_logout").size(), c.loggedOut ? 1 : 0);
    EXPECT_EQ(OfflineDataModel::unsyncedObjectCount(), c.loggedOut ? 0 : 1);
    EXPECT_FALSE(overlayShowing()) << "the overlay is left up";
}

const SyncGoneCase syncGoneCases[] = {
    {"Synced", 200, true},
    {"Refused", 400, false},
};
INSTANTIATE_TEST_SUITE_P(Passes, ProfileLogoutSyncGone, testing::ValuesIn(syncGoneCases),
                         [](const testing::TestParamInfo<SyncGoneCase> &info) { return std::string(info.param.name); });

// The sign-up details are the agent's record; only the template screen is the profile's.
TEST_F(ProfileGone, SignupDetailsAnsweredAfterTheProfileHasGoneAreKept)
{
    const auto templateFields = [&] { return session()->signup_template_data.value_or(QList<std::shared_ptr<CustomFields>>()).size(); };
    ASSERT_EQ(templateFields(), 0);
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "view_signup_fleet", [&] { screen->sendServerRequestToGetUserTemplateData(); }, [&] { close(); }, screen));
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(test::waitUntil([&] {
        kit::Dispatch::drainMain();
        return templateFields() != 0;
    }));
    answerLands();
    EXPECT_EQ(templateFields(), 3);
    EXPECT_EQ(session()->isEditable, 1);
    EXPECT_EQ(stack->topViewController(), first) << "no template screen without the profile";
    EXPECT_FALSE(overlayShowing()) << "the overlay is left up";
}

class SettingsGone : public test::SettingFixture {};

TEST_F(SettingsGone, ARightsRequestAnsweredAfterTheSettingsHaveGoneTakesTheOverlayDown)
{
    QPointer<SettingViewController> screen(open(false));
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "submit_fleet_right", [&] { screen->submitFleetRight(2, "No longer driving"); },
        [&] { stack->popViewController(false); }, screen));
    sim.answerHeldAsRoutes();
    answerLands();
    EXPECT_EQ(sim.requests("submit_fleet_right").size(), 1);
    EXPECT_FALSE(overlayShowing()) << "the overlay is left up";
}

} // namespace
