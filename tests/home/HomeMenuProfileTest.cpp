/*
 * Checks what tapping the menu's header does: whether teams and tags are requested before the
 * profile opens, and what a reply leaves in the session. The fixture plants "old team" and "old
 * tag" in the agent's record, so a value that a reply should not touch is recognisable afterwards.
 * Results are read through session(), the shared record, and not through the agent pointer the
 * fixture keeps.
 */
#include "HomeMenuTest.h"
#include "support/HeldReply.h"

#include "widgets/ActivityIndicator.h"

#include "kit/core/Reachability.h"

#include <string_view>
#include <QJsonArray>

using namespace drovel;
using namespace drovel::test;

namespace {

class HomeMenuProfile : public HomeMenuFixture {
protected:
    void SetUp() override
    {
        HomeMenuFixture::SetUp();
        record("ProfileViewController");
        agent->tagsArray = QStringList{"old tag"};
        agent->teamsArray = QStringList{"old team"};
    }
    // The chained assignment zeroes all four switches before one takes the value, so that switch
    // alone decides; an empty optional stands for a switch the platform did not send.
    void showTeamsAndTags(std::optional<qint64> value)
    {
        agent->showTeams = agent->isTeamEnabled = agent->showTags = agent->isTagsEnabled = 0;
        agent->isTagsEnabled = value;
    }
    // The header tapped and the teams and tags it asked for answered.
    void openProfile(bool asks = true)
    {
        const qsizetype before = sim.requests("get_teams_tags_onsignup").size();
        home->openProfile();
        if (asks) {
            EXPECT_TRUE(waitForRequest("get_teams_tags_onsignup", before + 1));
        }
        settle();
    }
    bool profileOpened() const { return top()->storyboardIdentifier() == "ProfileViewController"; }
    // The shared pointer is dereferenced unchecked, so this must not be called once the session
    // has ended.
    const FleetInfoDetails &session() const { return *Singleton::shared().fleetDetails; }
};

TEST_F(HomeMenuProfile, OpensAtOnceWhenTheProfileShowsNoTeamsOrTags)
{
    showTeamsAndTags(0);
    home->openProfile();
    settle();
    EXPECT_TRUE(profileOpened());
    // With all four switches at 0 the profile must open without a single request.
    EXPECT_TRUE(sim.requests("get_teams_tags_onsignup").isEmpty());
    settle(0.4);
    EXPECT_FALSE(home->menuView);
}

TEST_F(HomeMenuProfile, FetchesTeamsAndTagsFirstWhenAnySwitchIsOnOrMissing)
{
    for (std::optional<qint64> value : {std::optional<qint64>(1), std::optional<qint64>()}) {
        showTeamsAndTags(value);
        // Back to the home first, or the profile left from the previous pass would satisfy the
        // check below.
        stack->popToRootViewController(false);
        openProfile();
        EXPECT_TRUE(profileOpened());
        EXPECT_EQ(lastParameters("get_teams_tags_onsignup").value("access_token").toString(),
                  sim::PlatformSim::defaultAccessToken);
    }
    EXPECT_EQ(sim.requests("get_teams_tags_onsignup").size(), 2);
    EXPECT_EQ(session().teamsArray, (QStringList{"North", "Docklands"}));
    EXPECT_EQ(session().tagsArray, (QStringList{"Bike", "Fragile"}));
}

TEST_F(HomeMenuProfile, RepliesChangeOnlyWhatTheyCarry)
{
    showTeamsAndTags(1);
    struct Case {
        const char *what;
        sim::SimReply reply;
        QStringList teams;
        QStringList tags;
        bool opens;
    };
    // Each case names the lists expected afterwards: a list with one non-text entry is dropped
    // whole, so "A" is not kept from A and 3, and a 201 reply's tags are ignored although well
    // formed.
    const QList<Case> cases{
        {"tags only", sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"tags", QJsonArray{"Cold"}}}}}),
         {"old team"}, {"Cold"}, true},
        {"teams not all text", sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"teams", QJsonArray{"A", 3}}}}}),
         {"old team"}, {"old tag"}, true},
        {"refused", sim::SimReply::json({{"status", 201}, {"message", "No"}, {"data", QJsonObject{{"tags", QJsonArray{"X"}}}}}),
         {"old team"}, {"old tag"}, true},
        {"not JSON", {200, "<html></html>", "text/html"}, {"old team"}, {"old tag"}, true},
        {"session over", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}), {"old team"}, {"old tag"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stack->popToRootViewController(false);
        // Restores the starting values. After the first case the session holds "Cold" while the
        // second expects "old tag", so a reply has to go into a new record and leave agent
        // unchanged.
        Singleton::shared().fleetDetails = agent;
        sim.setReply("get_teams_tags_onsignup", c.reply);
        openProfile();
        EXPECT_EQ(profileOpened(), c.opens);
        // The name is wrapped in a string_view because comparing two char pointers would compare
        // addresses, not text.
        if (std::string_view(c.what) == "session over") {
            // A lost session ends as the reply lands, its record with it.
            EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
            continue;
        }
        EXPECT_EQ(session().teamsArray, c.teams);
        EXPECT_EQ(session().tagsArray, c.tags);
    }
}

// The teams and tags are the session's: a reply after the home has gone still keeps them, and
// the overlay it raised comes down; only the profile screen is not opened.
TEST_F(HomeMenuProfile, TeamsAndTagsAnsweredAfterTheHomeHasGoneAreKept)
{
    showTeamsAndTags(1);
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "get_teams_tags_onsignup", [&] { home->openProfile(); }, [&] {
            // The window lets go of its root before the stack is deleted, so it is not left
            // pointing at a deleted controller.
            window.setRootViewController(nullptr);
            delete stack;
        },
        home));
    sim.answerHeldAsRoutes();
    // Each poll drains the main queue, so work the released reply puts there gets to run.
    EXPECT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        return session().teamsArray == QStringList{"North", "Docklands"};
    }));
    EXPECT_EQ(session().tagsArray, (QStringList{"Bike", "Fragile"}));
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
}

TEST_F(HomeMenuProfile, OfflineStillOpensTheProfile)
{
    showTeamsAndTags(1);
    // No request can go out, so openProfile is told not to wait for one, and the old teams must
    // survive.
    kit::Reachability::shared().force(false);
    openProfile(false);
    EXPECT_TRUE(profileOpened());
    EXPECT_EQ(session().teamsArray, QStringList{"old team"});
}

} // namespace
